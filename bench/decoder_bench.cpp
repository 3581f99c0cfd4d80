// Our MPEG-2 decoder on one core against libavcodec (one thread) and libmpeg2, the way the
// live client decodes: four D1 channels, one picture of each in turn. Two contents, made by
// ffmpeg at build time: the bench content (GOP 15 with 2 B pictures, about 4.5 Mbit/s) and a
// long GOP (60, with 3 B pictures, about 5 Mbit/s). Each decoder is measured
//   - decoding only: our planar output against the anchors' planar pictures, and
//   - with the output stage: our YUY2 output (also with the deinterlace filter) against the
//     anchors followed by libswscale packing their pictures into YUY2.
// Every round runs each decoder once over the content, in a rotating order, so the load of a
// shared machine falls on all alike; the ratios of each round are summarised as median and
// [least-most]. Times are the decoding thread's own processor time.
//   decoder_bench [--rounds N] [--content bench|long-gop] [--only DECODER] [--baseline LIB.so]
// --only runs one decoder (ours-planar, ours, ours-deinterlace, libavcodec, libmpeg2) for
// profilers, without ratios to the anchors (with --baseline, beside the other build's same run). --baseline loads another build of our decoder (a shared library
// of the same sources, e.g. main's) and runs it in the same rounds, for before and after
// figures. Built without the anchors (KTR_BENCH_ANCHORS 0) this is decoder_profile: ours alone,
// for valgrind, which cannot run the anchors' libraries.
#include "media/decoder/elementary_stream.h"
#include "media/decoder/video_decoder.h"

#ifndef KTR_BENCH_ANCHORS
#define KTR_BENCH_ANCHORS 1
#endif
#if KTR_BENCH_ANCHORS
extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
#include <mpeg2dec/mpeg2.h>
}
constexpr size_t kStreamPadding = AV_INPUT_BUFFER_PADDING_SIZE;
#else
constexpr size_t kStreamPadding = 64;
#endif

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kChannels = 4;
constexpr int kWidth = 720, kHeight = 480;

// ---- the contents

struct Channel {
    std::vector<uint8_t> stream;  // padded for libavcodec's readers
    std::vector<media::decoder::PictureUnit> units;
};

struct Content {
    std::string name, description;
    Channel channels[kChannels];
    size_t pictures = 0;  // per channel
    double mbitPerChannel = 0;
};

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool LoadContent(const std::string& name, const std::string& description, Content& content) {
    content.name = name;
    content.description = description;
    size_t bytes = 0;
    for (int c = 0; c < kChannels; ++c) {
        Channel& channel = content.channels[c];
        channel.stream = ReadFile(std::filesystem::path(KTR_DECODER_BENCH_CONTENT) /
                                  (name + "-" + std::to_string(c) + ".m2v"));
        channel.units = media::decoder::SplitPictures(channel.stream.data(), channel.stream.size());
        if (channel.units.empty())
            return false;
        bytes += channel.stream.size();
        channel.stream.resize(channel.stream.size() + kStreamPadding, 0);
        content.pictures = std::max(content.pictures, channel.units.size());
    }
    content.mbitPerChannel = bytes * 8.0 / kChannels / (double(content.pictures) / 30.0) / 1e6;
    return true;
}

// ---- timing

// The thread's own processor time: time spent waiting for a core counts against no decoder.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Timing {
    double decode = 0;  // seconds in the decode calls
    double pack = 0;    // seconds packing the anchors' pictures into YUY2
    size_t pictures = 0;
};

// Calls decode(channel, data, length) for every picture, channel by channel in turn, and adds
// its time and the pictures it reports shown.
template <typename Decode>
void DecodeInTurn(const Content& content, Timing& timing, Decode&& decode) {
    for (size_t i = 0; i < content.pictures; ++i)
        for (int c = 0; c < kChannels; ++c) {
            const Channel& ch = content.channels[c];
            if (i >= ch.units.size())
                continue;
            const double start = ThreadSeconds();
            timing.pictures += decode(c, ch.stream.data() + ch.units[i].offset, ch.units[i].length);
            timing.decode += ThreadSeconds() - start;
        }
}

// ---- our decoder, linked in or loaded from another build

struct DecoderApi {
    int (*init)(int, int);
    int (*exit)();
    int (*open)(int, int, int, unsigned char**);
    int (*close)();
    int (*decodeFrame)(int, const unsigned char*, int);
    void (*setDeinterlace)(int);
    void (*setPlanarOutput)(int);  // null in builds without planar output
};

const DecoderApi kLinked = {VideoDecoderInit,        VideoDecoderExit,           VideoDecoderOpen,
                            VideoDecoderClose,       VideoDecoderDecodeFrame,    VideoDecoderSetDeinterlace,
                            VideoDecoderSetPlanarOutput};

// The entry points of another build, by their C++ names; the library keeps its own symbols.
bool LoadApi(const char* path, DecoderApi& api) {
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!lib) {
        std::fprintf(stderr, "decoder_bench: %s\n", dlerror());
        return false;
    }
    auto get = [&](const char* symbol) { return dlsym(lib, symbol); };
    api.init = reinterpret_cast<int (*)(int, int)>(get("_Z16VideoDecoderInitii"));
    api.exit = reinterpret_cast<int (*)()>(get("_Z16VideoDecoderExitv"));
    api.open = reinterpret_cast<int (*)(int, int, int, unsigned char**)>(get("_Z16VideoDecoderOpeniiiPPh"));
    api.close = reinterpret_cast<int (*)()>(get("_Z17VideoDecoderClosev"));
    api.decodeFrame = reinterpret_cast<int (*)(int, const unsigned char*, int)>(get("_Z23VideoDecoderDecodeFrameiPKhi"));
    api.setDeinterlace = reinterpret_cast<void (*)(int)>(get("_Z26VideoDecoderSetDeinterlacei"));
    api.setPlanarOutput = reinterpret_cast<void (*)(int)>(get("_Z27VideoDecoderSetPlanarOutputi"));
    if (!api.init || !api.exit || !api.open || !api.close || !api.decodeFrame || !api.setDeinterlace) {
        std::fprintf(stderr, "decoder_bench: %s lacks the decoder's entry points\n", path);
        return false;
    }
    return true;
}

enum class Output { kPlanar, kYuy2, kYuy2Deinterlaced };

Timing RunOurs(const DecoderApi& api, Output output, const Content& content) {
    unsigned char* outputs[VDEC_MAX_CHANNELS] = {};
    Timing timing;
    if (api.init(VDEC_FORMAT_YUY2, kChannels) != VDEC_OK)
        return timing;
    if (api.open(kWidth, kHeight, 0, outputs) == VDEC_OK) {
        api.setDeinterlace(output == Output::kYuy2Deinterlaced);
        if (api.setPlanarOutput)
            api.setPlanarOutput(output == Output::kPlanar);
        DecodeInTurn(content, timing, [&](int c, const uint8_t* data, size_t length) -> size_t {
            return api.decodeFrame(c, data, static_cast<int>(length)) == VDEC_OK ? 1 : 0;
        });
        if (api.setPlanarOutput)
            api.setPlanarOutput(0);
        api.setDeinterlace(0);
        api.close();
    }
    api.exit();
    return timing;
}

// ---- the anchors

#if KTR_BENCH_ANCHORS
// Packs a planar 4:2:0 picture into a YUY2 buffer with libswscale, timed apart from decoding.
class Packer {
public:
    Packer()
        : context_(sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_YUYV422,
                                  SWS_POINT, nullptr, nullptr, nullptr)),
          buffers_(kChannels, std::vector<uint8_t>(size_t(2) * kWidth * kHeight)) {}
    ~Packer() { sws_freeContext(context_); }
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;

    void Pack(int channel, const uint8_t* const planes[3], const int strides[3], Timing& timing) {
        const double start = ThreadSeconds();
        uint8_t* out[1] = {buffers_[channel].data()};
        const int outStride[1] = {2 * kWidth};
        sws_scale(context_, planes, strides, 0, kHeight, out, outStride);
        timing.pack += ThreadSeconds() - start;
    }

private:
    SwsContext* context_;
    std::vector<std::vector<uint8_t>> buffers_;
};

Timing RunAvcodec(const Content& content) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecContext* contexts[kChannels];
    for (AVCodecContext*& ctx : contexts) {
        ctx = avcodec_alloc_context3(codec);
        ctx->thread_count = 1;
        avcodec_open2(ctx, codec, nullptr);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    Packer packer;
    Timing timing;
    // Packing is timed by itself, so it is taken out of the decode call's time.
    auto receive = [&](int c) -> size_t {
        size_t got = 0;
        while (avcodec_receive_frame(contexts[c], frame) == 0) {
            const double before = timing.pack;
            packer.Pack(c, frame->data, frame->linesize, timing);
            timing.decode -= timing.pack - before;
            ++got;
        }
        return got;
    };
    DecodeInTurn(content, timing, [&](int c, const uint8_t* data, size_t length) -> size_t {
        packet->data = const_cast<uint8_t*>(data);
        packet->size = static_cast<int>(length);
        return avcodec_send_packet(contexts[c], packet) == 0 ? receive(c) : 0;
    });
    for (int c = 0; c < kChannels; ++c) {
        const double start = ThreadSeconds();
        avcodec_send_packet(contexts[c], nullptr);
        timing.pictures += receive(c);
        timing.decode += ThreadSeconds() - start;
        avcodec_free_context(&contexts[c]);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    return timing;
}

Timing RunLibmpeg2(const Content& content) {
    mpeg2dec_t* decoders[kChannels];
    for (mpeg2dec_t*& d : decoders)
        d = mpeg2_init();
    Packer packer;
    Timing timing;
    DecodeInTurn(content, timing, [&](int c, const uint8_t* data, size_t length) -> size_t {
        mpeg2_buffer(decoders[c], const_cast<uint8_t*>(data), const_cast<uint8_t*>(data) + length);
        size_t got = 0;
        for (;;) {
            const mpeg2_state_t state = mpeg2_parse(decoders[c]);
            if (state == STATE_BUFFER)
                break;
            const mpeg2_info_t* info = mpeg2_info(decoders[c]);
            if ((state == STATE_SLICE || state == STATE_END) && info->display_fbuf) {
                const mpeg2_sequence_t* s = info->sequence;
                const int strides[3] = {int(s->width), int(s->chroma_width), int(s->chroma_width)};
                const double before = timing.pack;
                packer.Pack(c, info->display_fbuf->buf, strides, timing);
                timing.decode -= timing.pack - before;
                ++got;
            }
        }
        return got;
    });
    for (mpeg2dec_t* d : decoders)
        mpeg2_close(d);
    return timing;
}
#else
Timing RunAvcodec(const Content&) { return {}; }
Timing RunLibmpeg2(const Content&) { return {}; }
#endif

// ---- the machine

std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0) {
            const size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    return "unknown processor";
}

double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = -1;
    in >> load;
    return load;
}

// ---- the report

struct Summary {
    double median = 0, least = 0, most = 0;
};

Summary Summarise(std::vector<double> v) {
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.front(), v.back()};
}

std::string Format(const Summary& s) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f [%.2f-%.2f]", s.median, s.least, s.most);
    return text;
}

// One decoder as the rounds see it: a way to run it and its rate of each round.
struct Contender {
    std::string name;
    std::function<Timing(const Content&)> run;
    std::vector<double> rate;      // pictures per second of decoding
    std::vector<double> rateOut;   // the same with the packing step (anchors only)
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    std::string onlyContent, only, baselinePath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--rounds" && hasValue)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--content" && hasValue)
            onlyContent = argv[++i];
        else if (arg == "--only" && hasValue)
            only = argv[++i];
        else if (arg == "--baseline" && hasValue)
            baselinePath = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: decoder_bench [--rounds N] [--content bench|long-gop] [--only DECODER] "
                         "[--baseline LIB.so]\n");
            return 2;
        }
    }
    if (!KTR_BENCH_ANCHORS && only.empty())
        only = "ours";
    DecoderApi baseline{};
    if (!baselinePath.empty() && !LoadApi(baselinePath.c_str(), baseline))
        return 1;

    std::vector<Content> contents;
    const std::pair<const char*, const char*> kContents[] = {
        {"bench", "GOP 15 with 2 B pictures"},
        {"long-gop", "GOP 60 with 3 B pictures"},
    };
    for (const auto& [name, description] : kContents) {
        if (!onlyContent.empty() && onlyContent != name)
            continue;
        contents.emplace_back();
        if (!LoadContent(name, description, contents.back())) {
            std::fprintf(stderr, "decoder_bench: the %s content is missing from %s (made at build time by ffmpeg)\n",
                         name, KTR_DECODER_BENCH_CONTENT);
            return 1;
        }
    }

    const double loadBefore = LoadAverage();
    std::printf("machine: %s, %u cores, load average %.2f at start\n", CpuModel().c_str(),
                std::thread::hardware_concurrency(), loadBefore);

    for (const Content& content : contents) {
        std::vector<Contender> contenders = {
            {"ours, decode only (planar)", [](const Content& c) { return RunOurs(kLinked, Output::kPlanar, c); }, {}, {}},
            {"ours, YUY2 output", [](const Content& c) { return RunOurs(kLinked, Output::kYuy2, c); }, {}, {}},
            {"ours, YUY2 output, deinterlace",
             [](const Content& c) { return RunOurs(kLinked, Output::kYuy2Deinterlaced, c); }, {}, {}},
        };
        if (baseline.init) {
            contenders.push_back({"before, YUY2 output",
                                  [&](const Content& c) { return RunOurs(baseline, Output::kYuy2, c); }, {}, {}});
            contenders.push_back({"before, YUY2 output, deinterlace",
                                  [&](const Content& c) { return RunOurs(baseline, Output::kYuy2Deinterlaced, c); },
                                  {}, {}});
            if (baseline.setPlanarOutput)
                contenders.push_back({"before, decode only (planar)",
                                      [&](const Content& c) { return RunOurs(baseline, Output::kPlanar, c); }, {}, {}});
        }
        contenders.push_back({"libavcodec", RunAvcodec, {}, {}});
        contenders.push_back({"libmpeg2", RunLibmpeg2, {}, {}});
        const std::pair<const char*, const char*> kOnly[] = {
            {"ours-planar", "ours, decode only (planar)"}, {"ours", "ours, YUY2 output"},
            {"ours-deinterlace", "ours, YUY2 output, deinterlace"}, {"libavcodec", "libavcodec"},
            {"libmpeg2", "libmpeg2"}};
        if (!only.empty()) {
            std::string name;
            for (const auto& [key, full] : kOnly)
                if (only == key)
                    name = full;
            // The same output of the other build stays, for before and after figures.
            const std::string before = name.rfind("ours", 0) == 0 ? "before" + name.substr(4) : "";
            std::erase_if(contenders, [&](const Contender& c) { return c.name != name && c.name != before; });
            if (contenders.empty()) {
                std::fprintf(stderr, "decoder_bench: --only takes ours-planar, ours, ours-deinterlace, libavcodec or libmpeg2\n");
                return 2;
            }
        }

        std::printf("\n%s: %d channels x %zu pictures %dx%d, %s, %.2f Mbit/s per channel; %d rounds\n",
                    content.name.c_str(), kChannels, content.pictures, kWidth, kHeight, content.description.c_str(),
                    content.mbitPerChannel, rounds);
        for (int round = 0; round < rounds; ++round)
            for (size_t k = 0; k < contenders.size(); ++k) {
                Contender& c = contenders[(k + size_t(round)) % contenders.size()];
                const Timing t = c.run(content);
                c.rate.push_back(double(t.pictures) / t.decode);
                c.rateOut.push_back(double(t.pictures) / (t.decode + t.pack));
            }

        auto find = [&](const std::string& name) -> const Contender* {
            for (const Contender& c : contenders)
                if (c.name == name)
                    return &c;
            return nullptr;
        };
        // Ratio of two contenders' rates, round by round.
        auto ratios = [&](const std::vector<double>& a, const std::vector<double>& b) {
            std::vector<double> r;
            for (size_t i = 0; i < a.size() && i < b.size(); ++i)
                r.push_back(a[i] / b[i]);
            return Summarise(r);
        };
        const Contender* avc = find("libavcodec");
        const Contender* lm2 = find("libmpeg2");
        std::printf("  %-36s %12s  %-22s %-22s %s\n", "", "pictures/s", "ours/libavcodec", "ours/libmpeg2",
                    baseline.init ? "ours/before" : "");
        for (const Contender& c : contenders) {
            if (&c == avc || &c == lm2)
                continue;
            const bool planar = c.name.find("planar") != std::string::npos;
            // Against the anchors' planar pictures, or their pictures packed into YUY2.
            auto versus = [&](const Contender* anchor) {
                return anchor ? Format(ratios(c.rate, planar ? anchor->rate : anchor->rateOut)) : std::string("-");
            };
            std::string before = "";
            if (baseline.init && c.name.rfind("ours", 0) == 0) {
                const Contender* b = find("before" + c.name.substr(4));
                before = b ? Format(ratios(c.rate, b->rate)) : "-";
            }
            std::printf("  %-36s %12.0f  %-22s %-22s %s\n", c.name.c_str(), Summarise(c.rate).median,
                        versus(avc).c_str(), versus(lm2).c_str(), before.c_str());
        }
        for (const Contender* anchor : {avc, lm2})
            if (anchor)
                std::printf("  %-36s %12.0f  decoding only; %.0f with libswscale packing into YUY2\n",
                            anchor->name.c_str(), Summarise(anchor->rate).median, Summarise(anchor->rateOut).median);
    }

    const double loadAfter = LoadAverage();
    const double busiest = std::max(loadBefore, loadAfter);
    // This benchmark itself keeps one core busy.
    std::printf("\nload average %.2f at the end: %s\n", loadAfter,
                busiest > 1.5 ? "the machine was loaded by other work; the ratios of interleaved rounds still hold"
                              : "the machine was otherwise idle");
    return 0;
}
