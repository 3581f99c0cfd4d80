// Pixel kernels: every kernel of each SIMD set against its scalar reference, bit for bit,
// and the decisions of the deinterlace line filter.
#include "media/decoder/dsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace decoder_test {
namespace {

using media::decoder::DspKernels;
using media::decoder::LineFilterMean;

const DspKernels& Scalar() { return media::decoder::ScalarKernels(LineFilterMean::kRounded); }

// Runs `check` once per SIMD set this processor has, with the set's name in failures.
template <typename Check>
void ForEachSimdSet(Check&& check) {
    const std::vector<const DspKernels*> sets = media::decoder::SimdKernelSets();
    if (sets.empty())
        GTEST_SKIP() << "no SIMD kernels on this processor";
    for (const DspKernels* set : sets) {
        SCOPED_TRACE(set->name);
        check(*set);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Bytes biased towards the ends of the range, where rounding and saturation show.
void Fill(std::mt19937& rng, uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const unsigned r = rng();
        p[i] = r % 4 == 0 ? (r & 0x100 ? 255 : 0) : static_cast<uint8_t>(r >> 8);
    }
}

TEST(DspKernels, PredictionsMatchScalar) {
    ForEachSimdSet([&](const DspKernels& simd) {
        std::mt19937 rng(7);
        constexpr ptrdiff_t kStride = 48;
        for (int iteration = 0; iteration < 2000; ++iteration) {
            // Source and destination planes: Y, Cb, Cr.
            std::vector<uint8_t> src[3], dst[3];
            for (int p = 0; p < 3; ++p) {
                src[p].resize(kStride * 20);
                dst[p].resize(kStride * 17);
                Fill(rng, src[p].data(), src[p].size());
                Fill(rng, dst[p].data(), dst[p].size());
            }
            for (int average = 0; average < 2; ++average)
                for (int mode = 0; mode < 4; ++mode)
                    for (int size = 0; size < 2; ++size) {
                        SCOPED_TRACE(::testing::Message() << "average " << average << " mode " << mode << " size " << size);
                        const int offset = static_cast<int>(rng() % 16);
                        std::vector<uint8_t> a = dst[0], b = dst[0];
                        Scalar().predictLuma[average][mode][size](a.data() + 1, kStride, src[0].data() + offset, kStride);
                        simd.predictLuma[average][mode][size](b.data() + 1, kStride, src[0].data() + offset, kStride);
                        ASSERT_EQ(a, b) << "luma";
                        std::vector<uint8_t> cb[2] = {dst[1], dst[1]}, cr[2] = {dst[2], dst[2]};
                        for (int k = 0; k < 2; ++k)
                            (k ? simd : Scalar())
                                .predictChroma[average][mode][size](cb[k].data() + 1, cr[k].data() + 1, kStride,
                                                                    src[1].data() + offset, src[2].data() + offset,
                                                                    kStride);
                        ASSERT_EQ(cb[0], cb[1]) << "Cb";
                        ASSERT_EQ(cr[0], cr[1]) << "Cr";
                    }
        }
    });
}

// The inverse quantisation's arithmetic, one coefficient at a time.
TEST(DspKernels, DequantisesWithSaturationAndSign) {
    struct Case {
        bool intra;
        int16_t level;
        uint16_t weight;
        int16_t value;
    };
    const Case cases[] = {
        {false, 1, 32, 3},          {false, -1, 32, -3},     {true, 1, 32, 2},       {true, -3, 16, -3},
        {false, 0, 5000, 0},        {true, 0, 5000, 0},      {false, 40, 992, 2047}, {false, -40, 992, -2048},
        {false, 2047, 28560, 2047}, {false, -2048, 28560, -2048}, {true, -2048, 1, -128},
        {true, 2047, 65, 2047},     {true, 6, 5462, 2047},   {true, -6, 5462, -2048}, {true, -6, 5461, -2047},
    };
    for (const Case& c : cases) {
        alignas(32) int16_t block[64] = {};
        alignas(32) uint16_t weights[64];
        std::fill(std::begin(weights), std::end(weights), c.weight);
        block[9] = c.level;
        const int odd = Scalar().dequantize[c.intra](block, weights);
        EXPECT_EQ(block[9], c.value) << (c.intra ? "intra " : "non-intra ") << c.level << " x " << c.weight;
        EXPECT_EQ(odd, c.value & 1);
    }
}

TEST(DspKernels, DequantisationMatchesScalar) {
    ForEachSimdSet([&](const DspKernels& simd) {
        std::mt19937 rng(12);
        for (int iteration = 0; iteration < 20000; ++iteration) {
            // Levels as the coefficient loop leaves them: mostly none, the code tables' range,
            // and escapes.
            alignas(32) int16_t levels[64];
            alignas(32) uint16_t weights[64];
            const int scale = 1 + int(rng() % 112);
            for (int j = 0; j < 64; ++j) {
                weights[j] = static_cast<uint16_t>((1 + rng() % 255) * scale);
                const unsigned kind = rng() % 8;
                levels[j] = kind < 4 ? 0
                            : kind < 7 ? static_cast<int16_t>(int(rng() % 81) - 40)
                                       : static_cast<int16_t>(int(rng() % 4096) - 2048);
            }
            for (int intra = 0; intra < 2; ++intra) {
                alignas(32) int16_t p[64], q[64];
                std::memcpy(p, levels, sizeof levels);
                std::memcpy(q, levels, sizeof levels);
                const int oddScalar = Scalar().dequantize[intra](p, weights);
                const int oddSimd = simd.dequantize[intra](q, weights);
                ASSERT_EQ(0, std::memcmp(p, q, sizeof p)) << (intra ? "intra" : "non-intra");
                ASSERT_EQ(oddScalar, oddSimd);
            }
        }
    });
}

TEST(DspKernels, BlockReconstructionMatchesScalar) {
    ForEachSimdSet([&](const DspKernels& simd) {
        std::mt19937 rng(8);
        for (int iteration = 0; iteration < 20000; ++iteration) {
            alignas(16) int16_t block[64];
            for (int16_t& v : block)
                v = rng() % 3 == 0 ? static_cast<int16_t>(rng()) : static_cast<int16_t>(int(rng() % 600) - 300);
            std::vector<uint8_t> picture(8 * 24);
            Fill(rng, picture.data(), picture.size());
            std::vector<uint8_t> a = picture, b = picture;
            Scalar().addBlock(a.data() + 3, 24, block);
            simd.addBlock(b.data() + 3, 24, block);
            ASSERT_EQ(a, b);
            Scalar().putIntraBlock(a.data() + 5, 24, block);
            simd.putIntraBlock(b.data() + 5, 24, block);
            ASSERT_EQ(a, b);
            // The transform fused with the reconstruction, which leaves the block cleared.
            for (bool intra : {false, true}) {
                alignas(16) int16_t first[64], second[64];
                std::memcpy(first, block, sizeof block);
                std::memcpy(second, block, sizeof block);
                (intra ? Scalar().idctPut : Scalar().idctAdd)(first, 0xFF, a.data() + 2, 24);
                (intra ? simd.idctPut : simd.idctAdd)(second, 0xFF, b.data() + 2, 24);
                ASSERT_EQ(a, b);
                for (int i = 0; i < 64; ++i)
                    ASSERT_TRUE(first[i] == 0 && second[i] == 0);
            }
        }
    });
}

TEST(DspKernels, OutputRowsMatchScalar) {
    ForEachSimdSet([&](const DspKernels& simd) {
        std::mt19937 rng(9);
        const int widths[] = {16, 32, 352, 360, 720, 8, 24, 64, 80, 1456};
        const int weights[][3] = {{1, 3, 2}, {3, 1, 2}, {1, 7, 3}, {3, 5, 3}, {5, 3, 3}, {7, 1, 3},
                              {1, 1, 1}, {0, 4, 2}, {64, 0, 6}, {13, 51, 6}};
        for (int iteration = 0; iteration < 300; ++iteration)
            for (int width : widths) {
                std::vector<uint8_t> y(width), cb(width / 2 + 8), cr(width / 2 + 8), a(width * 2), b(width * 2);
                Fill(rng, y.data(), y.size());
                Fill(rng, cb.data(), cb.size());
                Fill(rng, cr.data(), cr.size());
                Scalar().packYuy2Row(a.data(), y.data(), cb.data(), cr.data(), width);
                simd.packYuy2Row(b.data(), y.data(), cb.data(), cr.data(), width);
                ASSERT_EQ(a, b) << width;
                for (const auto& w : weights) {
                    Scalar().weightRows(a.data(), y.data(), cb.data(), w[0], w[1], w[2], width / 2);
                    simd.weightRows(b.data(), y.data(), cb.data(), w[0], w[1], w[2], width / 2);
                    ASSERT_EQ(a, b) << width;
                    Scalar().packYuy2RowWeighted(a.data(), y.data(), cb.data(), cr.data(), cr.data() + 1, cb.data() + 2,
                                                 w[0], w[1], w[2], width);
                    simd.packYuy2RowWeighted(b.data(), y.data(), cb.data(), cr.data(), cr.data() + 1, cb.data() + 2,
                                                w[0], w[1], w[2], width);
                    ASSERT_EQ(a, b) << width;
                }
            }
    });
}

TEST(DspKernels, LineFilterMatchesScalar) {
    ForEachSimdSet([&](const DspKernels& simd) {
        std::mt19937 rng(10);
        for (int iteration = 0; iteration < 5000; ++iteration) {
            const int width = (iteration % 2) ? 360 : 48;
            std::vector<uint8_t> rows(size_t(width) * 4);
            // Mostly smooth rows with combing of random strength, so that both decisions occur.
            const int comb = static_cast<int>(rng() % 80);
            for (int r = 0; r < 4; ++r)
                for (int x = 0; x < width; ++x)
                    rows[size_t(r * width + x)] = static_cast<uint8_t>(100 + (r % 2) * comb + int(rng() % 24));
            std::vector<uint8_t> a = rows, b = rows;
            Scalar().lineFilterRow(a.data() + width, a.data() + width, width, width);
            simd.lineFilterRow(b.data() + width, b.data() + width, width, width);
            ASSERT_EQ(a, b) << iteration;
            // Into another row: the same bytes, the source rows untouched.
            std::vector<uint8_t> out(size_t(width) + 3), source = rows;
            simd.lineFilterRow(out.data() + 3, source.data() + width, width, width);
            ASSERT_EQ(source, rows) << iteration;
            ASSERT_TRUE(std::equal(out.begin() + 3, out.end(), a.begin() + width)) << iteration;
        }
    });
}

// Four rows of 8 bytes: A (above), L (the filtered row), B (below), C (next row of L's field).
struct FilterCase {
    const char* name;
    std::array<uint8_t, 4> rows;  // one value per row
    uint8_t truncated, rounded;   // L afterwards with each mean
};

TEST(LineFilter, DecidesPerGroup) {
    const FilterCase cases[] = {
        {"flat area is rewritten with the same values", {80, 80, 80, 80}, 80, 80},
        {"combed edge takes the mean of its neighbours", {20, 201, 30, 200}, 25, 25},
        {"odd mean shows the rounding", {20, 201, 31, 200}, 25, 26},
        {"row that follows the row above is kept", {50, 52, 200, 52}, 52, 52},
        {"row nearer its neighbours than its own field is kept", {100, 160, 110, 0}, 160, 160},
    };
    for (const FilterCase& c : cases) {
        for (LineFilterMean mean : {LineFilterMean::kTruncated, LineFilterMean::kRounded}) {
            uint8_t rows[4][8];
            for (int r = 0; r < 4; ++r)
                std::memset(rows[r], c.rows[r], 8);
            media::decoder::DeinterlaceLineFilter(rows[1], 8, mean);
            const uint8_t expected = mean == LineFilterMean::kTruncated ? c.truncated : c.rounded;
            for (uint8_t v : rows[1])
                EXPECT_EQ(v, expected) << c.name;
        }
    }
}

}  // namespace
}  // namespace decoder_test
