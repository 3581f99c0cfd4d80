// The output stage: colour conversion, chroma upsampling and the row order of both formats.
#include "media/decoder/output_stage.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace decoder_test {
namespace {

using media::decoder::ChromaRowFor;
using media::decoder::ConvertPicture;
using media::decoder::OutputJob;

TEST(OutputStage, ConvertsStudioRangeToRgb) {
    struct Case {
        uint8_t y, cb, cr;
        // Expected bytes in memory order: blue, green, red.
        std::array<uint8_t, 3> bgr;
    };
    // The rows cover black, white and both clamps. With Cb = 0 the usual BT.601 equations put blue
    // far below zero, so it clamps to 0, while green rises by about 0.39 * 128 = 50. Luma 255 lies
    // above nominal white and clamps to 255.
    const Case cases[] = {
        {16, 128, 128, {0, 0, 0}},
        {235, 128, 128, {255, 255, 255}},
        {16, 0, 128, {0, 50, 0}},
        {255, 128, 128, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 3> out{};
        media::decoder::ConvertRgb24Row(out.data(), &c.y, &c.cb, &c.cr, 1);
        // The casts make the samples print as numbers; a uint8_t would be streamed as a character.
        EXPECT_EQ(out, c.bgr) << int(c.y) << "," << int(c.cb) << "," << int(c.cr);
    }
}

TEST(OutputStage, DoublesTheLastEightChromaSamplesOfARow) {
    std::vector<uint8_t> in(16), out(32);
    // The ramp climbs by 10 up to 150, so an interpolated sample (a multiple of 10 plus 5) is easy
    // to tell from a copied one.
    for (int i = 0; i < 16; ++i)
        in[i] = static_cast<uint8_t>(10 * i);
    media::decoder::UpsampleChromaRow422To444(out.data(), in.data(), 16);
    EXPECT_EQ(out[1], 5);  // interpolated before the last eight
    // Halfway between in[7] = 70 and in[8] = 80: the interpolation still reaches across into the
    // first of the last eight samples.
    EXPECT_EQ(out[15], 75);
    // From here on each sample is written twice, so out[17] is 80 and not the 85 that
    // interpolation would give.
    for (int i = 8; i < 16; ++i) {
        EXPECT_EQ(out[2 * i], in[i]);
        EXPECT_EQ(out[2 * i + 1], in[i]);
    }
}

TEST(OutputStage, ChromaRowsWeighToOneInBothModes) {
    // Every recipe's weights add up to one, so a uniform plane stays uniform; rows inside the plane.
    for (bool progressive : {true, false})
        for (int k = 0; k < 48; ++k) {
            // 48 output rows are built from a chroma plane of 24 rows, and k runs over all of
            // them, including the first and last, where a neighbouring row could fall outside the
            // plane.
            const auto r = ChromaRowFor(k, 24, progressive);
            // A zero wb means row a is taken alone with weight 1. Otherwise the shift divides the
            // weighted sum, so the weights must total 1 << shift: a shift of 3 needs a total of 8.
            EXPECT_TRUE(r.wb == 0 ? r.wa == 1 : r.wa + r.wb == 1 << r.shift) << k;
            EXPECT_TRUE(r.a >= 0 && r.a < 24 && r.b >= 0 && r.b < 24) << k;
        }
}

// A 16 x 16 picture with distinct rows, converted through the whole output stage.
struct SmallPicture {
    static constexpr int kSize = 16;
    // Chroma is 8 x 8 and starts at the neutral 128, so a test that sets just luma gets grey
    // pixels.
    std::vector<uint8_t> y = std::vector<uint8_t>(kSize * kSize), cb = std::vector<uint8_t>(64, 128),
                         cr = std::vector<uint8_t>(64, 128);
    // Scratch for three planes in one buffer: 256 bytes of luma and 64 for each chroma plane, 384
    // in total.
    std::vector<uint8_t> filter = std::vector<uint8_t>(kSize * kSize * 3 / 2);
    std::vector<uint8_t> rows = std::vector<uint8_t>(5 * 64);

    // The job holds raw pointers into this object's vectors and into out, all of which stay alive
    // until ConvertPicture returns. YUY2 takes 2 bytes per pixel (512 here), RGB24 takes 3 (768).
    std::vector<uint8_t> Convert(bool yuy2, bool progressiveFrame) {
        std::vector<uint8_t> out(size_t(kSize) * kSize * (yuy2 ? 2 : 3));
        OutputJob job{};
        job.planes[0] = y.data();
        job.planes[1] = cb.data();
        job.planes[2] = cr.data();
        job.width = job.height = kSize;
        job.progressiveFrame = progressiveFrame;
        job.filterPlanes[0] = filter.data();
        // The chroma scratch planes follow luma without gaps, at offsets 256 and 320.
        job.filterPlanes[1] = filter.data() + kSize * kSize;
        job.filterPlanes[2] = filter.data() + kSize * kSize + 64;
        for (int i = 0; i < 5; ++i)
            job.rows[i] = rows.data() + 64 * i;
        job.yuy2 = yuy2;
        job.output = out.data();
        // The expectations of the tests using this have to hold for whichever kernel set
        // BestKernels returns on the machine.
        ConvertPicture(media::decoder::BestKernels(), job);
        return out;
    }
};

TEST(OutputStage, Yuy2StartsAtTheTopRowAndRgbAtTheBottomRow) {
    SmallPicture p;
    // The bottom row is white and the other rows hold a ramp from 16, so the first output bytes
    // tell which row was written first.
    for (int row = 0; row < 16; ++row)
        for (int x = 0; x < 16; ++x)
            p.y[size_t(row * 16 + x)] = static_cast<uint8_t>(row == 15 ? 235 : 16 + x);
    p.cb[0] = 90;  // top-left chroma sample (rows 0 and 1 of a frame picture)
    p.cr[0] = 200;
    const std::vector<uint8_t> yuy2 = p.Convert(true, true);
    // YUY2 stores two pixels as Y0, Cb, Y1, Cr. Luma 16 and 17 come from the ramp, and the
    // differing chroma values would reveal swapped planes.
    EXPECT_EQ((std::array<uint8_t, 4>{yuy2[0], yuy2[1], yuy2[2], yuy2[3]}), (std::array<uint8_t, 4>{16, 90, 17, 200}));
    // The changed chroma sample sits at the top left, so the bottom row keeps neutral chroma and
    // its luma of 235 converts to pure white.
    const std::vector<uint8_t> rgb = p.Convert(false, true);
    EXPECT_EQ((std::array<uint8_t, 3>{rgb[0], rgb[1], rgb[2]}), (std::array<uint8_t, 3>{255, 255, 255}))
        << "the first pixel of an RGB24 picture is the bottom-left one";
}

TEST(OutputStage, UniformChromaStaysUniform) {
    for (bool progressive : {true, false}) {
        SmallPicture p;
        p.cb.assign(64, 77);
        p.cr.assign(64, 201);
        const std::vector<uint8_t> yuy2 = p.Convert(true, progressive);
        // Each group of four bytes carries one Cb at offset 1 and one Cr at offset 3. Luma is left
        // at 0 because it plays no part here.
        for (size_t i = 0; i < yuy2.size(); i += 4) {
            ASSERT_EQ(yuy2[i + 1], 77);
            ASSERT_EQ(yuy2[i + 3], 201);
        }
    }
}

// The line filter made row by row on the way gives what filtering a whole copy of the
// picture first and converting the copy gives, in every kernel set and both formats.
TEST(OutputStage, LineFilterOnTheWayEqualsFilteringACopy) {
    constexpr int kWidth = 48, kHeight = 64, kCw = kWidth / 2, kCh = kHeight / 2;
    std::mt19937 rng(1105);
    std::vector<uint8_t> planes[3] = {std::vector<uint8_t>(kWidth * kHeight), std::vector<uint8_t>(kCw * kCh),
                                      std::vector<uint8_t>(kCw * kCh)};
    // Combing of varying strength per row and column group, so that both decisions occur.
    for (int p = 0; p < 3; ++p) {
        const int w = p ? kCw : kWidth;
        for (size_t i = 0; i < planes[p].size(); ++i) {
            // Columns are grouped by eight, the same width the filter is applied to below.
            const int row = int(i) / w, group = int(i) % w / 8;
            // Even rows get no offset; odd rows get 0, 30, 60, 90 or 120. Row 1 gets 7 % 5 = 2, so
            // 60, in group 0 and 20 % 5 = 0 in group 1. The largest sample is 60 + 120 + 19 = 199,
            // which fits a byte.
            const int comb = (row % 2) * ((row * 7 + group * 13) % 5) * 30;
            planes[p][i] = static_cast<uint8_t>(60 + comb + int(rng() % 20));
        }
    }
    std::vector<const media::decoder::DspKernels*> sets = media::decoder::SimdKernelSets();
    // Adding the scalar set keeps the test meaningful on a processor without SIMD kernels.
    sets.push_back(&media::decoder::ScalarKernels());
    for (const media::decoder::DspKernels* dsp : sets)
        for (bool yuy2 : {true, false})
            for (bool progressiveFrame : {true, false}) {
                SCOPED_TRACE(std::string(dsp->name) + (yuy2 ? " yuy2" : " rgb24") +
                             (progressiveFrame ? " frame chroma" : " field chroma"));
                std::vector<uint8_t> scratch(kWidth * kHeight * 3 / 2, 0), rows(5 * 128, 0);
                const size_t outBytes = size_t(kWidth) * kHeight * (yuy2 ? 2 : 3);
                std::vector<uint8_t> direct(outBytes), reference(outBytes);
                OutputJob job{};
                job.width = kWidth;
                job.height = kHeight;
                job.progressiveFrame = progressiveFrame;
                job.yuy2 = yuy2;
                // Luma scratch takes 3072 bytes, so the chroma planes start at 3072 and 3840.
                for (int p = 0; p < 3; ++p)
                    job.filterPlanes[p] = scratch.data() + (p ? kWidth * kHeight + (p - 1) * kCw * kCh : 0);
                for (int i = 0; i < 5; ++i)
                    job.rows[i] = rows.data() + 128 * i;
                for (int p = 0; p < 3; ++p)
                    job.planes[p] = planes[p].data();
                job.lineFilter = true;
                job.output = direct.data();
                ConvertPicture(*dsp, job);

                // The reference: odd rows from 1 on filtered in place in a copy, top to bottom.
                std::vector<uint8_t> copy[3] = {planes[0], planes[1], planes[2]};
                // Luma gets 30 filtered rows, the odd rows 1 to 59, and each chroma plane 14, the
                // odd rows 1 to 27. The last two odd rows of every plane (61 and 63, or 29 and 31)
                // stay as they are.
                const int counts[3] = {kHeight / 2 - 2, (kHeight / 2 - 2) / 2 - 1, (kHeight / 2 - 2) / 2 - 1};
                for (int p = 0; p < 3; ++p) {
                    const int w = p ? kCw : kWidth;
                    // Each call handles eight columns, so the plane width must be a multiple of 8,
                    // as 48 and 24 are.
                    for (int i = 0; i < counts[p]; ++i)
                        for (int x = 0; x < w; x += 8)
                            media::decoder::DeinterlaceLineFilter(copy[p].data() + size_t((2 * i + 1) * w + x), w,
                                                                  media::decoder::LineFilterMean::kRounded);
                    job.planes[p] = copy[p].data();
                }
                // The same job is reused with the filter off, so the two conversions differ just
                // in the source planes, this flag and the destination.
                job.lineFilter = false;
                job.output = reference.data();
                ConvertPicture(*dsp, job);
                ASSERT_EQ(direct, reference);
                // Guards against an empty success: if the filter altered nothing, both outputs
                // would match even with the filter step ignored.
                EXPECT_NE(copy[0], planes[0]) << "the picture has rows the filter changes";
            }
}

}  // namespace
}  // namespace decoder_test
