#pragma once
// TAVO_4CH's main window: the four channels of one DVR, every button of the program, the
// one DVR session for the whole run, and the reactions to what the session reports
// (stream started, sound ready, events, lost connection, recording stops and resumes).
//
// Everything here runs on the GUI thread. The session's reports arrive queued; the search
// dialog and the playback panel report through queued signals too, so a handler never
// runs inside the control that triggered it.
#include "media/app/disk_info_dlg.h"
#include "media/app/recording_rules.h"
#include "media/audio/event_alarm.h"
#include "media/skin/skin_dialog.h"
#include "media/still/capture_dlg.h"
#include "monitor/ftp/ftp_transfer.h"
#include "monitor/session/dvr_session.h"
#include "monitor/window/playback_ctrl_dlg.h"
#include "monitor/window/search_dlg.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QLabel;
class QTimer;

namespace media::skin {
class CSkinSlider;
}

namespace monitor {

using namespace std::chrono_literals;

struct MonitorTimings {
    std::chrono::milliseconds clockTick = 1000ms;       // clock and disk bar
    std::chrono::milliseconds reconnect = 60000ms;      // after a lost connection
    std::chrono::milliseconds endTimeCheck = 60000ms;   // recording end date-times
    std::chrono::milliseconds motionAlarm = 2500ms;     // the motion alarm after the last report
    std::chrono::milliseconds cameraRepeat = 250ms;     // a held camera button
    std::chrono::milliseconds recordMinute = 60000ms;   // recording minute ticks
};

enum class LaunchResult { Started, NotFound, Failed };

struct MonitorOptions {
    SessionOptions session;
    MonitorTimings timings;
    // The local time of the clock, the search dialog and the recording end times.
    std::function<QDateTime()> clock;
    // Room on the disk for a recording to start or resume (default: the data folder's).
    std::function<bool()> hasFreeSpace;
    // Runs a modal dialog and returns its result (default: exec()). Tests answer here.
    std::function<int(QDialog&)> runModal;
    // Starts a program file with nothing waiting for it.
    std::function<LaunchResult(const QString& file)> launch;
    // The event alarm's sound output (default: the sound card) and sound (default: the
    // program's own wave 408).
    media::AlarmSound::DeviceFactory alarmDevice;
    QByteArray alarmWave;
    media::CaptureDialogServices captureServices;
    media::DriveSpaceQuery driveSpace;
    FtpTransferOptions ftp;
};

// The capture of one channel (mask 1 << n, sources[0]) or of several (a quad capture).
struct CaptureRequest {
    unsigned mask = 0;
    bool quad = false;
};

class CMonitorDlg : public media::skin::CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kChannels = 4;
    static constexpr int kQuad = CDvrSession::kQuadChannel;
    static constexpr int kAllSlot = 4;  // the all-channels recording slot

    explicit CMonitorDlg(MonitorOptions options = {}, QWidget* parent = nullptr);
    ~CMonitorDlg() override;

    CDvrSession& Session() { return *session_; }

    // --- Connection ---
    void OnConnect();
    // Takes a DVR to log in to, as the address book gives it.
    void SetConnection(const QString& dvrName, const QString& address, const QString& port, const QString& user,
                       const QString& password);
    bool Login(int mode);
    bool IsAdmin() const { return admin_; }
    bool ReconnectPending() const { return reconnectPending_; }
    void OnReconnectTimer();

    // --- Commands ---
    void OnSound();
    void OnChannelOnOff(int channel);
    void OnCameraPress(int index);
    void OnCameraRelease();
    void OnCameraRepeat();
    void OnDvrRecord();
    void OnSearchButton(bool backup);
    void OnSetup();
    void OnStartProgram(const QString& fileName, int missingMessage);
    void OnCloseButton();

    // --- Remote search and playback ---
    void OnSearchRequest();
    void OnSearchReply(const QByteArray& reply);
    void OnShowLastResult();
    void OnPlaybackButton(int index);
    void OnLeavePlayback();
    void StartPlayback(const std::string& remotePath);
    CSearchDlg* SearchDialog() const { return searchDlg_; }
    CPlaybackCtrlDlg* PlaybackPanel() const { return playbackDlg_; }
    const std::string& PlayingPath() const { return playingPath_; }

    // --- Views ---
    void OnChannelButton(int channel);
    void OnQuad();
    void OnFullScreen();
    void LeaveFullScreen();
    void OnDigitalZoom();
    void OnCapture();
    void OnCaptureChannel(int channel);
    void OnMotionEvent(int channel, bool on);
    void OnSensorEvent(int channel, bool on);
    void OnMotionAlarmTimer();
    void RepositionEventIndicators();
    bool IsFullScreen() const { return fullScreen_; }
    bool ZoomBandChosen() const { return zoomChosen_; }
    // The part of the picture shown enlarged, in the single layout's video window; null when none.
    QRect ZoomRect() const { return zoomRect_; }
    bool AlarmPlaying() const { return alarm_->IsPlaying(); }
    int SelectedChannel() const { return session_->SelectedChannel(); }

    // --- Recording ---
    void OnRecord();
    void OnRecordChannel(int channel);
    void OnRecordTick(int timerId);
    void CheckRecordEndTimes();
    void StopAllRecordings();
    // `diskFull`: the user is told that the disk is full.
    void OnRecordStop(int channel, bool diskFull = false);
    void OnRecordResume(int channel);
    bool RecordingActive() const { return recordingActive_; }
    // The minute timers of a slot (0 when none runs): the recording timer (slots 0-3) and
    // the duration timer (slots 0-4).
    int RecordTimerId(int slot) const;
    int DurationTimerId(int slot) const;
    const media::RecordingEntry& SlotRule(int slot) const { return slots_.at(static_cast<std::size_t>(slot)).rule; }

    // --- Clock ---
    void OnClockTick();
    int ClockTicks() const { return clockTicks_; }

    // Controls by id (video windows, captions, statics, indicators), and skin buttons.
    QWidget* Control(int id) const;
    // Command 16 of the system menu: the information box.
    void OnSysCommand(int id) override;
    media::skin::CSkinButton* Button(int commandId) const;
    media::skin::CSkinSlider* VolumeSlider() const { return volume_; }
    bool SoundOn() const { return soundOn_; }

signals:
    // After a capture dialog was run (for tests and the demo's log).
    void CaptureRun(const CaptureRequest& request);

protected:
    void OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kAboutCommand = 16;

    struct RecordingSlot {
        media::RecordingEntry rule;
        int durationTimer = 0;
        int elapsedMinutes = 0;
        int recordTimer = 0;  // slots 0-3
        int rollOverCount = 0;
    };

    int RunModal(QDialog& dialog);
    void ShowMessage(int stringId) const;
    QString Text(int id) const;
    void OnProgramInfo();

    void CreateControls();
    void ConnectSession();
    void ConnectButtons();
    void DropStaleReports();
    void CloseSession(bool quiet);

    // Looks of buttons.
    void SetRowLook(int commandId);
    void SetLitLook(int commandId);
    void SetLook(int commandId, int normal, int pressed, int hover);
    void ShowRow(int commandId, bool show);
    void ShowRows(int firstId, int count, bool show);

    // Connection road.
    void OnStreamStarted(int mode);
    void OnAudioReady(int level);
    void OnVolumeChanged();
    void OnChannelStatusReset(int channel);
    void OnConnectionLost();
    void SoundOff(bool muteChannels);
    void SetOnOffLooksOff();
    void ClearIndicators();
    void StopAlarm();
    QString InformationText() const;
    void ShowButtonsAfterPlayback();

    // Views.
    void PlaceChannelButtons(int channel, bool single);
    void PlaceQuadVideo();
    void ShowCameraButtons();
    void SetZoomLook(bool on);
    void ClearZoom();
    void UpdateAlarm(media::EventKind kind, bool on);
    bool AnyIndicatorVisible(media::EventKind kind) const;
    bool VideoWindowEvent(int channel, QEvent* event);
    void ShowZoomBand();
    void RunCapture(unsigned mask, bool quadCapture, int fileChannel);
    QImage GrabChannel(int channel, platform::BitmapInfoHeader& header);
    int ChannelOfRemotePath() const;

    // Recording.
    void StopChannelSlot(int channel);
    void StopAllChannelsSlot();
    bool StartAllChannelsRecording(const QString& keyword, int fileChannel);
    bool StartChannelRecording(int channel);
    int StartMinuteTimer();
    void KillMinuteTimer(int& id);
    int AllRecordingFileChannel(bool live) const;
    bool AnyChannelRecordingRequested() const;

    MonitorOptions options_;
    std::unique_ptr<CDvrSession> session_;
    QObject* reports_ = nullptr;  // receives the session's reports, so stale ones can be dropped

    // Connection.
    QString dvrName_, address_, port_, user_, password_;
    int loginMode_ = 1;
    bool admin_ = false;
    bool expectingStream_ = false;
    bool reconnectPending_ = false;

    // Search and playback.
    QPointer<CSearchDlg> searchDlg_;
    bool backupMode_ = false;
    QByteArray searchReply_, backupReply_;
    int chosenResult_ = -1;
    std::string playingPath_;
    QPointer<CPlaybackCtrlDlg> playbackDlg_;

    // Sound and alarm.
    bool soundOn_ = false;
    bool eventSound_ = false;
    std::unique_ptr<media::EventAlarm> alarm_;
    std::array<bool, kChannels> motionState_{};
    std::array<bool, kChannels> sensorState_{};

    // Camera control.
    int heldCamera_ = 255;
    bool cameraHeld_ = false;

    // Window state.
    bool fullScreen_ = false;
    QRect savedGeometry_;
    bool zoomDragging_ = false;
    bool zoomChosen_ = false;
    bool zoomOn_ = false;
    QPoint bandStart_, bandEnd_;
    QRect zoomRect_;
    QWidget* zoomBand_ = nullptr;
    int clockTicks_ = 0;

    // Recording.
    bool recordingActive_ = false;
    std::array<RecordingSlot, 5> slots_{};
    std::array<QString, 5> keywords_{};
    int nextTimerId_ = 1;
    std::map<int, QTimer*> minuteTimers_;

    // Controls.
    std::array<QWidget*, kChannels> videoWindows_{};
    std::array<QLabel*, kChannels> captions_{};
    std::array<QLabel*, kChannels> motionIndicators_{};
    std::array<QLabel*, kChannels> sensorIndicators_{};
    QLabel* clock_ = nullptr;
    QLabel* diskUsed_ = nullptr;
    QLabel* diskFree_ = nullptr;
    QLabel* modeText_ = nullptr;
    QLabel* infoBox_ = nullptr;
    QLabel* logo_ = nullptr;
    media::skin::CSkinSlider* volume_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    QTimer* reconnectTimer_ = nullptr;
    QTimer* endTimeTimer_ = nullptr;
    QTimer* cameraTimer_ = nullptr;
};

// The program's main window, run modally until the user closes it, as start-up runs it.
// `started` gets the window before its modal loop begins (the demo's login; tests drive
// the window from there).
void RunMainWindow(MonitorOptions options = {}, const std::function<void(CMonitorDlg&)>& started = {});

}  // namespace monitor
