// Panorama (16 key-frame pictures of the recording at once, a tile enlarged on demand) and
// the digital zoom of the one-channel arrangement.
#include "media/display/video_manager.h"
#include "media/skin/skin_manager.h"
#include "platform/video_surface.h"
#include "player/window/player_dlg.h"

#include <QLabel>
#include <QPainter>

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
    Skin()->HideButtons(kRowZoom, 1);
    for (int n = 0; n < 4; ++n) {
        captions_[n]->hide();
        panes_[n]->hide();
    }
    panoramaMode_ = true;
    UpdateEventIndicators();  // hides all eight while Panorama shows
    for (int t = 0; t < kTiles; ++t) {
        tiles_[t]->setGeometry(TileRect(t));
        tiles_[t]->show();
    }
    enlargedTile_ = -1;
    SetLook(kRowPanorama, 367, 364, 367);
    ShowPanoramaPage(true);
}

QImage CPlayerDlg::DecodeKeyFrameQuarters(int position, std::array<QImage, 4>& quarters, int& count) {
    count = 0;
    const dvr::MediaFrameHeader& header = recordingIndex_.FrameHeader(position);
    const std::span<const std::uint8_t> payload = recordingIndex_.FramePayload(position);
    const bool quad = header.IsQuad();
    const int channel = quad ? 0 : header.channel;
    std::lock_guard lock(displayLock_);
    if (!display_ || !display_->SurfacesReady())
        return {};
    const media::ZoomParams noZoom;
    // The decoder hands out a channel's previous picture on each call: the second call
    // leaves this frame's own picture in its output.
    display_->DecodeAndShow(quad ? media::kLayoutQuad : 1, channel, payload.data(), static_cast<int>(payload.size()),
                            noZoom);
    if (!display_->DecodeAndShow(quad ? media::kLayoutQuad : 1, channel, payload.data(),
                                 static_cast<int>(payload.size()), noZoom))
        return {};
    const int width = display_->GetPictureWidth();
    const int height = display_->GetPictureHeight();
    for (int n = 0; n < (quad ? 4 : 1); ++n) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        display_->GetChannelBitmap(quad ? n : channel, painter);
        painter.end();
        quarters[static_cast<std::size_t>(n)] = picture;
        ++count;
    }
    return quarters[0];
}

void CPlayerDlg::ShowPanoramaPage(bool forward) {
    const int frames = recordingIndex_.FrameCount();
    int position = engine_->Position();
    int tile = 0;
    while (tile < kTiles) {
        if (forward ? position + 1 >= frames : position <= 0)
            break;
        if (position < 0 || position >= frames)
            break;
        SetSliderPosition(position);
        const dvr::MediaFrameHeader& header = recordingIndex_.FrameHeader(position);
        if (header.kind == 0) {
            const int needed = header.IsQuad() ? 4 : 1;
            if (tile + needed > kTiles)
                break;  // a quad key frame that does not fit ends the page
            std::array<QImage, 4> pictures;
            int count = 0;
            DecodeKeyFrameQuarters(position, pictures, count);
            for (int n = 0; n < needed; ++n) {
                const std::size_t at = static_cast<std::size_t>(tile + n);
                tilePositions_[at] = position;
                if (n < count) {
                    tilePictures_[at] = pictures[static_cast<std::size_t>(n)];
                    platform::ShowWindowPicture(tiles_[at], tilePictures_[at]);
                }
            }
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
    tiles_[static_cast<std::size_t>(tile)]->setGeometry(kSinglePane);
    tiles_[static_cast<std::size_t>(tile)]->show();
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
}

void CPlayerDlg::LeavePanorama() {
    for (QWidget* tile : tiles_)
        tile->hide();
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
    if (Skin() && Skin()->Button(kRowZoom))
        SetLook(kRowZoom, 373, 372, 374);
}

void CPlayerDlg::OnDigitalZoom() {
    if (!zoomOn_) {
        std::lock_guard lock(zoomLock_);
        zoomRectSet_ = false;
        zoomOn_ = true;
    } else {
        SwitchZoomOff();
        ShowRecordingPicturesAgain();
        return;
    }
    SetLook(kRowZoom, 374, 372, 374);
}

void CPlayerDlg::ZoomPress(const QPoint& at) {
    if (!zoomOn_ || zoomRectSet_ || selectedChannel_ == kQuadSelection || !kSinglePane.contains(at))
        return;
    const QPoint corner = at - kSinglePane.topLeft();
    dragRect_ = {corner.x(), corner.y(), corner.x(), corner.y()};
    zoomDragging_ = true;
    setCursor(Qt::CrossCursor);
}

void CPlayerDlg::ZoomMove(const QPoint& at) {
    if (!zoomDragging_)
        return;
    // The moving corner stays inside the pane.
    const QPoint inside(std::clamp(at.x(), kSinglePane.left(), kSinglePane.right()),
                        std::clamp(at.y(), kSinglePane.top(), kSinglePane.bottom()));
    dragRect_.right = inside.x() - kSinglePane.left();
    dragRect_.bottom = inside.y() - kSinglePane.top();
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
    unsetCursor();
    ShowRecordingPicturesAgain();
}

}  // namespace player
