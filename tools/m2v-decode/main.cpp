// m2v-decode IN.m2v [OUT.yuv]
// Decodes an MPEG-2 video elementary stream the way the DVR's frames are decoded (one
// picture per call, channel 0) and writes every picture once, in display order, as raw
// planar 4:2:0 (Y, Cb, Cr) at the size the stream's sequence header gives. Without OUT, or
// with "-", the frames go to standard output.
#include "media/decoder/decoder.h"
#include "media/decoder/elementary_stream.h"
#include "media/decoder/video_decoder.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using media::decoder::FrameSet;

bool WriteFrame(std::FILE* out, const FrameSet& frame, int codedWidth, int width, int height) {
    for (int y = 0; y < height; ++y)
        if (std::fwrite(frame.plane[0] + size_t(y) * size_t(codedWidth), 1, size_t(width), out) != size_t(width))
            return false;
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < ch; ++y)
            if (std::fwrite(frame.plane[p] + size_t(y) * size_t(codedWidth / 2), 1, size_t(cw), out) != size_t(cw))
                return false;
    return true;
}

int Fail(const char* message) {
    std::fprintf(stderr, "m2v-decode: %s\n", message);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || !std::strcmp(argv[1], "--help"))
        return Fail("usage: m2v-decode IN.m2v [OUT.yuv]");
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
        return Fail("cannot read the input file");
    const std::vector<unsigned char> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int width = 0, height = 0;
    if (!media::decoder::ReadStreamSize(stream.data(), stream.size(), width, height))
        return Fail("no sequence header in the input");

    std::FILE* out = stdout;
    if (argc == 3 && std::strcmp(argv[2], "-") != 0) {
        out = std::fopen(argv[2], "wb");
        if (!out)
            return Fail("cannot write the output file");
    }

    unsigned char* outputs[VDEC_MAX_CHANNELS] = {};
    if (VideoDecoderInit(VDEC_FORMAT_YUY2, 1) != VDEC_OK || VideoDecoderOpen(width, height, 0, outputs) != VDEC_OK)
        return Fail("the decoder does not take this picture size");
    const media::decoder::Decoder& decoder = media::decoder::ProcessDecoder();
    const media::decoder::ChannelState& channel = *decoder.Channel(0);

    // Each decode call shows the picture due for display; a picture is written the first
    // time it is shown, and the newest reference, never shown, at the end.
    uint32_t written = 0;
    bool ok = true;
    for (const media::decoder::PictureUnit& unit : media::decoder::SplitPictures(stream.data(), stream.size())) {
        const uint32_t before = channel.outputCount;
        if (VideoDecoderDecodeFrame(0, stream.data() + unit.offset, static_cast<int>(unit.length)) != VDEC_OK)
            continue;
        if (channel.outputCount != before && channel.shown.serial != written) {
            ok = ok && WriteFrame(out, channel.shown, decoder.CodedWidth(), width, height);
            written = channel.shown.serial;
        }
    }
    if (channel.backwardReference.serial != written)
        ok = ok && WriteFrame(out, channel.backwardReference, decoder.CodedWidth(), width, height);
    VideoDecoderClose();
    VideoDecoderExit();
    if (out != stdout)
        ok = (std::fclose(out) == 0) && ok;
    else
        ok = (std::fflush(out) == 0) && ok;
    return ok ? 0 : Fail("cannot write the output");
}
