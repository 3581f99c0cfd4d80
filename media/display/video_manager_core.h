#pragma once
// What the video managers share: channel views bound to windows and to the decoder channels
// of the same numbers, the decoder driven for one picture format at a time, decoded pictures
// drawn into one view or, from a quad picture, into four, and 24-bit copies of a picture for
// capture and printing.
//
// The client's manager (four channels, visibility and record marks) and the player's (sixteen
// slots and Panorama's tiles) are thin variants of CVideoManagerCore; the multi-viewer, whose
// views each have their own format, uses the pieces below it.
//
// Two threads use a manager: the receiving or playing thread decodes and draws, the GUI thread
// redraws and copies pictures. One lock of the manager's own keeps decoding, drawing and
// copying apart. The decoder is process-wide: one manager at a time uses it.
#include "media/decoder/video_decoder.h"
#include "media/display/channel_view.h"
#include "platform/dib.h"

#include <QRect>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QPainter;
class QWidget;

namespace media {

using platform::BitmapInfoHeader;

// Picture sizes by the format index of a media frame's header.
struct PictureSize {
    int width;
    int height;
};
std::optional<PictureSize> PictureFormatSize(int index);

// Converts a decoder picture of header.biWidth x header.biHeight into a 24-bit bottom-up
// bitmap (rows of width x 3 bytes); source rows are 2 x width bytes rounded up to 4.
void ConvertToRgb24(const BitmapInfoHeader& header, const std::uint8_t* yuy2, std::uint8_t* rgb);

// The header of a 24-bit copy of width x height.
BitmapInfoHeader RgbHeader(int width, int height);

// The part of a width x height picture a capture takes: the whole picture or, in quad
// layout, quarter `quarter` (0-3), each less its 10-pixel border.
QRect CaptureRegion(int width, int height, bool quad, int quarter);

// A view's DrawFrame, tried once more when the surface was lost and restored; a second loss
// leaves the view as it was for this picture.
int DrawWithRetry(CChannelView& view, int layout, int index, const std::uint8_t* picture, const ZoomParams& zoom,
                  int recordMark);

// A 24-bit bottom-up copy of a decoder picture.
struct RgbCopy {
    std::vector<std::uint8_t> bytes;
    int width = 0;
    int height = 0;

    bool Matches(int w, int h) const { return !bytes.empty() && width == w && height == h; }
    // Converts `yuy2` (2 x w bytes a line); no picture leaves the copy empty.
    void Make(const std::uint8_t* yuy2, int w, int h);
    // Draws `source` of the copy (top-down coordinates) stretched over `destination`.
    void Draw(const QRect& source, const QRect& destination, QPainter& target) const;
};

class CVideoManagerCore {
public:
    // `count` views, slot i on decoder channel i.
    explicit CVideoManagerCore(int count);
    // Releases the views' surfaces and frees the copies; does not touch the decoder (call
    // Shutdown first).
    virtual ~CVideoManagerCore();
    CVideoManagerCore(const CVideoManagerCore&) = delete;
    CVideoManagerCore& operator=(const CVideoManagerCore&) = delete;

    void SetChannelWindow(int slot, QWidget* window);
    void SetChannelSize(int slot, int cx, int cy);
    // Width and height from the format table; an unknown index keeps them.
    void SetPictureFormat(int index);
    // Makes the slot's surface for the current size and sets the decoder's deinterlacing for
    // it; returns the new surfaces-ready flag. A failure's message is shown once the lock is
    // released (posted when called off the GUI thread).
    int CreateChannelSurfaces(int slot);
    // Initialises the decoder for YUY2 pictures, one channel per slot.
    void InitDecoder();
    // Opens the decoder for the current size (closing it first when open); the decoder status.
    int OpenDecoder();
    // Decodes one frame into decoder channel `channel` and draws it: in quad layout (2) into
    // the visible views 0-3, a quarter each; otherwise into the channel's view. 0 when the
    // decoder did not return VDEC_OK, else 1. The layout is stored whatever the result.
    int DecodeAndShow(int layout, int channel, const std::uint8_t* data, int length, const ZoomParams& zoom);
    // Draws the last decoded picture again with the stored layout.
    void Redraw(int channel, const ZoomParams& zoom);
    // Draws the slot's picture (its quarter in quad layout) without the border, stretched to
    // the picture size, into `target` at (0, 0); returns the 24-bit copy's header. In quad
    // layout the quarters taken until FreeChannelBuffers all come from one copy.
    BitmapInfoHeader GetChannelBitmap(int channel, QPainter& target);
    // The copy made by the last GetChannelBitmap of the slot (copy 0 for slots 0-3 in quad
    // layout); null before.
    const std::uint8_t* GetRgbPicture(int slot) const;
    int GetPictureWidth() const;
    int GetPictureHeight() const;
    void FreeChannelBuffers();
    // Closes the decoder, releases every view's surfaces and ends the decoder.
    void Shutdown();

    int Layout() const;
    bool SurfacesReady() const;
    CChannelView& View(int slot) { return *views_[Index(slot)]; }

protected:
    bool ValidSlot(int slot) const { return slot >= 0 && slot < Slots(); }
    int Slots() const { return static_cast<int>(views_.size()); }
    static std::size_t Index(int slot) { return static_cast<std::size_t>(slot); }
    // The rest is called with lock_ held.
    // The decoder's picture of `slot` when it matches the current picture size, else null.
    const std::uint8_t* OutputPicture(int slot) const;
    // Draws `picture` into a view with the view's record mark; nothing for no view or picture.
    void Draw(int view, int layout, int index, const std::uint8_t* picture, const ZoomParams& zoom);
    // Draws copy `slot` (its quarter `quarter` in quad layout) into `target`, or black when
    // there is no copy of the current size.
    void DrawCopy(int slot, bool quad, int quarter, QPainter& target) const;
    // Takes the lock, decodes `data` into decoder channel `channel` `times` times (the last
    // result counts) and stores the layout whatever the result; when the decoder returned
    // VDEC_OK and the surfaces are ready, draws with `draw`. 0 when it did not, else 1.
    template <typename DrawFn>
    int DecodeAndDraw(int layout, int channel, const std::uint8_t* data, int length, int times, DrawFn draw);

    mutable std::mutex lock_;
    std::vector<std::atomic<int>> visible_;     // single words, read at drawing time
    std::vector<std::atomic<int>> recordMark_;  // likewise
    std::vector<RgbCopy> copies_;
    int height_ = 0;
    int width_ = 0;
    int surfacesReady_ = 0;
    int layout_ = 0;

private:
    void DrawViews(int layout, int channel, const ZoomParams& zoom);

    int decoderOpen_ = 0;
    std::vector<QWidget*> window_;
    std::vector<unsigned char*> outputs_;
    // The size the decoder was opened for: outputs_ hold pictures of at least this size.
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    std::vector<std::unique_ptr<CChannelView>> views_;
};

template <typename DrawFn>
int CVideoManagerCore::DecodeAndDraw(int layout, int channel, const std::uint8_t* data, int length, int times,
                                     DrawFn draw) {
    if (!ValidSlot(channel))
        return 0;
    std::lock_guard lock(lock_);
    int status = 0;
    for (int i = 0; i < times; ++i)
        status = VideoDecoderDecodeFrame(channel, data, length);
    layout_ = layout;
    if (status != VDEC_OK)
        return 0;
    if (surfacesReady_)
        draw();
    return 1;
}

}  // namespace media
