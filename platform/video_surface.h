#pragma once
// Video output into a window: YUY2 pictures drawn, stretched, into a widget by any thread,
// painted by the GUI thread.
//
// A VideoSurface takes pictures of one size. Drawing converts the part of a picture to be
// shown and scales it to the window's size in the drawing thread, into the back one of two
// 32-bit frames; presenting swaps the frames and asks the window, through a queued call, to
// repaint. The paint copies the last presented frame into the window without scaling it
// (it stretches it only while the window has been resized since). So a window that is not
// drawn again keeps its last picture, only the GUI thread ever paints, and a repaint touches
// the window alone: once it shows video the window is opaque, nothing behind it is painted.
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
#include <vector>

class QWidget;

namespace platform {

struct WindowPresenter;
struct SurfaceFrame;

// A filled disc with a one-pixel black outline over the frame (a record mark), in window
// coordinates; when the window is wider than the client size the frame was drawn for, the
// disc keeps its distance from the right edge.
struct SurfaceMark {
    QRect box;
    QColor fill;
};

// A picture in packed YUY2 (Y0 U Y1 V for each pixel pair, BT.601 studio range), rows top
// down, each row whole pixel pairs (an odd width's last pixel has its pair's four bytes).
// `pitch` may be any multiple of a line's bytes: twice the line shows every second line.
struct Yuy2Picture {
    const std::uint8_t* bits = nullptr;
    int pitch = 0;  // bytes from one row to the next
    int width = 0;
    int height = 0;  // rows
};

// Working memory of ScaleYuy2Picture, kept from picture to picture so that drawing allocates
// only when a source or window grows; what it holds is the scaler's business.
struct ScaleScratch {
    std::vector<std::uint32_t> row;       // one converted source row and one pixel more
    std::vector<std::uint32_t> filtered;  // two source rows filtered to the output width
    std::vector<std::int32_t> first;      // per output column: its first input
    std::vector<std::uint64_t> weights;   // per output column: the weights of its two inputs
};

class VideoSurface {
public:
    enum class Status {
        Ok,
        NoDisplay,      // no GUI application: nothing can be shown
        NoWindow,       // no window to show in
        BadSize,        // a width or height that is not positive
        InvalidFormat,  // an odd width: pixels come in pairs
        OutOfMemory,    // pictures larger than the surface allows, or no memory for them
    };

    // Larger pictures are refused as out of memory.
    static constexpr int kMaxSide = 4096;
    // Windows wider or higher than this are not drawn.
    static constexpr int kMaxWindowSide = 16384;

    VideoSurface();
    ~VideoSurface();
    VideoSurface(const VideoSurface&) = delete;
    VideoSurface& operator=(const VideoSurface&) = delete;

    // Attaches to `window` for pictures of width x height; any surface held before is
    // released first. Any thread. The window belongs to the GUI thread and must only be
    // destroyed there; the surface then reports itself lost.
    Status Create(QWidget* window, int width, int height);
    // Detaches; the window goes on showing the last presented frame.
    void Release();
    bool IsCreated() const;

    // Created, but its window is gone: nothing can be drawn.
    bool IsLost() const;
    // Whether a lost surface can be used again (false while its window is gone).
    bool Restore();
    // Shows `source` of `picture` (a picture of the surface's size) scaled over a window of
    // `clientSize`, `mark` on top. False when the surface is not created or lost; true also
    // when there was nothing to draw (an empty source or client, or a picture of another
    // size), the window then keeping its picture.
    bool Draw(const Yuy2Picture& picture, const QRect& source, const QSize& clientSize,
              const std::optional<SurfaceMark>& mark);

private:
    std::shared_ptr<WindowPresenter> presenter_;
    int width_ = 0;
    int height_ = 0;
    ScaleScratch scratch_;
    std::shared_ptr<SurfaceFrame> front_;
    std::shared_ptr<SurfaceFrame> back_;
};

// What VideoSurface::Draw puts into a window: `source` of `picture` (inside it) converted to
// 32-bit pixels (blue, green, red, 255) and scaled bilinearly to the `size` pixels at `out`,
// rows `outPitch` bytes apart, in one pass: each source row that is needed is converted once,
// filtered across to the output width, and mixed with its neighbour into the output rows.
void ScaleYuy2Picture(const Yuy2Picture& picture, const QRect& source, std::uint8_t* out, int outPitch,
                      QSize size, ScaleScratch& scratch);

// Shows `picture` stretched over `window` (a null picture as black) until the next frame
// presented to it. Any thread; the window as for VideoSurface::Create.
void ShowWindowPicture(QWidget* window, const QImage& picture);

}  // namespace platform
