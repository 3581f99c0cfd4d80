#pragma once
// The player's video display: sixteen slots over the video manager core (four panes when
// viewing, sixteen tiles in Panorama; slot i uses decoder channel i) and the tile operations
// of Panorama. No visibility switches and no record mark: the player draws every slot it is
// given and never marks a recording.
#include "media/display/video_manager_core.h"

class QPainter;

namespace player {

using media::ZoomParams;
using platform::BitmapInfoHeader;

class CVideoManager : public media::CVideoManagerCore {
public:
    static constexpr int kSlots = 16;

    CVideoManager() : CVideoManagerCore(kSlots) {}

    // Panorama: decodes a key frame into `tile` (twice, so the tile's own picture is the
    // output) and draws it: a quad picture into tiles tile..tile+3, a quarter each.
    int DecodeTile(int layout, int tile, const std::uint8_t* data, int length);
    // Draws a tile again; in layout 2 `tile` counts groups of four slots (0-3).
    void RedrawTile(int tile);
    // As GetChannelBitmap for a tile: in layout 2 its quarter of the group's picture, the
    // copy always made afresh.
    BitmapInfoHeader GetTileBitmap(int tile, QPainter& target);

private:
    void DrawTiles(int layout, int tile, int source);
};

}  // namespace player
