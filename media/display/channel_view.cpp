#include "media/display/channel_view.h"

#include <QColor>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace media {

namespace {

using platform::VideoSurface;

// The record mark: a red disc of 15 x 15 pixels, 10 pixels from the top and right edges.
platform::SurfaceMark RecordMark(int clientWidth) {
    return {QRect(clientWidth - 25, 10, 15, 15), QColor(255, 0, 0)};
}

PixelRect Normalised(PixelRect r) {
    if (r.right < r.left)
        std::swap(r.left, r.right);
    if (r.bottom < r.top)
        std::swap(r.top, r.bottom);
    return r;
}

int ClampTo(std::int64_t value, int low, int high) {
    return static_cast<int>(std::clamp<std::int64_t>(value, low, high));
}

}  // namespace

CChannelView::CChannelView() = default;

CChannelView::~CChannelView() { ReleaseSurfaces(); }

int CChannelView::CreateSurfaces(QWidget* window, int width, int height) {
    failureText_.reset();
    ready_ = 0;
    window_ = window;
    width_ = width;
    height_ = height;
    fullHeight_ = (width < kHalfHeightMinWidth || height < kHalfHeightMinHeight) ? 1 : 0;
    // Sizes the surface refuses never reach the drawing code; keep the arithmetic in range.
    bytesPerLine_ = (width > 0 && width <= VideoSurface::kMaxSide) ? width * 2 : 0;
    surfaceHeight_ = fullHeight_ ? height : height / 2;

    switch (surface_.Create(window, width, surfaceHeight_)) {
    case VideoSurface::Status::Ok: ready_ = 1; break;
    case VideoSurface::Status::NoDisplay: break;  // nothing to show on: no message
    case VideoSurface::Status::NoWindow: failureText_ = kPrimarySurfaceFailed; break;
    case VideoSurface::Status::OutOfMemory: failureText_ = kOutOfDisplayMemory; break;
    case VideoSurface::Status::InvalidFormat: failureText_ = kInvalidPixelFormat; break;
    case VideoSurface::Status::BadSize: failureText_ = kVideoSurfaceFailed; break;
    }
    return ready_;
}

void CChannelView::ReleaseSurfaces() {
    surface_.Release();
    ready_ = 0;
}

void CChannelView::SetClientSize(int cx, int cy) { clientRect_ = {0, 0, cx, cy}; }

void CChannelView::SetPictureSize(int width, int height) {
    width_ = width;
    height_ = height;
    bytesPerLine_ = (width > 0 && width <= VideoSurface::kMaxSide) ? width * 2 : 0;
    surfaceHeight_ = fullHeight_ ? height : height / 2;
}

PixelRect CChannelView::QuarterRect(int index) const {
    const int halfW = width_ / 2;
    const int halfH = surfaceHeight_ / 2;
    const int left = (index % 2 == 0) ? kBorder : halfW + kBorder;
    const int right = (index % 2 == 0) ? halfW - kBorder : width_ - kBorder;
    const int top = (index < 2) ? kBorder : halfH + kBorder;
    const int bottom = (index < 2) ? halfH - kBorder : surfaceHeight_ - kBorder;
    return {left, top, right, bottom};
}

// The zoom rectangle (client coordinates) mapped onto the picture, or onto the quarter in
// quad layout, then clamped to the picture. 64-bit arithmetic: a rectangle dragged far
// outside the window must not overflow.
PixelRect CChannelView::ZoomRect(int layout, int index, const PixelRect& zoom) const {
    const std::int64_t dstW = clientRect_.right - clientRect_.left;
    const std::int64_t dstH = clientRect_.bottom - clientRect_.top;
    const std::int64_t w = width_;
    const std::int64_t h = surfaceHeight_;
    std::int64_t spanW = w, spanH = h, ox = 0, oy = 0;
    if (layout == kLayoutQuad && index >= 0 && index <= 3) {
        spanW = w / 2;
        spanH = h / 2;
        ox = (index % 2 == 1) ? w / 2 : 0;
        oy = (index >= 2) ? h / 2 : 0;
    }
    const std::int64_t left = ox + spanW * zoom.left / dstW;
    const std::int64_t right = ox + spanW * zoom.right / dstW;
    const std::int64_t top = oy + spanH * zoom.top / dstH;
    const std::int64_t bottom = oy + spanH * zoom.bottom / dstH;
    // Below zero moves to the picture's left or top, beyond it to its right or bottom; a
    // rectangle wholly outside the picture ends up empty.
    return {ClampTo(left, 0, width_), ClampTo(top, 0, surfaceHeight_), ClampTo(right, 0, width_),
            ClampTo(bottom, 0, surfaceHeight_)};
}

int CChannelView::DrawFrame(int layout, int index, const std::uint8_t* picture, const ZoomParams& zoom,
                            int recordMark) {
    if (!ready_)
        return kDrawNotReady;
    sourceRect_ = {kBorder, kBorder, width_ - kBorder, surfaceHeight_ - kBorder};
    if (surface_.IsLost()) {
        surface_.Restore();
        return kDrawLost;
    }
    if (layout == kLayoutQuad && index >= 0 && index <= 3)
        sourceRect_ = QuarterRect(index);

    const PixelRect zoomRect = Normalised(zoom.rect);
    const bool zoomAllZero = zoomRect == PixelRect{};
    const bool zoomIsPoint = zoomRect.left == zoomRect.right && zoomRect.top == zoomRect.bottom;
    const bool zoomInForce = zoom.on != 0 && !zoomAllZero && !zoomIsPoint;
    const bool clientEmpty = clientRect_.IsEmpty();
    if (zoomInForce) {
        if (index != zoom.channel)
            return kDrawDone;  // the zoomed view alone is drawn; this window keeps its picture
        if (clientEmpty)
            return kDrawDone;  // a hidden or minimised window: nothing to map the zoom from
        sourceRect_ = ZoomRect(layout, index, zoomRect);
    }
    // Nothing to show, or a part outside the picture.
    if (clientEmpty || sourceRect_.IsEmpty() || picture == nullptr || bytesPerLine_ == 0 || sourceRect_.left < 0 ||
        sourceRect_.top < 0 || sourceRect_.right > width_ || sourceRect_.bottom > surfaceHeight_)
        return kDrawDone;

    // Surface row r shows picture line r, or line 2r on a half-height surface.
    const int lineBytes = sourceLineBytes_ >= bytesPerLine_ ? sourceLineBytes_ : bytesPerLine_;
    const platform::Yuy2Picture rows{picture, lineBytes * (fullHeight_ ? 1 : 2), width_, surfaceHeight_};
    std::optional<platform::SurfaceMark> mark;
    if (recordMark != 0 && !zoomInForce)
        mark = RecordMark(clientRect_.right - clientRect_.left);
    const QRect source(sourceRect_.left, sourceRect_.top, sourceRect_.right - sourceRect_.left,
                       sourceRect_.bottom - sourceRect_.top);
    const QSize client(clientRect_.right - clientRect_.left, clientRect_.bottom - clientRect_.top);
    if (!surface_.Draw(rows, source, client, mark)) {
        surface_.Restore();
        return kDrawLost;
    }
    return kDrawDone;
}

}  // namespace media
