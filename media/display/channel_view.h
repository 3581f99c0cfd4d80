#pragma once
// One channel window's display: the decoder's YUY2 picture of a channel (or one quarter of a
// quad picture) shown stretched over the window, with a 10-pixel border cut off, the user's
// digital zoom and the red record mark.
//
// The view keeps a video surface for pictures of its size (half height for full-resolution
// pictures, which show every second line). Drawing hands the part of the picture to be shown
// to the surface, which converts and scales it to the window's size; the window paints it on
// the GUI thread.
// The view has no lock: its owner serialises every call.
#include "platform/video_surface.h"

#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

namespace media {

// Left, top, right, bottom; right and bottom are exclusive.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const PixelRect&) const = default;
    bool IsEmpty() const { return left >= right || top >= bottom; }
};

// The digital zoom as the user drew it: the view (channel or quarter) it belongs to, whether
// it is on, and the rectangle in client coordinates of that view's window.
struct ZoomParams {
    int channel = 255;
    int on = 0;
    PixelRect rect;
};

// Results of DrawFrame.
constexpr int kDrawNotReady = -1;  // no surfaces
constexpr int kDrawLost = 0;       // the surface could not be written; the caller may try once more
constexpr int kDrawDone = 1;       // drawn, or nothing to draw

// Layout value of a quad picture (four channels in quarters); any other is one channel.
constexpr int kLayoutQuad = 2;

// Texts shown by the owner when surfaces cannot be made.
inline const QString kPrimarySurfaceFailed = QStringLiteral("Failed to primary surface");
inline const QString kOutOfDisplayMemory =
    QStringLiteral("DirectDraw does not have enough display memory to perform the operation.");
inline const QString kInvalidPixelFormat = QStringLiteral("The pixel format was invalid as specified.");
inline const QString kVideoSurfaceFailed = QStringLiteral("Failed to offscreen surface for video.");

class CChannelView {
public:
    static constexpr int kBorder = 10;  // cut off each side of the picture
    // Pictures at least this wide and high get a half-height surface.
    static constexpr int kHalfHeightMinWidth = 720;
    static constexpr int kHalfHeightMinHeight = 480;

    CChannelView();
    virtual ~CChannelView();
    CChannelView(const CChannelView&) = delete;
    CChannelView& operator=(const CChannelView&) = delete;

    // Makes the surface for pictures of width x height shown in `window`; returns the ready
    // flag (1 or 0). On failure FailureText() may hold the message for the owner to show.
    int CreateSurfaces(QWidget* window, int width, int height);
    void ReleaseSurfaces();

    // Draws `picture` (packed YUY2, width x 2 bytes per line, top line first): the whole
    // channel, or in quad layout the quarter `index` (0-3). While the zoom is in force only
    // the view whose index is the zoom's channel draws, showing the zoomed part without the
    // border cut and without the mark. Returns kDrawNotReady, kDrawLost or kDrawDone.
    int DrawFrame(int layout, int index, const std::uint8_t* picture, const ZoomParams& zoom, int recordMark);

    void SetClientSize(int cx, int cy);
    // Stores the picture size; the surface height follows the half-height choice made by
    // CreateSurfaces.
    void SetPictureSize(int width, int height);
    // Bytes from one picture line to the next in the pictures DrawFrame gets, when they are
    // laid out wider than the picture (a decoder opened for a larger size); 0 = width x 2.
    // A value below width x 2 is ignored.
    void SetSourceLineBytes(int bytes) { sourceLineBytes_ = bytes; }

    bool IsReady() const { return ready_ != 0; }
    bool IsFullHeight() const { return fullHeight_ != 0; }
    int SurfaceHeight() const { return surfaceHeight_; }
    const PixelRect& SourceRect() const { return sourceRect_; }
    const std::optional<QString>& FailureText() const { return failureText_; }

private:
    PixelRect QuarterRect(int index) const;
    PixelRect ZoomRect(int layout, int index, const PixelRect& zoom) const;

    platform::VideoSurface surface_;
    int fullHeight_ = 1;
    int ready_ = 0;
    QWidget* window_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int surfaceHeight_ = 0;
    int bytesPerLine_ = 0;
    int sourceLineBytes_ = 0;
    PixelRect sourceRect_;
    PixelRect clientRect_;
    std::optional<QString> failureText_;
};

}  // namespace media
