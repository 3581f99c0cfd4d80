/*
 * Decodes the video of the views and draws it into their windows. InitDecoder opens one decoder
 * for all views and collects a picture buffer per view in outputs_; SetViewWindow gives a view its
 * window and surfaces, and DecodeAndShow decodes a frame and draws from the buffer. Redraw and
 * GetViewBitmap use the same buffers without decoding again. Drawing is skipped until a view has
 * both surfaces and a buffer.
 */
#include "viewer/session/multi_video_manager.h"

#include "media/decoder/video_decoder.h"
#include "media/display/video_manager_core.h"

#include <QPainter>

namespace viewer {

std::mutex g_decodeMutex;

CMultiVideoManager::CMultiVideoManager() {
    for (auto& view : views_)
        view = std::make_unique<media::CChannelView>();
}

CMultiVideoManager::~CMultiVideoManager() = default;

int CMultiVideoManager::SetViewWindow(int view, QWidget* window) {
    if (!ValidView(view))
        return 0;
    const auto v = static_cast<std::size_t>(view);
    window_[v] = window;
    // Until a frame gives the view its size the surfaces are made for the largest picture.
    const int width = width_[v] > 0 ? width_[v] : kOutputWidth;
    const int height = height_[v] > 0 ? height_[v] : kOutputHeight;
    media::CChannelView& channelView = View(view);
    ready_[v] = channelView.CreateSurfaces(window, width, height);
    // The line length is that of the decoder's output, not of the picture, so it is the same for
    // every picture size.
    channelView.SetSourceLineBytes(kOutputLineBytes);
    if (!ready_[v] && channelView.FailureText()) {
        const QString& text = *channelView.FailureText();
        // The user counts the screens from 1.
        failureText_ = text == media::kPrimarySurfaceFailed
                           ? QStringLiteral("%1 Screen - Failed to primary surface").arg(view + 1)
                           : text;
    }
    return ready_[v];
}

// Hands the text over and clears it, so a failure is reported once.
QString CMultiVideoManager::TakeFailureText() { return std::exchange(failureText_, QString()); }

// Keeps the view's window, size and layout, so a later SetViewWindow makes the surfaces at the
// size already known.
void CMultiVideoManager::ReleaseView(int view) {
    if (!ValidView(view))
        return;
    View(view).ReleaseSurfaces();
    ready_[static_cast<std::size_t>(view)] = 0;
}

void CMultiVideoManager::InitDecoder() {
    // Each step has its own flag, so a call after a failed open retries the open without a second
    // init.
    if (!decoderInitialised_)
        decoderInitialised_ = VideoDecoderInit(VDEC_FORMAT_YUY2, kViews) == VDEC_OK;
    if (decoderInitialised_ && !decoderOpen_) {
        outputs_.fill(nullptr);
        decoderOpen_ = VideoDecoderOpen(kOutputWidth, kOutputHeight, 0, outputs_.data()) == VDEC_OK;
        // Cleared again so that no pointer from a failed open can reach DrawView.
        if (!decoderOpen_)
            outputs_.fill(nullptr);
    }
}

void CMultiVideoManager::SetPictureFormat(int view, int index) {
    if (!ValidView(view))
        return;
    const std::optional<media::PictureSize> size = media::PictureFormatSize(index);
    if (!size)
        return;
    const auto v = static_cast<std::size_t>(view);
    width_[v] = size->width;
    height_[v] = size->height;
    media::CChannelView& channelView = View(view);
    // The surfaces follow the picture: a CIF picture fills a full-height surface, a D1
    // picture a half-height one.
    if (ready_[v]) {
        ready_[v] = channelView.CreateSurfaces(window_[v], size->width, size->height);
        channelView.SetSourceLineBytes(kOutputLineBytes);
    } else {
        // Without surfaces the size is just noted; SetViewWindow later creates them from width_
        // and height_.
        channelView.SetPictureSize(size->width, size->height);
    }
    VideoDecoderSetDeinterlace(1);
}

void CMultiVideoManager::SetViewSize(int view, int cx, int cy) {
    if (ValidView(view))
        View(view).SetClientSize(cx, cy);
}

// Returns 1 when the frame was decoded, even if the view has no surfaces to draw on, and 0 for bad
// arguments or a failed decode.
int CMultiVideoManager::DecodeAndShow(int layout, int channel, int view, const std::uint8_t* data, int length,
                                      const media::ZoomParams& zoom) {
    if (!ValidView(view) || data == nullptr || length <= 0)
        return 0;
    const auto v = static_cast<std::size_t>(view);
    const int status = VideoDecoderDecodeFrame(view, data, length);
    // Kept even when decoding fails, so Redraw uses the layout last asked for.
    layout_[v] = layout;
    if (status != VDEC_OK)
        return 0;
    if (!ready_[v])
        return 1;
    DrawView(layout, channel, view, zoom);
    return 1;
}

void CMultiVideoManager::Redraw(int channel, int view, const media::ZoomParams& zoom) {
    if (!ValidView(view))
        return;
    const auto v = static_cast<std::size_t>(view);
    if (window_[v] == nullptr || layout_[v] == kLayoutNone || !ready_[v])
        return;
    DrawView(layout_[v], channel, view, zoom);
}

void CMultiVideoManager::DrawView(int layout, int channel, int view, const media::ZoomParams& zoom) {
    const unsigned char* picture = outputs_[static_cast<std::size_t>(view)];
    if (picture == nullptr)
        return;
    const bool quad = layout == kLayoutQuad;
    if (quad && (channel < 0 || channel > 3))
        return;
    // The zoom belongs to its view; the channel view knows quarters and channels, so the
    // zoom is handed on as that of the part it draws.
    const int index = quad ? channel : view;
    media::ZoomParams viewZoom = zoom;
    // When view 5 draws channel 2 of a quad picture, a zoom meant for view 5 is passed on as
    // channel 2; a zoom for another view becomes -1, which matches no index drawn here.
    viewZoom.channel = zoom.channel == view ? index : -1;
    media::DrawWithRetry(View(view), quad ? media::kLayoutQuad : kLayoutSingle, index, picture, viewZoom, 0);
}

// The returned header describes the full decoder picture, not the target's size, and comes back
// even when the target is left untouched.
platform::BitmapInfoHeader CMultiVideoManager::GetViewBitmap(int channel, int view, QImage& target) {
    const platform::BitmapInfoHeader header = media::RgbHeader(kOutputWidth, kOutputHeight);
    if (!ValidView(view))
        return header;
    const auto v = static_cast<std::size_t>(view);
    media::RgbCopy& copy = copies_[v];
    // When no new copy can be made, an earlier one of the right size still serves. The copy is
    // made before the size checks, so RgbPicture may change although the target does not.
    if (ready_[v] && outputs_[v] != nullptr)
        copy.Make(outputs_[v], kOutputWidth, kOutputHeight);
    const int w = width_[v];
    const int h = height_[v];
    const bool quad = layout_[v] == kLayoutQuad;
    if (!copy.Matches(kOutputWidth, kOutputHeight) || w <= 40 || h <= 40)
        return header;
    if (quad && (channel < 0 || channel > 3))
        return header;  // no such quarter: the target is left as it is
    target = QImage(w, h, QImage::Format_RGB32);
    QPainter painter(&target);
    copy.Draw(media::CaptureRegion(w, h, quad, channel), target.rect(), painter);
    return header;
}

// The reference leads into the view's own copy, so a later GetViewBitmap for that view can change
// its contents.
const std::vector<std::uint8_t>& CMultiVideoManager::RgbPicture(int view) const {
    // Static, so the reference returned for a bad index stays valid.
    static const std::vector<std::uint8_t> none;
    return ValidView(view) ? copies_[static_cast<std::size_t>(view)].bytes : none;
}

int CMultiVideoManager::Width(int view) const { return ValidView(view) ? width_[static_cast<std::size_t>(view)] : 0; }

int CMultiVideoManager::Height(int view) const {
    return ValidView(view) ? height_[static_cast<std::size_t>(view)] : 0;
}

int CMultiVideoManager::Layout(int view) const {
    return ValidView(view) ? layout_[static_cast<std::size_t>(view)] : 0;
}

bool CMultiVideoManager::Ready(int view) const { return ValidView(view) && ready_[static_cast<std::size_t>(view)]; }

void CMultiVideoManager::Shutdown() {
    // Closing comes before the exit call, the reverse of the order in InitDecoder.
    if (decoderOpen_)
        VideoDecoderClose();
    decoderOpen_ = false;
    // The buffers came from the decoder just closed, so the pointers are dropped and DrawView
    // finds nothing to draw.
    outputs_.fill(nullptr);
    for (int view = 0; view < kViews; ++view)
        ReleaseView(view);
    if (decoderInitialised_)
        VideoDecoderExit();
    // With both flags cleared, InitDecoder can start again from the beginning.
    decoderInitialised_ = false;
}

}  // namespace viewer
