#include "media/app/startup.h"
#include "viewer/dialogs/login_dlg.h"
#include "viewer/window/viewer_dlg.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brenlo_4CH"));
    return media::RunViewingProgram(media::ViewingProgram::Viewer, [] {
        // The program password comes first; the main window runs from its Login.
        viewer::CLoginDlg login([] {
            viewer::CViewerDlg window;
            window.exec();
        });
        login.exec();
    });
}
