#pragma once
// The display of one DVR connection: four channel views, the video decoder driven with four
// channels, the choice of views a decoded picture goes to (one channel, or the four quarters
// of a quad picture), the digital zoom and record marks, and 24-bit copies of a channel's
// picture for capture and printing.
//
// Two threads use a manager: the receive thread decodes and draws, the GUI thread redraws and
// copies pictures. One lock of its own keeps decoding, drawing and copying apart. The decoder
// is process-wide: one manager at a time uses it.
#include "media/display/channel_view.h"
#include "platform/dib.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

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

class CVideoManager {
public:
    static constexpr int kChannels = 4;

    CVideoManager();
    // Releases the views' surfaces and frees the copies; does not touch the decoder (call
    // Shutdown first).
    virtual ~CVideoManager();
    CVideoManager(const CVideoManager&) = delete;
    CVideoManager& operator=(const CVideoManager&) = delete;

    void SetChannelWindow(int channel, QWidget* window);
    void SetChannelSize(int channel, int cx, int cy);
    // Width and height from the format table; an unknown index keeps them.
    void SetPictureFormat(int index);
    // Makes the channel view's surface for the current size and sets the decoder's
    // deinterlacing for it; returns the new surfaces-ready flag. A failure's message is shown
    // once the lock is released (posted when called off the GUI thread).
    int CreateChannelSurfaces(int channel);
    void InitDecoder();
    // Opens the decoder for the current size (closing it first when open); the decoder status.
    int OpenDecoder();
    // Decodes one frame into the decoder channel `channel` and draws it: in quad layout (2)
    // into every visible view, a quarter each; otherwise into the channel's view. 0 when the
    // decoder did not return VDEC_OK, else 1. The layout is stored whatever the result.
    int DecodeAndShow(int layout, int channel, const std::uint8_t* data, int length, const ZoomParams& zoom);
    // Draws the last decoded picture again with the stored layout.
    void Redraw(int channel, const ZoomParams& zoom);
    // Draws the channel's picture (its quarter in quad layout) without the border, stretched
    // to the picture size, into `target` at (0, 0); returns the 24-bit copy's header. The copy
    // stays available through GetRgbPicture until FreeChannelBuffers.
    BitmapInfoHeader GetChannelBitmap(int channel, QPainter& target);
    // The copy made by the last GetChannelBitmap (copy 0 in quad layout); null before.
    const std::uint8_t* GetRgbPicture(int channel) const;
    int GetPictureWidth() const { return width_; }
    int GetPictureHeight() const { return height_; }
    void FreeChannelBuffers();
    void SetChannelVisible(int channel, int flag);
    void SetRecordMark(int channel, int flag);
    // Closes the decoder, releases the views' surfaces and ends the decoder.
    void Shutdown();

    int Layout() const;
    bool SurfacesReady() const;
    CChannelView& View(int channel) { return *views_[static_cast<std::size_t>(channel)]; }

private:
    struct RgbCopy {
        std::unique_ptr<std::uint8_t[]> bytes;
        int width = 0;
        int height = 0;
    };

    static bool ValidChannel(int channel) { return channel >= 0 && channel < kChannels; }
    // The decoder's picture of `slot` when it matches the current picture size, else null.
    const std::uint8_t* OutputPicture(int slot) const;
    void DrawViews(int layout, int channel, const ZoomParams& zoom);
    void MakeCopy(int slot);

    mutable std::mutex lock_;
    std::array<std::atomic<int>, kChannels> visible_;
    std::array<RgbCopy, kChannels> rgbPictures_;
    std::array<std::atomic<int>, kChannels> recordMark_;
    int height_ = 0;
    int width_ = 0;
    int decoderOpen_ = 0;
    int surfacesReady_ = 0;
    int layout_ = 0;
    std::array<QWidget*, kChannels> window_{};
    std::array<unsigned char*, kChannels> outputs_{};
    // The size the decoder was opened for: outputs_ hold pictures of at least this size.
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    std::array<std::unique_ptr<CChannelView>, kChannels> views_;
};

// Converts a decoder picture of header.biWidth x header.biHeight into a 24-bit bottom-up
// bitmap (rows of width x 3 bytes); source rows are 2 x width bytes rounded up to 4.
void ConvertToRgb24(const BitmapInfoHeader& header, const std::uint8_t* yuy2, std::uint8_t* rgb);

}  // namespace media
