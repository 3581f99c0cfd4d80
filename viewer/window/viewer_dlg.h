#pragma once
// Brenlo_4CH's main window: sixteen views (video window, caption, event indicators, message
// panel, On/Off, Capture and Record buttons), one CViewSession per view over one shared
// CMultiVideoManager, the 16-, 9-, 4- and one-view layouts and full screen, camera control,
// digital zoom, the event alarm, the clock and disk panel, per-view recording and capture.
#include "media/app/recording_rules.h"
#include "media/audio/event_alarm.h"
#include "media/display/zoom_band.h"
#include "media/skin/skin_dialog.h"
#include "media/still/capture_dlg.h"
#include "viewer/channels/channel_list.h"
#include "viewer/dialogs/view_layout_switcher.h"
#include "viewer/session/view_session.h"
#include "viewer/window/full_screen.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace viewer {

constexpr int kViewerDialogTemplate = 329;

namespace viewer_ids {
constexpr int k4Screen = 102, k9Screen = 103, k16Screen = 104, kConnect = 105, kFullScreen = 106, kSetup = 107,
              kPlayer = 108, kCameraFirst = 109, kClose = 117, kDZoom = 183;
constexpr int kDiskUsed = 1015, kDiskFree = 1016, kInformation = 1017, kClock = 1082;
// The system menu's about entry (its text is string 101; the system commands 16-31 are ours).
constexpr int kAboutCommand = 16, kLastOwnSysCommand = 31;
}  // namespace viewer_ids

// The information box: its template, its version line and the program's icon.
constexpr int kAboutTemplate = 100;
constexpr int kAboutVersionText = 447;
constexpr int kProgramIconBitmap = 128;
// The event alarm's sound: the program's own wave.
constexpr int kAlarmWave = 440;

namespace viewer_messages {
constexpr int kAboutMenuEntry = 101;
constexpr int kCheckConnection = 1005;
constexpr int kProgramInformation = 1107;
constexpr int kHddFull = 1115;
constexpr int kPlayerMissing = 1119;
constexpr int kRecordingOnOff = 1120;
}  // namespace viewer_messages

// A view's recording: how it ends and what its files are named with.
struct ViewRecording {
    QString keyword;
    media::RecordingEndType endType = media::RecordingEndType::Continuous;
    int durationMinutes = 0;
    QDateTime endTime;
    int elapsedSeconds = 0;
    int rollOverSeconds = 0;
};

// What a view connects to (a slot of the channel list's table).
struct ViewConnection {
    QString cameraName, address, port;
    int channel = 0;  // 0-3
    QString userId;   // "admin" or "user"
    QString password;
};

// Everything the window asks of the user, the system and the clock; tests replace them.
struct ViewerWindowOptions {
    ViewSessionOptions session;
    // The channel list dialog: the table of Connect, nothing when it was closed otherwise.
    std::function<std::optional<ScreenConnectionTable>(QWidget* parent)> runChannelList;
    // The recording settings of a view: its entry after OK, nothing otherwise.
    std::function<std::optional<media::RecordingEntry>(QWidget* parent, int view)> askRecording;
    // Runs the prepared capture dialog (default: modally).
    std::function<void(media::CCaptureDlg& dialog)> runCapture;
    media::CaptureDialogServices captureServices;
    // The setup dialog: the event-sound choice after OK.
    std::function<std::optional<bool>(QWidget* parent)> runSetup;
    // Room for a recording (default: the data folder's file system has more than 50 MiB).
    std::function<bool()> hasFreeSpace;
    std::function<QSize()> screenSize;
    std::function<QDateTime()> clock;
    // Starts a program beside this one; false when its file is not there.
    std::function<bool(const QString& path)> launchProgram;
    // Runs a modal dialog of the window (the information box, the disk space) and returns
    // its result (default: exec()).
    std::function<int(QDialog& dialog)> runModal;
    // The event alarm's sound output (default: the sound card), its sound (default: the
    // program's own wave 440) and how long a motion alarm lasts after the last report.
    media::AlarmSound::DeviceFactory alarmDevice;
    QByteArray alarmWave;
    std::chrono::milliseconds motionAlarmHold{2500};
};

class CViewerDlg : public media::skin::CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kViews = kViewCount;
    enum class RecordTimer { Duration, RollOver };

    explicit CViewerDlg(ViewerWindowOptions options = {}, QWidget* parent = nullptr);
    ~CViewerDlg() override;

    // --- Commands ---
    void On4Screen();
    void On9Screen();
    void On16Screen();
    void ShowOneView(int view);
    void OnConnect();
    // Connect's work once the channel list gave its table.
    void ApplyConnections(const ScreenConnectionTable& table);
    void OnFullScreen();
    void OnSetup();
    void OnLaunchPlayer();
    // The information static (1017) and the system menu's about entry: the information box.
    void OnProgramInfo();
    void OnSysCommand(int id) override;
    void OnViewOnOff(int view);
    void OnCapture(int view);
    void OnRecord(int view);
    void OnDigitalZoom();
    void OnViewMessageOk(int view);
    void OnCameraPress(int req);
    void OnCameraRelease();
    void OnCloseButton();
    // A double click at a point of the window (client coordinates).
    void OnDoubleClick(const QPoint& point);

    // --- Reports of the sessions and timers ---
    void OnConnectionLost(int view);
    void OnMotionEvent(int view, bool on);
    void OnSensorEvent(int view, bool on);
    void OnViewMessage(int view, int stringId);
    void ShowViewMessage(int view, const QString& text);
    // `diskFull`: the view's panel tells the user that the disk is full.
    void OnRecordStop(int view, bool diskFull = false);
    void OnRecordRestart(int view);
    void OnRecordTimer(RecordTimer timer);
    void CheckRecordingEndTimes();
    void StopViewRecording(int view);
    void EndTimedRecording(int view);
    void UpdateClock();
    void OnAlarmTimer();

    // --- State, for tests ---
    CViewSession& Session(int view) { return *sessions_.at(static_cast<std::size_t>(view)); }
    CMultiVideoManager& VideoManager() { return *videoManager_; }
    CViewLayoutSwitcher& Layouts() { return *layouts_; }
    QWidget* VideoWindow(int view) const { return views_.at(static_cast<std::size_t>(view)).video; }
    // The rubber band drawn over the selected view while a zoom rectangle is dragged.
    const media::CZoomBand* ZoomBand() const { return zoomBand_; }
    QLabel* Caption(int view) const;
    QLabel* Panel(int view) const;
    QWidget* Indicator(int view, bool sensor) const;
    QLabel* ClockLabel() const { return clock_; }
    QLabel* InformationStatic() const { return information_; }
    bool IsFullScreen() const { return fullScreen_; }
    bool IsRecording(int view) const;
    bool RecordTimerRunning(RecordTimer timer) const;
    const ViewRecording& Recording(int view) const { return recordings_.at(static_cast<std::size_t>(view)); }
    bool ConnectionLostFlag() const { return connectionLost_; }
    bool AlarmPlaying() const { return alarm_->IsPlaying(); }
    bool EventSound() const { return eventSound_; }
    void SetEventSound(bool on) { eventSound_ = on; }
    bool IsAdmin(int view) const { return admin_.at(static_cast<std::size_t>(view)); }
    const ViewConnection& Connection(int view) const { return connections_.at(static_cast<std::size_t>(view)); }
    int DiskPanelRefreshes() const { return diskRefreshes_; }

protected:
    void OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateViewControls();
    void ConnectSkinButtons();
    // Releases the view's surfaces and stops its session.
    void StopView(int view, bool keepCaption);
    // Binds the view's window and starts its session with its connection; false when the
    // surfaces could not be made.
    bool StartView(int view);
    void SetOnOffLook(int view, bool on);
    void SetRecordLook(int view, bool recording);
    void ClearEvents(int view);
    bool AnyRecording() const;
    bool CanRecordOrCapture(int view);
    void OpenRecordingFile(int view);
    void CloseRecordingFile(int view);
    void StartRecordTimer(RecordTimer timer);
    void KillRecordTimer(RecordTimer timer);
    void StopAlarm();
    void UpdateAlarm(media::EventKind kind, bool on);
    bool AnyIndicatorVisible(media::EventKind kind) const;
    void ShowPanel(int view, bool show);
    void RefreshDiskPanel();
    void ResetZoom();
    void LeaveFullScreen();
    void EnterFullScreen();
    QRect OneViewVideoRect() const;
    void ShowMessageBox(int stringId);

    ViewerWindowOptions options_;
    std::array<std::unique_ptr<CViewSession>, kViews> sessions_;
    std::unique_ptr<CMultiVideoManager> videoManager_;
    std::unique_ptr<CViewLayoutSwitcher> layouts_;
    std::array<ViewWidgets, kViews> views_{};
    std::array<ViewConnection, kViews> connections_{};
    std::array<bool, kViews> admin_{};
    std::array<ViewRecording, kViews> recordings_{};
    QLabel* clock_ = nullptr;
    QLabel* diskUsed_ = nullptr;
    QLabel* diskFree_ = nullptr;
    QLabel* information_ = nullptr;

    bool decoderPending_ = true;
    bool connectionLost_ = false;
    bool eventSound_ = false;
    std::unique_ptr<media::EventAlarm> alarm_;
    bool closing_ = false;
    bool fullScreen_ = false;
    QRect savedGeometry_;
    int diskCounter_ = 0;
    int diskRefreshes_ = 0;

    // Camera control.
    bool cameraHeld_ = false;
    int cameraReq_ = 255;

    // Digital zoom drag, in the one-view video window's coordinates.
    bool dragging_ = false;
    bool zoomApplied_ = false;
    QPoint anchor_, current_;
    media::CZoomBand* zoomBand_ = nullptr;

    QTimer clockTimer_, endTimeTimer_, cameraTimer_, durationTimer_, rollOverTimer_;
};

// The program as start-up runs it: the program password first, then from its Login the
// main window, modally until the user closes it. `started` gets the main window before its
// modal loop begins (tests drive the window from there).
void RunViewerProgram(ViewerWindowOptions options = {}, const std::function<void(CViewerDlg&)>& started = {});

}  // namespace viewer
