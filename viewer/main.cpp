/*
 * Creates and names the Qt application, then has RunViewingProgram start the viewer through a
 * callback.
 */
#include "media/app/startup.h"
#include "viewer/window/viewer_dlg.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brenlo_4CH"));
    return media::RunViewingProgram(media::ViewingProgram::Viewer, [] { viewer::RunViewerProgram(); });
}
