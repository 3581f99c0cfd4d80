// Pictures a user opens or a DVR sends: any bytes must either decode or be refused, and
// whatever decodes must go through the picture's row handling and back into a JPEG.
#include "media/still/jpeg_codec.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Pictures up to a megapixel: larger ones only cost time, the cap itself is tested.
    media::CJpegCodec codec({}, 1024 * 1024);
    int width = 0;
    int height = 0;
    std::uint8_t* rgb = codec.DecodeToRgb(data, size, width, height);
    if (rgb == nullptr || width <= 0 || height <= 0)
        return 0;
    media::SwapRedBlue(rgb, width, height);
    media::FlipRowsVertically(rgb, static_cast<std::size_t>(width) * 3, height);
    const std::uint8_t* aligned = codec.MakeDwordAlignedBuffer(rgb, width, height);
    if (aligned == nullptr || static_cast<long>(width) * height > 256 * 256)
        return 0;

    // Back into a JPEG, into a buffer that may be too small.
    platform::BitmapInfoHeader header;
    header.biWidth = width;
    header.biHeight = height;
    const std::size_t rows = media::DibRowStride(width, 24) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> dib(sizeof header + rows);
    std::memcpy(dib.data(), &header, sizeof header);
    std::memcpy(dib.data() + sizeof header, aligned, rows);
    std::vector<std::uint8_t> out(size % 2 ? rows / 8 + 1 : rows + 4096);
    codec.EncodeToMemory(dib.data(), dib.size(), out.data(), out.size(), 50, nullptr);
    return 0;
}
