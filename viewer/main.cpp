#include "media/app/startup.h"

#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brenlo_4CH"));
    return media::RunViewingProgram(media::ViewingProgram::Viewer, [] {
        QDialog window;
        window.setWindowTitle(QStringLiteral("Brenlo_4CH"));
        window.resize(640, 480);
        window.exec();
    });
}
