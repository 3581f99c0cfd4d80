/*
 * Keeps one decoder, its output pictures and a set of channel views in step under a single lock.
 * Windows and the picture format are set first, then surfaces are made and the decoder is
 * initialised and opened, and only then can frames be decoded and drawn. A decoded picture goes
 * from its channel's output pointer through DrawViews and DrawWithRetry into the views; Redraw
 * repeats that path without decoding. Captures branch off at the same output pointer: the picture
 * is converted into a bottom-up RGB copy, which is painted through a QPainter.
 */
#include "media/display/video_manager_core.h"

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

// Both factors are widened before the multiplication, so the product is not formed in int. Rows
// carry no padding: 352 x 240 gives 253440 bytes.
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
    // Rounds the row length up to a multiple of 4: width 352 stays at 704 bytes, width 353 gives
    // 706 + 3 = 709, cut down to 708.
    const int step = (2 * header.biWidth + 3) & ~3;
    // The converter gets no height; it divides the distance between the start and end pointers by
    // the step, so the end must lie exactly biHeight steps on.
    ConvertYuy2ToRgb24(yuy2, rgb, yuy2 + static_cast<std::size_t>(header.biHeight) * static_cast<std::size_t>(step),
                       step, header.biWidth);
}

BitmapInfoHeader RgbHeader(int width, int height) {
    BitmapInfoHeader header;
    header.biWidth = width;
    header.biHeight = height;
    header.biSizeImage = static_cast<std::uint32_t>(RgbBytes(width, height));
    return header;
}

// For 720 x 480, quarter 3 starts at (360 + 10, 240 + 10) and measures 340 x 220, because each
// quarter loses the border on all four of its sides.
QRect CaptureRegion(int width, int height, bool quad, int quarter) {
    if (!quad)
        return QRect(kBorder, kBorder, width - 2 * kBorder, height - 2 * kBorder);
    const int halfW = width / 2;
    const int halfH = height / 2;
    return QRect(quarter % 2 == 1 ? halfW + kBorder : kBorder, quarter >= 2 ? halfH + kBorder : kBorder,
                 halfW - 2 * kBorder, halfH - 2 * kBorder);
}

int DrawWithRetry(CChannelView& view, int layout, int index, const std::uint8_t* picture, const ZoomParams& zoom,
                  int recordMark) {
    const int result = view.DrawFrame(layout, index, picture, zoom, recordMark);
    if (result != kDrawLost)
        return result;
    // DrawFrame has already called Restore on the surface when it returns kDrawLost, so the second
    // attempt can follow at once.
    return view.DrawFrame(layout, index, picture, zoom, recordMark);
}

// The old copy is dropped before the arguments are checked, so after a refused call Matches fails
// for any size and DrawCopy paints black instead of an outdated picture.
void RgbCopy::Make(const std::uint8_t* yuy2, int w, int h) {
    *this = {};
    if (yuy2 == nullptr || w <= 0 || h <= 0)
        return;
    bytes.resize(RgbBytes(w, h));
    width = w;
    height = h;
    ConvertToRgb24(RgbHeader(w, h), yuy2, bytes.data());
}

void RgbCopy::Draw(const QRect& source, const QRect& destination, QPainter& target) const {
    // The copy is bottom-up: turn it over to draw it.
    const QImage bottomUp(bytes.data(), width, height, width * 3, QImage::Format_BGR888);
    // The flip must come before the drawing because `source` counts lines from the top. QImage
    // wraps the bytes without copying them, and the explicit row length is needed because it would
    // otherwise expect rows aligned to 4 bytes.
    target.drawImage(destination, bottomUp.mirrored(false, true), source);
}

CVideoManagerCore::CVideoManagerCore(int count)
    : visible_(static_cast<std::size_t>(count)),
      recordMark_(static_cast<std::size_t>(count)),
      copies_(static_cast<std::size_t>(count)),
      window_(static_cast<std::size_t>(count), nullptr),
      outputs_(static_cast<std::size_t>(count), nullptr),
      views_(static_cast<std::size_t>(count)) {
    // Atomics cannot be copied, so the vector cannot be built from a fill value; each flag is set
    // in place.
    for (auto& flag : visible_)
        flag = 1;
    for (auto& flag : recordMark_)
        flag = 0;
    for (auto& view : views_)
        view = std::make_unique<CChannelView>();
}

CVideoManagerCore::~CVideoManagerCore() = default;

void CVideoManagerCore::SetChannelWindow(int slot, QWidget* window) {
    if (!ValidSlot(slot))
        return;
    std::lock_guard lock(lock_);
    // Only stored here: the view's surface is bound to the window by the next
    // CreateChannelSurfaces for this slot.
    window_[Index(slot)] = window;
}

void CVideoManagerCore::SetChannelSize(int slot, int cx, int cy) {
    if (!ValidSlot(slot))
        return;
    std::lock_guard lock(lock_);
    View(slot).SetClientSize(cx, cy);
}

// Changes only the numbers. Until OpenDecoder runs for the new size, OutputPicture finds a
// mismatch and returns null, so old pictures are not read with new dimensions.
void CVideoManagerCore::SetPictureFormat(int index) {
    const std::optional<PictureSize> size = PictureFormatSize(index);
    if (!size)
        return;
    std::lock_guard lock(lock_);
    width_ = size->width;
    height_ = size->height;
}

int CVideoManagerCore::CreateChannelSurfaces(int slot) {
    if (!ValidSlot(slot))
        return 0;
    std::optional<QString> failure;
    int ready = 0;
    {
        std::lock_guard lock(lock_);
        CChannelView& view = View(slot);
        view.ReleaseSurfaces();
        // One flag serves all slots, so the latest call decides whether decoded frames are drawn
        // and captures are taken.
        surfacesReady_ = view.CreateSurfaces(window_[Index(slot)], width_, height_);
        view.SetPictureSize(width_, height_);
        VideoDecoderSetDeinterlace(width_ >= kDeinterlaceMinWidth ? 1 : 0);
        // Copied while the lock is held, since FailureText returns a reference into the view and
        // the message is shown after unlocking.
        failure = view.FailureText();
        ready = surfacesReady_;
    }
    // Never under the lock: the GUI thread may be waiting for it to repaint.
    if (failure)
        platform::ShowMessage(*failure);
    return ready;
}

void CVideoManagerCore::InitDecoder() {
    std::lock_guard lock(lock_);
    VideoDecoderInit(VDEC_FORMAT_YUY2, Slots());
}

int CVideoManagerCore::OpenDecoder() {
    std::lock_guard lock(lock_);
    if (decoderOpen_)
        VideoDecoderClose();
    // The old pictures are gone with the close; never keep pointers to them.
    std::fill(outputs_.begin(), outputs_.end(), nullptr);
    outputWidth_ = outputHeight_ = 0;
    // The pointer table is handed over with one entry per slot, and its entries are later read as
    // the channels' pictures. The size is recorded only on success, which is what lets
    // OutputPicture accept them.
    const int status = VideoDecoderOpen(width_, height_, 0, outputs_.data());
    decoderOpen_ = status == VDEC_OK ? 1 : 0;
    if (decoderOpen_) {
        outputWidth_ = width_;
        outputHeight_ = height_;
    } else {
        std::fill(outputs_.begin(), outputs_.end(), nullptr);
    }
    return status;
}

const std::uint8_t* CVideoManagerCore::OutputPicture(int slot) const {
    if (!ValidSlot(slot) || outputWidth_ != width_ || outputHeight_ != height_)
        return nullptr;
    return outputs_[Index(slot)];
}

void CVideoManagerCore::Draw(int view, int layout, int index, const std::uint8_t* picture, const ZoomParams& zoom) {
    if (ValidSlot(view) && picture != nullptr)
        DrawWithRetry(View(view), layout, index, picture, zoom, recordMark_[Index(view)]);
}

void CVideoManagerCore::DrawViews(int layout, int channel, const ZoomParams& zoom) {
    const std::uint8_t* picture = OutputPicture(channel);
    if (layout == kLayoutQuad) {
        // In quad layout a single decoded picture feeds all four views, and view i takes quarter i
        // of it. The second limit covers managers with fewer than four slots.
        for (int i = 0; i < 4 && i < Slots(); ++i) {
            if (visible_[Index(i)] != 0)
                Draw(i, layout, i, picture, zoom);
        }
    } else {
        Draw(channel, layout, channel, picture, zoom);
    }
}

int CVideoManagerCore::DecodeAndShow(int layout, int channel, const std::uint8_t* data, int length,
                                     const ZoomParams& zoom) {
    // The lambda runs inside DecodeAndDraw with the lock held. std::mutex is not recursive, so
    // nothing called from it may take the lock again.
    return DecodeAndDraw(layout, channel, data, length, 1, [&] { DrawViews(layout, channel, zoom); });
}

void CVideoManagerCore::Redraw(int channel, const ZoomParams& zoom) {
    if (!ValidSlot(channel))
        return;
    std::lock_guard lock(lock_);
    // The layout is 0 until a decode call stores one, so a repaint arriving before that draws
    // nothing.
    if (window_[Index(channel)] == nullptr || layout_ == 0 || !surfacesReady_)
        return;
    DrawViews(layout_, channel, zoom);
}

void CVideoManagerCore::DrawCopy(int slot, bool quad, int quarter, QPainter& target) const {
    const RgbCopy& copy = copies_[Index(slot)];
    // The target area is the full picture size even for a quarter: a 340 x 220 region of a 720 x
    // 480 picture is enlarged to 720 x 480.
    const QRect destination(0, 0, width_, height_);
    if (surfacesReady_ && copy.Matches(width_, height_))
        copy.Draw(CaptureRegion(width_, height_, quad, quarter), destination, target);
    else
        target.fillRect(destination, Qt::black);  // no picture to copy: a black one
}

BitmapInfoHeader CVideoManagerCore::GetChannelBitmap(int channel, QPainter& target) {
    std::lock_guard lock(lock_);
    const BitmapInfoHeader header = RgbHeader(width_, height_);
    const bool quad = layout_ == kLayoutQuad;
    if (!ValidSlot(channel) || width_ <= 0 || height_ <= 0 || (quad && channel > 3))
        return header;  // no quarter or channel of that number: the target is left as it is
    const int slot = quad ? 0 : channel;
    RgbCopy& copy = copies_[Index(slot)];
    // A single channel is converted afresh on each call. In quad layout a copy of the right size
    // is kept, so the four quarters show the same moment; FreeChannelBuffers must be called to get
    // a newer one.
    if (surfacesReady_ && (!quad || !copy.Matches(width_, height_)))
        copy.Make(OutputPicture(slot), width_, height_);
    DrawCopy(slot, quad, channel, target);
    return header;
}

const std::uint8_t* CVideoManagerCore::GetRgbPicture(int slot) const {
    std::lock_guard lock(lock_);
    if (!ValidSlot(slot))
        return nullptr;
    const RgbCopy& copy = copies_[Index(layout_ == kLayoutQuad && slot < 4 ? 0 : slot)];
    // The pointer leads into the copy's vector and holds only until that copy is remade or freed.
    return copy.bytes.empty() ? nullptr : copy.bytes.data();
}

int CVideoManagerCore::GetPictureWidth() const {
    std::lock_guard lock(lock_);
    return width_;
}

int CVideoManagerCore::GetPictureHeight() const {
    std::lock_guard lock(lock_);
    return height_;
}

void CVideoManagerCore::FreeChannelBuffers() {
    std::lock_guard lock(lock_);
    for (RgbCopy& copy : copies_)
        copy = {};
}

// The output pointers are cleared straight after the close because the pictures go with it.
// Clearing the ready flag makes later redraws return early, although the stored layout stays.
void CVideoManagerCore::Shutdown() {
    std::lock_guard lock(lock_);
    VideoDecoderClose();
    decoderOpen_ = 0;
    std::fill(outputs_.begin(), outputs_.end(), nullptr);
    outputWidth_ = outputHeight_ = 0;
    for (auto& view : views_)
        view->ReleaseSurfaces();
    surfacesReady_ = 0;
    VideoDecoderExit();
}

int CVideoManagerCore::Layout() const {
    std::lock_guard lock(lock_);
    return layout_;
}

bool CVideoManagerCore::SurfacesReady() const {
    std::lock_guard lock(lock_);
    return surfacesReady_ != 0;
}

}  // namespace media
