#pragma once
// JPEG in memory through libjpeg (API 62): decoding JPEG bytes into RGB rows, encoding a
// device-independent bitmap into a caller's buffer. No widget code: the parsers of stills
// and resources use it as they are, the fuzz target too.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <stdio.h>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include "platform/dib.h"

namespace media {

// A packed DIB is a platform::BitmapInfoHeader, its colour table (2, 16 or 256 entries of
// blue, green, red, 0 for 1, 4 and 8 bits per pixel; none above), then its rows, last row
// first, each padded to a multiple of 4 bytes.

// The largest picture decoded or encoded, in pixels (width x height, 64-bit arithmetic):
// far above anything a DVR or a capture makes, low enough that a hostile header cannot
// make us allocate gigabytes.
inline constexpr std::uint64_t kMaxJpegPixels = 4096ull * 4096ull;

// Bytes of one DIB row of `width` pixels at `bitCount` bits, padded to 4 bytes; 0 when
// it would not fit in an int.
std::size_t DibRowStride(std::int64_t width, int bitCount);

// Told the library's message when a decode or encode fails (the programs show it in a
// message box titled "JPEG Fatal Error"). Warnings are not reported.
using JpegErrorReporter = std::function<void(const std::string& message)>;

class CJpegCodec {
public:
    // `maxPixels` lowers the size cap for this codec (the fuzz target keeps pictures small).
    explicit CJpegCodec(JpegErrorReporter reporter = {}, std::uint64_t maxPixels = kMaxJpegPixels);
    virtual ~CJpegCodec();
    CJpegCodec(const CJpegCodec&) = delete;
    CJpegCodec& operator=(const CJpegCodec&) = delete;

    // Decodes a whole JPEG held in memory. Returns the codec's RGB picture (rows top
    // first, width x 3 bytes each, unpadded, red-green-blue), valid until the next decode
    // or the codec's end, or null on failure. Width and height are set once the header
    // has been read. Data that ends early decodes with a warning and a made-up end.
    std::uint8_t* DecodeToRgb(const std::uint8_t* data, std::size_t length, int& width, int& height);

    // Encodes a packed DIB of `dibSize` bytes as a baseline JPEG into `out`. Returns the
    // JPEG's length, or 0 on failure: quality outside 0-100, a DIB that is not one
    // (`errorText` says why), or a library error such as `capacity` running out; nothing
    // is ever written past `capacity` bytes.
    int EncodeToMemory(const std::uint8_t* dib, std::size_t dibSize, std::uint8_t* out, std::size_t capacity,
                       int quality, std::string* errorText);

    // Converts the whole DIB into `height` RGB rows of `rowLength` (>= width x 3) bytes,
    // top row first. 1, or 0 with "Invalid input data" / "Invalid bitmap bit count".
    static int DibToRgbRows(const std::uint8_t* dib, std::size_t dibSize, int rowLength, std::uint8_t** rows,
                            std::string* errorText);

    // Copies packed 24-bit rows into a codec-owned buffer whose rows are padded to 4 bytes.
    // Null for null input, a bad size or when memory is short.
    std::uint8_t* MakeDwordAlignedBuffer(const std::uint8_t* rgb, int width, int height);

    // One 5-bit channel of a 5-5-5 pixel to 8 bits.
    static std::uint8_t Rgb555ToRgb(unsigned fiveBits);

    // The library's message of the last failure ("" after a success).
    const std::string& LastError() const { return lastError_; }

private:
    void FreeRgb();
    void FreeAligned();

    JpegErrorReporter reporter_;
    std::uint64_t maxPixels_;
    std::string lastError_;
    std::uint8_t* alignedRows_ = nullptr;
    std::uint8_t* rgbPicture_ = nullptr;
};

// Swaps row i with row count - 1 - i. 1, or 0 for null input.
int FlipRowsVertically(std::uint8_t* rows, std::size_t rowLength, int rowCount);
// Exchanges the first and third byte of every 3-byte pixel of unpadded rows. 1, or 0 for
// null input.
int SwapRedBlue(std::uint8_t* rows, int pixelsPerRow, int rowCount);

// The library's source and destination over caller memory. The destination counts the
// bytes written into `*outLength` and fails the encode when `capacity` runs out.
void JpegMemorySource(j_decompress_ptr cinfo, const std::uint8_t* data, std::size_t length);
void JpegMemoryDestination(j_compress_ptr cinfo, std::uint8_t* buffer, std::size_t capacity, int* outLength);

}  // namespace media
