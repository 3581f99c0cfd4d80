#include "player/video/video_manager.h"

namespace player {

namespace {

constexpr int kLayoutQuad = media::kLayoutQuad;
constexpr int kLayoutChannel = 1;

}  // namespace

// Tiles draw without zoom: a quad picture's quarters into four tiles from `tile` on, any
// other picture whole into its tile.
void CVideoManager::DrawTiles(int layout, int tile, int source) {
    const std::uint8_t* picture = OutputPicture(source);
    const ZoomParams noZoom;
    if (layout == kLayoutQuad) {
        for (int quarter = 0; quarter < 4; ++quarter)
            Draw(tile + quarter, layout, quarter, picture, noZoom);
    } else {
        Draw(tile, kLayoutChannel, tile, picture, noZoom);
    }
}

int CVideoManager::DecodeTile(int layout, int tile, const std::uint8_t* data, int length) {
    // The decoder hands out a channel's previous picture on each call: the second call with
    // the same frame makes this frame's own picture the tile's output.
    return DecodeAndDraw(layout, tile, data, length, 2, [&] { DrawTiles(layout, tile, tile); });
}

void CVideoManager::RedrawTile(int tile) {
    std::lock_guard lock(lock_);
    if (!surfacesReady_ || !ValidSlot(tile))
        return;
    if (layout_ != kLayoutQuad)
        DrawTiles(layout_, tile, tile);
    else if (tile <= 3)
        DrawTiles(kLayoutQuad, 4 * tile, 4 * tile);
}

BitmapInfoHeader CVideoManager::GetTileBitmap(int tile, QPainter& target) {
    std::lock_guard lock(lock_);
    const BitmapInfoHeader header = media::RgbHeader(width_, height_);
    if (!ValidSlot(tile) || width_ <= 0 || height_ <= 0)
        return header;
    const bool quad = layout_ == kLayoutQuad;
    const int slot = quad ? tile / 4 : tile;
    if (surfacesReady_)
        copies_[Index(slot)].Make(OutputPicture(quad ? 4 * slot : tile), width_, height_);
    DrawCopy(slot, quad, tile % 4, target);
    return header;
}

}  // namespace player
