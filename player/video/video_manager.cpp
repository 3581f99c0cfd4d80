#include "player/video/video_manager.h"

#include "media/decoder/video_decoder.h"
#include "platform/message_box.h"

#include <QImage>
#include <QPainter>

#include <optional>

namespace player {

namespace {

constexpr int kBorder = media::CChannelView::kBorder;
constexpr int kLayoutQuad = media::kLayoutQuad;
constexpr int kLayoutChannel = 1;
constexpr int kDeinterlaceMinWidth = 720;

std::size_t RgbBytes(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}

}  // namespace

CVideoManager::CVideoManager() {
    for (auto& view : views_)
        view = std::make_unique<media::CChannelView>();
}

CVideoManager::~CVideoManager() = default;

void CVideoManager::SetChannelWindow(int slot, QWidget* window) {
    if (!ValidSlot(slot))
        return;
    std::lock_guard lock(lock_);
    window_[Slot(slot)] = window;
}

void CVideoManager::SetChannelSize(int slot, int cx, int cy) {
    if (!ValidSlot(slot))
        return;
    std::lock_guard lock(lock_);
    View(slot).SetClientSize(cx, cy);
}

void CVideoManager::SetPictureFormat(int index) {
    const std::optional<media::PictureSize> size = media::PictureFormatSize(index);
    if (!size)
        return;
    std::lock_guard lock(lock_);
    width_ = size->width;
    height_ = size->height;
}

int CVideoManager::CreateChannelSurfaces(int slot) {
    if (!ValidSlot(slot))
        return 0;
    std::optional<QString> failure;
    int ready = 0;
    {
        std::lock_guard lock(lock_);
        media::CChannelView& view = View(slot);
        view.ReleaseSurfaces();
        surfacesReady_ = view.CreateSurfaces(window_[Slot(slot)], width_, height_);
        view.SetPictureSize(width_, height_);
        VideoDecoderSetDeinterlace(width_ >= kDeinterlaceMinWidth ? 1 : 0);
        failure = view.FailureText();
        ready = surfacesReady_;
    }
    // Never under the lock: the window thread may be waiting for it to repaint.
    if (failure)
        platform::ShowMessage(*failure);
    return ready;
}

void CVideoManager::InitDecoder() {
    std::lock_guard lock(lock_);
    VideoDecoderInit(VDEC_FORMAT_YUY2, kSlots);
}

int CVideoManager::OpenDecoder() {
    std::lock_guard lock(lock_);
    if (decoderOpen_)
        VideoDecoderClose();
    // The old pictures are gone with the close; never keep pointers to them.
    outputs_ = {};
    outputWidth_ = outputHeight_ = 0;
    const int status = VideoDecoderOpen(width_, height_, 0, outputs_.data());
    decoderOpen_ = status == VDEC_OK ? 1 : 0;
    if (decoderOpen_) {
        outputWidth_ = width_;
        outputHeight_ = height_;
    } else {
        outputs_ = {};
    }
    return status;
}

const std::uint8_t* CVideoManager::OutputPicture(int slot) const {
    if (!ValidSlot(slot) || outputWidth_ != width_ || outputHeight_ != height_)
        return nullptr;
    return outputs_[Slot(slot)];
}

void CVideoManager::Draw(int view, int layout, int index, const std::uint8_t* picture, const ZoomParams& zoom) {
    if (!ValidSlot(view) || picture == nullptr)
        return;
    if (View(view).DrawFrame(layout, index, picture, zoom, 0) == media::kDrawLost)
        View(view).DrawFrame(layout, index, picture, zoom, 0);
}

void CVideoManager::DrawViews(int layout, int channel, const ZoomParams& zoom) {
    const std::uint8_t* picture = OutputPicture(channel);
    if (layout == kLayoutQuad) {
        for (int i = 0; i < 4; ++i)
            Draw(i, layout, i, picture, zoom);
    } else {
        Draw(channel, layout, channel, picture, zoom);
    }
}

int CVideoManager::DecodeAndShow(int layout, int channel, const std::uint8_t* data, int length,
                                 const ZoomParams& zoom) {
    if (!ValidSlot(channel))
        return 0;
    std::lock_guard lock(lock_);
    const int status = VideoDecoderDecodeFrame(channel, data, length);
    layout_ = layout;
    if (status != VDEC_OK)
        return 0;
    if (surfacesReady_)
        DrawViews(layout, channel, zoom);
    return 1;
}

void CVideoManager::Redraw(int channel, const ZoomParams& zoom) {
    if (!ValidSlot(channel))
        return;
    std::lock_guard lock(lock_);
    if (window_[Slot(channel)] == nullptr || layout_ == 0 || !surfacesReady_)
        return;
    DrawViews(layout_, channel, zoom);
}

// Tiles draw without zoom: a quad picture's quarters into four tiles from `tile` on, any
// other picture whole into its tile.
void CVideoManager::DrawTiles(int layout, int tile, int source) {
    const std::uint8_t* picture = OutputPicture(source);
    const ZoomParams noZoom;
    if (layout == kLayoutQuad) {
        for (int quarter = 0; quarter < 4; ++quarter)
            Draw(tile + quarter, layout, quarter, picture, noZoom);
    } else {
        Draw(tile, kLayoutChannel, tile, picture, noZoom);
    }
}

int CVideoManager::DecodeTile(int layout, int tile, const std::uint8_t* data, int length) {
    if (!ValidSlot(tile))
        return 0;
    std::lock_guard lock(lock_);
    // The decoder hands out a channel's previous picture on each call: the second call with
    // the same frame makes this frame's own picture the tile's output.
    VideoDecoderDecodeFrame(tile, data, length);
    const int status = VideoDecoderDecodeFrame(tile, data, length);
    layout_ = layout;
    if (status != VDEC_OK)
        return 0;
    if (!surfacesReady_)
        return 1;
    DrawTiles(layout, tile, tile);
    return 1;
}

void CVideoManager::RedrawTile(int tile) {
    std::lock_guard lock(lock_);
    if (!surfacesReady_ || !ValidSlot(tile))
        return;
    if (layout_ == kLayoutQuad) {
        if (tile > 3)
            return;
        DrawTiles(kLayoutQuad, 4 * tile, 4 * tile);
    } else {
        DrawTiles(layout_, tile, tile);
    }
}

void CVideoManager::MakeCopy(int copySlot, int source) {
    RgbCopy& copy = rgbPictures_[Slot(copySlot)];
    copy = {};
    const std::uint8_t* picture = OutputPicture(source);
    if (picture == nullptr || width_ <= 0 || height_ <= 0)
        return;
    copy.bytes = std::make_unique<std::uint8_t[]>(RgbBytes(width_, height_));
    copy.width = width_;
    copy.height = height_;
    media::ConvertToRgb24(Header(), picture, copy.bytes.get());
}

BitmapInfoHeader CVideoManager::Header() const {
    BitmapInfoHeader header;
    header.biWidth = width_;
    header.biHeight = height_;
    header.biSizeImage = static_cast<std::uint32_t>(RgbBytes(width_, height_));
    return header;
}

BitmapInfoHeader CVideoManager::DrawCopy(int copySlot, bool quarter, int quarterIndex, QPainter& target) {
    const RgbCopy& copy = rgbPictures_[Slot(copySlot)];
    const int halfW = width_ / 2;
    const int halfH = height_ / 2;
    QRect source(kBorder, kBorder, width_ - 2 * kBorder, height_ - 2 * kBorder);
    if (quarter) {
        source = QRect((quarterIndex % 2 == 1) ? halfW + kBorder : kBorder,
                       (quarterIndex >= 2) ? halfH + kBorder : kBorder, halfW - 2 * kBorder, halfH - 2 * kBorder);
    }
    const QRect destination(0, 0, width_, height_);
    if (surfacesReady_ && copy.bytes && copy.width == width_ && copy.height == height_) {
        // The copy is bottom-up: turn it over to draw it.
        const QImage bottomUp(copy.bytes.get(), copy.width, copy.height, copy.width * 3, QImage::Format_BGR888);
        target.drawImage(destination, bottomUp.mirrored(false, true), source);
    } else {
        target.fillRect(destination, Qt::black);  // no picture to copy: a black one
    }
    return Header();
}

BitmapInfoHeader CVideoManager::GetChannelBitmap(int channel, QPainter& target) {
    std::lock_guard lock(lock_);
    if (!ValidSlot(channel) || width_ <= 0 || height_ <= 0)
        return Header();  // the target is left as it is
    const bool quad = layout_ == kLayoutQuad;
    if (quad && channel > 3)
        return Header();
    const int slot = quad ? 0 : channel;
    RgbCopy& copy = rgbPictures_[Slot(slot)];
    // In quad layout every quarter taken before FreeChannelBuffers comes from one picture.
    if (surfacesReady_ && (!quad || !copy.bytes || copy.width != width_ || copy.height != height_))
        MakeCopy(slot, slot);
    return DrawCopy(slot, quad, channel, target);
}

BitmapInfoHeader CVideoManager::GetTileBitmap(int tile, QPainter& target) {
    std::lock_guard lock(lock_);
    if (!ValidSlot(tile) || width_ <= 0 || height_ <= 0)
        return Header();
    const bool quad = layout_ == kLayoutQuad;
    const int slot = quad ? tile / 4 : tile;
    if (surfacesReady_)
        MakeCopy(slot, quad ? 4 * slot : tile);
    return DrawCopy(slot, quad, tile % 4, target);
}

const std::uint8_t* CVideoManager::GetRgbPicture(int slot) const {
    std::lock_guard lock(lock_);
    if (!ValidSlot(slot))
        return nullptr;
    return rgbPictures_[Slot(layout_ == kLayoutQuad && slot < 4 ? 0 : slot)].bytes.get();
}

int CVideoManager::GetPictureWidth() const {
    std::lock_guard lock(lock_);
    return width_;
}

int CVideoManager::GetPictureHeight() const {
    std::lock_guard lock(lock_);
    return height_;
}

void CVideoManager::FreeChannelBuffers() {
    std::lock_guard lock(lock_);
    for (RgbCopy& copy : rgbPictures_)
        copy = {};
}

void CVideoManager::Shutdown() {
    std::lock_guard lock(lock_);
    VideoDecoderClose();
    decoderOpen_ = 0;
    outputs_ = {};
    outputWidth_ = outputHeight_ = 0;
    for (auto& view : views_)
        view->ReleaseSurfaces();
    surfacesReady_ = 0;
    VideoDecoderExit();
}

int CVideoManager::Layout() const {
    std::lock_guard lock(lock_);
    return layout_;
}

bool CVideoManager::SurfacesReady() const {
    std::lock_guard lock(lock_);
    return surfacesReady_ != 0;
}

}  // namespace player
