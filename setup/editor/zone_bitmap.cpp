/*
 * Converts between the packed zone and one byte per cell, after checking the row count so that no
 * access leaves the arrays.
 */
#include "setup/editor/zone_bitmap.h"

#include <algorithm>
#include <stdexcept>

namespace setup {

namespace {

constexpr std::size_t kBytesPerBitRow = 3;

void CheckRows(int rows) {
    if (rows < 0 || rows > kZoneRowsMax)
        throw std::out_of_range("zone rows");
}

}  // namespace

// The channel is checked only for record type 0; other types ignore it.
std::size_t ZoneOffset(std::uint8_t recordType, int channel) {
    if (recordType != 0)
        return event::kQuadZone;
    if (channel < 0 || channel >= camera::kChannels)
        throw std::out_of_range("zone channel");
    return event::Zone(channel);
}

void UnpackZoneBits(ConstZoneBytes zone, int rows, ZoneCells& cells) {
    CheckRows(rows);
    for (int r = 0; r < rows; ++r) {
        const std::size_t at = 2 * kBytesPerBitRow * static_cast<std::size_t>(r);
        const std::uint32_t bits = (std::uint32_t{zone[at]} << 16) | (std::uint32_t{zone[at + 1]} << 8) | zone[at + 2];
        // Column 0 reads bit 23 and column 10 reads bit 3.
        for (int k = 0; k < kZoneColumns; ++k)
            cells[r][k] = (bits >> (23 - 2 * k)) & 1u;
    }
}

void PackZoneBits(const ZoneCells& cells, int rows, ZoneBytes zone) {
    CheckRows(rows);
    // Starts as zeros, so with 8 rows the last six bytes come out as 0.
    std::array<std::uint8_t, event::kZoneSize> work{};
    for (int r = 0; r < rows; ++r) {
        std::uint32_t bits = 0;
        // Column 0 is pushed furthest left: with only that cell selected, the final shift gives
        // 0xC00000, stored as C0 00 00 in both bit rows.
        for (int k = 0; k < kZoneColumns; ++k)
            bits = (bits << 2) | (cells[r][k] ? 0b11u : 0u);
        bits <<= 2;  // the two bits that belong to no cell
        const std::size_t at = 2 * kBytesPerBitRow * static_cast<std::size_t>(r);
        for (std::size_t copy : {at, at + kBytesPerBitRow}) {
            work[copy] = static_cast<std::uint8_t>(bits >> 16);
            work[copy + 1] = static_cast<std::uint8_t>(bits >> 8);
            work[copy + 2] = static_cast<std::uint8_t>(bits);
        }
    }
    std::copy(work.begin(), work.end(), zone.begin());
}

}  // namespace setup
