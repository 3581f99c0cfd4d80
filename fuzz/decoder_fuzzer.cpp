// The decoder on arbitrary data. The first byte chooses the output format (packed, or planar
// with the pictures read back), the deinterlace filter, the opened size and whether the data
// goes in as one buffer or cut into pictures the way the DVR sends them, on channels taken in
// turn.
#include "media/decoder/decoder.h"
#include "media/decoder/elementary_stream.h"

#include <cstddef>
#include <cstdint>

namespace {

// Reads every sample of the picture a planar caller would convert.
void ReadPlanes(const media::decoder::Decoder& decoder, int channel) {
    VideoDecoderPicture picture{};
    if (decoder.GetPicture(channel, &picture) != VDEC_OK)
        return;
    volatile uint8_t sum = 0;
    for (int p = 0; p < 3; ++p) {
        const int width = p ? picture.width / 2 : picture.width, height = p ? picture.height / 2 : picture.height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                sum = static_cast<uint8_t>(sum + picture.plane[p][size_t(y) * size_t(picture.stride[p]) + size_t(x)]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    ++data;
    --size;
    media::decoder::Decoder decoder;
    unsigned char* outputs[VDEC_MAX_CHANNELS] = {};
    if (decoder.Init(flags & 1 ? VDEC_FORMAT_RGB24 : VDEC_FORMAT_YUY2, 2) != VDEC_OK)
        return 0;
    // Small sizes, one with an odd number of macroblock rows.
    static const int kSizes[4][3] = {{64, 48, 0}, {48, 80, 1}, {32, 2832, 1}, {96, 64, 0}};
    const int* s = kSizes[(flags >> 1) & 3];
    if (decoder.Open(s[0], s[1], s[2], outputs) == VDEC_OK) {
        decoder.SetDeinterlace(flags & 8);
        decoder.SetPlanarOutput(flags & 32);
        if (flags & 16) {
            decoder.DecodeFrame(0, data, static_cast<int>(size));
            ReadPlanes(decoder, 0);
        } else {
            int channel = 0;
            for (const auto& unit : media::decoder::SplitPictures(data, size)) {
                decoder.DecodeFrame(channel & 1, data + unit.offset, static_cast<int>(unit.length));
                ReadPlanes(decoder, channel++ & 1);
            }
        }
        decoder.Close();
    }
    decoder.Exit();
    return 0;
}
