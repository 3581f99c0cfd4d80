/*
 * Checks the conversion of YUY2 rows to 24-bit and 32-bit RGB and of whole pictures to bottom-up
 * bitmaps. The scalar row converter is the reference: its own results are pinned by hand-worked
 * colours, and the vector variants must then match it byte for byte, with variants the machine
 * cannot run being skipped. Guard bytes after the output catch writes beyond the span. The picture
 * tests compare single destination rows with rows converted by the same reference, and end with
 * the inputs that are refused.
 */
#include "media/display/yuy2_to_rgb.h"
#include "media/display/yuy2_to_rgb_variants.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace media;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Converts pixels begin up to but not including end into a buffer of exactly that many pixels. The
// width is passed separately because it decides whether the last pixel has a next pair to take
// chroma from.
Bytes ConvertPixels(const Bytes& row, int width, int begin, int end, RgbLayout layout) {
    Bytes out(static_cast<std::size_t>(end - begin) * BytesPerPixel(layout));
    ConvertYuy2RowScalar(row.data(), width, begin, end, out.data(), layout);
    return out;
}

std::string Name(Yuy2Variant variant) {
    switch (variant) {
    case Yuy2Variant::Scalar: return "scalar";
    case Yuy2Variant::Sse2: return "sse2";
    case Yuy2Variant::Avx2: return "avx2";
    }
    return "?";
}

}  // namespace

TEST(Yuy2ToRgb, KnownColours) {
    struct Case {
        std::array<std::uint8_t, 4> pair;  // Y0 U Y1 V
        std::array<std::uint8_t, 6> bgr;   // both pixels
    };
    // Grey follows from (126 - 16) x 255 / 219 = 128.1. In the last case, with the usual BT.601
    // factors, blue is 2.017 x 127 = 256 and is limited to 255, red is negative and becomes 0, and
    // green is 0.813 x 128 - 0.392 x 127 = 54.
    const Case cases[] = {
        {{16, 128, 16, 128}, {0, 0, 0, 0, 0, 0}},              // black
        {{235, 128, 235, 128}, {255, 255, 255, 255, 255, 255}},  // white
        {{255, 128, 255, 128}, {255, 255, 255, 255, 255, 255}},  // above white is limited
        {{0, 128, 0, 128}, {0, 0, 0, 0, 0, 0}},                // below black is limited
        {{126, 128, 126, 128}, {128, 128, 128, 128, 128, 128}},  // grey: only the luma counts
        {{16, 255, 16, 0}, {255, 54, 0, 255, 54, 0}},          // extreme chroma on black
    };
    for (const Case& c : cases) {
        const Bytes row(c.pair.begin(), c.pair.end());
        EXPECT_EQ(ConvertPixels(row, 2, 0, 2, RgbLayout::Bgr24), Bytes(c.bgr.begin(), c.bgr.end()))
            << "Y " << int(c.pair[0]) << " U " << int(c.pair[1]) << " V " << int(c.pair[3]);
    }
}

TEST(Yuy2ToRgb, SecondPixelOfAPairTakesTheMeanOfItsOwnAndTheNextChroma) {
    // One group of four pixels followed by a pair with U 250 and V 10.
    const Bytes row = {100, 90, 150, 200, 60, 30, 235, 128, 16, 250, 16, 10};
    // Pixel 1 has luma 150 and the mean chroma U (90 + 30) / 2 = 60 and V (200 + 128) / 2 = 164,
    // which gives 19, 153, 213. Pixel 3 averages with the third pair, U 140 and V 69, and so ends
    // at red 161.
    const Bytes expected = {21, 54, 213, 19, 153, 213, 0, 90, 51, 255, 255, 161};
    for (Yuy2Variant variant : {Yuy2Variant::Scalar, Yuy2Variant::Sse2, Yuy2Variant::Avx2}) {
        if (!Yuy2VariantAvailable(variant))
            continue;
        Bytes out(12);
        // The row is 6 pixels wide but only 4 are converted: pixel 3 has to read the chroma of the
        // pair after the span, because the row goes on there.
        ASSERT_TRUE(ConvertYuy2RowWith(variant, row.data(), 6, 0, 4, out.data(), RgbLayout::Bgr24));
        EXPECT_EQ(out, expected) << Name(variant);
    }
    // The 32-bit layout carries the same colours with an opaque fourth byte.
    Bytes wide(16);
    ConvertYuy2Row(row.data(), 6, 0, 4, wide.data(), RgbLayout::Bgrx32);
    EXPECT_EQ(wide, (Bytes{21, 54, 213, 255, 19, 153, 213, 255, 0, 90, 51, 255, 255, 255, 161, 255}));
}

TEST(Yuy2ToRgb, LastPixelOfARowUsesOnlyItsOwnPairsChroma) {
    // Two pairs: the second pair's second pixel must not look past the row.
    const Bytes row = {100, 90, 150, 200, 60, 30, 235, 128};
    const Bytes alone = {60, 30, 235, 128};
    // The same pair is converted once as the end of a longer row and once as a whole row. Equal
    // results mean that neither the earlier pair nor anything after the row has an influence.
    EXPECT_EQ(ConvertPixels(row, 4, 2, 4, RgbLayout::Bgr24), ConvertPixels(alone, 2, 0, 2, RgbLayout::Bgr24));
}

// Every variant gives the scalar reference's bytes for every width, any span within a row,
// and writes nothing after the span.
TEST(Yuy2ToRgb, VectorVariantsEqualTheScalarReference) {
    // A fixed seed gives the same rows and spans on each run, so a failure can be repeated.
    std::mt19937 random(2024);
    std::vector<int> widths;
    // Widths 1 to 80 leave each possible remainder after groups of 8, 16 or 32 pixels at least
    // twice, so the code for the leftover pixels is reached in all its lengths.
    for (int w = 1; w <= 80; ++w)
        widths.push_back(w);
    for (int w : {127, 176, 351, 352, 354, 360, 362, 704, 718, 720})
        widths.push_back(w);
    constexpr std::uint8_t kGuard = 0xA5;
    for (Yuy2Variant variant : {Yuy2Variant::Sse2, Yuy2Variant::Avx2}) {
        if (!Yuy2VariantAvailable(variant)) {
            // An unavailable variant is reported and passed over, not failed, so a pass on one
            // machine covers only the variants that machine has.
            std::printf("[ skipped ] %s is not available here\n", Name(variant).c_str());
            continue;
        }
        for (RgbLayout layout : {RgbLayout::Bgr24, RgbLayout::Bgrx32}) {
            const int bpp = BytesPerPixel(layout);
            for (int width : widths) {
                // Exactly the row's bytes, so that reading past it is caught by the sanitizer.
                Bytes row(static_cast<std::size_t>(Yuy2RowBytes(width)));
                for (auto& b : row)
                    b = static_cast<std::uint8_t>(random());
                std::vector<std::pair<int, int>> spans = {{0, width}};
                for (int i = 0; i < 6; ++i) {
                    // Spans start on an even pixel, because a pair shares its chroma, and may be
                    // empty. For width 5 a draw of 5 becomes begin 4, and end is then 4 or 5.
                    const int begin = static_cast<int>(random() % (width + 1)) & ~1;
                    const int end = begin + static_cast<int>(random() % (width - begin + 1));
                    spans.emplace_back(begin, end);
                }
                for (auto [begin, end] : spans) {
                    const std::size_t bytes = static_cast<std::size_t>(end - begin) * bpp;
                    // Both buffers get 32 guard bytes, the size of one AVX2 register, so a whole
                    // vector store beyond the span still lands in memory the test owns.
                    Bytes expected(bytes + 32, kGuard), actual(bytes + 32, kGuard);
                    ConvertYuy2RowScalar(row.data(), width, begin, end, expected.data(), layout);
                    ASSERT_TRUE(ConvertYuy2RowWith(variant, row.data(), width, begin, end, actual.data(), layout));
                    ASSERT_EQ(actual, expected) << Name(variant) << " bpp " << bpp << " width " << width << " span "
                                                << begin << "-" << end;
                    // The comparison above would pass if both converters overran in the same way,
                    // so the guard bytes are also checked against their own value.
                    for (std::size_t i = bytes; i < actual.size(); ++i)
                        ASSERT_EQ(actual[i], kGuard) << "written past the span, width " << width;
                }
            }
        }
    }
}

TEST(Yuy2ToRgb, ExtremeSamplesAgreeAcrossVariants) {
    // Every combination of extreme samples, where limiting and rounding matter most.
    const std::uint8_t extremes[] = {0, 1, 15, 16, 17, 127, 128, 129, 234, 235, 236, 239, 240, 241, 254, 255};
    Bytes row;
    for (std::uint8_t y : extremes)
        for (std::uint8_t u : extremes)
            for (std::uint8_t v : extremes)
                row.insert(row.end(), {y, u, static_cast<std::uint8_t>(255 - y), v});
    // Sixteen values for each of Y, U and V make 4096 pairs of 4 bytes, 16384 bytes in all, or
    // 8192 pixels in one row. The second luma is 255 - y, so each pair joins a sample with its
    // opposite.
    const int width = static_cast<int>(row.size() / 2);
    const Bytes expected = ConvertPixels(row, width, 0, width, RgbLayout::Bgrx32);
    for (Yuy2Variant variant : {Yuy2Variant::Sse2, Yuy2Variant::Avx2}) {
        if (!Yuy2VariantAvailable(variant))
            continue;
        Bytes actual(expected.size());
        ConvertYuy2RowWith(variant, row.data(), width, 0, width, actual.data(), RgbLayout::Bgrx32);
        EXPECT_EQ(actual, expected) << Name(variant);
    }
}

TEST(Yuy2ToRgb24, PictureIsWrittenBottomUp) {
    // 720 x 480, each row's luma its row number: the first 2160 bytes are the bottom row.
    constexpr int kWidth = 720, kHeight = 480, kStep = 1440;
    Bytes picture(static_cast<std::size_t>(kStep) * kHeight);
    for (int r = 0; r < kHeight; ++r)
        for (int i = 0; i < kStep; i += 2) {
            // Luma runs from 16 to 215 and repeats every 200 rows: row 0 has 16 and row 479 has 16
            // + 79 = 95, so a picture written the wrong way up is noticed.
            picture[static_cast<std::size_t>(r) * kStep + i] = static_cast<std::uint8_t>(16 + r % 200);
            picture[static_cast<std::size_t>(r) * kStep + i + 1] = 128;
        }
    Bytes rgb(1036800);
    // Neither width nor height is passed. The width follows from the step, 1440 / 2 = 720, and the
    // height from the end pointer, 691200 / 1440 = 480 rows; the output is 480 x 2160 = 1036800
    // bytes.
    ASSERT_TRUE(ConvertYuy2ToRgb24(picture.data(), rgb.data(), picture.data() + picture.size(), kStep));
    auto row = [&](int r) {
        const Bytes source(picture.begin() + r * kStep, picture.begin() + (r + 1) * kStep);
        return ConvertPixels(source, kWidth, 0, kWidth, RgbLayout::Bgr24);
    };
    const Bytes bottom = row(kHeight - 1);
    const Bytes top = row(0);
    EXPECT_TRUE(std::equal(bottom.begin(), bottom.end(), rgb.begin()));
    EXPECT_TRUE(std::equal(top.begin(), top.end(), rgb.end() - 2160));
}

TEST(Yuy2ToRgb24, WidthOutsideTheGroupSizeStopsAtTheLastPixel) {
    // Rows padded to a multiple of 4 bytes; each destination row is exactly width x 3 bytes.
    for (int width : {353, 354, 355, 357, 358, 5, 6}) {
        // Width 353 gives (706 + 3) & ~3 = 708 bytes, room for 354 pixels. The step alone cannot
        // tell the two widths apart, nor 5 from 6, which both need 12 bytes, so the width is
        // passed as well.
        const int step = (2 * width + 3) & ~3;
        const int height = 3;
        Bytes picture(static_cast<std::size_t>(step) * height);
        std::mt19937 random(static_cast<unsigned>(width));
        for (auto& b : picture)
            b = static_cast<std::uint8_t>(random());
        const std::size_t size = static_cast<std::size_t>(width) * height * 3;
        Bytes rgb(size + 16, 0xA5);
        ASSERT_TRUE(ConvertYuy2ToRgb24(picture.data(), rgb.data(), picture.data() + picture.size(), step, width));
        // The bitmap's rows are not padded, so a vector store that overshoots the last row lands
        // in these 16 bytes.
        for (std::size_t i = size; i < rgb.size(); ++i)
            ASSERT_EQ(rgb[i], 0xA5) << "width " << width << " wrote past the bitmap";
        // Destination row 0 is source row 2, converted to its last pixel.
        const Bytes last(picture.begin() + 2 * step, picture.begin() + 3 * step);
        // Only the first destination row is compared. It comes from the last of the three source
        // rows, and its odd final pixel must match the reference too.
        const Bytes expected = ConvertPixels(last, width, 0, width, RgbLayout::Bgr24);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rgb.begin())) << "width " << width;
    }
}

TEST(Yuy2ToRgb24, RefusesRowsThatDoNotFitTheStep) {
    Bytes picture(64, 128);
    Bytes rgb(256, 0xA5);
    // Every refused call below must leave the output as it was, so one comparison with this copy
    // at the end covers them all.
    const Bytes untouched = rgb;
    // 9 pixels need 20 bytes of whole pairs.
    EXPECT_FALSE(ConvertYuy2ToRgb24(picture.data(), rgb.data(), picture.data() + 64, 18, 9));
    // Three pixels take two whole pairs, 8 bytes, so a step of 6 is too short even though 6 / 2
    // gives a width.
    EXPECT_FALSE(ConvertYuy2ToRgb24(picture.data(), rgb.data(), picture.data() + 64, 6));  // 3 pixels, 6 bytes
    EXPECT_FALSE(ConvertYuy2ToRgb24(picture.data(), rgb.data(), picture.data() + 64, 0));
    EXPECT_FALSE(ConvertYuy2ToRgb24(picture.data(), rgb.data(), picture.data() + 64, 16, 0));
    // The end lies before the start here, and in the next call only 8 of the 16 bytes of a row are
    // there; neither holds a complete row to convert.
    EXPECT_FALSE(ConvertYuy2ToRgb24(picture.data() + 64, rgb.data(), picture.data(), 16));
    EXPECT_FALSE(ConvertYuy2ToRgb24(picture.data(), rgb.data(), picture.data() + 8, 16)) << "less than one row";
    EXPECT_EQ(rgb, untouched);
}
