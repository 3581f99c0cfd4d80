#include "media/display/video_manager.h"

#include "media/decoder/video_decoder.h"
#include "media/display/yuy2_to_rgb.h"
#include "platform/message_box.h"

#include <QImage>
#include <QPainter>

#include <cstddef>

namespace media {

namespace {

constexpr int kBorder = CChannelView::kBorder;

// Width of the pictures from which the decoder deinterlaces.
constexpr int kDeinterlaceMinWidth = 720;

std::size_t RgbBytes(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}

}  // namespace

std::optional<PictureSize> PictureFormatSize(int index) {
    switch (index) {
    case 0: return PictureSize{720, 480};
    case 1: return PictureSize{352, 240};
    case 2: return PictureSize{720, 576};
    case 3: return PictureSize{352, 288};
    default: return std::nullopt;
    }
}

void ConvertToRgb24(const BitmapInfoHeader& header, const std::uint8_t* yuy2, std::uint8_t* rgb) {
    if (header.biWidth <= 0 || header.biHeight <= 0)
        return;
    const int step = (2 * header.biWidth + 3) & ~3;
    ConvertYuy2ToRgb24(yuy2, rgb, yuy2 + static_cast<std::size_t>(header.biHeight) * static_cast<std::size_t>(step),
                       step, header.biWidth);
}

CVideoManager::CVideoManager() {
    for (auto& flag : visible_)
        flag = 1;
    for (auto& flag : recordMark_)
        flag = 0;
    for (auto& view : views_)
        view = std::make_unique<CChannelView>();
}

CVideoManager::~CVideoManager() = default;

void CVideoManager::SetChannelWindow(int channel, QWidget* window) {
    if (!ValidChannel(channel))
        return;
    std::lock_guard lock(lock_);
    window_[static_cast<std::size_t>(channel)] = window;
}

void CVideoManager::SetChannelSize(int channel, int cx, int cy) {
    if (!ValidChannel(channel))
        return;
    std::lock_guard lock(lock_);
    View(channel).SetClientSize(cx, cy);
}

void CVideoManager::SetPictureFormat(int index) {
    const std::optional<PictureSize> size = PictureFormatSize(index);
    if (!size)
        return;
    std::lock_guard lock(lock_);
    width_ = size->width;
    height_ = size->height;
}

int CVideoManager::CreateChannelSurfaces(int channel) {
    if (!ValidChannel(channel))
        return 0;
    std::optional<QString> failure;
    int ready = 0;
    {
        std::lock_guard lock(lock_);
        CChannelView& view = View(channel);
        view.ReleaseSurfaces();
        surfacesReady_ = view.CreateSurfaces(window_[static_cast<std::size_t>(channel)], width_, height_);
        view.SetPictureSize(width_, height_);
        VideoDecoderSetDeinterlace(width_ >= kDeinterlaceMinWidth ? 1 : 0);
        failure = view.FailureText();
        ready = surfacesReady_;
    }
    // Never under the lock: the GUI thread may be waiting for it to repaint.
    if (failure)
        platform::ShowMessage(*failure);
    return ready;
}

void CVideoManager::InitDecoder() {
    std::lock_guard lock(lock_);
    VideoDecoderInit(VDEC_FORMAT_YUY2, kChannels);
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
    if (!ValidChannel(slot) || outputWidth_ != width_ || outputHeight_ != height_)
        return nullptr;
    return outputs_[static_cast<std::size_t>(slot)];
}

void CVideoManager::DrawViews(int layout, int channel, const ZoomParams& zoom) {
    const std::uint8_t* picture = OutputPicture(channel);
    if (picture == nullptr)
        return;
    // A lost surface is restored by the view; one more try, then the view skips this frame.
    auto draw = [&](int view, int index, int mark) {
        if (View(view).DrawFrame(layout, index, picture, zoom, mark) == kDrawLost)
            View(view).DrawFrame(layout, index, picture, zoom, mark);
    };
    if (layout == kLayoutQuad) {
        for (int i = 0; i < kChannels; ++i) {
            if (visible_[static_cast<std::size_t>(i)] != 0)
                draw(i, i, recordMark_[static_cast<std::size_t>(i)]);
        }
    } else {
        draw(channel, channel, recordMark_[static_cast<std::size_t>(channel)]);
    }
}

int CVideoManager::DecodeAndShow(int layout, int channel, const std::uint8_t* data, int length,
                                 const ZoomParams& zoom) {
    if (!ValidChannel(channel))
        return 0;
    std::lock_guard lock(lock_);
    const int status = VideoDecoderDecodeFrame(channel, data, length);
    layout_ = layout;
    if (status != VDEC_OK)
        return 0;
    if (!surfacesReady_)
        return 1;
    DrawViews(layout, channel, zoom);
    return 1;
}

void CVideoManager::Redraw(int channel, const ZoomParams& zoom) {
    if (!ValidChannel(channel))
        return;
    std::lock_guard lock(lock_);
    if (window_[static_cast<std::size_t>(channel)] == nullptr || layout_ == 0 || !surfacesReady_)
        return;
    DrawViews(layout_, channel, zoom);
}

void CVideoManager::MakeCopy(int slot) {
    RgbCopy& copy = rgbPictures_[static_cast<std::size_t>(slot)];
    copy = {};
    const std::uint8_t* picture = OutputPicture(slot);
    if (picture == nullptr || width_ <= 0 || height_ <= 0)
        return;
    copy.bytes = std::make_unique<std::uint8_t[]>(RgbBytes(width_, height_));
    copy.width = width_;
    copy.height = height_;
    BitmapInfoHeader header;
    header.biWidth = width_;
    header.biHeight = height_;
    ConvertToRgb24(header, picture, copy.bytes.get());
}

BitmapInfoHeader CVideoManager::GetChannelBitmap(int channel, QPainter& target) {
    std::lock_guard lock(lock_);
    BitmapInfoHeader header;
    header.biWidth = width_;
    header.biHeight = height_;
    header.biSizeImage = static_cast<std::uint32_t>(RgbBytes(width_, height_));

    const bool quad = layout_ == kLayoutQuad;
    const int slot = quad ? 0 : channel;
    if (!ValidChannel(channel) || width_ <= 0 || height_ <= 0)
        return header;  // no quarter or channel of that number: the target is left as it is

    RgbCopy& copy = rgbPictures_[static_cast<std::size_t>(slot)];
    if (surfacesReady_) {
        // In quad layout every quarter taken before FreeChannelBuffers comes from one picture.
        if (!quad || !copy.bytes || copy.width != width_ || copy.height != height_)
            MakeCopy(slot);
    }

    const int halfW = width_ / 2;
    const int halfH = height_ / 2;
    QRect source(kBorder, kBorder, width_ - 2 * kBorder, height_ - 2 * kBorder);
    if (quad) {
        source = QRect((channel % 2 == 1) ? halfW + kBorder : kBorder, (channel >= 2) ? halfH + kBorder : kBorder,
                       halfW - 2 * kBorder, halfH - 2 * kBorder);
    }
    const QRect destination(0, 0, width_, height_);
    if (surfacesReady_ && copy.bytes && copy.width == width_ && copy.height == height_) {
        // The copy is bottom-up: turn it over to draw it.
        const QImage bottomUp(copy.bytes.get(), copy.width, copy.height, copy.width * 3, QImage::Format_BGR888);
        target.drawImage(destination, bottomUp.mirrored(false, true), source);
    } else {
        target.fillRect(destination, Qt::black);  // no picture to copy: a black one
    }
    return header;
}

const std::uint8_t* CVideoManager::GetRgbPicture(int channel) const {
    std::lock_guard lock(lock_);
    const int slot = layout_ == kLayoutQuad ? 0 : channel;
    if (!ValidChannel(slot))
        return nullptr;
    return rgbPictures_[static_cast<std::size_t>(slot)].bytes.get();
}

void CVideoManager::FreeChannelBuffers() {
    std::lock_guard lock(lock_);
    for (RgbCopy& copy : rgbPictures_)
        copy = {};
}

void CVideoManager::SetChannelVisible(int channel, int flag) {
    if (ValidChannel(channel))
        visible_[static_cast<std::size_t>(channel)] = flag;
}

void CVideoManager::SetRecordMark(int channel, int flag) {
    if (ValidChannel(channel))
        recordMark_[static_cast<std::size_t>(channel)] = flag;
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

}  // namespace media
