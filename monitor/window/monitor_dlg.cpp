/*
 * Drives the DVR monitor's main window: it builds the controls, turns button presses into session
 * calls, and turns session signals into changes of the controls. Login and StartPlayback open a
 * stream, and both first stop sound and close the old session. Session signals are received
 * through reports_, so CloseSession can drop those still queued from the old connection.
 * expectingStream_ decides whether a reported loss counts; a loss that counts arms
 * reconnectTimer_, which reopens the stream or the file being played. The controls must exist
 * before the session is bound to them, as OnInitDialog does.
 */
#include "monitor/window/monitor_dlg.h"

#include "media/app/disk_space.h"
#include "media/app/program_paths.h"
#include "media/app/record_set_dlg.h"
#include "media/app/registry_setting.h"
#include "media/skin/caption_label.h"
#include "media/skin/skin_resources.h"
#include "media/skin/skin_slider.h"
#include "monitor/dialogs/about_dlg.h"
#include "monitor/dialogs/address_book_dlg.h"
#include "monitor/dialogs/environment_dlg.h"
#include "monitor/ftp/backup_dlg.h"
#include "monitor/ftp/upgrade_dlg.h"
#include "monitor/window/monitor_layout.h"
#include "monitor/window/playback_ctrl_dlg.h"
#include "monitor/window/search_dlg.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QTimer>

namespace monitor {

namespace L = layout;

namespace {

// Message texts of the main window (string ids).
constexpr int kCheckConnection = 2000;
constexpr int kDvrNameText = 2001, kDvrAddressText = 2002;
constexpr int kAudioFailed = 2028;
constexpr int kQuadOnOff = 2029;
constexpr int kProgramInformation = 2044;
constexpr int kAboutMenuEntry = 101;  // empty in a library that wants no system-menu entry
constexpr int kRecordingOnOff = 2056;
constexpr int kPlayerMissing = 2054, kSetupMissing = 2055;

// The demo and the tests name the programs without the ".exe" their Windows names carry.
const QString kPlayerProgram = QStringLiteral("Zelpo_4CH");
const QString kSetupProgram = QStringLiteral("Kovant");

// Without a background the palette keeps its old one and the widget does not fill itself, so what
// lies behind the text stays visible. With one, auto-fill is needed because Qt does not otherwise
// paint a child widget's palette background.
void SetColours(QWidget* widget, const QColor& text, const std::optional<QColor>& background) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    if (background) {
        palette.setColor(QPalette::Window, *background);
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

// Tests for the file first, so that a missing program can be told from one that fails to start.
// The program is started detached and keeps running when the monitor ends.
LaunchResult LaunchProgram(const QString& file) {
    if (!QFileInfo::exists(file))
        return LaunchResult::NotFound;
    return QProcess::startDetached(file, {}) ? LaunchResult::Started : LaunchResult::Failed;
}

}  // namespace

// Builds only what needs no controls; widgets and timers come later in OnInitDialog. The alarm
// asks the window through its callback whether an indicator of the given kind is still visible, so
// it must not outlive the window.
CMonitorDlg::CMonitorDlg(MonitorOptions options, QWidget* parent)
    : CSkinDialog(media::skin::MonitorSkinLayout(), parent), options_(std::move(options)) {
    // Later code calls these hooks without testing them, so each one left empty gets its real
    // behaviour here. A caller can replace the clock, the modal loop or the program start by
    // filling in the option beforehand.
    if (!options_.clock)
        options_.clock = [] { return QDateTime::currentDateTime(); };
    if (!options_.hasFreeSpace)
        options_.hasFreeSpace = [] { return media::HasFreeDiskSpace(); };
    if (!options_.runModal)
        options_.runModal = [](QDialog& dialog) { return dialog.exec(); };
    if (!options_.launch)
        options_.launch = LaunchProgram;
    if (options_.alarmWave.isEmpty())
        options_.alarmWave = media::skin::LoadProgramWave(L::kAlarmWave);
    session_ = std::make_unique<CDvrSession>(options_.session);
    reports_ = new QObject(this);
    alarm_ = std::make_unique<media::EventAlarm>(
        options_.alarmDevice, options_.alarmWave, options_.timings.motionAlarm,
        [this](media::EventKind kind) { return AnyIndicatorVisible(kind); });
}

// Whatever can call back into the window goes first, while its members still exist: the
// application-wide filter, the minute timers, then the alarm with its callback. The session goes
// before the base class deletes the child widgets, among them the video windows bound to it.
CMonitorDlg::~CMonitorDlg() {
    qApp->removeEventFilter(this);
    for (auto& [id, timer] : minuteTimers_)
        timer->stop();
    alarm_.reset();
    if (searchDlg_)
        delete searchDlg_.data();
    session_.reset();  // closes quietly, and every recording with it
}

int CMonitorDlg::RunModal(QDialog& dialog) { return options_.runModal(dialog); }

void CMonitorDlg::ShowMessage(int stringId) const { platform::ShowMessage(platform::LoadString(stringId)); }

QString CMonitorDlg::Text(int id) const { return platform::LoadString(id); }

// --- Start ---------------------------------------------------------------------------------

void CMonitorDlg::OnInitDialog() {
    setWindowTitle(QStringLiteral("TAVO_4CH"));
    if (const QString about = Text(kAboutMenuEntry); !about.isEmpty())
        AppendSystemMenuItem(kAboutCommand, about);
    const QPixmap icon = media::skin::LoadSkinBitmap(405);
    if (!icon.isNull())
        setWindowIcon(QIcon(icon));

    Skin()->ApplySkin(L::kQuadBackground, 0, media::skin::monitor_rows::kMainCount);
    Skin()->SetZoomButton(0);
    if (auto* zoom = Skin()->ZoomButton()) {
        zoom->hide();
        connect(zoom, &QAbstractButton::clicked, this, [this] { OnDigitalZoom(); });
    }
    SetLitLook(L::kQuadButton);

    CreateControls();
    // The session receives the window and caption arrays that CreateControls has just filled, so
    // these calls cannot change places. Signals are connected before any stream can be opened.
    session_->BindChannelWindows(videoWindows_, captions_);
    ConnectSession();
    ConnectButtons();
    ShowRows(L::kFirstCamera, L::kCameraButtons, false);

    eventSound_ = media::EventSoundEnabled();
    media::CDiskInfoDlg::ShowSystemDriveUsage(diskUsed_, diskFree_, media::DiskDialogVariant::Monitor(),
                                              options_.driveSpace);
    // The first tick is made by hand so that the time shows at once rather than after one timer
    // interval. It also raises clockTicks_, which is why the counter is set back to 0 afterwards.
    OnClockTick();
    clockTicks_ = 0;

    clockTimer_ = new QTimer(this);
    connect(clockTimer_, &QTimer::timeout, this, &CMonitorDlg::OnClockTick);
    clockTimer_->start(options_.timings.clockTick);
    endTimeTimer_ = new QTimer(this);
    connect(endTimeTimer_, &QTimer::timeout, this, &CMonitorDlg::CheckRecordEndTimes);
    endTimeTimer_->start(options_.timings.endTimeCheck);
    // This timer and the camera timer are only created here. A lost connection starts the first
    // and a held camera button the second.
    reconnectTimer_ = new QTimer(this);
    connect(reconnectTimer_, &QTimer::timeout, this, &CMonitorDlg::OnReconnectTimer);
    cameraTimer_ = new QTimer(this);
    connect(cameraTimer_, &QTimer::timeout, this, &CMonitorDlg::OnCameraRepeat);

    // A filter on the application sees the events of every object in the GUI thread, not just this
    // window's. That is why eventFilter compares the watched object before it acts.
    qApp->installEventFilter(this);
    // Any key or mouse press in the window first silences the alarm (its filter, installed
    // last, sees the press first).
    alarm_->StopOnPressesIn(this);
}

void CMonitorDlg::CreateControls() {
    // The id, written as a decimal number, becomes the object name, and Control() finds a widget
    // by that name. An id given to two widgets would make the lookup ambiguous.
    auto named = [](QWidget* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    };
    const QColor darkGrey(82, 85, 82);
    for (int ch = 0; ch < kChannels; ++ch) {
        auto* video = named(new QWidget(this), L::kVideoWindow + ch);
        video->setGeometry(QRect(L::kQuadVideo[ch], L::kQuadVideoSize));
        video->installEventFilter(this);
        // With tracking on, the video window also gets mouse moves while no button is held; Qt
        // otherwise sends moves only during a press.
        video->setMouseTracking(true);
        videoWindows_[ch] = video;

        auto* caption = static_cast<QLabel*>(named(new media::skin::CCaptionLabel(this), L::kCaption + ch));
        caption->setGeometry(QRect(L::kQuadCaption[ch], L::kQuadCaptionSize));
        caption->setAlignment(Qt::AlignCenter);
        SetColours(caption, Qt::white, darkGrey);
        captions_[ch] = caption;

        auto indicator = [&](int id, int picture, const QPoint& at) {
            auto* label = static_cast<QLabel*>(named(new QLabel(this), id));
            label->setPixmap(media::skin::LoadSkinBitmap(picture));
            label->setGeometry(QRect(at, L::kIndicatorSize));
            label->hide();
            return label;
        };
        motionIndicators_[ch] = indicator(L::kMotionIndicator + ch, L::kMotionPicture, L::kQuadMotion[ch]);
        sensorIndicators_[ch] = indicator(L::kSensorIndicator + ch, L::kSensorPicture, L::kQuadSensor[ch]);
    }
    // The band is a child of the first video window, so its position is relative to that picture.
    // It lets mouse events through, because otherwise it would take the moves and the release of
    // the very drag that it outlines.
    zoomBand_ = new QWidget(videoWindows_[0]);
    zoomBand_->setAttribute(Qt::WA_TransparentForMouseEvents);
    zoomBand_->setStyleSheet(QStringLiteral("border: 1px dashed white; background: transparent;"));
    zoomBand_->hide();

    auto label = [&](int id, const QRect& rect) {
        auto* widget = static_cast<QLabel*>(named(new QLabel(this), id));
        widget->setGeometry(rect);
        return widget;
    };
    clock_ = label(L::kClock, L::kClockRect);
    SetColours(clock_, Qt::white, std::nullopt);
    diskUsed_ = label(L::kDiskUsed, QRect(689, 144, 82, 18));
    diskFree_ = label(L::kDiskFree, QRect(707, 144, 82, 18));
    const QColor orange(247, 142, 0);
    SetColours(diskUsed_, Qt::white, orange);
    SetColours(diskFree_, orange, Qt::white);
    diskUsed_->installEventFilter(this);
    diskFree_->installEventFilter(this);
    modeText_ = label(L::kModeText, L::kModeRect);
    SetColours(modeText_, QColor(85, 84, 160), std::nullopt);
    infoBox_ = label(L::kInfoBox, L::kInfoRect);
    infoBox_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetColours(infoBox_, QColor(85, 84, 160), QColor(230, 238, 250));
    logo_ = label(L::kLogo, L::kLogoRect);
    logo_->setToolTip(Text(kProgramInformation));
    logo_->installEventFilter(this);

    volume_ = new media::skin::CSkinSlider(this);
    volume_->setObjectName(QString::number(L::kVolume));
    volume_->setGeometry(L::kVolumeRect);
    // OnAudioReady clamps the device's level to this same range, so the two places must change
    // together. The slider stays disabled until sound is on.
    volume_->setRange(0, 16);
    volume_->SetBitmaps(L::kVolumeChannel, L::kVolumeThumb, L::kVolumeThumbActive, L::kVolumeThumbActive, 0);
    volume_->setEnabled(false);
    connect(volume_, &media::skin::CSkinSlider::VolumeChanged, this, &CMonitorDlg::OnVolumeChanged);
}

// The receiver object in each connection is reports_, not the window, and that is what lets
// DropStaleReports remove queued calls. A new session signal connected to the window itself would
// still arrive after a close.
void CMonitorDlg::ConnectSession() {
    // Reports emitted on the GUI thread (Close) come at once; those of the session's threads
    // are queued to `reports_`, so a deliberate close can drop what the old connection left.
    CDvrSession* s = session_.get();
    connect(s, &CDvrSession::StreamStarted, reports_, [this](int mode) { OnStreamStarted(mode); });
    connect(s, &CDvrSession::AudioReady, reports_, [this](int level) { OnAudioReady(level); });
    connect(s, &CDvrSession::MotionEvent, reports_, [this](int ch, bool on) { OnMotionEvent(ch, on); });
    connect(s, &CDvrSession::SensorEvent, reports_, [this](int ch, bool on) { OnSensorEvent(ch, on); });
    connect(s, &CDvrSession::ChannelStatusReset, reports_, [this](int ch) { OnChannelStatusReset(ch); });
    connect(s, &CDvrSession::ConnectionLost, reports_, [this] { OnConnectionLost(); });
    connect(s, &CDvrSession::RecordStop, reports_, [this](int ch, bool diskFull) { OnRecordStop(ch, diskFull); });
    connect(s, &CDvrSession::RecordResume, reports_, [this](int ch) { OnRecordResume(ch); });
    // The list comes after the message of the file's end ("The end!!"), never over it.
    connect(s, &CDvrSession::ShowLastResult, reports_,
            [this] { platform::AfterMessagesAnswered(reports_, [this] { OnShowLastResult(); }); });
    connect(s, &CDvrSession::SearchReply, reports_, [this](const QByteArray& reply) { OnSearchReply(reply); });
}

void CMonitorDlg::ConnectButtons() {
    // A command id for which Button() finds nothing is passed over, so a skin may lack a button
    // without breaking the start.
    auto on = [this](int id, auto handler) {
        if (auto* button = Button(id))
            connect(button, &QAbstractButton::clicked, this, handler);
    };
    for (int ch = 0; ch < kChannels; ++ch) {
        on(L::kChannelButton + ch, [this, ch] { OnChannelButton(ch); });
        on(L::kOnOff + ch, [this, ch] { OnChannelOnOff(ch); });
        on(L::kCaptureChannel + ch, [this, ch] { OnCaptureChannel(ch); });
        on(L::kRecordChannel + ch, [this, ch] { OnRecordChannel(ch); });
    }
    on(L::kQuadButton, [this] { OnQuad(); });
    on(L::kCaptureAll, [this] { OnCapture(); });
    on(L::kRecordAll, [this] { OnRecord(); });
    on(L::kSound, [this] { OnSound(); });
    on(L::kConnect, [this] { OnConnect(); });
    on(L::kPlayer, [this] { OnStartProgram(kPlayerProgram, kPlayerMissing); });
    on(L::kFullScreen, [this] { OnFullScreen(); });
    on(L::kSetup, [this] { OnSetup(); });
    on(L::kDvrRecord, [this] { OnDvrRecord(); });
    on(L::kDvrSearch, [this] { OnSearchButton(false); });
    on(L::kDvrBackup, [this] { OnSearchButton(true); });
    on(L::kDvrSetup, [this] { OnStartProgram(kSetupProgram, kSetupMissing); });
    on(L::kClose, [this] { OnCloseButton(); });
    // The camera buttons act while held.
    for (int i = 0; i < L::kCameraButtons; ++i) {
        if (auto* button = Button(L::kFirstCamera + i)) {
            connect(button, &QAbstractButton::pressed, this, [this, i] { OnCameraPress(i); });
            connect(button, &QAbstractButton::released, this, [this] { OnCameraRelease(); });
        }
    }
}

// Searches nested children as well, by the object name that CreateControls gave. The result is
// null when no control has the id.
QWidget* CMonitorDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

// The zoom button is held apart from the skin's rows, so its id must be caught before RowOf turns
// the other ids into row numbers.
media::skin::CSkinButton* CMonitorDlg::Button(int commandId) const {
    if (commandId == L::kZoomButton)
        return Skin()->ZoomButton();
    return Skin()->Button(L::RowOf(commandId));
}

// Puts back the row's pictures from the skin table, which undoes SetLitLook or SetLook. It is how
// a button returns to its off state.
void CMonitorDlg::SetRowLook(int commandId) {
    const auto& rows = media::skin::MonitorSkinLayout().rows;
    Skin()->SetButtonBitmaps(L::RowOf(commandId), rows[static_cast<std::size_t>(L::RowOf(commandId))].look);
}

// Uses the hover picture for the normal state too, so the button looks lit even with the mouse
// elsewhere. The pressed picture stays its own, and the look lasts until SetRowLook restores the
// row.
void CMonitorDlg::SetLitLook(int commandId) {
    const auto& look = media::skin::MonitorSkinLayout().rows[static_cast<std::size_t>(L::RowOf(commandId))].look;
    Skin()->SetButtonBitmaps(L::RowOf(commandId), look.hover, look.pressed, look.hover);
}

void CMonitorDlg::SetLook(int commandId, int normal, int pressed, int hover) {
    Skin()->SetButtonBitmaps(L::RowOf(commandId), normal, pressed, hover);
}

void CMonitorDlg::ShowRow(int commandId, bool show) { ShowRows(commandId, 1, show); }

// Only the first id is turned into a row; count then runs over consecutive rows of the skin table.
// A range is therefore right only if its buttons are neighbours in that table, whatever their ids
// are.
void CMonitorDlg::ShowRows(int firstId, int count, bool show) {
    if (show)
        Skin()->ShowButtons(L::RowOf(firstId), count);
    else
        Skin()->HideButtons(L::RowOf(firstId), count);
}

// --- Clock and painting ----------------------------------------------------------------------

void CMonitorDlg::OnClockTick() {
    // In full screen this skin picture would be drawn over the black background, so it is left
    // out; the time text is still kept up to date.
    if (!fullScreen_)
        Skin()->DrawBitmapAt(L::kClockPicture, 679, 96);
    const QDateTime now = options_.clock();
    clock_->setText(now.toString(QStringLiteral("yyyy - MM - dd  HH : mm : ss")));
    // The refreshing tick does not count itself. From 0, 300 ticks bring the counter to 300, and
    // the 301st reads the disk again and sets it back to 0.
    if (clockTicks_ >= 300) {
        media::CDiskInfoDlg::ShowSystemDriveUsage(diskUsed_, diskFree_, media::DiskDialogVariant::Monitor(),
                                                  options_.driveSpace);
        clockTicks_ = 0;
    } else {
        ++clockTicks_;
    }
}

// Once the window is closing nothing is painted. In full screen the skin is replaced by plain
// black, which fills the area around the video.
void CMonitorDlg::paintEvent(QPaintEvent* event) {
    if (IsClosing())
        return;
    if (fullScreen_) {
        QPainter(this).fillRect(rect(), Qt::black);
        return;
    }
    CSkinDialog::paintEvent(event);
}

// --- Connection ----------------------------------------------------------------------------

void CMonitorDlg::OnConnect() {
    CAddressBookDlg book(this);
    if (RunModal(book) != QDialog::Accepted)
        return;
    // A waiting reconnect is cancelled only once the dialog is accepted, so leaving the address
    // book without a choice keeps the retry for the old DVR alive.
    reconnectTimer_->stop();
    reconnectPending_ = false;
    // The level becomes a user name here: User gives "user", any other level gives "admin". Login
    // compares this text with "admin" to decide which buttons to show, so the spelling must match
    // there.
    SetConnection(book.DvrName(), book.DvrAddress(), book.Port(),
                  book.Level() == UserLevel::User ? QStringLiteral("user") : QStringLiteral("admin"),
                  book.Password());
    // The stored search lists belong to the DVR used before. Left in place, OnShowLastResult could
    // offer files that the new DVR does not have.
    searchReply_.clear();
    backupReply_.clear();
    Login(1);
}

// Only stores the values; an open connection is not touched. The next Login uses them, and so does
// each automatic retry, which is why the password is kept.
void CMonitorDlg::SetConnection(const QString& dvrName, const QString& address, const QString& port,
                                const QString& user, const QString& password) {
    dvrName_ = dvrName;
    address_ = address;
    port_ = port;
    user_ = user;
    password_ = password;
}

// The flag falls first, because Close may emit ConnectionLost at once on this thread and
// OnConnectionLost must then ignore it. Reports that the session's threads had already queued are
// removed after the close, so none can be taken for news of the next connection.
void CMonitorDlg::CloseSession(bool quiet) {
    expectingStream_ = false;
    session_->Close(quiet);
    DropStaleReports();
}

// Signals queued from another thread wait as MetaCall events on their receiver, so this discards
// the undelivered ones. Other objects' queued calls, such as those of the search dialog, are not
// affected.
void CMonitorDlg::DropStaleReports() { QCoreApplication::removePostedEvents(reports_, QEvent::MetaCall); }

// Opens a stream with the stored connection data, after taking down the old one. The mode is
// remembered for retries and for the return from playback. The result says only that opening was
// started; OnStreamStarted follows when the stream is there.
bool CMonitorDlg::Login(int mode) {
    loginMode_ = mode;
    if (session_->IsConnected()) {
        StopAllRecordings();
        SetOnOffLooksOff();
        ClearIndicators();
        StopAlarm();
        RepositionEventIndicators();
    }
    // The session is closed just below, so the channels are not muted one by one; only the button,
    // the flag and the slider go back to off.
    if (soundOn_)
        SoundOff(false);
    CloseSession(false);

    admin_ = user_ == QStringLiteral("admin");
    ShowRows(L::kDvrRecord, L::kDvrRowCount, admin_);
    ShowCameraButtons();
    session_->SetPlaybackPaused(false);

    bool validPort = false;
    const uint port = port_.toUInt(&validPort);
    // Text that is no number, or a number above 65535, becomes port 0 instead of being cut to 16
    // bits. "8000" stays 8000, while "70000" gives 0 and not 4464.
    const auto portNumber = static_cast<std::uint16_t>(validPort && port <= 65535 ? port : 0);
    expectingStream_ = session_->Open(mode, dvrName_, address_, portNumber, user_, password_);
    return expectingStream_;
}

// The multi-argument form of arg() replaces all the places in one pass, so a DVR name that itself
// contains "%3" is shown as typed. The labels are loaded on each call and so follow the string
// table in use.
QString CMonitorDlg::InformationText() const {
    return QStringLiteral("* %1 : %2\n* %3 :\n\t%4\n* %5")
        .arg(Text(kDvrNameText), dvrName_, Text(kDvrAddressText), address_,
             admin_ ? QStringLiteral("admin mode") : QStringLiteral("user mode"));
}

void CMonitorDlg::OnStreamStarted(int mode) {
    // A running stream makes the waiting retry pointless. If it were left, the timer would later
    // close this good connection to open it again.
    if (reconnectPending_) {
        reconnectTimer_->stop();
        reconnectPending_ = false;
    }
    Skin()->DrawBitmapAt(L::kModePicture, 690, 169);
    switch (mode) {
        case CDvrSession::kLiveMode:
            infoBox_->setText(InformationText());
            modeText_->setText(QStringLiteral("LIVE"));
            break;
        case CDvrSession::kPlaybackMode:
            infoBox_->setText(InformationText());
            modeText_->setText(QStringLiteral("PlayBack"));
            break;
        default:
            infoBox_->clear();
            modeText_->clear();
            break;
    }
    ShowCameraButtons();
}

// Puts the window back to its unconnected state and arms the retry. CloseSession clears
// expectingStream_, so a second report of the same loss ends at the test below and does not
// restart the waiting time.
void CMonitorDlg::OnConnectionLost() {
    if (!expectingStream_)
        return;  // we closed it ourselves (reports left over from before were dropped then)
    StopAllRecordings();
    if (soundOn_)
        SoundOff(false);
    CloseSession(false);
    SetOnOffLooksOff();
    ClearIndicators();
    StopAlarm();
    RepositionEventIndicators();
    reconnectTimer_->start(options_.timings.reconnect);
    reconnectPending_ = true;
}

void CMonitorDlg::OnReconnectTimer() {
    // A QTimer repeats by default; stopping it here makes each start good for one attempt. It runs
    // again only if this attempt could not start or if a later loss arms it.
    reconnectTimer_->stop();
    reconnectPending_ = false;
    bool started = false;
    // playingPath_ keeps its value after playback has ended, so the path alone does not show what
    // was running. The session's mode must say playback too; otherwise the live login is repeated.
    if (session_->Mode() == CDvrSession::kPlaybackMode && !playingPath_.empty()) {
        StartPlayback(playingPath_);
        started = expectingStream_;
    } else {
        started = Login(loginMode_);
    }
    if (!started) {
        // Nothing could even be started: try again later rather than give up.
        reconnectTimer_->start(options_.timings.reconnect);
        reconnectPending_ = true;
    }
}

// --- Sound ---------------------------------------------------------------------------------

void CMonitorDlg::SoundOff(bool muteChannels) {
    SetRowLook(L::kSound);
    soundOn_ = false;
    if (muteChannels) {
        for (int ch = 0; ch < kChannels; ++ch)
            session_->SetAudioMute(ch, true);
        session_->PauseAudio();
    }
    volume_->setEnabled(false);
}

void CMonitorDlg::OnSound() {
    if (soundOn_) {
        SoundOff(true);
        return;
    }
    if (!session_->IsAudioReady()) {
        ShowMessage(kAudioFailed);
        return;
    }
    SetLook(L::kSound, 396, 394, 396);
    soundOn_ = true;
    for (int ch = 0; ch < kChannels; ++ch)
        session_->SetAudioMute(ch, false);
    session_->ResumeAudio();
    volume_->setEnabled(true);
}

// Sound comes on by itself when the connection's audio is ready, without a click. The level is
// forced into the slider's range, so 20 is set as 16 and -1 as 0. The button is left alone once
// the window is closing.
void CMonitorDlg::OnAudioReady(int level) {
    volume_->setValue(std::clamp(level, 0, 16));
    soundOn_ = true;
    if (!IsClosing())
        SetLook(L::kSound, 396, 394, 396);
    volume_->setEnabled(true);
    update(QRect(575, 571, 85, 40));
}

void CMonitorDlg::OnVolumeChanged() { session_->SetAudioVolume(volume_->value()); }

// --- Channels and cameras ------------------------------------------------------------------

void CMonitorDlg::OnChannelStatusReset(int channel) {
    if (IsClosing())
        return;
    // kQuad stands for all the channels here, so one such report lights every on/off button, while
    // a channel number lights just its own.
    for (int ch = 0; ch < kChannels; ++ch)
        if (channel == kQuad || channel == ch)
            SetLitLook(L::kOnOff + ch);
}

void CMonitorDlg::SetOnOffLooksOff() {
    for (int ch = 0; ch < kChannels; ++ch)
        SetRowLook(L::kOnOff + ch);
}

// The refusals come before anything changes: no connection, a quad stream, or a recording
// requested for this channel. After them the session's own state, the DVR, the mute and the button
// are changed together, so that they keep agreeing.
void CMonitorDlg::OnChannelOnOff(int channel) {
    if (channel < 0 || channel >= kChannels)
        return;
    if (!session_->IsConnected()) {
        ShowMessage(kCheckConnection);
        return;
    }
    if (session_->IsQuadStream()) {
        ShowMessage(kQuadOnOff);
        return;
    }
    // This holds in both directions; a channel with a requested recording is not switched at all,
    // so its recording is not left without pictures.
    if (session_->Recorder().Requested(channel)) {
        ShowMessage(kRecordingOnOff);
        return;
    }
    auto* button = Button(L::kOnOff + channel);
    button->setEnabled(false);
    if (session_->ChannelOn(channel)) {
        session_->SetChannelOn(channel, false);
        session_->SendCommand(dvr::CommandOp::ChannelSwitch, static_cast<std::uint8_t>(channel), 0);
        session_->SetAudioMute(channel, true);
        SetRowLook(L::kOnOff + channel);
        session_->ResetChannel(channel);  // idle picture, empty caption, events afresh
        // The remembered states are cleared along with the indicators, so that a later event of
        // this channel starts from "off" again.
        motionState_[channel] = sensorState_[channel] = false;
        motionIndicators_[channel]->hide();
        sensorIndicators_[channel]->hide();
    } else {
        session_->SetChannelOn(channel, true);
        session_->SendCommand(dvr::CommandOp::ChannelSwitch, static_cast<std::uint8_t>(channel), 1);
        // The mute is lifted only while the sound button is on. Otherwise a channel switched on
        // would be unmuted although the window shows sound as off.
        if (soundOn_)
            session_->SetAudioMute(channel, false);
        SetLitLook(L::kOnOff + channel);
    }
    button->setEnabled(true);
}

// The button's index is sent as the camera action. cameraHeld_ is set only after the command went
// through, so that a failed press starts no repeat and its release sends no Stop. A second press
// while one is held is ignored.
void CMonitorDlg::OnCameraPress(int index) {
    if (cameraHeld_ || index < 0 || index >= L::kCameraButtons)
        return;
    const auto channel = static_cast<std::uint8_t>(session_->SelectedChannel());
    if (session_->SendCommand(dvr::CommandOp::CameraControl, channel, static_cast<std::uint8_t>(index)) == 0)
        return;  // no repeat of a command that did not go through
    heldCamera_ = index;
    cameraTimer_->start(options_.timings.cameraRepeat);
    cameraHeld_ = true;
}

void CMonitorDlg::OnCameraRepeat() {
    if (!cameraHeld_)
        return;
    // The selected channel is read afresh for each repeat, so the commands follow a change of
    // channel made while the button is held.
    session_->SendCommand(dvr::CommandOp::CameraControl, static_cast<std::uint8_t>(session_->SelectedChannel()),
                          static_cast<std::uint8_t>(heldCamera_));
}

void CMonitorDlg::OnCameraRelease() {
    if (!cameraHeld_)
        return;
    // The timer and the flag are cleared before Stop is sent, so that no repeat can follow it and
    // set the camera moving again.
    cameraTimer_->stop();
    cameraHeld_ = false;
    heldCamera_ = 255;
    session_->SendCommand(dvr::CommandOp::CameraControl, static_cast<std::uint8_t>(session_->SelectedChannel()),
                          static_cast<std::uint8_t>(dvr::CameraAction::Stop));
}

void CMonitorDlg::OnDvrRecord() {
    if (session_->IsConnected())
        session_->SendCommand(dvr::CommandOp::ToggleRecording);
}

// --- Search and playback -------------------------------------------------------------------

void CMonitorDlg::OnSearchButton(bool backup) {
    if (!session_->IsConnected()) {
        ShowMessage(kCheckConnection);
        return;
    }
    // At most one search dialog exists. The dialog also deletes itself when closed, so this relies
    // on searchDlg_ becoming null by itself whenever the dialog goes.
    if (searchDlg_)
        delete searchDlg_.data();
    backupMode_ = backup;
    searchDlg_ = new CSearchDlg(backup, this, options_.clock);
    searchDlg_->setAttribute(Qt::WA_DeleteOnClose);
    // The queued connection matters because both handlers delete the dialog. A direct call would
    // destroy it while it is still emitting the signal.
    connect(searchDlg_, &CSearchDlg::SearchRequested, this, &CMonitorDlg::OnSearchRequest, Qt::QueuedConnection);
    connect(searchDlg_, &CSearchDlg::ShowLastResultRequested, this, &CMonitorDlg::OnShowLastResult,
            Qt::QueuedConnection);
    searchDlg_->show();
    searchDlg_->move(geometry().center() - searchDlg_->rect().center());
}

void CMonitorDlg::OnSearchRequest() {
    // The call was queued, so the dialog may have been closed in the meantime. The request is
    // copied out before the dialog is deleted, since it cannot be read afterwards.
    if (!searchDlg_)
        return;
    (backupMode_ ? backupReply_ : searchReply_).clear();
    const dvr::SearchRequest request = searchDlg_->Request();
    delete searchDlg_.data();
    session_->RequestSearch(request);  // the reply comes later, through OnSearchReply
}

void CMonitorDlg::OnSearchReply(const QByteArray& reply) {
    // backupMode_, set when the search dialog was opened, decides where a reply goes: to the
    // backup dialog or to the list of files to play. When OnShowLastResult calls this method, the
    // argument is the stored reply itself and the assignment changes nothing.
    if (backupMode_) {
        backupReply_ = reply;
        CBackupDlg backup(this, options_.ftp);
        backup.SetConnectionInfo(dvrName_, address_, port_.toInt(), user_, password_);
        backup.SetReply(backupReply_);
        RunModal(backup);
        return;
    }
    searchReply_ = reply;
    CSearchResultDlg results(this);
    results.SetReply(searchReply_);
    // Leaving the list without a choice changes nothing else: the current stream, the buttons and
    // an open playback panel stay as they are.
    if (RunModal(results) != QDialog::Accepted)
        return;
    chosenResult_ = results.SelectedRow();
    StartPlayback(results.ChosenPath());
    ShowRows(L::kFirstCamera, 16, false);  // camera, connect and DVR buttons
    if (playbackDlg_)
        delete playbackDlg_.data();
    playbackDlg_ = new CPlaybackCtrlDlg(this);
    // Queued for the same reason as the search dialog's signals: OnLeavePlayback deletes the
    // panel, and Stop can lead to a new panel that replaces it.
    connect(playbackDlg_, &CPlaybackCtrlDlg::PlaybackButton, this, &CMonitorDlg::OnPlaybackButton,
            Qt::QueuedConnection);
    connect(playbackDlg_, &CPlaybackCtrlDlg::LeavePlayback, this, &CMonitorDlg::OnLeavePlayback, Qt::QueuedConnection);
    playbackDlg_->show();
    playbackDlg_->setGeometry(L::kPlaybackPanel);
}

void CMonitorDlg::OnShowLastResult() {
    if (searchDlg_)
        delete searchDlg_.data();
    OnSearchReply(backupMode_ ? backupReply_ : searchReply_);
}

void CMonitorDlg::OnPlaybackButton(int index) {
    const auto command = PlaybackCommandOf(index);
    if (!command)
        return;
    const bool connected = session_->IsConnected();
    // After the file has ended there is no connection to send Play on, so the file is opened
    // again. Without a file chosen before, the button does nothing.
    if (index == kPlaybackPlayIndex && !connected) {
        if (!playingPath_.empty())
            StartPlayback(playingPath_);  // the file chosen last, from the start
        return;
    }
    // Stop works without a connection as well; it then skips the command and the close, but still
    // shows the idle pictures and the list. Recordings are stopped while the session is still
    // open.
    if (index == kPlaybackStopIndex) {
        SetOnOffLooksOff();
        ClearIndicators();
        RepositionEventIndicators();
        if (connected) {
            session_->ExpectPlaybackStop();  // the list below is the only one shown
            session_->SendCommand(dvr::CommandOp::PlaybackControl, 0, static_cast<std::uint8_t>(command->action));
            StopAllRecordings();
            CloseSession(false);
        }
        for (int ch = 0; ch < kChannels; ++ch)
            session_->ShowStatusPicture(ch, StatusPicture::Idle);
        // Queued, so that this handler returns before the modal list opens; choosing from that
        // list deletes the panel whose button was pressed.
        QMetaObject::invokeMethod(this, &CMonitorDlg::OnShowLastResult, Qt::QueuedConnection);
        return;
    }
    // Only some commands carry a pause state; the others leave the session's state as it was.
    if (command->paused)
        session_->SetPlaybackPaused(*command->paused);
    session_->SendCommand(dvr::CommandOp::PlaybackControl, 0, static_cast<std::uint8_t>(command->action));
}

// Brings back the rows that OnSearchReply hid, as far as the user may have them. A plain user gets
// four rows from Connect and the close button; an administrator gets eight from Connect in quad
// view, or all 16, camera buttons included, with a single channel selected.
void CMonitorDlg::ShowButtonsAfterPlayback() {
    if (!admin_) {
        ShowRows(L::kConnect, 4, true);
        ShowRow(L::kClose, true);
    } else if (session_->SelectedChannel() == kQuad) {
        ShowRows(L::kConnect, 8, true);
    } else {
        ShowRows(L::kFirstCamera, 16, true);
    }
}

void CMonitorDlg::OnLeavePlayback() {
    if (playbackDlg_)
        delete playbackDlg_.data();
    ShowButtonsAfterPlayback();
    // StartPlayback does not touch loginMode_, so this returns to the mode that was in use before
    // the file was played.
    Login(loginMode_);
}

// The path is kept before anything else, because both the retry after a loss and the Play button
// open the file from it. Those callers pass playingPath_ itself, which works since the assignment
// then leaves it unchanged.
void CMonitorDlg::StartPlayback(const std::string& remotePath) {
    playingPath_ = remotePath;
    if (session_->IsConnected()) {
        StopAllRecordings();
        SetOnOffLooksOff();
        ClearIndicators();
        RepositionEventIndicators();
    }
    if (soundOn_)
        SoundOff(false);
    StopAlarm();
    CloseSession(false);
    session_->BindChannelWindows(videoWindows_, captions_);
    session_->SetPlaybackPaused(false);
    expectingStream_ = session_->OpenPlayback(QString::fromStdString(remotePath));
}

// Reads the channel from fixed digits inside the path. The length is tested first because substr
// throws when its start lies past the end. Digits "02" give 2 if there is such a channel; a short
// path, letters or a number out of range give kQuad.
int CMonitorDlg::ChannelOfRemotePath() const {
    if (playingPath_.size() < kPathChannelOffset + kPathChannelDigits)
        return kQuad;
    bool ok = false;
    const int channel =
        QString::fromStdString(playingPath_.substr(kPathChannelOffset, kPathChannelDigits)).toInt(&ok);
    return ok && (channel == kQuad || (channel >= 0 && channel < kChannels)) ? channel : kQuad;
}

// --- Other windows and programs ------------------------------------------------------------

void CMonitorDlg::OnSetup() {
    CEnvironmentDlg environment(this);
    if (RunModal(environment) == QDialog::Accepted)
        eventSound_ = environment.EventSoundChoice() != 0;
    // Done after a cancel too. The tool tips and the information text are built again, but an
    // empty information box stays empty, because it means that no live or playback stream has
    // filled it.
    Skin()->RefreshToolTips(0, media::skin::monitor_rows::kMainCount);
    if (!infoBox_->text().isEmpty())
        infoBox_->setText(InformationText());
}

void CMonitorDlg::OnStartProgram(const QString& fileName, int missingMessage) {
    // The file name is appended directly, so the directory must end with its separator. Only
    // NotFound brings the message about the missing program.
    if (options_.launch(media::GetModuleDirectory() + fileName) == LaunchResult::NotFound)
        ShowMessage(missingMessage);
}

void CMonitorDlg::OnCloseButton() { close(); }

void CMonitorDlg::closeEvent(QCloseEvent* event) {
    CSkinDialog::closeEvent(event);  // the closing flag: no more painting or re-skinning
    // The timers stop before the session closes, so that no late tick can reconnect or send a
    // camera command. Recordings are ended while the session is still open, and the two floating
    // dialogs go last.
    clockTimer_->stop();
    endTimeTimer_->stop();
    reconnectTimer_->stop();
    cameraTimer_->stop();
    StopAllRecordings();
    StopAlarm();
    CloseSession(true);
    if (playbackDlg_)
        delete playbackDlg_.data();
    if (searchDlg_)
        delete searchDlg_.data();
}

// --- Keyboard and mouse ---------------------------------------------------------------------

void CMonitorDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && fullScreen_) {
        LeaveFullScreen();
        event->accept();
        return;
    }
    CSkinDialog::keyPressEvent(event);  // Enter and Esc do nothing else
}

void CMonitorDlg::OnProgramInfo() {
    CAboutDlg about(this, [this](QWidget* parent) {
        // The dialogs are local and modal, so the captured window outlives each callback. The
        // parent passed in is the about dialog's choice, which keeps the upgrade dialog above it.
        CUpgradeDlg upgrade(
            [this](const FirmwareNotice& notice) {
                // Each notice gets a short-lived session of its own with just an address and a
                // port. The window's session and its stream are not disturbed by it.
                CDvrSession notices(options_.session);
                notices.SetServer(notice.address, notice.port);
                notices.SendCommand(notice.op, 0, 0, notice.remotePath, notice.size);
            },
            parent, options_.ftp);
        RunModal(upgrade);
    });
    RunModal(about);
}

void CMonitorDlg::OnSysCommand(int id) {
    if (id == kAboutCommand)
        OnProgramInfo();
}

// Returning true consumes the event, so the label clicked never sees it. The type is tested before
// the cast, because only a mouse event may be read as one. Events of the video windows go on to
// VideoWindowEvent with their channel number.
bool CMonitorDlg::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == diskUsed_ || watched == diskFree_) {
            media::CDiskInfoDlg disk(media::DiskDialogVariant::Monitor(), this, options_.driveSpace);
            RunModal(disk);
            return true;
        }
        if (watched == logo_) {
            OnProgramInfo();
            return true;
        }
    }
    for (int ch = 0; ch < kChannels; ++ch) {
        if (watched == videoWindows_[ch])
            return VideoWindowEvent(ch, event);
    }
    return CSkinDialog::eventFilter(watched, event);
}

// The callback gets the window before the modal loop starts, which lets a caller hook into it. The
// window lives on this stack frame, so the reference must not be kept once exec has returned.
void RunMainWindow(MonitorOptions options, const std::function<void(CMonitorDlg&)>& started) {
    CMonitorDlg window(std::move(options));
    if (started)
        started(window);
    window.exec();
}

}  // namespace monitor
