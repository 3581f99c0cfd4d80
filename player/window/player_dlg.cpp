#include "player/window/player_dlg.h"

#include "media/app/program_paths.h"
#include "media/decoder/video_decoder.h"
#include "media/skin/skin_layout.h"
#include "media/skin/skin_resources.h"
#include "media/skin/skin_slider.h"
#include "media/still/picture.h"
#include "media/still/watermark_jpeg.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"
#include "platform/video_surface.h"
#include "player/window/about_dlg.h"
#include "player/window/player_print.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSlider>
#include <QThread>
#include <QTreeWidget>

namespace player {

namespace {

constexpr int kBackground = 369;
constexpr int kMainRows = 30;
constexpr int kNoVideoPicture = 409;
constexpr int kAboutMenuEntry = 101;  // the system menu's about entry; none when empty
constexpr int kAboutCommand = 16;

// Rows of the layout table by role.
constexpr int kRowWaterMark = 8;
constexpr int kRowChannel1 = 11;
constexpr int kRowQuad = 15;
constexpr int kRowPanorama = 16;
constexpr int kRowSound = 17;
constexpr int kRowCapture1 = 20;
constexpr int kRowPrint1 = 24;
constexpr int kRowZoom = 28;

// Looks as normal, pressed, hover: selected (or on) and released (or off).
constexpr std::array<std::array<int, 3>, 4> kChannelSelected = {{{351, 349, 351}, {348, 352, 348}, {357, 361, 357}, {360, 358, 360}}};
constexpr std::array<std::array<int, 3>, 4> kChannelReleased = {{{350, 349, 351}, {353, 352, 348}, {356, 361, 357}, {359, 358, 360}}};
constexpr std::array<int, 3> kQuadSelected = {363, 355, 363}, kQuadReleased = {368, 355, 363};
constexpr std::array<int, 3> kPanoramaOn = {367, 364, 367}, kPanoramaOff = {366, 364, 367};
constexpr std::array<int, 3> kSoundOn = {259, 257, 259}, kSoundOff = {370, 362, 371};
constexpr std::array<int, 3> kWaterMarkShown = {354, 345, 354}, kWaterMarkHidden = {341, 345, 354};
constexpr std::array<int, 3> kZoomOn = {374, 372, 374}, kZoomOff = {373, 372, 374};

// Where a channel's capture and print buttons sit in the quad arrangement.
const std::array<QPoint, 4> kQuadCapturePlaces = {QPoint(284, 17), QPoint(605, 17), QPoint(284, 284), QPoint(605, 284)};
const std::array<QPoint, 4> kQuadPrintPlaces = {QPoint(314, 17), QPoint(635, 17), QPoint(314, 284), QPoint(635, 284)};
const QSize kCaptureButtonSize(30, 22), kPrintButtonSize(28, 22);
const QRect kSinglePane(24, 55, 640, 480);
const QRect kSingleCaption(78, 18, 492, 22);
const std::array<QRect, 4> kQuadPanes = {QRect(25, 40, 320, 240), QRect(345, 40, 320, 240), QRect(25, 306, 320, 240),
                                         QRect(345, 306, 320, 240)};
const std::array<QRect, 4> kQuadCaptions = {QRect(80, 15, 203, 25), QRect(400, 15, 203, 25), QRect(80, 281, 203, 25),
                                            QRect(400, 281, 203, 25)};
const std::array<QPoint, 4> kQuadMotion = {QPoint(27, 17), QPoint(347, 17), QPoint(27, 283), QPoint(347, 283)};
const std::array<QPoint, 4> kQuadSensor = {QPoint(53, 17), QPoint(373, 17), QPoint(53, 283), QPoint(373, 283)};
const QSize kIndicatorSize(25, 22);


void Report(int id) { platform::ShowMessage(platform::LoadString(id)); }

QRect TileRect(int tile) { return QRect(24 + 160 * (tile % 4), 14 + 133 * (tile / 4), 160, 133); }



std::optional<QString> DefaultChooseFolder(QWidget* parent, const QString& title, const QString& start) {
    const QString folder = QFileDialog::getExistingDirectory(parent, title, start);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

}  // namespace

// A video pane or Panorama tile: the video surface and still pictures paint it; the window
// hears its clicks.
class CPlayerDlg::VideoPane : public QWidget {
public:
    VideoPane(QWidget* parent, int id) : QWidget(parent) {
        setObjectName(QString::number(id));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
};

CPlayerDlg::CPlayerDlg(QWidget* parent, PlayerServices services)
    : CSkinDialog(media::skin::PlayerSkinLayout(), parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("player-147"));
    if (!services_.chooseFolder)
        services_.chooseFolder = DefaultChooseFolder;
    engine_ = std::make_unique<CPlaybackEngine>(recordingIndex_, *this, services_.playback);
    recordingIndex_.SetScanPump([this] {
        // A long scan keeps the window served; Close abandons it, and so does the opening
        // of another file, which waits until the scan has let go of this one.
        QCoreApplication::processEvents();
        return !isClosing_ && !pendingOpen_;
    });
    tilePositions_.fill(-1);
}

CPlayerDlg::~CPlayerDlg() {
    // The playback thread calls back into this window: it ends before anything goes.
    engine_.reset();
    DestroyDisplay();
    lastCapture_.reset();
}

QWidget* CPlayerDlg::Control(int id) const {
    if (Skin())
        if (auto* button = Skin()->ButtonById(id))
            return button;
    return findChild<QWidget*>(QString::number(id));
}

void CPlayerDlg::OnInitDialog() {
    setWindowTitle(QStringLiteral("Zelpo_4CH"));
    if (const QString about = platform::LoadString(kAboutMenuEntry); !about.isEmpty())
        AppendSystemMenuItem(kAboutCommand, about);
    Skin()->ApplySkin(kBackground, 0, kMainRows);
    icons_ = CreateFileListIcons();
    CreateControls();
    BindCommands();
    ResetFileLists(list1_, list2_);
    for (int n = 1; n < 4; ++n) {
        Skin()->HideButtons(kRowCapture1 + n, 1);
        Skin()->HideButtons(kRowPrint1 + n, 1);
    }
    // The window starts in the one-channel arrangement of channel 1.
    SetLook(kRowChannel1, kChannelSelected[0]);
    for (int pane = 0; pane < 4; ++pane) {
        paneWidth_[pane] = kSinglePane.width();
        paneHeight_[pane] = kSinglePane.height();
        ShowNoVideoPicture(pane);
    }
    selectedChannel_ = 0;
    UpdateEventIndicators();
}

void CPlayerDlg::CreateControls() {
    auto label = [this](int id, const QRect& place) {
        auto* control = new QLabel(this);
        control->setObjectName(QString::number(id));
        control->setGeometry(place);
        return control;
    };
    list1_ = new QTreeWidget(this);
    list1_->setObjectName(QString::number(kList1));
    list1_->setGeometry(680, 155, 245, 260);
    list1_->setRootIsDecorated(false);
    list1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list1_->setSelectionMode(QAbstractItemView::SingleSelection);
    list1_->setIconSize(QSize(16, 16));
    list1_->setStyleSheet(QStringLiteral("QTreeWidget { background: transparent; color: black; }"));
    list2_ = new QTreeWidget(this);
    list2_->setObjectName(QString::number(kList2));
    list2_->hide();
    connect(list1_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { OnClickFileList(list1_->indexOfTopLevelItem(item)); });
    connect(list1_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnDblClkFileList(list1_->indexOfTopLevelItem(item)); });
    list1_->header()->setSectionsClickable(true);
    connect(list1_->header(), &QHeaderView::sectionClicked, this, &CPlayerDlg::OnColumnClickFileList);

    status_ = label(kStatus, QRect(680, 106, 245, 28));
    status_->setAlignment(Qt::AlignCenter);
    status_->setStyleSheet(QStringLiteral("background: rgb(230, 246, 254); color: rgb(85, 84, 160);"));
    timeSlider_ = new QSlider(Qt::Horizontal, this);
    timeSlider_->setObjectName(QString::number(kTimeSlider));
    timeSlider_->setGeometry(21, 553, 647, 24);
    timeSlider_->setRange(0, 0);
    timeSlider_->installEventFilter(this);
    pathEdit_ = new QPlainTextEdit(this);
    pathEdit_->setObjectName(QString::number(kPathEdit));
    pathEdit_->setGeometry(680, 421, 245, 75);
    pathEdit_->setReadOnly(true);
    pathEdit_->setStyleSheet(QStringLiteral("background: white; color: rgb(85, 84, 160);"));
    logo_ = label(kLogo, QRect(769, 18, 64, 64));
    logo_->installEventFilter(this);
    volume_ = new media::skin::CSkinSlider(this);
    volume_->setObjectName(QString::number(kVolume));
    volume_->setGeometry(727, 630, 85, 32);
    // The player's 389 is its Print button: its fill picture has an id of its own.
    volume_->SetFillBitmapId(253);
    volume_->SetBitmaps(255, 254, 256, 256, 0);
    volume_->setRange(0, 16);
    volume_->setEnabled(false);
    connect(volume_, &media::skin::CSkinSlider::VolumeChanged, this,
            [this] { engine_->Audio().SetVolume(volume_->value()); });

    for (int n = 0; n < 4; ++n) {
        auto* pane = new VideoPane(this, kPane1 + n);
        pane->setGeometry(kSinglePane);
        pane->installEventFilter(this);
        pane->setVisible(n == 0);
        panes_[n] = pane;
        QLabel* caption = label(kCaption1 + n, kSingleCaption);
        caption->setAlignment(Qt::AlignCenter);
        caption->setStyleSheet(QStringLiteral("background: rgb(82, 85, 82); color: white;"));
        caption->setVisible(n == 0);
        captions_[n] = caption;
        QLabel* motion = label(kMotion1 + n, QRect(kQuadMotion[n], kIndicatorSize));
        motion->setPixmap(media::skin::LoadSkinBitmap(387));
        motion->hide();
        motionIndicators_[n] = motion;
        QLabel* sensor = label(kSensor1 + n, QRect(kQuadSensor[n], kIndicatorSize));
        sensor->setPixmap(media::skin::LoadSkinBitmap(383));
        sensor->hide();
        sensorIndicators_[n] = sensor;
    }
    zoomBand_ = new media::CZoomBand(panes_[0]);
    for (int t = 0; t < kTiles; ++t) {
        auto* tile = new VideoPane(this, kTile1 + t);
        tile->setGeometry(TileRect(t));
        tile->installEventFilter(this);
        tile->hide();
        tiles_[t] = tile;
    }
}

void CPlayerDlg::BindCommands() {
    auto bind = [this](int id, std::function<void()> handler) {
        if (auto* button = Skin()->ButtonById(id))
            connect(button, &QAbstractButton::clicked, this, std::move(handler));
    };
    bind(kRevPlay, [this] { OnRevPlay(); });
    bind(kPlay, [this] { OnPlay(); });
    bind(kPause, [this] { OnPauseButton(); });
    bind(kStop, [this] { OnStopButton(); });
    bind(kPrevFrame, [this] { RunTransport(&CPlaybackEngine::PrevFrame); });
    bind(kNextFrame, [this] { RunTransport(&CPlaybackEngine::NextFrame); });
    bind(kSlow, [this] { RunTransport(&CPlaybackEngine::Slow); });
    bind(kFast, [this] { RunTransport(&CPlaybackEngine::Fast); });
    bind(kWaterMark, [this] { OnWaterMark(); });
    bind(kPrint, [this] { OnPrintButton(); });
    bind(kCapture, [this] { OnCapture(); });
    for (int n = 0; n < 4; ++n) {
        bind(kChannel1 + n, [this, n] { OnChannel(n); });
        bind(kCaptureChannel1 + n, [this, n] { OnCaptureChannel(n); });
        bind(kPrintChannel1 + n, [this, n] { OnPrintChannel(n); });
    }
    bind(kQuad, [this] { OnQuad(); });
    bind(kPanorama, [this] { OnPanorama(); });
    bind(kSound, [this] { OnSound(); });
    bind(kSearch, [this] { OnSearch(); });
    bind(kDirectory, [this] { OnDirectory(); });
    bind(kDigitalZoom, [this] { OnDigitalZoom(); });
    bind(kClose, [this] { OnCloseButton(); });
}

void CPlayerDlg::SetLook(int row, int normal, int pressed, int hover) {
    Skin()->SetButtonBitmaps(row, normal, pressed, hover);
}

int CPlayerDlg::RunModal(QDialog& dialog) { return services_.runDialog ? services_.runDialog(dialog) : dialog.exec(); }

void CPlayerDlg::QueueOnWindow(std::function<void()> work) {
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

QString CPlayerDlg::StatusText() const { return status_ ? status_->text() : QString(); }
void CPlayerDlg::SetStatus(const QString& text) { status_->setText(text); }

// ---- Arrangements ------------------------------------------------------------------------

void CPlayerDlg::ReleaseChannelButton(int channel) {
    if (channel >= 0 && channel < 4)
        SetLook(kRowChannel1 + channel, kChannelReleased[channel]);
}

void CPlayerDlg::ReturnButtonsToQuadPlaces(int channel) {
    if (channel < 0 || channel >= 4)
        return;
    if (auto* capture = Skin()->Button(kRowCapture1 + channel))
        capture->setGeometry(QRect(kQuadCapturePlaces[channel], kCaptureButtonSize));
    if (auto* print = Skin()->Button(kRowPrint1 + channel))
        print->setGeometry(QRect(kQuadPrintPlaces[channel], kPrintButtonSize));
}

void CPlayerDlg::OnChannel(int channel) {
    if (panoramaMode_)
        return;
    SwitchZoomOff();
    ShowChannelLayout(channel);
}

void CPlayerDlg::OnQuad() {
    if (panoramaMode_)
        return;
    SwitchZoomOff();
    ShowQuadLayout();
}

void CPlayerDlg::ShowChannelLayout(int n) {
    if (n < 0 || n >= 4 || (n == selectedChannel_ && !panoramaMode_ && !panes_[n]->isHidden()))
        return;
    if (selectedChannel_ == kQuadSelection) {
        Skin()->ChangeBackground(kBackground);
        update();
        SetLook(kRowQuad, kQuadReleased);
    }
    ReleaseChannelButton(selectedChannel_);
    ReturnButtonsToQuadPlaces(selectedChannel_);
    {
        std::lock_guard lock(zoomLock_);
        selectedChannel_ = n;
    }
    SetLook(kRowChannel1 + n, kChannelSelected[n]);
    Skin()->HideButtons(kRowCapture1, 8);
    for (int other = 0; other < 4; ++other) {
        if (other == n)
            continue;
        captions_[other]->hide();
        panes_[other]->hide();
        if (currentFile_.isEmpty())
            ShowNoVideoPicture(other);
    }
    Skin()->Button(kRowCapture1 + n)->setGeometry(QRect(QPoint(574, 17), kCaptureButtonSize));
    Skin()->Button(kRowPrint1 + n)->setGeometry(QRect(QPoint(604, 17), kPrintButtonSize));
    Skin()->ShowButtons(kRowCapture1 + n, 1);
    Skin()->ShowButtons(kRowPrint1 + n, 1);
    Skin()->ShowButtons(kRowZoom, 1);
    captions_[n]->setGeometry(kSingleCaption);
    captions_[n]->show();
    panes_[n]->setGeometry(kSinglePane);
    panes_[n]->show();
    paneWidth_[n] = kSinglePane.width();
    paneHeight_[n] = kSinglePane.height();
    if (IsStillFile())
        paneShowsWatermark_[n] ? DrawWatermarkPane(n, quadByFile_ && currentFile_.endsWith(QLatin1String("jpg")))
                               : DrawStillPane(n, quadByFile_ && currentFile_.endsWith(QLatin1String("jpg")));
    else if (currentFile_.isEmpty())
        ShowNoVideoPicture(n);
    else
        ShowRecordingPicturesAgain();
    UpdateEventIndicators();
}

void CPlayerDlg::ShowQuadLayout() {
    if (selectedChannel_ == kQuadSelection && !panoramaMode_ && !panes_[3]->isHidden())
        return;
    ReleaseChannelButton(selectedChannel_);
    ReturnButtonsToQuadPlaces(selectedChannel_);
    SetLook(kRowQuad, kQuadSelected);
    {
        std::lock_guard lock(zoomLock_);
        selectedChannel_ = kQuadSelection;
    }
    for (int n = 0; n < 4; ++n) {
        captions_[n]->setGeometry(kQuadCaptions[n]);
        panes_[n]->setGeometry(kQuadPanes[n]);
        paneWidth_[n] = kQuadPanes[n].width();
        paneHeight_[n] = kQuadPanes[n].height();
        ReturnButtonsToQuadPlaces(n);
        captions_[n]->show();
        panes_[n]->show();
        if (currentFile_.isEmpty())
            ShowNoVideoPicture(n);
    }
    Skin()->ShowButtons(kRowCapture1, 8);
    Skin()->HideButtons(kRowZoom, 1);
    const bool quarters = quadByFile_ && currentFile_.endsWith(QLatin1String("jpg"));
    if (IsStillFile()) {
        const std::uint8_t mask = stillIndex_.ChannelMask();
        for (int n = 0; n < 4; ++n) {
            if (paneShowsWatermark_[n])
                DrawWatermarkPane(n, quarters);
            else if (!stillPictures_[n].isNull() || (quarters && (mask >> n & 1)))
                DrawStillPane(n, quarters);
            else
                ShowNoVideoPicture(n);
        }
    } else if (!currentFile_.isEmpty()) {
        ShowRecordingPicturesAgain();
    }
    UpdateEventIndicators();
}

void CPlayerDlg::ShowRecordingPicturesAgain() {
    std::lock_guard lock(displayLock_);
    if (!display_)
        return;
    for (int n = 0; n < 4; ++n) {
        display_->SetChannelSize(n, paneWidth_[n], paneHeight_[n]);
        display_->Redraw(n, CurrentZoom());
    }
}

void CPlayerDlg::UpdateEventIndicators() {
    for (int n = 0; n < 4; ++n) {
        motionIndicators_[n]->hide();
        sensorIndicators_[n]->hide();
    }
    if (panoramaMode_)
        return;
    if (selectedChannel_ == kQuadSelection) {
        for (int n = 0; n < 4; ++n) {
            if (motionFlags_[n]) {
                motionIndicators_[n]->setGeometry(QRect(kQuadMotion[n], kIndicatorSize));
                motionIndicators_[n]->show();
            }
            if (sensorFlags_[n]) {
                sensorIndicators_[n]->setGeometry(QRect(kQuadSensor[n], kIndicatorSize));
                sensorIndicators_[n]->show();
            }
        }
        return;
    }
    const int n = selectedChannel_;
    if (n < 0 || n >= 4)
        return;
    if (motionFlags_[n]) {
        motionIndicators_[n]->setGeometry(QRect(QPoint(25, 16), kIndicatorSize));
        motionIndicators_[n]->show();
    }
    if (sensorFlags_[n]) {
        sensorIndicators_[n]->setGeometry(QRect(QPoint(50, 16), kIndicatorSize));
        sensorIndicators_[n]->show();
    }
}

void CPlayerDlg::ShowPanePicture(int pane, const QImage& picture) {
    platform::ShowWindowPicture(panes_[pane], picture);
    panes_[pane]->update();
}

void CPlayerDlg::ShowNoVideoPicture(int pane) {
    media::CDibImage picture;
    const QImage image = picture.LoadJpegResource(kNoVideoPicture) ? picture.ToImage() : QImage();
    captions_[pane]->clear();
    ShowPanePicture(pane, image);
}

void CPlayerDlg::DrawStillPane(int pane, bool quarter) {
    const int mode = currentFile_.endsWith(QLatin1String("xsr")) ? 2 : 3;
    const QImage& picture = quarter ? stillPictures_[0] : stillPictures_[pane];
    const QSize size(paneWidth_[pane], paneHeight_[pane]);
    ShowPanePicture(pane, QuadrantImage(picture, size, pane, quarter, mode));
}

void CPlayerDlg::DrawWatermarkPane(int pane, bool quarter) {
    const auto& view = quarter ? watermarks_[0] : watermarks_[pane];
    QImage image(paneWidth_[pane], paneHeight_[pane], QImage::Format_RGB32);
    image.fill(Qt::black);
    if (view) {
        QPainter painter(&image);
        const int mode = currentFile_.endsWith(QLatin1String("xsr")) ? 2 : 3;
        view->DrawMarkView(painter, image.rect(), pane, quarter, mode);
    }
    ShowPanePicture(pane, image);
}

QImage CPlayerDlg::PanePicture(int pane) const { return panes_[pane]->grab().toImage(); }
QImage CPlayerDlg::TilePicture(int tile) const { return tiles_[tile]->grab().toImage(); }

void CPlayerDlg::OnPaneDoubleClick(int pane) {
    if (panoramaMode_)
        return;
    if (selectedChannel_ == kQuadSelection)
        OnChannel(pane);
    else
        OnQuad();
}

void CPlayerDlg::ClearCaptions() {
    for (QLabel* caption : captions_)
        caption->clear();
}

// ---- Keys, mouse, closing ---------------------------------------------------------------

bool CPlayerDlg::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == logo_ && type == QEvent::MouseButtonRelease) {
        OnAbout();
        return true;
    }
    if (watched == timeSlider_ && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                                   type == QEvent::MouseButtonRelease)) {
        if (panoramaMode_)
            return true;  // no seeking while Panorama holds the position
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int value = SliderValueFromMouse(timeSlider_->minimum(), timeSlider_->maximum(),
                                               mouse->position().toPoint().x(), timeSlider_->width());
        if (type == QEvent::MouseButtonPress)
            engine_->SliderDown(value);
        else if (type == QEvent::MouseMove && engine_->IsSeeking())
            engine_->SliderMove(value);
        else if (type == QEvent::MouseButtonRelease && engine_->IsSeeking())
            engine_->SliderUp(value);
        return true;
    }
    for (int t = 0; t < kTiles; ++t) {
        if (watched == tiles_[t] && type == QEvent::MouseButtonDblClick) {
            if (enlargedTile_ >= 0)
                ReturnToPanoramaPage();
            else
                ShowPanoramaTile(t);
            return true;
        }
    }
    for (int n = 0; n < 4; ++n) {
        if (watched != panes_[n])
            continue;
        const bool isMouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                             type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
        if (!isMouse)
            break;
        const QPoint at = panes_[n]->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint());
        if (type == QEvent::MouseButtonDblClick) {
            OnPaneDoubleClick(n);
            return true;
        }
        if (type == QEvent::MouseButtonPress && zoomOn_ && !zoomRectSet_) {
            ZoomPress(at);
            return true;
        }
        if (type == QEvent::MouseMove && zoomDragging_) {
            ZoomMove(at);
            return true;
        }
        if (type == QEvent::MouseButtonRelease && zoomDragging_) {
            ZoomRelease(at);
            return true;
        }
    }
    return CSkinDialog::eventFilter(watched, event);
}

void CPlayerDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && panoramaMode_ && enlargedTile_ >= 0)
        ReturnToPanoramaPage();
    CSkinDialog::keyPressEvent(event);
}

void CPlayerDlg::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (zoomOn_ && !zoomRectSet_ && selectedChannel_ != kQuadSelection && kSinglePane.contains(at)) {
        ZoomPress(at);
        return;
    }
    CSkinDialog::mousePressEvent(event);
}

void CPlayerDlg::mouseMoveEvent(QMouseEvent* event) {
    if (zoomDragging_) {
        ZoomMove(event->position().toPoint());
        return;
    }
    CSkinDialog::mouseMoveEvent(event);
}

void CPlayerDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (zoomDragging_) {
        ZoomRelease(event->position().toPoint());
        return;
    }
    CSkinDialog::mouseReleaseEvent(event);
}

void CPlayerDlg::OnCloseButton() {
    isClosing_ = true;
    engine_->SetClosing();
    CloseStillFile();
    CloseVideoFile();
    stopPainting_ = true;
    CloseWithResult(QDialog::Accepted);
}

void CPlayerDlg::closeEvent(QCloseEvent* event) {
    // A recording being indexed is abandoned.
    isClosing_ = true;
    if (engine_)
        engine_->SetClosing();
    if (engine_ && engine_->HasThread())
        engine_->StopPlaybackThread();
    DestroyDisplay();
    CSkinDialog::closeEvent(event);
}

void CPlayerDlg::OnAbout() {
    CPlayerAboutDlg about(this);
    RunModal(about);
}

void CPlayerDlg::OnSysCommand(int id) {
    if (id == kAboutCommand)
        OnAbout();
}

// ---- Transport ---------------------------------------------------------------------------

void CPlayerDlg::OnPlay() {
    if (panoramaMode_) {
        ShowPanoramaPage(true);
        return;
    }
    if (engine_->Play())
        return;
    const QString selected = SelectedPath();
    if (selected.isEmpty() && currentFile_.isEmpty())
        return;
    if (!selected.isEmpty() && selected != currentFile_) {
        OpenRecordedFile(selected);
        return;
    }
    if (IsRecordingFile() && recordingIndex_.IsMapped() && !engine_->HasThread()) {
        ClearCaptions();
        MakeDisplay();
        engine_->StartPlayback(timeSlider_->value());
    }
}

void CPlayerDlg::OnRevPlay() {
    if (panoramaMode_)
        ShowPanoramaPage(false);
    else
        engine_->RevPlay();
}

void CPlayerDlg::OnPauseButton() { RunTransport(&CPlaybackEngine::Pause); }
void CPlayerDlg::OnStopButton() { RunTransport(&CPlaybackEngine::Stop); }

// Panorama holds the playback where it froze: the other transport commands wait for its end.
void CPlayerDlg::RunTransport(void (CPlaybackEngine::*command)()) {
    if (!panoramaMode_)
        (engine_.get()->*command)();
}

void CPlayerDlg::OnSound() {
    if (engine_->Audio().OnSound(engine_->Position()) == CPlayerAudio::SoundResult::NoDevice)
        Report(kAudioFailedMessage);
}

// ---- The playback engine's host ----------------------------------------------------------

void CPlayerDlg::ShowStatusText(std::string_view text) {
    QueueOnWindow([this, text = QString::fromUtf8(text.data(), static_cast<int>(text.size()))] { SetStatus(text); });
}

void CPlayerDlg::SetSliderRange(int maximum) {
    QueueOnWindow([this, maximum] { timeSlider_->setRange(0, std::max(0, maximum)); });
}

void CPlayerDlg::SetSliderPosition(int position) {
    QueueOnWindow([this, position] { timeSlider_->setValue(position); });
}

void CPlayerDlg::ShowCaption(int pane, std::string_view text) {
    if (pane < 0 || pane >= 4)
        return;
    QueueOnWindow([this, pane, text = QString::fromUtf8(text.data(), static_cast<int>(text.size()))] {
        captions_[pane]->setText(text);
    });
}

void CPlayerDlg::ShowEventFlags(int channel, bool motion, bool sensor) {
    if (channel < 0 || channel >= 4)
        return;
    motionFlags_[channel] = motion;
    sensorFlags_[channel] = sensor;
    QueueOnWindow([this] { UpdateEventIndicators(); });
}

void CPlayerDlg::ShowSoundLook(bool on) {
    QueueOnWindow([this, on] { SetLook(kRowSound, on ? kSoundOn : kSoundOff); });
}

void CPlayerDlg::ShowVolumeSlider(bool enabled, int level) {
    QueueOnWindow([this, enabled, level] {
        volume_->setEnabled(enabled);
        if (level >= 0)
            volume_->setValue(level);
    });
}

void CPlayerDlg::MakeDisplay() {
    DestroyDisplay();
    std::lock_guard lock(displayLock_);
    display_ = std::make_unique<CVideoManager>();
    for (int n = 0; n < 4; ++n)
        display_->SetChannelWindow(n, panes_[n]);
    display_->InitDecoder();
}

void CPlayerDlg::DestroyDisplay() {
    std::lock_guard lock(displayLock_);
    if (!display_)
        return;
    display_->Shutdown();
    display_.reset();
}

bool CPlayerDlg::SetPictureFormat(int formatIndex) {
    std::lock_guard lock(displayLock_);
    if (!display_ || !media::PictureFormatSize(formatIndex))
        return false;
    display_->SetPictureFormat(formatIndex);
    bool ready = true;
    for (int n = 0; n < 4; ++n) {
        display_->SetChannelSize(n, paneWidth_[n], paneHeight_[n]);
        ready = display_->CreateChannelSurfaces(n) == 1 && ready;
    }
    return ready && display_->OpenDecoder() == VDEC_OK;
}

void CPlayerDlg::RefreshOutputSize(int channel) {
    std::lock_guard lock(displayLock_);
    if (!display_)
        return;
    for (int n = 0; n < 4; ++n)
        if (channel == kAllChannels || channel == n)
            display_->SetChannelSize(n, paneWidth_[n], paneHeight_[n]);
}

media::ZoomParams CPlayerDlg::CurrentZoom() const {
    std::lock_guard lock(zoomLock_);
    media::ZoomParams zoom;
    zoom.channel = selectedChannel_;
    zoom.on = zoomOn_ && zoomRectSet_ ? 1 : 0;
    zoom.rect = zoomRect_;
    return zoom;
}

media::PixelRect CPlayerDlg::ZoomRect() const {
    std::lock_guard lock(zoomLock_);
    return zoomRect_;
}

void CPlayerDlg::ShowFrame(int layoutMode, int channel, std::span<const std::uint8_t> frame) {
    const media::ZoomParams zoom = CurrentZoom();
    std::lock_guard lock(displayLock_);
    if (display_)
        display_->DecodeAndShow(layoutMode, channel, frame.data(), static_cast<int>(frame.size()), zoom);
}

void CPlayerDlg::PlaybackEnded() {}

namespace {

// A slot's picture copied out of the display at the picture's own size.
template <typename Copy>
QImage CopyDisplayPicture(CVideoManager* display, Copy copy) {
    if (!display || !display->SurfacesReady())
        return {};
    QImage picture(display->GetPictureWidth(), display->GetPictureHeight(), QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    picture.fill(Qt::black);
    QPainter painter(&picture);
    copy(*display, painter);
    return picture;
}

}  // namespace

QImage CPlayerDlg::DisplayPicture(int channel) {
    std::lock_guard lock(displayLock_);
    return CopyDisplayPicture(display_.get(),
                              [channel](CVideoManager& display, QPainter& painter) { display.GetChannelBitmap(channel, painter); });
}

QImage CPlayerDlg::TileDisplayPicture(int tile) {
    std::lock_guard lock(displayLock_);
    return CopyDisplayPicture(display_.get(),
                              [tile](CVideoManager& display, QPainter& painter) { display.GetTileBitmap(tile, painter); });
}

}  // namespace player
