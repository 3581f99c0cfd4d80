/*
 * Checks the row kernels that scale a picture: FilterRow mixes neighbouring pixels across a row,
 * and BlendRows mixes two rows. The first test feeds random pixels and columns to the plain kernel
 * and to each available vector kernel, and requires identical output. The second gives all three
 * kernels small inputs with known answers, so an error shared by all of them would still show.
 */
#include "platform/video_surface_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace platform::video_rows;

namespace {

constexpr Kernels kVectors[] = {Kernels::Ssse3, Kernels::Avx2};

const char* Name(Kernels kernels) { return kernels == Kernels::Avx2 ? "avx2" : "ssse3"; }

struct Columns {
    std::vector<std::int32_t> first;
    std::vector<std::uint64_t> weights;
};

// Random columns over `inputs` pixels, weights 0-128 with the ends of the range well in.
Columns RandomColumns(std::mt19937& random, int width, int inputs) {
    // Column x mixes pixel first[x] with the one after it, so first stays at or below inputs - 2.
    // With 4 inputs it is 0 to 2, and pixel 3 is read only as a right neighbour. At least 2 inputs
    // are needed, or the modulus would be zero.
    Columns c;
    for (int x = 0; x < width; ++x) {
        c.first.push_back(static_cast<std::int32_t>(random() % static_cast<unsigned>(inputs - 1)));
        // Columns 0, 5, 10 take the left pixel alone and columns 1, 6, 11 the right one alone; the
        // others draw from 0 to 128 inclusive, hence the modulus of 129.
        const int weight = x % 5 == 0 ? 0 : x % 5 == 1 ? 128 : static_cast<int>(random() % 129);
        c.weights.push_back(ColumnWeights(weight));
    }
    return c;
}

std::vector<std::uint32_t> RandomPixels(std::mt19937& random, int count) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(count));
    for (auto& p : pixels)
        p = static_cast<std::uint32_t>(random());
    // Channels at both ends of their range, where rounding and saturation go wrong first.
    if (count > 3) {
        pixels[0] = 0xFFFFFFFF;
        pixels[1] = 0x00000000;
        pixels[2] = 0xFF00FF00;
    }
    return pixels;
}

}  // namespace

TEST(VideoSurfaceRows, VectorKernelsGiveThePlainBytes) {
    // The fixed seed repeats the same pixels and columns on each run, so a failure can be
    // reproduced.
    std::mt19937 random(21);
    // Widths around the vector steps, so that every tail length is taken.
    for (int width : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 320, 641}) {
        const auto in = RandomPixels(random, 2 * width + 2);
        const Columns columns = RandomColumns(random, width, 2 * width + 2);
        const auto upper = RandomPixels(random, width);
        const auto lower = RandomPixels(random, width);
        std::vector<std::uint32_t> plain(static_cast<std::size_t>(width)), vector(plain.size());
        for (Kernels kernels : kVectors) {
            // A kernel that is not available here must not be called, so it is skipped.
            if (!Available(kernels))
                continue;
            SCOPED_TRACE(testing::Message() << Name(kernels) << ", width " << width);
            FilterRow(Kernels::Plain, in.data(), columns.first.data(), columns.weights.data(), plain.data(), width);
            FilterRow(kernels, in.data(), columns.first.data(), columns.weights.data(), vector.data(), width);
            EXPECT_EQ(vector, plain) << "across";
            // Row weights count in 256ths, unlike the 128ths of the columns: 128 is an even mix,
            // and 255 still keeps a trace of the upper row.
            for (int weight : {0, 1, 77, 128, 255}) {
                BlendRows(Kernels::Plain, upper.data(), lower.data(), weight, plain.data(), width);
                BlendRows(kernels, upper.data(), lower.data(), weight, vector.data(), width);
                EXPECT_EQ(vector, plain) << "down, weight " << weight;
            }
        }
    }
}

TEST(VideoSurfaceRows, MixesAreRoundedAndKeepOneColourExactly) {
    for (Kernels kernels : {Kernels::Plain, Kernels::Ssse3, Kernels::Avx2}) {
        if (!Available(kernels))
            continue;
        SCOPED_TRACE(static_cast<int>(kernels));
        const std::vector<std::uint32_t> in = {0x00000000, 0xFF804001, 0xFF804001, 0xFF804001, 0xFF804001};
        // The largest index is 3, which leaves pixel 4 as its right neighbour. Columns 3, 6 and 7
        // mix two equal pixels with uneven weights, and must return that colour unchanged.
        const std::vector<std::int32_t> first = {0, 0, 0, 1, 2, 3, 1, 1};
        const std::vector<std::uint64_t> weights = {ColumnWeights(0),  ColumnWeights(128), ColumnWeights(64),
                                                    ColumnWeights(37), ColumnWeights(128), ColumnWeights(0),
                                                    ColumnWeights(5),  ColumnWeights(90)};
        std::vector<std::uint32_t> out(8);
        FilterRow(kernels, in.data(), first.data(), weights.data(), out.data(), 8);
        // Half of 0xFF is 127.5 and of 0x01 0.5: both round up.
        EXPECT_EQ(out, (std::vector<std::uint32_t>{0x00000000, 0xFF804001, 0x80402001, 0xFF804001, 0xFF804001,
                                                   0xFF804001, 0xFF804001, 0xFF804001}));

        // Nine pixels are one more than the eight a 256-bit register holds.
        const std::vector<std::uint32_t> grey(9, 0xFF7F7F7F), white(9, 0xFFFFFFFF);
        std::vector<std::uint32_t> mixed(9);
        for (int weight : {1, 128, 255}) {
            BlendRows(kernels, grey.data(), grey.data(), weight, mixed.data(), 9);
            EXPECT_EQ(mixed, grey) << weight;
        }
        // Halfway between 0x7F and 0xFF is (127 + 255) / 2 = 191, or 0xBF; the top byte is 0xFF in
        // both rows and stays so.
        BlendRows(kernels, grey.data(), white.data(), 128, mixed.data(), 9);
        EXPECT_EQ(mixed, std::vector<std::uint32_t>(9, 0xFFBFBFBF));
    }
}
