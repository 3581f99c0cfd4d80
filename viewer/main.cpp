#include "media/app/startup.h"
#include "viewer/dialogs/login_dlg.h"

#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brenlo_4CH"));
    return media::RunViewingProgram(media::ViewingProgram::Viewer, [] {
        // The program password comes first; the main window runs from its Login.
        viewer::CLoginDlg login([] {
            QDialog window;
            window.setWindowTitle(QStringLiteral("Brenlo_4CH"));
            window.resize(1024, 768);
            window.exec();
        });
        login.exec();
    });
}
