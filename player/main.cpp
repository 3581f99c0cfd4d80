#include "media/app/startup.h"

#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelpo_4CH"));
    return media::RunViewingProgram(media::ViewingProgram::Player, [] {
        QDialog window;
        window.setWindowTitle(QStringLiteral("Zelpo_4CH"));
        window.resize(640, 480);
        window.exec();
    });
}
