// Reads the coefficients of the same JPEG files with our codec and with libjpeg-turbo's
// jpeg_read_coefficients (the anchor) and prints the time of each and their ratio
// (ours / libjpeg: below 1 is faster). Also prints, for information, what writing the
// coefficients again and embedding a watermark cost.
#include "media/still/jpeg_coef_codec.h"
#include "media/still/watermark_jpeg.h"
#include "tests/media/still/jpeg_oracle.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace still_test;

namespace {

// Best time of one call in microseconds: rounds of repeated calls, the fastest round wins.
double BestMicroseconds(const std::function<bool()>& work) {
    using Clock = std::chrono::steady_clock;
    int perRound = 1;
    for (;;) {  // enough calls for a round of about 50 ms
        const auto start = Clock::now();
        for (int i = 0; i < perRound; ++i)
            if (!work()) std::exit(1);
        if (Clock::now() - start > std::chrono::milliseconds(50)) break;
        perRound *= 2;
    }
    double best = 1e30;
    for (int round = 0; round < 7; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < perRound; ++i) work();
        const std::chrono::duration<double, std::micro> took = Clock::now() - start;
        best = std::min(best, took.count() / perRound);
    }
    return best;
}

struct Sample {
    const char* name;
    int width, height;
    EncodeOptions options;
};

}  // namespace

int main() {
    const Sample samples[] = {
        {"capture 720x480 q50 4:2:0", 720, 480, {50, Sampling::k420}},
        {"channel 352x240 q50 4:2:0", 352, 240, {50, Sampling::k420}},
        {"still 1280x720 q90 4:2:0", 1280, 720, {90, Sampling::k420}},
        {"720x480 q75 4:4:4 restart 8", 720, 480, {75, Sampling::k444, 8}},
        {"720x480 q50 optimised tables", 720, 480, {50, Sampling::k420, 0, true}},
    };
    std::printf("%-32s %10s %10s %8s\n", "coefficient reading", "ours us", "libjpeg us", "ratio");
    double ratioProduct = 1;
    for (const Sample& sample : samples) {
        const std::vector<uint8_t> jpeg = EncodeWithLibjpeg(MakeTestPicture(sample.width, sample.height), sample.width,
                                                            sample.height, sample.options);
        media::CJpegCoefCodec codec;
        const double ours = BestMicroseconds([&] { return codec.Decode(jpeg.data(), jpeg.size()); });
        const double anchor = BestMicroseconds([&] { return ReadCoefficientsOnlyWithLibjpeg(jpeg); });
        ratioProduct *= ours / anchor;
        std::printf("%-32s %10.1f %10.1f %8.2f\n", sample.name, ours, anchor, ours / anchor);
    }
    const double geometricMean = std::pow(ratioProduct, 1.0 / std::size(samples));
    std::printf("geometric mean ratio (ours / libjpeg): %.2f\n", geometricMean);

    // For information: the capture path of the watermark.
    const std::vector<uint8_t> capture = EncodeWithLibjpeg(MakeTestPicture(720, 480), 720, 480, {50, Sampling::k420});
    media::CJpegCoefCodec codec;
    codec.Decode(capture.data(), capture.size());
    const std::vector<int16_t> plane(codec.GetLuminancePlane(), codec.GetLuminancePlane() + codec.GetPlaneSize());
    const double write = BestMicroseconds([&] { return codec.EncodeCoefficients(720, 480, plane) != nullptr; });
    media::CWatermarkJpeg watermark;
    media::watermark::Mark mark{};
    mark[0][0] = 1;
    const double embed = BestMicroseconds([&] {
        return watermark.LoadJpeg(capture.data(), static_cast<int>(capture.size())) && watermark.Apply(mark) != nullptr;
    });
    std::printf("writing a 720x480 capture: %.1f us; decode + mark + write: %.1f us\n", write, embed);
    return 0;
}
