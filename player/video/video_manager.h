#pragma once
// The player's video display: sixteen slots over the shared channel view (four panes when
// viewing, sixteen tiles in Panorama), the decoder driven with sixteen channels (slot i uses
// decoder channel i), tile operations for Panorama, and 24-bit copies of a slot's picture
// for capture and printing. No visibility switches and no record mark: the player draws
// every slot it is given and never marks a recording.
//
// The playback thread decodes and draws; the window thread repaints, copies pictures and
// drives Panorama. One lock of the manager's own keeps them apart; a surface failure text
// is shown only after it has been released.
#include "media/display/channel_view.h"
#include "media/display/video_manager.h"
#include "platform/dib.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

class QPainter;
class QWidget;

namespace player {

using media::ZoomParams;
using platform::BitmapInfoHeader;

class CVideoManager {
public:
    static constexpr int kSlots = 16;

    CVideoManager();
    // Releases the views' surfaces and frees the copies; does not touch the decoder (call
    // Shutdown first).
    virtual ~CVideoManager();
    CVideoManager(const CVideoManager&) = delete;
    CVideoManager& operator=(const CVideoManager&) = delete;

    void SetChannelWindow(int slot, QWidget* window);
    void SetChannelSize(int slot, int cx, int cy);
    // Width and height from the format table; an unknown index keeps them.
    void SetPictureFormat(int index);
    // Makes the slot's surface for the current size; returns the new surfaces-ready flag.
    int CreateChannelSurfaces(int slot);
    void InitDecoder();
    // Opens the decoder for the current size (closing it first when open); the decoder status.
    int OpenDecoder();
    // Decodes into decoder channel `channel` and draws: layout 2 in views 0-3, a quarter each;
    // otherwise in the channel's view. 0 when the decoder did not return VDEC_OK, else 1.
    int DecodeAndShow(int layout, int channel, const std::uint8_t* data, int length, const ZoomParams& zoom);
    void Redraw(int channel, const ZoomParams& zoom);
    // Panorama: decodes a key frame into `tile` (twice, so the tile's own picture is the
    // output) and draws it: a quad picture into tiles tile..tile+3, a quarter each.
    int DecodeTile(int layout, int tile, const std::uint8_t* data, int length);
    // Draws a tile again; in layout 2 `tile` counts groups of four slots (0-3).
    void RedrawTile(int tile);
    // Draws the slot's picture (its quarter in quad layout) without the border into
    // `target` at (0, 0), stretched to the picture size; the copy's header.
    BitmapInfoHeader GetChannelBitmap(int channel, QPainter& target);
    BitmapInfoHeader GetTileBitmap(int tile, QPainter& target);
    const std::uint8_t* GetRgbPicture(int slot) const;
    int GetPictureWidth() const;
    int GetPictureHeight() const;
    void FreeChannelBuffers();
    // Closes the decoder and releases all sixteen views at once, then ends the decoder.
    void Shutdown();

    int Layout() const;
    bool SurfacesReady() const;
    media::CChannelView& View(int slot) { return *views_[Slot(slot)]; }

private:
    struct RgbCopy {
        std::unique_ptr<std::uint8_t[]> bytes;
        int width = 0;
        int height = 0;
    };

    static bool ValidSlot(int slot) { return slot >= 0 && slot < kSlots; }
    static std::size_t Slot(int slot) { return static_cast<std::size_t>(slot); }
    const std::uint8_t* OutputPicture(int slot) const;
    // Draws picture into a view; a lost surface is tried once more.
    void Draw(int view, int layout, int index, const std::uint8_t* picture, const ZoomParams& zoom);
    void DrawViews(int layout, int channel, const ZoomParams& zoom);
    void DrawTiles(int layout, int tile, int source);
    void MakeCopy(int copySlot, int source);
    BitmapInfoHeader DrawCopy(int copySlot, bool quarter, int quarterIndex, QPainter& target);
    BitmapInfoHeader Header() const;

    mutable std::mutex lock_;
    int layout_ = 0;
    std::array<RgbCopy, kSlots> rgbPictures_;
    int height_ = 0;
    int width_ = 0;
    int decoderOpen_ = 0;
    int surfacesReady_ = 0;
    std::array<QWidget*, kSlots> window_{};
    std::array<unsigned char*, kSlots> outputs_{};
    // The size the decoder was opened for: outputs_ hold pictures of at least this size.
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    std::array<std::unique_ptr<media::CChannelView>, kSlots> views_;
};

}  // namespace player
