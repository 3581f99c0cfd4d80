/*
 * Starts the player: the dialog is built inside the callback, after QApplication exists, and lives
 * until exec() returns.
 */
#include "media/app/startup.h"
#include "player/window/player_dlg.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelpo_4CH"));
    return media::RunViewingProgram(media::ViewingProgram::Player, [] {
        player::CPlayerDlg window;
        window.exec();
    });
}
