#pragma once
// The header of a device-independent bitmap (DIB): the 40 bytes in front of a bitmap's
// colour table and rows, fields little-endian, as pictures pass between the display, the
// capture code and the JPEG encoder. Rows are stored last first when the height is
// positive, each padded to a multiple of 4 bytes. A plain struct, free of any toolkit.
#include <cstdint>

namespace platform {

struct BitmapInfoHeader {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;  // positive: rows stored bottom-up
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 24;
    std::uint32_t biCompression = 0;  // uncompressed
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

}  // namespace platform
