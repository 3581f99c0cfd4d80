// Four interleaved D1 channels (GOP 15 with B pictures, about 4 Mbit/s) decoded on one core
// by our decoder (YUY2 output included), by libavcodec (one thread) and by libmpeg2; prints
// pictures per second and each anchor's speed relative to ours.
//   decoder_bench [PICTURES_PER_CHANNEL] [--deinterlace]
#include "media/decoder/elementary_stream.h"
#include "media/decoder/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <mpeg2dec/mpeg2.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 4;

struct Channel {
    std::vector<uint8_t> stream;  // padded for libavcodec's readers
    std::vector<media::decoder::PictureUnit> units;
};

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool MakeChannel(const std::filesystem::path& dir, int index, int pictures, Channel& channel) {
    static const char* const kSources[kChannels] = {
        "testsrc2=size=720x480:rate=30", "mandelbrot=size=720x480:rate=30",
        "smptehdbars=size=720x480:rate=30", "life=size=720x480:rate=30:mold=10:ratio=0.3:death_color=#C83232"};
    const std::filesystem::path file = dir / ("channel" + std::to_string(index) + ".m2v");
    if (!std::filesystem::exists(file)) {
        const std::string command = "ffmpeg -loglevel error -y -f lavfi -i \"" + std::string(kSources[index]) +
                                    "\" -vf noise=alls=2:allf=t -frames:v " + std::to_string(pictures) +
                                    " -c:v mpeg2video -g 15 -bf 2 -b:v 4M "
                                    "-flags +ildct+ilme \"" + file.string() + "\"";
        if (std::system(command.c_str()) != 0)
            return false;
    }
    channel.stream = ReadFile(file);
    channel.units = media::decoder::SplitPictures(channel.stream.data(), channel.stream.size());
    channel.stream.resize(channel.stream.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    return !channel.units.empty();
}

// The thread's own processor time: on a shared machine, time spent waiting for a core
// does not count against any of the decoders.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename Fn>
double BestSeconds(int runs, Fn&& fn) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double start = ThreadSeconds();
        fn();
        best = std::min(best, ThreadSeconds() - start);
    }
    return best;
}

size_t Interleaved(const Channel* channels, auto&& decode) {
    size_t decoded = 0;
    const size_t count = channels[0].units.size();
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < kChannels; ++c)
            if (i < channels[c].units.size())
                decoded += decode(c, channels[c].stream.data() + channels[c].units[i].offset,
                                  channels[c].units[i].length);
    return decoded;
}

size_t RunOurs(const Channel* channels, bool deinterlace) {
    unsigned char* outputs[VDEC_MAX_CHANNELS] = {};
    VideoDecoderInit(VDEC_FORMAT_YUY2, kChannels);
    VideoDecoderOpen(720, 480, 0, outputs);
    VideoDecoderSetDeinterlace(deinterlace);
    const size_t n = Interleaved(channels, [](int c, const uint8_t* data, size_t length) {
        return VideoDecoderDecodeFrame(c, data, static_cast<int>(length)) == VDEC_OK ? 1 : 0;
    });
    VideoDecoderClose();
    VideoDecoderExit();
    return n;
}

size_t RunAvcodec(const Channel* channels) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecContext* contexts[kChannels];
    for (AVCodecContext*& ctx : contexts) {
        ctx = avcodec_alloc_context3(codec);
        ctx->thread_count = 1;
        avcodec_open2(ctx, codec, nullptr);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    size_t n = Interleaved(channels, [&](int c, const uint8_t* data, size_t length) {
        packet->data = const_cast<uint8_t*>(data);
        packet->size = static_cast<int>(length);
        size_t got = 0;
        if (avcodec_send_packet(contexts[c], packet) == 0)
            while (avcodec_receive_frame(contexts[c], frame) == 0)
                ++got;
        return got;
    });
    for (AVCodecContext*& ctx : contexts) {
        avcodec_send_packet(ctx, nullptr);
        while (avcodec_receive_frame(ctx, frame) == 0)
            ++n;
        avcodec_free_context(&ctx);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    return n;
}

size_t RunLibmpeg2(const Channel* channels) {
    mpeg2dec_t* decoders[kChannels];
    for (mpeg2dec_t*& d : decoders)
        d = mpeg2_init();
    const size_t n = Interleaved(channels, [&](int c, const uint8_t* data, size_t length) {
        mpeg2_buffer(decoders[c], const_cast<uint8_t*>(data), const_cast<uint8_t*>(data) + length);
        size_t got = 0;
        for (;;) {
            const mpeg2_state_t state = mpeg2_parse(decoders[c]);
            if (state == STATE_BUFFER)
                break;
            if (state == STATE_SLICE || state == STATE_END)
                ++got;
        }
        return got;
    });
    for (mpeg2dec_t* d : decoders)
        mpeg2_close(d);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    int pictures = 300;
    bool deinterlace = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--deinterlace"))
            deinterlace = true;
        else
            pictures = std::max(15, std::atoi(argv[i]));
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ktr-decoder-bench-" + std::to_string(pictures));
    std::filesystem::create_directories(dir);
    Channel channels[kChannels];
    for (int c = 0; c < kChannels; ++c)
        if (!MakeChannel(dir, c, pictures, channels[c])) {
            std::fprintf(stderr, "decoder_bench: cannot make the streams with ffmpeg\n");
            return 1;
        }
    size_t bytes = 0;
    for (const Channel& c : channels)
        bytes += c.stream.size() - AV_INPUT_BUFFER_PADDING_SIZE;
    std::printf("4 channels x %d D1 pictures, %.2f Mbit/s per channel at 30 pictures/s%s\n", pictures,
                bytes * 8.0 / kChannels / (pictures / 30.0) / 1e6, deinterlace ? ", deinterlace on" : "");

    // The three take turns, so that the load of a shared machine falls on all alike; the best
    // round of each counts.
    size_t ours = 0, avc = 0, lm2 = 0;
    double tOurs = 1e30, tAvc = 1e30, tLm2 = 1e30;
    for (int round = 0; round < 5; ++round) {
        tOurs = std::min(tOurs, BestSeconds(1, [&] { ours = RunOurs(channels, deinterlace); }));
        tAvc = std::min(tAvc, BestSeconds(1, [&] { avc = RunAvcodec(channels); }));
        tLm2 = std::min(tLm2, BestSeconds(1, [&] { lm2 = RunLibmpeg2(channels); }));
    }
    const double pOurs = ours / tOurs, pAvc = avc / tAvc, pLm2 = lm2 / tLm2;
    std::printf("%-12s %6zu pictures %9.0f pictures/s\n", "ours (YUY2)", ours, pOurs);
    std::printf("%-12s %6zu pictures %9.0f pictures/s  ratio ours/libavcodec %.2f\n", "libavcodec", avc, pAvc,
                pOurs / pAvc);
    std::printf("%-12s %6zu pictures %9.0f pictures/s  ratio ours/libmpeg2   %.2f\n", "libmpeg2", lm2, pLm2,
                pOurs / pLm2);
    return 0;
}
