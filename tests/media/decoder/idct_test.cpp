// The inverse DCT: IEEE 1180 accuracy, its fixed points, saturation, and the SSE2 version
// against the scalar reference.
#include "media/decoder/dsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

namespace decoder_test {
namespace {

using media::decoder::IdctScalar;
using Block = std::array<int16_t, 64>;

// The pseudo-random generator of the IEEE 1180 test, on 32-bit state.
class Ieee1180Random {
public:
    // Each call steps a linear congruential generator, relying on unsigned arithmetic wrapping
    // modulo 2^32. The mask drops the top and the lowest bit, so the quotient stays below 1 and x
    // below low + high + 1. low is a positive magnitude: Next(256, 255) scales by 512, truncates
    // to 0..511 and returns -256..255.
    int Next(int low, int high) {
        state_ = state_ * 1103515245u + 12345u;
        const double x = double(state_ & 0x7ffffffe) / double(0x7fffffff) * double(low + high + 1);
        return int(x) - low;
    }

private:
    // A fresh generator starts at 1, so test cases with the same range draw the same numbers and
    // the sign -1 case gets the exact negatives of the sign 1 case.
    uint32_t state_ = 1;
};

// basis[k][n]: weight of frequency k at sample n.
struct BasisTable {
    double w[8][8];
    // The smaller factor for k = 0 makes the matrix orthonormal. Its transpose is therefore its
    // inverse, which lets one Transform serve both directions by swapping indices.
    BasisTable() {
        for (int k = 0; k < 8; ++k)
            for (int n = 0; n < 8; ++n)
                w[k][n] = (k == 0 ? std::sqrt(0.5) : 1.0) / 2.0 * std::cos((2 * n + 1) * k * M_PI / 16.0);
    }
};
const BasisTable kBasis;

// Separable reference transforms in double precision (block[8 * v + u] holds frequency
// (u, v)); forward: out = B in B^T, inverse: out = B^T in B.
void Transform(const double in[64], double out[64], bool inverse) {
    // The row pass reads in and fills tmp completely before the column pass writes out.
    double tmp[64];
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            double s = 0;
            for (int k = 0; k < 8; ++k)
                s += in[8 * r + k] * (inverse ? kBasis.w[k][c] : kBasis.w[c][k]);
            tmp[8 * r + c] = s;
        }
    // The second pass runs down the columns of tmp with the row index choosing the basis. Together
    // the passes scale a flat block by 8: sixty-four samples of 128 give a DC of 1024.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            double s = 0;
            for (int k = 0; k < 8; ++k)
                s += tmp[8 * k + c] * (inverse ? kBasis.w[k][r] : kBasis.w[r][k]);
            out[8 * r + c] = s;
        }
}
void ForwardDct(const double in[64], double out[64]) { Transform(in, out, false); }
void InverseDct(const double in[64], double out[64]) { Transform(in, out, true); }

// Rounds halves upwards, so 1.5 becomes 2 and -0.5 becomes 0. The conversion to int comes before
// the clamp, so v itself must fit in an int.
int ClampTo(double v, int lo, int hi) { return std::clamp(int(std::floor(v + 0.5)), lo, hi); }

struct Ieee1180Case {
    // The samples are drawn from -low to high and then multiplied by sign.
    int low, high, sign;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter of a
// failing case, for example "[-256, 255] x -1".
void PrintTo(const Ieee1180Case& c, std::ostream* os) { *os << "[-" << c.low << ", " << c.high << "] x " << c.sign; }

class IdctAccuracy : public ::testing::TestWithParam<Ieee1180Case> {};

// Random samples go through the exact forward transform, and the rounded coefficients then feed
// both inverses. The statistics are kept per sample position, because an error concentrated at one
// position could vanish in the overall mean.
TEST_P(IdctAccuracy, MeetsIeee1180) {
    const auto [low, high, sign] = GetParam();
    constexpr int kBlocks = 10000;
    Ieee1180Random random;
    double errorSum[64] = {}, squaredSum[64] = {};
    int peak = 0;
    for (int n = 0; n < kBlocks; ++n) {
        double pixels[64], coefficients[64], reference[64];
        for (double& p : pixels)
            p = sign * random.Next(low, high);
        ForwardDct(pixels, coefficients);
        alignas(16) Block block;
        double rounded[64];
        for (int i = 0; i < 64; ++i) {
            block[i] = static_cast<int16_t>(ClampTo(coefficients[i], -2048, 2047));
            // The reference starts from the same rounded integers as the tested transform;
            // otherwise the rounding of the coefficients would count as an error of the inverse.
            rounded[i] = block[i];
        }
        InverseDct(rounded, reference);
        IdctScalar(block.data());
        for (int i = 0; i < 64; ++i) {
            // Both sides are limited to -256..255 before subtracting, so a difference beyond that
            // range does not count.
            const int error = std::clamp<int>(block[i], -256, 255) - ClampTo(reference[i], -256, 255);
            peak = std::max(peak, std::abs(error));
            // The signed sum exposes a bias, since errors of opposite sign cancel in it; the
            // squared sum exposes how often and how far samples are off.
            errorSum[i] += error;
            squaredSum[i] += double(error) * error;
        }
    }
    double totalError = 0, totalSquared = 0;
    for (int i = 0; i < 64; ++i) {
        // While no error exceeds 1, the squared sum is the number of wrong samples: at most 600 of
        // the 10000 blocks may be off at a position, with a net bias of at most 150.
        EXPECT_LE(squaredSum[i] / kBlocks, 0.06) << "position " << i;
        EXPECT_LE(std::abs(errorSum[i]) / kBlocks, 0.015) << "position " << i;
        totalError += errorSum[i];
        totalSquared += squaredSum[i];
    }
    EXPECT_LE(peak, 1);
    // Over all 640000 samples this allows a squared sum of 12800, and the next line a net error of
    // 960.
    EXPECT_LE(totalSquared / (64.0 * kBlocks), 0.02);
    EXPECT_LE(std::abs(totalError) / (64.0 * kBlocks), 0.0015);
}

INSTANTIATE_TEST_SUITE_P(Ranges, IdctAccuracy,
                         ::testing::Values(Ieee1180Case{256, 255, 1}, Ieee1180Case{256, 255, -1},
                                           Ieee1180Case{5, 5, 1}, Ieee1180Case{5, 5, -1},
                                           Ieee1180Case{300, 300, 1}, Ieee1180Case{300, 300, -1}),
                         [](const auto& info) {
                             // Test names may not contain a minus sign, so the sign is spelled
                             // out, as in L256H255Minus.
                             return "L" + std::to_string(info.param.low) + "H" + std::to_string(info.param.high) +
                                    (info.param.sign > 0 ? "Plus" : "Minus");
                         });

TEST(Idct, FixedPointsOfTheTransform) {
    alignas(16) Block zero{};
    IdctScalar(zero.data());
    EXPECT_EQ(zero, Block{}) << "an all-zero block stays zero";

    alignas(16) Block dc{};
    // A lone DC spreads evenly as DC / 8, here 1024 / 8 = 128 at every position.
    dc[0] = 1024;
    IdctScalar(dc.data());
    for (int16_t v : dc)
        EXPECT_EQ(v, 128);
}

TEST(Idct, SaturatesInsteadOfWrapping) {
    // A DC at the 16-bit limit overflows the row pass; wrapping would give negative samples.
    alignas(16) Block high{};
    // The exact result would be about 4096. The loose bound of 400 leaves open where the transform
    // saturates but still rejects a wrapped, negative sample.
    high[0] = 32767;
    IdctScalar(high.data());
    for (int16_t v : high)
        EXPECT_GT(v, 400);
    alignas(16) Block low{};
    low[0] = -32768;
    IdctScalar(low.data());
    for (int16_t v : low)
        EXPECT_LT(v, -400);
}

// Coefficient values that reach every saturation: full range, limits and small values.
int16_t RandomCoefficient(std::mt19937& rng) {
    static const int16_t kExtremes[] = {-32768, 32767, -32767, -2048, 2047, 0, 1, -1};
    // One draw picks the group with equal odds. The modulus in the first case must match the
    // number of entries in kExtremes.
    switch (rng() % 4) {
    case 0: return kExtremes[rng() % 8];
    case 1: return static_cast<int16_t>(rng());
    case 2: return static_cast<int16_t>(int(rng() % 4096) - 2048);
    default: return static_cast<int16_t>(int(rng() % 64) - 32);
    }
}

TEST(Idct, SimdEqualsScalarOnMillionsOfBlocks) {
    const std::vector<const media::decoder::DspKernels*> sets = media::decoder::SimdKernelSets();
    if (sets.empty())
        GTEST_SKIP() << "no SIMD kernels on this processor";
    // The fixed seed repeats the same blocks on each run, so the block number in a failure message
    // identifies the input.
    std::mt19937 rng(1180);
    for (int n = 0; n < 1000000; ++n) {
        alignas(16) Block in{};
        // Dense, sparse and single-row blocks, with a mask naming the rows that may be non-zero.
        const int density = n % 3;
        unsigned mask = 0;
        for (int i = 0; i < 64; ++i) {
            // The sparse kind fills about 8 of the 64 positions, the single-row kind just row 0.
            const bool filled = density == 0 || (density == 1 && rng() % 8 == 0) || (density == 2 && i < 8);
            if (filled) {
                in[i] = RandomCoefficient(rng);
                // The bit is the row number: position 19 lies in row 2 and sets bit 2. It is set
                // even when the drawn coefficient happens to be 0.
                mask |= 1u << (i / 8);
            }
        }
        alignas(16) Block reference = in;
        IdctScalar(reference.data());
        const unsigned extra = rng() & 0xFF;  // extra rows of zeros change nothing
        for (const media::decoder::DspKernels* simd : sets) {
            // The kernels transform in place, so each gets its own copy of the input.
            alignas(16) Block full = in, rows = in;
            simd->idct(full.data());
            simd->idctRows(rows.data(), mask | extra);
            ASSERT_EQ(full, reference) << simd->name << " block " << n;
            ASSERT_EQ(rows, reference) << simd->name << " block " << n;
        }
    }
}

}  // namespace
}  // namespace decoder_test
