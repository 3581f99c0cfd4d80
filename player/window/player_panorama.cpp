// Panorama (16 key-frame pictures of the recording at once, a tile enlarged on demand) and
// the digital zoom of the one-channel arrangement.
#include "media/skin/skin_manager.h"
#include "player/window/player_dlg.h"

#include <QLabel>

#include <vector>

namespace player {

namespace {

constexpr int kRowQuad = 15;
constexpr int kRowPanorama = 16;
constexpr int kRowCapture1 = 20;
constexpr int kRowPrint1 = 24;
constexpr int kRowZoom = 28;
const QRect kSinglePane(24, 55, 640, 480);

QRect TileRect(int tile) { return QRect(24 + 160 * (tile % 4), 14 + 133 * (tile / 4), 160, 133); }

}  // namespace

void CPlayerDlg::OnPanorama() {
    if (panoramaMode_) {
        LeavePanorama();
        return;
    }
    if (!engine_->HasThread() || engine_->IsPaused())
        return;
    engine_->EnterPanorama();
    Skin()->HideButtons(kRowCapture1, 8);
    for (int n = 0; n < 4; ++n) {
        captions_[n]->hide();
        panes_[n]->hide();
        motionIndicators_[n]->hide();
        sensorIndicators_[n]->hide();
    }
    Skin()->HideButtons(kRowZoom, 1);
    // A tile that cannot be set up ends the entering here: the window stays as it is.
    if (!BindTiles())
        return;
    panoramaMode_ = true;
    enlargedTile_ = -1;
    SetLook(kRowPanorama, 367, 364, 367);
    ShowPanoramaPage(true);
}

// The window thread alone replaces the display, so it uses it here without the display
// lock: a failure's message box may run while the slots are set up.
bool CPlayerDlg::BindTiles() {
    if (!display_)
        return false;
    display_->SetPictureFormat(engine_->PictureFormat());
    for (int t = 0; t < kTiles; ++t) {
        QWidget* tile = tiles_[static_cast<std::size_t>(t)];
        tile->setGeometry(TileRect(t));
        tile->show();
        display_->SetChannelWindow(t, tile);
        if (display_->CreateChannelSurfaces(t) != 1)
            return false;
        display_->SetChannelSize(t, tile->width(), tile->height());
    }
    return true;
}

bool CPlayerDlg::BindPanes() {
    if (!display_)
        return false;
    display_->SetPictureFormat(engine_->PictureFormat());
    for (int n = 0; n < 4; ++n) {
        display_->SetChannelWindow(n, panes_[n]);
        if (display_->CreateChannelSurfaces(n) != 1)
            return false;
        display_->SetChannelSize(n, paneWidth_[n], paneHeight_[n]);
    }
    return true;
}

void CPlayerDlg::RedrawTiles() {
    if (!display_)
        return;
    for (int t = 0; t < kTiles; ++t)
        display_->SetChannelSize(t, tiles_[t]->width(), tiles_[t]->height());
    // A quad page draws its tiles by groups of four.
    const int count = display_->Layout() == media::kLayoutQuad ? kTiles / 4 : kTiles;
    for (int t = 0; t < count; ++t)
        display_->RedrawTile(t);
}

void CPlayerDlg::ShowPanoramaPage(bool forward) {
    const int frames = recordingIndex_.FrameCount();
    int position = engine_->Position();
    int tile = 0;
    std::vector<std::uint8_t> frame;
    while (tile < kTiles) {
        if (forward ? position + 1 >= frames : position <= 0)
            break;
        if (position < 0 || position >= frames)
            break;
        SetSliderPosition(position);
        const dvr::MediaFrameHeader& header = recordingIndex_.FrameHeader(position);
        if (header.kind == 0) {
            const bool quad = header.IsQuad();
            const int needed = quad ? 4 : 1;
            if (tile + needed > kTiles)
                break;  // a quad key frame that does not fit ends the page
            const std::span<const std::uint8_t> payload = recordingIndex_.FramePayload(position);
            frame.assign(payload.begin(), payload.end());
            if (display_)
                display_->DecodeTile(quad ? media::kLayoutQuad : 1, tile, frame.data(), static_cast<int>(frame.size()));
            for (int n = 0; n < needed; ++n)
                tilePositions_[static_cast<std::size_t>(tile + n)] = position;
            tile += needed;
        }
        position += forward ? 1 : -1;
    }
    engine_->SetPosition(position);
}

void CPlayerDlg::ShowPanoramaTile(int tile) {
    if (!panoramaMode_ || tile < 0 || tile >= kTiles)
        return;
    enlargedTile_ = tile;
    Skin()->ChangeBackground(369);
    update();
    SetLook(kRowQuad, 368, 355, 363);
    const int position = tilePositions_[static_cast<std::size_t>(tile)];
    if (position >= 0 && position < recordingIndex_.FrameCount())
        captions_[0]->setText(QString::fromStdString(recordingIndex_.FrameHeader(position).FormatDateTime()));
    for (QWidget* each : tiles_)
        each->hide();
    Skin()->Button(kRowCapture1)->setGeometry(574, 17, 30, 22);
    Skin()->Button(kRowPrint1)->setGeometry(604, 17, 28, 22);
    Skin()->ShowButtons(kRowCapture1, 1);
    Skin()->ShowButtons(kRowPrint1, 1);
    captions_[0]->setGeometry(78, 18, 492, 22);
    captions_[0]->show();
    QWidget* enlarged = tiles_[static_cast<std::size_t>(tile)];
    enlarged->setGeometry(kSinglePane);
    enlarged->show();
    if (display_) {
        display_->SetChannelSize(tile, enlarged->width(), enlarged->height());
        display_->RedrawTile(display_->Layout() == media::kLayoutQuad ? tile / 4 : tile);
    }
}

void CPlayerDlg::ReturnToPanoramaPage() {
    if (!panoramaMode_)
        return;
    enlargedTile_ = -1;
    Skin()->HideButtons(kRowCapture1, 8);
    Skin()->HideButtons(kRowZoom, 1);
    for (int n = 0; n < 4; ++n) {
        captions_[n]->hide();
        panes_[n]->hide();
    }
    for (int t = 0; t < kTiles; ++t) {
        tiles_[t]->setGeometry(TileRect(t));
        tiles_[t]->show();
    }
    RedrawTiles();
}

void CPlayerDlg::LeavePanorama() {
    for (QWidget* tile : tiles_)
        tile->hide();
    // A pane that cannot be set up ends the leaving here, still in Panorama mode.
    if (!BindPanes())
        return;
    enlargedTile_ = -1;
    SetLook(kRowPanorama, 366, 364, 367);
    panoramaMode_ = false;
    // Show the arrangement the window had before, whatever the tiles did to it.
    const int selected = selectedChannel_;
    for (int n = 0; n < 4; ++n)
        panes_[n]->hide();
    if (selected == kQuadSelection) {
        ShowQuadLayout();
    } else {
        {
            std::lock_guard lock(zoomLock_);
            selectedChannel_ = -1;
        }
        ShowChannelLayout(selected);
    }
    // Pages that reached the end: play on from the last key frames, one per channel.
    const int frames = recordingIndex_.FrameCount();
    int position = engine_->Position();
    if (frames > 0 && position + 1 == frames) {
        std::array<bool, 4> shown{};
        for (; position >= 0; --position) {
            const dvr::MediaFrameHeader& header = recordingIndex_.FrameHeader(position);
            if (header.kind != 0)
                continue;
            engine_->ShowFrameAt(position, false);
            if (header.IsQuad())
                break;
            if (header.channel < 4)
                shown[header.channel] = true;
            bool all = true;
            for (int ch = 0; ch < 4; ++ch)
                all = all && (shown[static_cast<std::size_t>(ch)] || !recordingIndex_.ChannelPresent(ch));
            if (all)
                break;
        }
        engine_->SetPosition(std::max(position, 0));
    }
    engine_->LeavePanorama();
}

// ---- Digital zoom ------------------------------------------------------------------------

void CPlayerDlg::SwitchZoomOff() {
    {
        std::lock_guard lock(zoomLock_);
        zoomOn_ = false;
        zoomRectSet_ = false;
        zoomDragging_ = false;
        zoomRect_ = {};
    }
    if (zoomBand_)
        zoomBand_->Stop();
    for (QWidget* pane : panes_)
        if (pane)
            pane->unsetCursor();
    if (Skin() && Skin()->Button(kRowZoom))
        SetLook(kRowZoom, 373, 372, 374);
}

void CPlayerDlg::OnDigitalZoom() {
    if (zoomOn_) {
        SwitchZoomOff();
        ShowRecordingPicturesAgain();
        return;
    }
    {
        std::lock_guard lock(zoomLock_);
        zoomRectSet_ = false;
        zoomOn_ = true;
    }
    // The next drag over the pane draws the rectangle: the cross shows where it can start.
    if (selectedChannel_ >= 0 && selectedChannel_ < 4)
        panes_[selectedChannel_]->setCursor(Qt::CrossCursor);
    SetLook(kRowZoom, 374, 372, 374);
}

void CPlayerDlg::ZoomPress(const QPoint& at) {
    if (!zoomOn_ || zoomRectSet_ || selectedChannel_ == kQuadSelection || !kSinglePane.contains(at))
        return;
    const QPoint corner = at - kSinglePane.topLeft();
    dragRect_ = {corner.x(), corner.y(), corner.x(), corner.y()};
    zoomDragging_ = true;
    setCursor(Qt::CrossCursor);
    zoomBand_->Start(panes_[selectedChannel_], corner);
}

void CPlayerDlg::ZoomMove(const QPoint& at) {
    if (!zoomDragging_)
        return;
    // The moving corner stays inside the pane.
    const QPoint inside(std::clamp(at.x(), kSinglePane.left(), kSinglePane.right()),
                        std::clamp(at.y(), kSinglePane.top(), kSinglePane.bottom()));
    dragRect_.right = inside.x() - kSinglePane.left();
    dragRect_.bottom = inside.y() - kSinglePane.top();
    // The band follows: the pane repaints its picture and the band is drawn on it again.
    zoomBand_->MoveTo(QPoint(dragRect_.right, dragRect_.bottom));
}

void CPlayerDlg::ZoomRelease(const QPoint& at) {
    if (!zoomDragging_)
        return;
    ZoomMove(at);
    {
        std::lock_guard lock(zoomLock_);
        zoomDragging_ = false;
        // Kept as the user drew it, whichever way: left, top, right, bottom in order.
        zoomRect_ = {std::min(dragRect_.left, dragRect_.right), std::min(dragRect_.top, dragRect_.bottom),
                     std::max(dragRect_.left, dragRect_.right), std::max(dragRect_.top, dragRect_.bottom)};
        zoomRectSet_ = true;
    }
    zoomBand_->Stop();
    unsetCursor();
    for (QWidget* pane : panes_)
        pane->unsetCursor();
    ShowRecordingPicturesAgain();
}

}  // namespace player
