/*
 * Runs the viewer's main window: sixteen views, each with a session, a video window, a caption,
 * event indicators and a message panel, over one shared video manager. Clicks arrive through the
 * skin buttons bound in ConnectSkinButtons and act on the sessions, the stored connections and the
 * layout switcher; the sessions answer with signals that are handled here on the GUI thread. A
 * view's surfaces are made before its session starts, and calls into the video manager hold
 * g_decodeMutex, which is let go before a message box appears or a worker is stopped. Closing ends
 * recordings first, then the views, then the decoder.
 */
#include "viewer/window/viewer_dlg.h"

#include "media/app/disk_info_dlg.h"
#include "media/app/disk_space.h"
#include "media/app/program_info_dlg.h"
#include "media/app/program_paths.h"
#include "media/app/registry_setting.h"
#include "media/skin/caption_label.h"
#include "media/skin/skin_layout.h"
#include "media/skin/skin_manager.h"
#include "media/skin/skin_resources.h"
#include "media/app/record_set_dlg.h"
#include "viewer/dialogs/dvr_list_dlg.h"
#include "viewer/dialogs/login_dlg.h"
#include "viewer/dialogs/setup_dlg.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>

namespace viewer {

namespace {

using media::skin::SkinLook;

constexpr int kClockPeriodMs = 1000;
constexpr int kEndTimePeriodMs = 60000;
// A held camera button repeats its command four times a second.
constexpr int kCameraRepeatMs = 250;
constexpr int kRecordTickMs = 1000;
// Clock ticks between two refreshes of the disk panel.
constexpr int kDiskPanelTicks = 300;
constexpr int kMotionBitmap = 340, kSensorBitmap = 339;
constexpr int kClockBitmap = 281;

constexpr SkinLook kOnLook{240, 234, 240};
constexpr SkinLook kOffLook{243, 234, 240};
constexpr SkinLook kDZoomPressedLook{278, 275, 278};

QString Text(int stringId) { return platform::LoadString(stringId); }

// Fills only the hooks the caller left empty, so each dialog or system call can be replaced on its
// own. The dialog hooks that return an optional give nothing when the dialog is cancelled.
ViewerWindowOptions WithDefaults(ViewerWindowOptions options) {
    if (!options.runChannelList)
        options.runChannelList = [](QWidget* parent) -> std::optional<ScreenConnectionTable> {
            CDvrListDlg dialog(parent);
            if (dialog.exec() != QDialog::Accepted)
                return std::nullopt;
            return dialog.Connections();
        };
    if (!options.askRecording)
        options.askRecording = [](QWidget* parent, int view) -> std::optional<media::RecordingEntry> {
            media::CRecordSetDlg dialog(media::RecordSetDialogVariant::Viewer(), parent);
            // The view is fixed; only its keyword can be typed.
            dialog.SetTargetChannel(false, view, true);
            if (dialog.exec() != QDialog::Accepted)
                return std::nullopt;
            // The saved entry is the base; the keyword typed now replaces the one in it.
            media::RecordingEntry entry = dialog.Entry(dialog.SavedEntry());
            entry.keyword = dialog.Keyword();
            return entry;
        };
    if (!options.runSetup)
        options.runSetup = [](QWidget* parent) -> std::optional<bool> {
            CSetupDlg dialog(parent);
            if (dialog.exec() != QDialog::Accepted)
                return std::nullopt;
            return dialog.EventSoundChoice() != 0;
        };
    if (!options.runCapture)
        options.runCapture = [](media::CCaptureDlg& dialog) { dialog.exec(); };
    if (!options.hasFreeSpace)
        options.hasFreeSpace = [] { return media::HasFreeDiskSpace(); };
    if (!options.screenSize)
        options.screenSize = [] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            // Without a primary screen, full screen is laid out for 1024 x 768.
            return screen != nullptr ? screen->size() : QSize(1024, 768);
        };
    if (!options.clock)
        options.clock = [] { return QDateTime::currentDateTime(); };
    if (!options.launchProgram)
        options.launchProgram = [](const QString& path) {
            // A missing file is the failure that OnLaunchPlayer turns into a message box.
            if (!QFileInfo(path).isFile())
                return false;
            QProcess::startDetached(path, {});
            return true;  // other failures of the start are not reported
        };
    if (!options.runModal)
        options.runModal = [](QDialog& dialog) { return dialog.exec(); };
    if (options.alarmWave.isEmpty())
        options.alarmWave = media::skin::LoadProgramWave(kAlarmWave);
    return options;
}

// Accepts null because a skin row may have no button, as in LeaveFullScreen's loop over the view
// buttons.
void SetVisible(QWidget* widget, bool visible) {
    if (widget != nullptr)
        widget->setVisible(visible);
}

}  // namespace

// The timers are given their intervals and handlers here but started later: clock and end times in
// OnInitDialog, the camera's on a press. EnsureInitialised stands last because OnInitDialog uses
// the timers, the options and alarm_.
CViewerDlg::CViewerDlg(ViewerWindowOptions options, QWidget* parent)
    : media::skin::CSkinDialog(media::skin::ViewerSkinLayout(), parent), options_(WithDefaults(std::move(options))) {
    clockTimer_.setInterval(kClockPeriodMs);
    endTimeTimer_.setInterval(kEndTimePeriodMs);
    cameraTimer_.setInterval(kCameraRepeatMs);
    durationTimer_.setInterval(kRecordTickMs);
    rollOverTimer_.setInterval(kRecordTickMs);
    connect(&clockTimer_, &QTimer::timeout, this, &CViewerDlg::UpdateClock);
    connect(&endTimeTimer_, &QTimer::timeout, this, &CViewerDlg::CheckRecordingEndTimes);
    // Each tick looks up the selected view and its channel afresh, and sends nothing once the
    // button has been released.
    connect(&cameraTimer_, &QTimer::timeout, this, [this] {
        if (cameraHeld_)
            Session(layouts_->SelectedView())
                .SendCommand(dvr::CommandOp::CameraControl, connections_[layouts_->SelectedView()].channel, cameraReq_);
    });
    connect(&durationTimer_, &QTimer::timeout, this, [this] { OnRecordTimer(RecordTimer::Duration); });
    connect(&rollOverTimer_, &QTimer::timeout, this, [this] { OnRecordTimer(RecordTimer::RollOver); });
    // The alarm asks back through this callback whether an indicator of the kind is still showing.
    alarm_ = std::make_unique<media::EventAlarm>(options_.alarmDevice, options_.alarmWave, options_.motionAlarmHold,
                                                 [this](media::EventKind kind) { return AnyIndicatorVisible(kind); });
    EnsureInitialised();
}

// The sessions are stopped before the manager they draw through is shut down, and without holding
// g_decodeMutex, since a worker may be waiting for it in Draw. After a normal close this runs a
// second time over stopped sessions; the null tests cover a window whose OnInitDialog never got
// that far.
CViewerDlg::~CViewerDlg() {
    // Whichever way the window ends, no worker outlives it.
    for (auto& session : sessions_)
        if (session)
            session->Stop(true);
    if (videoManager_) {
        std::lock_guard lock(g_decodeMutex);
        videoManager_->Shutdown();
    }
}

// The order carries the set-up: the controls are created, then placed by the layout switcher, then
// bound to their sessions, because Bind reads the widgets' sizes. The buttons are connected once
// the sessions they act on exist.
void CViewerDlg::OnInitDialog() {
    if (const QString about = Text(viewer_messages::kAboutMenuEntry); !about.isEmpty())
        AppendSystemMenuItem(viewer_ids::kAboutCommand, about);
    if (const QPixmap icon = media::skin::LoadSkinBitmap(kProgramIconBitmap); !icon.isNull())
        setWindowIcon(QIcon(icon));
    media::skin::CSkinManager& skin = *Skin();
    skin.ApplySkin(LayoutBackground(ViewLayout::Sixteen), media::skin::viewer_rows::kMainFirst,
                   media::skin::viewer_rows::kMainCount);
    skin.SetButtonBitmaps(layout_rows::kSixteenScreen, LayoutButtonOf(ViewLayout::Sixteen)->active);
    // Digital zoom belongs to the one-view layout, and the window starts with sixteen.
    skin.HideButtons(layout_rows::kDZoom, 1);
    setWindowTitle(QStringLiteral("Brenlo"));

    information_ = new QLabel(this);
    information_->setGeometry(905, 28, 64, 64);
    information_->setObjectName(QString::number(viewer_ids::kInformation));
    information_->setToolTip(Text(viewer_messages::kProgramInformation));
    information_->installEventFilter(this);
    clock_ = new QLabel(this);
    clock_->setGeometry(864, 131, 139, 22);
    // The time is drawn at (867, 133), inside the clock bitmap's rounded frame.
    clock_->setContentsMargins(3, 2, 0, 0);
    clock_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    clock_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    diskUsed_ = new QLabel(this);
    diskUsed_->setGeometry(874, 154, 82, 18);
    diskUsed_->setStyleSheet(QStringLiteral("color: white; background: rgb(247, 142, 0);"));
    diskFree_ = new QLabel(this);
    diskFree_->setGeometry(910, 154, 82, 18);
    diskFree_->setStyleSheet(QStringLiteral("color: rgb(247, 142, 0); background: white;"));
    // Plain labels have no click signal; the event filter opens the disk dialog when one is
    // pressed.
    for (QLabel* label : {diskUsed_, diskFree_})
        label->installEventFilter(this);

    CreateViewControls();
    layouts_ = std::make_unique<CViewLayoutSwitcher>(
        this, skin, views_, [](ViewLayout layout) -> std::optional<std::string> {
            QString value;
            media::CRegistrySetting setting;
            // Four reads its own value; every other layout that asks gets the one for nine.
            const QString name = QString::fromLatin1(
                layout == ViewLayout::Four ? kFourDisplayValue.data() : kNineDisplayValue.data());
            if (!setting.ReadString(media::SettingsRoot::LocalMachine, media::kEnvironmentsKey, name, value,
                                    media::kValueCapacity))
                return std::nullopt;  // missing: the first views, and nothing is written
            return value.toStdString();
        });
    // Set before PlaceAtStart, so the hook is there from the first placing on.
    layouts_->onZoomReset = [this] { ResetZoom(); };
    layouts_->PlaceAtStart();
    skin.HideButtons(layout_rows::kCameraFirst, layout_rows::kCameraCount);

    videoManager_ = std::make_unique<CMultiVideoManager>();
    for (int view = 0; view < kViews; ++view) {
        auto session = std::make_unique<CViewSession>(options_.session);
        session->Bind(view, views_[view].video, Caption(view));
        // The sessions emit from their workers while this window lives on the GUI thread, so Qt
        // queues these calls. The slots may therefore touch widgets, but one can also run after
        // its session has been stopped.
        connect(session.get(), &CViewSession::ConnectionLost, this, &CViewerDlg::OnConnectionLost);
        connect(session.get(), &CViewSession::MotionEvent, this, &CViewerDlg::OnMotionEvent);
        connect(session.get(), &CViewSession::SensorEvent, this, &CViewerDlg::OnSensorEvent);
        connect(session.get(), &CViewSession::ViewMessage, this, &CViewerDlg::OnViewMessage);
        connect(session.get(), &CViewSession::RecordStop, this, &CViewerDlg::OnRecordStop);
        connect(session.get(), &CViewSession::RecordResume, this, &CViewerDlg::OnRecordRestart);
        sessions_[view] = std::move(session);
    }
    ConnectSkinButtons();

    // Fills the clock at once; the timer's first tick comes a second later.
    UpdateClock();
    clockTimer_.start();
    endTimeTimer_.start();
    RefreshDiskPanel();
    eventSound_ = media::EventSoundEnabled();
    // A key or button press anywhere in the window silences the alarm.
    alarm_->StopOnPressesIn(this);
}

// Only creates the controls; where they stand is the layout switcher's affair. Indicators, panels
// and OK buttons start hidden, since nothing has been reported yet.
void CViewerDlg::CreateViewControls() {
    const QPixmap motion = media::skin::LoadSkinBitmap(kMotionBitmap);
    const QPixmap sensor = media::skin::LoadSkinBitmap(kSensorBitmap);
    for (int view = 0; view < kViews; ++view) {
        ViewWidgets& widgets = views_[view];
        widgets.video = new QWidget(this);
        widgets.video->setObjectName(QStringLiteral("video%1").arg(view_ids::kVideo + view));
        // Tells Qt not to erase the background before painting, which would wipe the video
        // picture.
        widgets.video->setAttribute(Qt::WA_OpaquePaintEvent);
        widgets.video->installEventFilter(this);

        auto* caption = new media::skin::CCaptionLabel(this);
        caption->setAlignment(Qt::AlignCenter);
        caption->setStyleSheet(QStringLiteral("color: white; background: rgb(82, 85, 82);"));
        widgets.caption = caption;

        auto* motionIndicator = new QLabel(this);
        motionIndicator->setPixmap(motion);
        motionIndicator->hide();
        widgets.motion = motionIndicator;
        auto* sensorIndicator = new QLabel(this);
        sensorIndicator->setPixmap(sensor);
        sensorIndicator->hide();
        widgets.sensor = sensorIndicator;

        auto* panel = new QLabel(this);
        panel->setWordWrap(true);
        panel->setAlignment(Qt::AlignCenter);
        panel->setStyleSheet(QStringLiteral("color: white; background: black;"));
        panel->hide();
        widgets.panel = panel;
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->hide();
        connect(ok, &QPushButton::clicked, this, [this, view] { OnViewMessageOk(view); });
        widgets.panelOk = ok;
    }
    // One band serves all views: a drag starts it on the selected view's window.
    zoomBand_ = new media::CZoomBand(views_[0].video);
}

void CViewerDlg::ConnectSkinButtons() {
    media::skin::CSkinManager& skin = *Skin();
    // A row for which the skin has no button is skipped, so a smaller skin does not break the
    // binding.
    auto bind = [&](int row, auto handler) {
        if (auto* button = skin.Button(row))
            connect(button, &QAbstractButton::clicked, this, handler);
    };
    bind(layout_rows::kFourScreen, [this] { On4Screen(); });
    bind(layout_rows::kNineScreen, [this] { On9Screen(); });
    bind(layout_rows::kSixteenScreen, [this] { On16Screen(); });
    bind(3, [this] { OnConnect(); });
    bind(4, [this] { OnFullScreen(); });
    bind(5, [this] { OnSetup(); });
    bind(6, [this] { OnLaunchPlayer(); });
    bind(15, [this] { OnCloseButton(); });
    bind(layout_rows::kDZoom, [this] { OnDigitalZoom(); });
    for (int view = 0; view < kViews; ++view) {
        // The three kinds of view button are 0 on/off, 1 capture and 2 record; LeaveFullScreen
        // goes through the same kinds.
        bind(layout_rows::ViewButtonRow(0, view), [this, view] { OnViewOnOff(view); });
        bind(layout_rows::ViewButtonRow(1, view), [this, view] { OnCapture(view); });
        bind(layout_rows::ViewButtonRow(2, view), [this, view] { OnRecord(view); });
    }
    for (int i = 0; i < layout_rows::kCameraCount; ++i) {
        if (auto* button = skin.Button(layout_rows::kCameraFirst + i)) {
            // Camera buttons act on press and release instead of click, because the command is
            // repeated for as long as the button is held. Button i sends request i.
            connect(button, &QAbstractButton::pressed, this, [this, i] { OnCameraPress(i); });
            connect(button, &QAbstractButton::released, this, [this] { OnCameraRelease(); });
        }
    }
}

QLabel* CViewerDlg::Caption(int view) const { return static_cast<QLabel*>(views_.at(view).caption); }
QLabel* CViewerDlg::Panel(int view) const { return static_cast<QLabel*>(views_.at(view).panel); }
QWidget* CViewerDlg::Indicator(int view, bool sensor) const {
    return sensor ? views_.at(view).sensor : views_.at(view).motion;
}

void CViewerDlg::ShowMessageBox(int stringId) { platform::ShowMessage(Text(stringId), windowTitle()); }

// --- Layouts ---

void CViewerDlg::On4Screen() { layouts_->SwitchTo(ViewLayout::Four); }
void CViewerDlg::On9Screen() { layouts_->SwitchTo(ViewLayout::Nine); }
void CViewerDlg::On16Screen() { layouts_->SwitchTo(ViewLayout::Sixteen); }

void CViewerDlg::ShowOneView(int view) {
    // Copied first, so the switcher works with the view's current rights.
    layouts_->Flags(view).admin = admin_[view];
    layouts_->ShowOneView(view);
}

// Drops the selected view's zoom together with a drag in progress, so that no half-drawn rectangle
// is applied after a change of layout.
void CViewerDlg::ResetZoom() {
    Session(layouts_->SelectedView()).SetZoom(false, {});
    dragging_ = false;
    if (zoomBand_)
        zoomBand_->Stop();
    zoomApplied_ = false;
}

// In the window's coordinates and the same whichever view is enlarged, as the one-view layout has
// a single cell.
QRect CViewerDlg::OneViewVideoRect() const { return ToQRect(PlacementOfCell(ViewLayout::One, 0)->video); }

// Takes a point in the window's coordinates. In full screen it just returns to the window; in the
// one-view layout it goes back to the previous layout; in the others it enlarges the view under
// the point.
void CViewerDlg::OnDoubleClick(const QPoint& point) {
    if (fullScreen_) {
        LeaveFullScreen();
        return;
    }
    for (int view = 0; view < kViews; ++view) {
        // A view whose message panel is up has its video window hidden, so a double click there
        // enlarges nothing.
        if (!layouts_->Shown()[view] || !views_[view].video->isVisible() ||
            !views_[view].video->geometry().contains(point))
            continue;
        if (layouts_->Layout() == ViewLayout::One) {
            switch (layouts_->PreviousLayout()) {
            case ViewLayout::Four: On4Screen(); break;
            case ViewLayout::Nine: On9Screen(); break;
            default: On16Screen(); break;
            }
        } else {
            ShowOneView(view);
        }
        return;
    }
}

// --- Connect and On/Off ---

void CViewerDlg::OnConnect() {
    // Running views are untouched while the dialog is open, and stay so when it is cancelled.
    const std::optional<ScreenConnectionTable> table = options_.runChannelList(this);
    if (table)
        ApplyConnections(*table);
}

// Handles one view at a time: its panel is closed and its session stopped before its connection is
// overwritten, then it starts with the new values. A view without an address is left idle with its
// events and rights cleared.
void CViewerDlg::ApplyConnections(const ScreenConnectionTable& table) {
    StopAlarm();
    for (int view = 0; view < kViews; ++view) {
        OnViewMessageOk(view);
        StopView(view, false);
        ViewConnection& c = connections_[view];
        c.cameraName = table.cameraName[view];
        c.address = table.address[view];
        c.port = table.port[view];
        // The table counts channels from 1: "3" becomes 2 and "9" is held at 3. Text that is not a
        // number reads as 0, gives -1 and is raised to 0.
        c.channel = std::clamp(table.channel[view].toInt() - 1, 0, 3);
        // Type "0" alone logs in as admin; any other text, an empty one included, logs in as user.
        c.userId = table.userType[view] == QLatin1String("0") ? QStringLiteral("admin") : QStringLiteral("user");
        c.password = table.password[view];
        if (c.address.isEmpty()) {
            ClearEvents(view);
            Session(view).ShowResourceImage(ViewPicture::Idle);
            SetOnOffLook(view, false);
            admin_[view] = false;
            continue;
        }
        admin_[view] = c.userId == QLatin1String("admin");
        Caption(view)->setToolTip(c.cameraName);
        views_[view].video->setToolTip(c.cameraName);
        if (!StartView(view))
            return;  // the remaining views keep what they had
        // The on look means started, not connected: the login goes on in the worker after
        // StartView has returned.
        SetOnOffLook(view, true);
    }
}

// The mutex covers the release alone. Held across Stop it could block for good, with this thread
// waiting for a worker that itself waits for the mutex in Draw.
void CViewerDlg::StopView(int view, bool keepCaption) {
    {
        std::lock_guard lock(g_decodeMutex);
        videoManager_->ReleaseView(view);
    }
    Session(view).Stop(keepCaption);
}

// The result tells whether the view's surfaces are ready, not whether the login succeeded; that
// shows later through the session's signals.
bool CViewerDlg::StartView(int view) {
    CViewSession& session = Session(view);
    session.SetVideoManager(videoManager_.get());
    int ready = 0;
    QString failure;
    {
        std::lock_guard lock(g_decodeMutex);
        ready = videoManager_->SetViewWindow(view, views_[view].video);
        failure = videoManager_->TakeFailureText();
        // The decoder is opened once, by the first view whose surfaces are ready. The mark is
        // cleared before the call, so later starts do not open it again.
        if (ready && decoderPending_) {
            decoderPending_ = false;
            videoManager_->InitDecoder();
        }
    }
    if (!ready) {
        if (!failure.isEmpty())
            platform::ShowMessage(failure, windowTitle());
        return false;
    }
    const ViewConnection& c = connections_[view];
    session.Start(view, c.cameraName, c.address, static_cast<std::uint16_t>(c.port.toUInt()), c.channel, c.userId,
                  c.password);
    return true;
}

// The tests run from what forbids a switch to what it does: no address, then a running recording,
// which has to be ended first, and after those the state of the connection.
void CViewerDlg::OnViewOnOff(int view) {
    CViewSession& session = Session(view);
    if (connections_[view].address.isEmpty()) {
        ShowViewMessage(view, Text(viewer_messages::kCheckConnection));
        return;
    }
    if (session.RecordingFlag()) {
        ShowMessageBox(viewer_messages::kRecordingOnOff);
        return;
    }
    if (connectionLost_) {
        connectionLost_ = false;
        StopView(view, false);
        session.ShowResourceImage(ViewPicture::Idle);
        session.ClearVideoLost();
        SetOnOffLook(view, false);
        return;
    }
    // This also covers a session that is still trying to connect: it is stopped and started
    // afresh.
    if (!session.IsConnected()) {
        StopView(view, false);
        if (StartView(view))
            SetOnOffLook(view, true);
        return;
    }
    StopView(view, false);
    ClearEvents(view);
    session.ShowResourceImage(ViewPicture::Idle);
    session.ClearVideoLost();
    SetOnOffLook(view, false);
    admin_[view] = false;
}

void CViewerDlg::SetOnOffLook(int view, bool on) {
    // While the window closes, views are still being stopped, but the skin is no longer changed.
    if (!closing_)
        Skin()->SetButtonBitmaps(layout_rows::ViewButtonRow(0, view), on ? kOnLook : kOffLook);
}

void CViewerDlg::ClearEvents(int view) {
    ViewFlags& flags = layouts_->Flags(view);
    flags.motion = false;
    flags.sensor = false;
    layouts_->UpdateIndicators();
}

// The session is not stopped here, since its worker logs in again by itself after the pause. What
// ends is the window's side: the recording, the event indicators and the camera rights.
void CViewerDlg::OnConnectionLost(int view) {
    StopViewRecording(view);
    SetOnOffLook(view, false);
    ClearEvents(view);
    admin_[view] = false;
    layouts_->Flags(view).admin = false;
    connectionLost_ = true;
}

// --- Messages and events ---

void CViewerDlg::OnViewMessage(int view, int stringId) { ShowViewMessage(view, Text(stringId)); }

void CViewerDlg::ShowViewMessage(int view, const QString& text) {
    if (view < 0 || view >= kViews)
        return;
    // Flag and text are kept even when the layout does not show the view; just the display of the
    // panel is held back.
    layouts_->Flags(view).panelShown = true;
    Panel(view)->setText(text);
    if (layouts_->Shown()[view])
        ShowPanel(view, true);
}

// Panel and video window take turns: showing one hides the other.
void CViewerDlg::ShowPanel(int view, bool show) {
    ViewWidgets& widgets = views_[view];
    // In full screen the panel must cover the view's enlarged cell, so it takes over the video
    // window's place.
    if (fullScreen_) {
        widgets.panel->setGeometry(widgets.video->geometry());
    }
    SetVisible(widgets.video, !show);
    SetVisible(widgets.panel, show);
    SetVisible(widgets.panelOk, show);
    if (show) {
        // The button is raised after the panel, or the panel would cover it.
        widgets.panel->raise();
        widgets.panelOk->raise();
        update(layouts_->PanelRepaintArea(view, fullScreen_));
    }
}

void CViewerDlg::OnViewMessageOk(int view) {
    layouts_->Flags(view).panelShown = false;
    if (layouts_->Shown()[view])
        ShowPanel(view, false);
}

// The indicators are updated before the alarm hears of the event, because the alarm asks
// AnyIndicatorVisible. OnSensorEvent keeps the same order.
void CViewerDlg::OnMotionEvent(int view, bool on) {
    layouts_->Flags(view).motion = on;
    layouts_->UpdateIndicators();
    UpdateAlarm(media::EventKind::Motion, on);
}

void CViewerDlg::OnSensorEvent(int view, bool on) {
    layouts_->Flags(view).sensor = on;
    layouts_->UpdateIndicators();
    UpdateAlarm(media::EventKind::Sensor, on);
}

bool CViewerDlg::AnyIndicatorVisible(media::EventKind kind) const {
    const bool sensor = kind == media::EventKind::Sensor;
    // Tests isHidden, which tells whether the indicator itself was hidden. isVisible would also be
    // false whenever the main window is not showing, and an active event would then go unnoticed.
    for (int view = 0; view < kViews; ++view)
        if (QWidget* indicator = Indicator(view, sensor); indicator != nullptr && !indicator->isHidden())
            return true;
    return false;
}

void CViewerDlg::UpdateAlarm(media::EventKind kind, bool on) {
    if (eventSound_)
        alarm_->OnReport(kind, on);
}

void CViewerDlg::OnAlarmTimer() { alarm_->OnMotionHoldEnded(); }

void CViewerDlg::StopAlarm() { alarm_->Stop(); }

// --- Camera control and zoom ---

void CViewerDlg::OnCameraPress(int req) {
    if (cameraHeld_)
        return;
    const int view = layouts_->SelectedView();
    // The first command goes out at once; the repeats start only if it was answered, so a view
    // that is not connected leaves no timer running.
    if (!Session(view).SendCommand(dvr::CommandOp::CameraControl, connections_[view].channel, req))
        return;
    cameraReq_ = req;
    cameraTimer_.start();
    cameraHeld_ = true;
}

void CViewerDlg::OnCameraRelease() {
    // A press that was refused never set cameraHeld_, so its release sends no stop.
    if (!cameraHeld_)
        return;
    const int view = layouts_->SelectedView();
    Session(view).SendCommand(dvr::CommandOp::CameraControl, connections_[view].channel,
                              static_cast<int>(dvr::CameraAction::Stop));
    cameraTimer_.stop();
    cameraHeld_ = false;
}

// Switching on merely arms the zoom with an empty rectangle, and the picture changes once a
// rectangle has been dragged. Switching off redraws the whole picture at once.
void CViewerDlg::OnDigitalZoom() {
    CViewSession& session = Session(layouts_->SelectedView());
    if (!session.ZoomOn()) {
        zoomApplied_ = false;
        session.SetZoom(true, {});
        Skin()->SetButtonBitmaps(layout_rows::kDZoom, kDZoomPressedLook);
    } else {
        session.SetZoom(false, {});
        Skin()->SetButtonBitmaps(layout_rows::kDZoom, kDZoomNormalLook);
        session.RedrawView();
    }
}

void CViewerDlg::mousePressEvent(QMouseEvent* event) {
    if (fullScreen_)
        return;
    const QPoint point = event->position().toPoint();
    // A drag needs the one-view layout, zoom switched on and no rectangle applied yet; after one,
    // zoom must be reset before another can be drawn.
    if (event->button() == Qt::LeftButton && layouts_->Layout() == ViewLayout::One &&
        Session(layouts_->SelectedView()).ZoomOn() && !zoomApplied_ && OneViewVideoRect().contains(point)) {
        // The zoom rectangle is in the video window's coordinates: with the video's corner at (10,
        // 40), a press at (110, 90) is stored as (100, 50).
        anchor_ = current_ = point - OneViewVideoRect().topLeft();
        dragging_ = true;
        setCursor(Qt::CrossCursor);
        zoomBand_->Start(views_[static_cast<std::size_t>(layouts_->SelectedView())].video, anchor_);
        return;
    }
    CSkinDialog::mousePressEvent(event);
}

void CViewerDlg::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        const QRect video = OneViewVideoRect();
        const QPoint point = event->position().toPoint() - video.topLeft();
        // A pointer that leaves the picture is held at its edge, so the rectangle cannot reach
        // outside the video: x = -20 becomes 0.
        current_ = QPoint(std::clamp(point.x(), 0, video.width()), std::clamp(point.y(), 0, video.height()));
        zoomBand_->MoveTo(current_);
        return;
    }
    CSkinDialog::mouseMoveEvent(event);
}

void CViewerDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_) {
        dragging_ = false;
        zoomBand_->Stop();
        // The rectangle is set before the redraw, which reads it through the session's Zoom().
        // Redrawing at once shows the zoom without waiting for the next frame.
        Session(layouts_->SelectedView())
            .SetZoom(true, {anchor_.x(), anchor_.y(), current_.x(), current_.y()});
        Session(layouts_->SelectedView()).RedrawView();
        unsetCursor();
        zoomApplied_ = true;
        update();
        return;
    }
    CSkinDialog::mouseReleaseEvent(event);
}

void CViewerDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnDoubleClick(event->position().toPoint());
        return;
    }
    CSkinDialog::mouseDoubleClickEvent(event);
}

bool CViewerDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (const ViewWidgets& widgets : views_) {
            if (watched == widgets.video) {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton) {
                    // OnDoubleClick expects window coordinates, hence the mapping. Returning true
                    // ends the event here; otherwise Qt would hand it on to the window's
                    // mouseDoubleClickEvent and the layout would switch twice.
                    OnDoubleClick(widgets.video->mapToParent(mouse->position().toPoint()));
                    return true;
                }
            }
        }
    }
    if (event->type() == QEvent::MouseButtonPress && !fullScreen_ &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == diskUsed_ || watched == diskFree_) {
            media::CDiskInfoDlg dialog(media::DiskDialogVariant::Viewer(), this);
            options_.runModal(dialog);
            return true;
        }
        if (watched == information_) {
            OnProgramInfo();
            return true;
        }
    }
    return CSkinDialog::eventFilter(watched, event);
}

void CViewerDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && fullScreen_) {
        LeaveFullScreen();
        return;
    }
    CSkinDialog::keyPressEvent(event);  // Enter and Esc are swallowed there
}

// Black also fills what the cells leave over: three columns on 1024 pixels cover 1023.
void CViewerDlg::paintEvent(QPaintEvent* event) {
    if (fullScreen_ || IsClosing()) {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        return;
    }
    CSkinDialog::paintEvent(event);
}

// --- Full screen ---

void CViewerDlg::OnFullScreen() {
    if (fullScreen_)
        LeaveFullScreen();
    else
        EnterFullScreen();
}

// The skin's mask is removed first, as it would cut the enlarged window to its old shape, and the
// geometry is saved before it changes so that LeaveFullScreen can restore it. Views outside the
// layout get no cell and keep their places.
void CViewerDlg::EnterFullScreen() {
    clearMask();
    savedGeometry_ = geometry();
    media::skin::CSkinManager& skin = *Skin();
    skin.HideButtons(media::skin::viewer_rows::kMainFirst, media::skin::viewer_rows::kMainCount);
    for (QWidget* widget : {static_cast<QWidget*>(clock_), static_cast<QWidget*>(diskUsed_),
                            static_cast<QWidget*>(diskFree_)})
        widget->hide();
    for (const ViewWidgets& widgets : views_)
        for (QWidget* widget : {widgets.caption, widgets.motion, widgets.sensor})
            widget->hide();
    const QSize screen = options_.screenSize();
    SetStaysOnTop(true);
    setFixedSize(screen);  // the skin fixed the size to the background's
    setGeometry(0, 0, screen.width(), screen.height());
    // From here on paintEvent fills with black, ShowPanel follows the video window and the clock
    // stands still.
    fullScreen_ = true;
    for (int view = 0; view < kViews; ++view) {
        const auto cell = FullScreenCellOf(layouts_->Layout(), layouts_->Shown(), view, screen);
        if (!cell)
            continue;
        ViewWidgets& widgets = views_[view];
        widgets.video->setGeometry(cell->video);
        widgets.panel->setGeometry(cell->video);
        widgets.panelOk->setGeometry(cell->okButton);
        if (widgets.panel->isVisible())
            widgets.panel->update();
    }
}

// Undoes EnterFullScreen: all skin buttons are shown first, then those that do not fit the layout,
// the view or the user's rights are hidden again.
void CViewerDlg::LeaveFullScreen() {
    media::skin::CSkinManager& skin = *Skin();
    skin.ShowButtons(0, 25);
    for (QWidget* widget : {static_cast<QWidget*>(clock_), static_cast<QWidget*>(diskUsed_),
                            static_cast<QWidget*>(diskFree_)})
        widget->show();
    SetStaysOnTop(false);
    setFixedSize(savedGeometry_.size());
    setGeometry(savedGeometry_);  // the window stays rectangular until the program ends
    // Cleared before the background is set and repainted, as paintEvent draws black while it is
    // set.
    fullScreen_ = false;
    skin.ChangeBackground(LayoutBackground(layouts_->Layout()));
    update(ToQRect(kLayoutRepaintArea));
    // Back to the layout's own places.
    const ViewLayout layout = layouts_->Layout();
    for (int view = 0; view < kViews; ++view) {
        // No placement means the layout does not show the view, and its three buttons are hidden
        // again.
        const auto placement = PlaceView(layout, layouts_->Shown(), view);
        ViewWidgets& widgets = views_[view];
        const bool shown = placement.has_value();
        for (int kind = 0; kind < 3; ++kind)
            SetVisible(skin.Button(layout_rows::ViewButtonRow(kind, view)), shown);
        if (!shown)
            continue;
        widgets.video->setGeometry(ToQRect(placement->video));
        widgets.panel->setGeometry(ToQRect(placement->video));
        widgets.panelOk->setGeometry(ToQRect(placement->okButton));
        widgets.caption->show();
    }
    // Zoom is offered in the one-view layout alone, camera control there only with admin rights on
    // the selected view.
    if (layout == ViewLayout::One) {
        skin.ShowButtons(layout_rows::kDZoom, 1);
        if (!admin_[layouts_->SelectedView()])
            skin.HideButtons(layout_rows::kCameraFirst, layout_rows::kCameraCount);
    } else {
        skin.HideButtons(layout_rows::kDZoom, 1);
        skin.HideButtons(layout_rows::kCameraFirst, layout_rows::kCameraCount);
    }
    // Entering full screen hid all indicators; the views' flags decide which come back.
    layouts_->UpdateIndicators();
}

// --- Setup, player, clock ---

void CViewerDlg::OnSetup() {
    if (options_.runSetup) {
        // A cancelled dialog leaves the sound choice as it was; the tool tips are refreshed either
        // way.
        if (const std::optional<bool> sound = options_.runSetup(this))
            eventSound_ = *sound;
    }
    Skin()->RefreshToolTips(media::skin::viewer_rows::kMainFirst, media::skin::viewer_rows::kMainCount);
}

void CViewerDlg::OnLaunchPlayer() {
    if (!options_.launchProgram(media::GetModuleDirectory() + QStringLiteral("Zelpo_4CH")))
        ShowMessageBox(viewer_messages::kPlayerMissing);
}

void CViewerDlg::OnProgramInfo() {
    media::ProgramInfoTemplate source;
    source.templateId = kAboutTemplate;
    source.iconBitmap = kProgramIconBitmap;
    source.versionControl = kAboutVersionText;
    media::CProgramInfoDlg about(source, this);
    options_.runModal(about);
}

void CViewerDlg::OnSysCommand(int id) {
    if (id >= viewer_ids::kAboutCommand && id <= viewer_ids::kLastOwnSysCommand)
        OnProgramInfo();
}

void CViewerDlg::UpdateClock() {
    // Ticks in full screen are not counted, so the disk panel's interval is longer by that time.
    if (fullScreen_)
        return;
    // The old value is compared: starting from 0, calls 1 to 300 see 0 to 299 and the 301st sees
    // 300, refreshes the panel and starts again, about every five minutes.
    if (diskCounter_++ >= kDiskPanelTicks) {
        diskCounter_ = 0;
        RefreshDiskPanel();
    }
    Skin()->DrawBitmapAt(kClockBitmap, 864, 111);
    clock_->setText(options_.clock().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void CViewerDlg::RefreshDiskPanel() {
    ++diskRefreshes_;
    media::CDiskInfoDlg::ShowSystemDriveUsage(diskUsed_, diskFree_, media::DiskDialogVariant::Viewer());
}

// --- Close ---

void CViewerDlg::OnCloseButton() {
    // Set first, so that stopping the views leaves the skin's buttons alone. close() then leads to
    // closeEvent, which repeats the stops for a window closed in another way.
    closing_ = true;
    for (int view = 0; view < kViews; ++view) {
        StopViewRecording(view);
        Session(view).Stop(true);
    }
    close();
}

void CViewerDlg::closeEvent(QCloseEvent* event) {
    closing_ = true;
    // No tick may start work on recordings or cameras once they are being ended, so the timers go
    // first.
    clockTimer_.stop();
    endTimeTimer_.stop();
    durationTimer_.stop();
    rollOverTimer_.stop();
    cameraTimer_.stop();
    StopAlarm();
    // Each recording ends before its view is stopped. The captions are kept, which also means that
    // no logout is sent.
    for (int view = 0; view < kViews; ++view) {
        StopViewRecording(view);
        StopView(view, true);
    }
    {
        std::lock_guard lock(g_decodeMutex);
        // Comes after the loop because one decoder serves all views: the last session must have
        // stopped first.
        videoManager_->Shutdown();
    }
    CSkinDialog::closeEvent(event);
}

// The window is created inside the callback given to the login dialog and runs its own loop there,
// so it is gone before login.exec() returns. `started` gets the finished window before that loop
// begins.
void RunViewerProgram(ViewerWindowOptions options, const std::function<void(CViewerDlg&)>& started) {
    CLoginDlg login([&] {
        CViewerDlg window(options);
        if (started)
            started(window);
        window.exec();
    });
    login.exec();
}

}  // namespace viewer
