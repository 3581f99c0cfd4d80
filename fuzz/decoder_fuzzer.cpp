// The decoder on arbitrary data. The first byte chooses the output format, the deinterlace
// filter, the opened size and whether the data goes in as one buffer or cut into pictures
// the way the DVR sends them, on channels taken in turn.
#include "media/decoder/decoder.h"
#include "media/decoder/elementary_stream.h"

#include <cstddef>
#include <cstdint>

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
        if (flags & 16) {
            decoder.DecodeFrame(0, data, static_cast<int>(size));
        } else {
            int channel = 0;
            for (const auto& unit : media::decoder::SplitPictures(data, size))
                decoder.DecodeFrame(channel++ & 1, data + unit.offset, static_cast<int>(unit.length));
        }
        decoder.Close();
    }
    decoder.Exit();
    return 0;
}
