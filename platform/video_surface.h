#pragma once
// Video output into a window: a frame kept per window, written by any thread, painted by
// the GUI thread.
//
// A VideoSurface owns two 32-bit frames of one size. The drawing thread locks the back
// frame, fills it and presents it with the part of it to show; presenting swaps the frames
// and asks the window, through a queued call, to repaint. The window's paint draws the last
// presented frame stretched over the window. So a window that is not drawn again keeps its
// last picture, and only the GUI thread ever paints.
//
// Each window has one presenter shared by every surface attached to it and by the still
// pictures shown in it: whichever came last is what the window shows.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace platform {

struct WindowPresenter;
struct SurfaceFrame;

// A filled disc with a one-pixel black outline over the frame (a record mark), in window
// coordinates; when the window is wider than the client size the frame was presented for,
// the disc keeps its distance from the right edge.
struct SurfaceMark {
    QRect box;
    QColor fill;
};

class VideoSurface {
public:
    enum class Status {
        Ok,
        NoDisplay,      // no GUI application: nothing can be shown
        NoWindow,       // no window to show in
        BadSize,        // a width or height that is not positive
        InvalidFormat,  // an odd width: pixels come in pairs
        OutOfMemory,    // frames larger than the surface allows, or no memory for them
    };

    // The frame to write: pixels of 4 bytes (blue, green, red, 255), rows top-down.
    struct Frame {
        std::uint8_t* bits;
        int pitch;  // bytes from one row to the next
        int width;
        int height;
    };

    // Larger frames are refused as out of memory.
    static constexpr int kMaxSide = 4096;

    VideoSurface();
    ~VideoSurface();
    VideoSurface(const VideoSurface&) = delete;
    VideoSurface& operator=(const VideoSurface&) = delete;

    // Attaches to `window` with two black frames of width x height pixels; any surface held
    // before is released first. Any thread. The window belongs to the GUI thread and must
    // only be destroyed there; the surface then reports itself lost.
    Status Create(QWidget* window, int width, int height);
    // Detaches; the window goes on showing the last presented frame.
    void Release();
    bool IsCreated() const;

    // The back frame; nothing when the surface is not created or its window is gone.
    std::optional<Frame> Lock();
    // Whether a surface that failed to lock can be used again (false while its window is gone).
    bool Restore();
    // Shows the frame last locked: `source` of it stretched over the whole window, `mark` on
    // top. `clientSize` is the window size the caller drew for.
    void Present(const QRect& source, const QSize& clientSize, const std::optional<SurfaceMark>& mark);

private:
    std::shared_ptr<WindowPresenter> presenter_;
    std::shared_ptr<SurfaceFrame> front_;
    std::shared_ptr<SurfaceFrame> back_;
};

// Shows `picture` stretched over `window` (a null picture as black) until the next frame
// presented to it. Any thread; the window as for VideoSurface::Create.
void ShowWindowPicture(QWidget* window, const QImage& picture);

}  // namespace platform
