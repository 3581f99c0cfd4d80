#include "media/app/startup.h"

#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAVO_4CH"));
    return media::RunViewingProgram(media::ViewingProgram::Monitor, [] {
        QDialog window;
        window.setWindowTitle(QStringLiteral("TAVO_4CH"));
        window.resize(640, 480);
        window.exec();
    });
}
