// Four interleaved D1 channels (GOP 15 with B pictures, about 4 Mbit/s) decoded on one core
// by our decoder (YUY2 output included), by libavcodec (one thread) and by libmpeg2; prints
// pictures per second and each anchor's speed relative to ours.
//   decoder_bench [PICTURES_PER_CHANNEL] [--deinterlace] [--rounds N] [--only ours|avcodec|libmpeg2]
// --only runs one decoder (for profilers); the ratios then are not printed. Built without
// the anchors (KTR_BENCH_ANCHORS 0) it is decoder_profile: ours alone, for valgrind, which
// cannot run the anchors' libraries.
#include "media/decoder/elementary_stream.h"
#include "media/decoder/video_decoder.h"

#ifndef KTR_BENCH_ANCHORS
#define KTR_BENCH_ANCHORS 1
#endif
#if KTR_BENCH_ANCHORS
extern "C" {
#include <libavcodec/avcodec.h>
#include <mpeg2dec/mpeg2.h>
}
constexpr size_t kStreamPadding = AV_INPUT_BUFFER_PADDING_SIZE;
#else
constexpr size_t kStreamPadding = 64;
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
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
    channel.stream.resize(channel.stream.size() + kStreamPadding, 0);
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

// The processor time of each decode call, the least over all rounds. Every round makes the
// same calls in the same states, so the sum of these minima is the decoder's time with most
// of the interference of a shared machine filtered out, picture by picture.
class CallTimes {
public:
    void StartRound() { next_ = 0; }
    template <typename Fn>
    size_t Time(Fn&& fn) {
        const double start = ThreadSeconds();
        const size_t result = fn();
        const double t = ThreadSeconds() - start;
        if (next_ == least_.size())
            least_.push_back(t);
        else
            least_[next_] = std::min(least_[next_], t);
        ++next_;
        return result;
    }
    double Sum() const { return std::accumulate(least_.begin(), least_.end(), 0.0); }

private:
    std::vector<double> least_;
    size_t next_ = 0;
};

size_t Interleaved(const Channel* channels, CallTimes& times, auto&& decode) {
    size_t decoded = 0;
    const size_t count = channels[0].units.size();
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < kChannels; ++c)
            if (i < channels[c].units.size())
                decoded += times.Time([&] {
                    return decode(c, channels[c].stream.data() + channels[c].units[i].offset,
                                  channels[c].units[i].length);
                });
    return decoded;
}

size_t RunOurs(const Channel* channels, bool deinterlace, CallTimes& times) {
    unsigned char* outputs[VDEC_MAX_CHANNELS] = {};
    VideoDecoderInit(VDEC_FORMAT_YUY2, kChannels);
    VideoDecoderOpen(720, 480, 0, outputs);
    VideoDecoderSetDeinterlace(deinterlace);
    const size_t n = Interleaved(channels, times, [](int c, const uint8_t* data, size_t length) -> size_t {
        return VideoDecoderDecodeFrame(c, data, static_cast<int>(length)) == VDEC_OK ? 1 : 0;
    });
    VideoDecoderClose();
    VideoDecoderExit();
    return n;
}

#if KTR_BENCH_ANCHORS
size_t RunAvcodec(const Channel* channels, CallTimes& times) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecContext* contexts[kChannels];
    for (AVCodecContext*& ctx : contexts) {
        ctx = avcodec_alloc_context3(codec);
        ctx->thread_count = 1;
        avcodec_open2(ctx, codec, nullptr);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    size_t n = Interleaved(channels, times, [&](int c, const uint8_t* data, size_t length) {
        packet->data = const_cast<uint8_t*>(data);
        packet->size = static_cast<int>(length);
        size_t got = 0;
        if (avcodec_send_packet(contexts[c], packet) == 0)
            while (avcodec_receive_frame(contexts[c], frame) == 0)
                ++got;
        return got;
    });
    for (AVCodecContext*& ctx : contexts) {
        n += times.Time([&] {
            size_t got = 0;
            avcodec_send_packet(ctx, nullptr);
            while (avcodec_receive_frame(ctx, frame) == 0)
                ++got;
            return got;
        });
        avcodec_free_context(&ctx);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    return n;
}

size_t RunLibmpeg2(const Channel* channels, CallTimes& times) {
    mpeg2dec_t* decoders[kChannels];
    for (mpeg2dec_t*& d : decoders)
        d = mpeg2_init();
    const size_t n = Interleaved(channels, times, [&](int c, const uint8_t* data, size_t length) {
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
#else
size_t RunAvcodec(const Channel*, CallTimes&) { return 0; }
size_t RunLibmpeg2(const Channel*, CallTimes&) { return 0; }
#endif

}  // namespace

int main(int argc, char** argv) {
    int pictures = 300;
    int rounds = 7;
    bool deinterlace = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--deinterlace"))
            deinterlace = true;
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only = argv[++i];
        else
            pictures = std::max(15, std::atoi(argv[i]));
    }
    if (!KTR_BENCH_ANCHORS)
        only = "ours";
    const bool runOurs = only.empty() || only == "ours", runAvc = only.empty() || only == "avcodec",
               runLm2 = only.empty() || only == "libmpeg2";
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
        bytes += c.stream.size() - kStreamPadding;
    std::printf("4 channels x %d D1 pictures, %.2f Mbit/s per channel at 30 pictures/s%s\n", pictures,
                bytes * 8.0 / kChannels / (pictures / 30.0) / 1e6, deinterlace ? ", deinterlace on" : "");

    // The three take turns, so that the load of a shared machine falls on all alike. The best
    // round of each counts, and the median of the ratios within a round is printed beside it;
    // the steadiest figure is the sum of each call's least time over the rounds.
    size_t ours = 0, avc = 0, lm2 = 0;
    double tOurs = 1e30, tAvc = 1e30, tLm2 = 1e30;
    CallTimes callsOurs, callsAvc, callsLm2;
    std::vector<double> roundAvc, roundLm2;
    for (int round = 0; round < rounds; ++round) {
        callsOurs.StartRound();
        callsAvc.StartRound();
        callsLm2.StartRound();
        const double o = runOurs ? BestSeconds(1, [&] { ours = RunOurs(channels, deinterlace, callsOurs); }) : 0;
        const double a = runAvc ? BestSeconds(1, [&] { avc = RunAvcodec(channels, callsAvc); }) : 0;
        const double m = runLm2 ? BestSeconds(1, [&] { lm2 = RunLibmpeg2(channels, callsLm2); }) : 0;
        tOurs = std::min(tOurs, o);
        tAvc = std::min(tAvc, a);
        tLm2 = std::min(tLm2, m);
        if (runOurs && runAvc)
            roundAvc.push_back((ours / o) / (avc / a));
        if (runOurs && runLm2)
            roundLm2.push_back((ours / o) / (lm2 / m));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double pOurs = ours / tOurs, pAvc = avc / tAvc, pLm2 = lm2 / tLm2;
    const double cOurs = ours / callsOurs.Sum(), cAvc = avc / callsAvc.Sum(), cLm2 = lm2 / callsLm2.Sum();
    if (runOurs)
        std::printf("%-12s %6zu pictures %9.0f pictures/s (least per call %.0f)\n", "ours (YUY2)", ours, pOurs, cOurs);
    if (runAvc) {
        std::printf("%-12s %6zu pictures %9.0f pictures/s (least per call %.0f)", "libavcodec", avc, pAvc, cAvc);
        if (runOurs)
            std::printf("  ratio ours/libavcodec %.3f (median of rounds %.3f, least per call %.3f)", pOurs / pAvc,
                        median(roundAvc), cOurs / cAvc);
        std::printf("\n");
    }
    if (runLm2) {
        std::printf("%-12s %6zu pictures %9.0f pictures/s (least per call %.0f)", "libmpeg2", lm2, pLm2, cLm2);
        if (runOurs)
            std::printf("  ratio ours/libmpeg2   %.3f (median of rounds %.3f, least per call %.3f)", pOurs / pLm2,
                        median(roundLm2), cOurs / cLm2);
        std::printf("\n");
    }
    return 0;
}
