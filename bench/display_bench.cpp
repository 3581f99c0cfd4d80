// YUY2-to-RGB conversion speed, as a ratio to libswscale converting the same pictures in the
// same run: the capture path (24-bit bottom-up bitmap) and the display path (32-bit rows).
//   display_bench [seconds per measurement, default 0.4]
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "media/display/yuy2_to_rgb.h"
#include "media/display/yuy2_to_rgb_variants.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 720;
constexpr int kHeight = 480;
constexpr int kStep = kWidth * 2;
constexpr int kPictures = 8;

// Pictures with smooth gradients and some noise, like decoded camera pictures.
std::vector<Bytes> MakePictures() {
    std::mt19937 random(7);
    std::vector<Bytes> pictures(kPictures, Bytes(static_cast<std::size_t>(kStep) * kHeight));
    for (int p = 0; p < kPictures; ++p)
        for (int r = 0; r < kHeight; ++r)
            for (int x = 0; x < kWidth; x += 2) {
                std::uint8_t* q = pictures[p].data() + static_cast<std::size_t>(r) * kStep + 2 * x;
                const int noise = static_cast<int>(random() % 9) - 4;
                q[0] = static_cast<std::uint8_t>(std::clamp(16 + (x + r + 40 * p) % 220 + noise, 0, 255));
                q[1] = static_cast<std::uint8_t>(16 + (x / 3 + p * 11) % 224);
                q[2] = static_cast<std::uint8_t>(std::clamp(q[0] + noise, 0, 255));
                q[3] = static_cast<std::uint8_t>(16 + (r / 2 + x / 5) % 224);
            }
    return pictures;
}

// Best time per picture over several rounds of at least `seconds` / 5 each.
double NanosecondsPerPicture(double seconds, const std::function<void(int)>& convert) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        long count = 0;
        const auto start = Clock::now();
        auto now = start;
        do {
            for (int p = 0; p < kPictures; ++p)
                convert(p);
            count += kPictures;
            now = Clock::now();
        } while (std::chrono::duration<double>(now - start).count() < seconds / 5);
        best = std::min(best, std::chrono::duration<double, std::nano>(now - start).count() / count);
    }
    return best;
}

struct Anchor {
    SwsContext* context;
    ~Anchor() { sws_freeContext(context); }
};

void Report(const char* what, double ours, double anchor) {
    std::printf("%-44s %9.0f ns/picture %8.1f Mpixel/s   anchor %9.0f ns   ratio %.2fx\n", what, ours,
                kWidth * kHeight / ours * 1e3, anchor, anchor / ours);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.4;
    const std::vector<Bytes> pictures = MakePictures();
    Bytes rgb24(static_cast<std::size_t>(kWidth) * kHeight * 3);
    Bytes rgb32(static_cast<std::size_t>(kWidth) * kHeight * 4);

    // The anchor: libswscale's unscaled packed YUV conversions, fastest settings.
    Anchor toBgr24{sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUYV422, kWidth, kHeight, AV_PIX_FMT_BGR24, SWS_POINT,
                                  nullptr, nullptr, nullptr)};
    Anchor toBgra{sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUYV422, kWidth, kHeight, AV_PIX_FMT_BGRA, SWS_POINT,
                                 nullptr, nullptr, nullptr)};
    if (!toBgr24.context || !toBgra.context) {
        std::fprintf(stderr, "libswscale cannot convert YUYV422\n");
        return 1;
    }
    auto swscale = [&](SwsContext* context, std::uint8_t* out, int outStride, int p) {
        const std::uint8_t* src[4] = {pictures[p].data(), nullptr, nullptr, nullptr};
        const int srcStride[4] = {kStep, 0, 0, 0};
        std::uint8_t* dst[4] = {out, nullptr, nullptr, nullptr};
        const int dstStride[4] = {outStride, 0, 0, 0};
        sws_scale(context, src, srcStride, 0, kHeight, dst, dstStride);
    };
    const double anchor24 =
        NanosecondsPerPicture(seconds, [&](int p) { swscale(toBgr24.context, rgb24.data(), kWidth * 3, p); });
    const double anchor32 =
        NanosecondsPerPicture(seconds, [&](int p) { swscale(toBgra.context, rgb32.data(), kWidth * 4, p); });

    std::printf("YUY2 %dx%d -> RGB, %d pictures, vector variant in use: %s\n", kWidth, kHeight, kPictures,
                media::Yuy2ConversionVariant());
    const double capture = NanosecondsPerPicture(seconds, [&](int p) {
        media::ConvertYuy2ToRgb24(pictures[p].data(), rgb24.data(), pictures[p].data() + pictures[p].size(), kStep,
                                  kWidth);
    });
    Report("capture: 24-bit bottom-up bitmap", capture, anchor24);

    using media::Yuy2Variant;
    const std::pair<Yuy2Variant, const char*> variants[] = {
        {Yuy2Variant::Avx2, "avx2"}, {Yuy2Variant::Sse2, "sse2"}, {Yuy2Variant::Scalar, "scalar"}};
    for (auto [variant, name] : variants) {
        if (!media::Yuy2VariantAvailable(variant))
            continue;
        const double display = NanosecondsPerPicture(seconds, [&](int p) {
            for (int r = 0; r < kHeight; ++r)
                media::ConvertYuy2RowWith(variant, pictures[p].data() + static_cast<std::size_t>(r) * kStep, kWidth, 0,
                                          kWidth, rgb32.data() + static_cast<std::size_t>(r) * kWidth * 4,
                                          media::RgbLayout::Bgrx32);
        });
        char label[64];
        std::snprintf(label, sizeof label, "display: 32-bit rows, %s", name);
        Report(label, display, anchor32);
    }
    return 0;
}
