#pragma once
// YUY2 (Y0 U Y1 V per pixel pair, BT.601 studio range) to RGB, in exact fixed point.
//
// One arithmetic serves the display (32-bit pixels for the window's kept frame) and the
// capture (24-bit bottom-up bitmaps). Per pixel, with 14 fractional bits:
//   t = 19077 (Y - 16) + 8192
//   R = (t + 13075 f) >> 14,  G = (t - 3209 e - 6660 f) >> 14,  B = (t + 16525 e) >> 14
// each limited to 0-255, where e and f are doubled chroma offsets: the first pixel of a pair
// takes 2 (U - 128) and 2 (V - 128); the second takes the sum of its own pair's and the next
// pair's offsets (its own twice at the end of a row). The SIMD versions give exactly the
// bytes of the scalar one.
#include <cstdint>

namespace media {

enum class RgbLayout {
    Bgr24,   // 3 bytes per pixel: blue, green, red
    Bgrx32,  // 4 bytes per pixel: blue, green, red, 255 (QImage::Format_RGB32 in memory)
};

constexpr int BytesPerPixel(RgbLayout layout) { return layout == RgbLayout::Bgr24 ? 3 : 4; }

// Bytes of YUY2 a row of `width` pixels occupies: whole pixel pairs, so an odd width
// still needs its last pair's chroma.
constexpr int Yuy2RowBytes(int width) { return (width + 1) / 2 * 4; }

// Converts pixels [begin, end) of one YUY2 row of `rowWidth` pixels into `out`, which
// receives (end - begin) pixels. `row` points at the row's first pixel and holds
// Yuy2RowBytes(rowWidth) bytes. begin must be even (a pair boundary) and
// 0 <= begin <= end <= rowWidth; anything else converts nothing.
void ConvertYuy2Row(const std::uint8_t* row, int rowWidth, int begin, int end, std::uint8_t* out,
                    RgbLayout layout);

// The plain per-pixel version: the reference the vector versions are held to.
void ConvertYuy2RowScalar(const std::uint8_t* row, int rowWidth, int begin, int end, std::uint8_t* out,
                          RgbLayout layout);

// Which vector routine ConvertYuy2Row uses on this processor ("avx2", "sse2" or "scalar").
const char* Yuy2ConversionVariant();

// A whole picture into a 24-bit bottom-up bitmap: the rows between `sourceStart` and
// `sourceEnd`, `step` bytes apart, last row first; each destination row is `width` x 3
// bytes with no padding. Returns false (writing nothing) when a row of `width` pixels
// does not fit in `step` bytes or the arguments make no picture.
bool ConvertYuy2ToRgb24(const std::uint8_t* sourceStart, std::uint8_t* destination,
                        const std::uint8_t* sourceEnd, int step, int width);

// The same with rows of step / 2 pixels, the whole of each source row.
bool ConvertYuy2ToRgb24(const std::uint8_t* sourceStart, std::uint8_t* destination,
                        const std::uint8_t* sourceEnd, int step);

}  // namespace media
