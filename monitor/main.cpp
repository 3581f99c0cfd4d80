/*
 * Sets up the Qt application and runs the viewing program as the monitor, passing the main window
 * a start hook that logs in when an environment variable names a DVR.
 */
#include "media/app/startup.h"
#include "monitor/window/monitor_dlg.h"

#include <QApplication>
#include <QTimer>

namespace {

// KTR_DEMO_DVR=host:port logs in to that DVR at start (the demo's simulator) as admin.
void ConnectToDemoDvr(monitor::CMonitorDlg& window) {
    const QString demo = qEnvironmentVariable("KTR_DEMO_DVR");
    const qsizetype colon = demo.lastIndexOf(QLatin1Char(':'));
    // No colon gives -1 and a leading one 0, so an unset variable changes nothing; "host:8080"
    // splits at 4.
    if (colon <= 0)
        return;
    window.SetConnection(QStringLiteral("Demo DVR"), demo.left(colon), demo.mid(colon + 1), QStringLiteral("admin"),
                         QString());
    QTimer::singleShot(0, &window, [&window] { window.Login(1); });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAVO_4CH"));
    return media::RunViewingProgram(media::ViewingProgram::Monitor,
                                    [] { monitor::RunMainWindow({}, ConnectToDemoDvr); });
}
