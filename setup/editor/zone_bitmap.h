#pragma once
// The motion-detection zone as the DVR stores it: 54 bytes, 18 bit rows of three bytes,
// most significant first. Zone cell (r, k), of 11 columns and 8 (NTSC) or 9 (PAL) rows,
// owns bits 23 - 2k and 22 - 2k of bit rows 2r and 2r + 1; only bit 23 - 2k of row 2r is
// read, and writing sets all four bits of a selected cell. The two low bits of every row,
// and for NTSC bit rows 16 and 17, belong to no cell and are written 0.
#include "setup/link/settings_record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace setup {

inline constexpr int kZoneColumns = 11;
inline constexpr int kZoneRowsMax = 9;

// 1 for a selected cell, 0 for a clear one.
using ZoneCells = std::array<std::array<std::uint8_t, kZoneColumns>, kZoneRowsMax>;
using ZoneBytes = std::span<std::uint8_t, event::kZoneSize>;
using ConstZoneBytes = std::span<const std::uint8_t, event::kZoneSize>;

// 8 rows for NTSC, 9 for PAL.
constexpr int ZoneRows(VideoType videoType) { return videoType == VideoType::Pal ? 9 : 8; }

// Offset of the zone the editor works on in the event part: the Quad zone for any record
// type but Mux (0), otherwise the zone of the Mux channel (0 to 3).
std::size_t ZoneOffset(std::uint8_t recordType, int channel);

// Fills rows 0 to rows - 1 of `cells` from the zone; rows from `rows` on are left as
// they are.
void UnpackZoneBits(ConstZoneBytes zone, int rows, ZoneCells& cells);

// Writes all 54 bytes of the zone from rows 0 to rows - 1 of `cells` (a cell counts as
// selected when its byte is not 0); every bit no cell owns is written 0.
void PackZoneBits(const ZoneCells& cells, int rows, ZoneBytes zone);

}  // namespace setup
