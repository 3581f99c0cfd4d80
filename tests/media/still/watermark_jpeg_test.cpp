/*
 * Checks the watermark from the single bit up to the saved JPEG. A mark of 15 x 40 cells is tiled
 * over the 8 x 8 luminance blocks, and each block is paired with the one half a picture below; a
 * cell is carried as the XOR of the two blocks' coefficient bits. The tests cover reading mark
 * files, changing one coefficient, marking whole planes, then embedding into real JPEGs and
 * rendering the view that shows the mark. libjpeg serves as the independent reference for
 * coefficients and pixels.
 */
#include "media/still/watermark_jpeg.h"

#include "media/app/registry_setting.h"
#include "tests/media/still/jpeg_oracle.h"
#include "tests/support/test_environment.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

using media::CJpegCoefCodec;
using media::CWatermarkJpeg;
using media::WatermarkStatus;
using namespace media::watermark;
using namespace still_test;

namespace {

// The folder is created once and shared by the tests, so reusing a name overwrites the earlier
// file. The stream is a temporary and closes at the end of its statement, before the path is
// returned for reading.
QString WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    static const auto folder = testing_support::MakeTempDir("marks");
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return QString::fromStdString(path.string());
}

// Random cells without any period, so that a wrong row or column of the mark shows.
Mark PatternMark() {
    // The fixed seed gives the same mark on every call, so a test can build it again for
    // comparison instead of passing it along.
    std::mt19937 random(2024);
    Mark mark{};
    for (auto& row : mark)
        for (uint8_t& cell : row) cell = static_cast<uint8_t>(random() & 1);
    return mark;
}

// The inverse of the loader: row by row, FF for a set cell and 00 for a clear one, 600 bytes in
// all.
std::vector<uint8_t> MarkFileBytes(const Mark& mark) {
    std::vector<uint8_t> bytes;
    for (const auto& row : mark)
        for (uint8_t cell : row) bytes.push_back(cell ? 0xFF : 0x00);
    return bytes;
}

TEST(WatermarkFile, ReadsExactlySixHundredBytesWithFFAsTheSetBit) {
    Mark mark{};
    ASSERT_TRUE(LoadWatermarkFile(WriteFile("ones.raw", std::vector<uint8_t>(600, 0xFF)), mark));
    for (const auto& row : mark)
        for (uint8_t cell : row) EXPECT_EQ(cell, 1);
    // FE has its high bits set and is not zero, yet must read as 0: only the full value FF counts.
    ASSERT_TRUE(LoadWatermarkFile(WriteFile("fe.raw", std::vector<uint8_t>(600, 0xFE)), mark));
    for (const auto& row : mark)
        for (uint8_t cell : row) EXPECT_EQ(cell, 0);

    // Row 0 first, byte 0 of a row first.
    std::vector<uint8_t> bytes(600, 0x01);
    bytes[0] = 0xFF;
    bytes[40 * 14 + 39] = 0xFF;
    bytes[40 * 2 + 5] = 0xFF;
    ASSERT_TRUE(LoadWatermarkFile(WriteFile("cells.raw", bytes), mark));
    EXPECT_EQ(mark[0][0], 1);
    EXPECT_EQ(mark[14][39], 1);
    EXPECT_EQ(mark[2][5], 1);
    EXPECT_EQ(mark[5][2], 0);

    // One byte too many, one too few, an empty file, a missing file and a folder must all be
    // refused without touching the mark.
    const Mark before = mark;
    EXPECT_FALSE(LoadWatermarkFile(WriteFile("long.raw", std::vector<uint8_t>(601, 0xFF)), mark));
    EXPECT_FALSE(LoadWatermarkFile(WriteFile("short.raw", std::vector<uint8_t>(599, 0xFF)), mark));
    EXPECT_FALSE(LoadWatermarkFile(WriteFile("empty.raw", {}), mark));
    EXPECT_FALSE(
        LoadWatermarkFile(QString::fromStdString((testing_support::TestRoot() / "missing.raw").string()), mark));
    EXPECT_FALSE(LoadWatermarkFile(QString::fromStdString(testing_support::MakeTempDir("folder.raw").string()), mark));
    EXPECT_EQ(mark, before) << "a refused file leaves the mark as it was";
}

TEST(WatermarkFile, TheDefaultMarkShipsBesideThePrograms) {
    const QString path = media::WaterMarkPath();
    EXPECT_TRUE(path.endsWith("/Mark4015.raw"));
    Mark mark{};
    ASSERT_TRUE(LoadWatermarkFile(path, mark)) << path.toStdString();
    // Cells are 0 or 1, so the sum counts the set ones. The bounds rule out a mark that is
    // entirely clear or entirely set.
    int set = 0;
    for (const auto& row : mark)
        for (uint8_t cell : row) set += cell;
    EXPECT_GT(set, 0);
    EXPECT_LT(set, kMarkFileSize);
}

TEST(WatermarkBits, TheTableLetEveryCoefficientReachEitherBitInOneStep) {
    bool seen[2] = {false, false};
    for (uint8_t entry : kBitTable) {
        // Has to be an ASSERT: a larger entry would index past the two elements of seen.
        ASSERT_LE(entry, 1);
        seen[entry] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
    EXPECT_LE(kModulus, 128);
    // With a threshold of at least 2, the values 0, 1 and -1 never count as significant.
    EXPECT_GE(kThreshold, 2);
    // For each value some direct neighbour must carry the other bit, otherwise one step could not
    // set the wanted bit. At the ends this looks up one value beyond the range on either side.
    for (int v = -CJpegCoefCodec::kMaxAcMagnitude; v <= CJpegCoefCodec::kMaxAcMagnitude; ++v)
        ASSERT_TRUE(CoefficientBit(v - 1) != CoefficientBit(v) || CoefficientBit(v + 1) != CoefficientBit(v)) << v;
    // The remainder kModulus - 1 is lowered without a look-up: its lower neighbour must differ.
    EXPECT_NE(CoefficientBit(kModulus - 1), CoefficientBit(kModulus - 2));
}

TEST(WatermarkBits, AdjustingSetsTheBitKeepsSignificanceAndStaysInRange) {
    const int limit = CJpegCoefCodec::kMaxAcMagnitude;
    for (int v = -limit; v <= limit; ++v) {
        // Values below the threshold are skipped because embedding leaves them alone, so adjusting
        // has no promise to keep for them.
        if (std::abs(v) < kThreshold) continue;
        for (int bit = 0; bit <= 1; ++bit) {
            const int result = AdjustCoefficientBit(static_cast<int16_t>(v), bit, kThreshold);
            ASSERT_EQ(CoefficientBit(result), bit) << v;
            // Significance must survive the change. Whoever reads the mark selects coefficients by
            // the same threshold, so a value that dropped below it would vanish from the count.
            ASSERT_GE(std::abs(result), kThreshold) << v;
            ASSERT_LE(std::abs(result), limit) << v;
            ASSERT_LE(std::abs(result - v), 1) << v;
            // A value that already carries the bit is returned as it is, so about the least
            // possible is changed in the picture.
            if (CoefficientBit(v) == bit) {
                ASSERT_EQ(result, v);
            }
        }
    }

    struct Case {
        const char* name;
        int value;
        int expected;
    };
    // The values where the direction of the step is forced. At the threshold a step towards zero
    // would lose significance, and at either end of the range a step outwards would leave what the
    // JPEG coder accepts.
    const Case cases[] = {
        {"at the threshold: away from zero", kThreshold, kThreshold + 1},
        {"at minus the threshold: away from zero", -kThreshold, -kThreshold - 1},
        {"remainder M - 1: lowered by one", kModulus - 1, kModulus - 2},
        {"top of the range: lowered", limit, limit - 1},
        {"bottom of the range: raised rather than pushed out", -limit, -limit + 1},
    };
    for (const Case& c : cases) {
        // Asking for the bit the value does not have forces a change; asking for its own bit would
        // return it unchanged and test nothing.
        const int wrongBit = 1 - CoefficientBit(c.value);
        EXPECT_EQ(AdjustCoefficientBit(static_cast<int16_t>(c.value), wrongBit, kThreshold), c.expected) << c.name;
    }
}

TEST(WatermarkBits, OnlySignificantAcCoefficientsChange) {
    int16_t partner[64] = {};
    int16_t own[64] = {};
    // Position 0 is the DC value, so its 100 must be neither counted nor changed. The six
    // significant ones are 5, -6, plus and minus the threshold, 37, and the 9 put at position 63
    // to reach the end of the block.
    const int16_t values[] = {100, 0, 1, -1, 5, -6, 0, kThreshold, -kThreshold, 1, 37};
    std::copy(std::begin(values), std::end(values), own);
    own[63] = 9;
    for (int p = 0; p < 64; ++p) partner[p] = static_cast<int16_t>(p % 3);
    int16_t marked[64];
    std::copy(own, own + 64, marked);
    const int count = CountSignificant(own, kThreshold);
    ASSERT_EQ(count, 6);
    // Embeds mark bit 1 over positions 1 to 63, so each significant coefficient must end with the
    // opposite of the partner's bit at the same position.
    EmbedBlockBits(partner, marked, count, kThreshold, 1, 1, 63);
    for (int p = 0; p < 64; ++p) {
        // Judged by the values before embedding, since those decide what may change.
        if (p == 0 || std::abs(own[p]) < kThreshold) {
            EXPECT_EQ(marked[p], own[p]) << "position " << p;
        } else {
            EXPECT_EQ(CoefficientBit(marked[p]), CoefficientBit(partner[p]) ^ 1) << "position " << p;
        }
    }
}

// A 720 x 480 plane (90 x 60 blocks) with random coefficients, some pairs left without any
// significant coefficient and some pairs with them in one block only.
struct SyntheticPlane {
    // 90 x 60 blocks of 64 coefficients make 345600 values, the same as the number of pixels.
    static constexpr int kWidth = 720, kHeight = 480, kBlocks = 5400, kHalf = 2700;
    std::vector<int16_t> plane = std::vector<int16_t>(kWidth * kHeight);
    SyntheticPlane() {
        std::mt19937 random(42);
        std::uniform_int_distribution<int> value(-12, 12);
        for (int b = 0; b < kBlocks; ++b) {
            int16_t* block = Block(b);
            block[0] = static_cast<int16_t>(value(random) * 20);
            // Only the first 19 AC positions get random values from -12 to 12; the rest stay zero,
            // much as in a real JPEG block.
            for (int p = 1; p < 20; ++p) block[p] = static_cast<int16_t>(value(random));
        }
        for (int b : {5, 17, 2699}) Quiet(b), Quiet(b + kHalf);  // pairs with nothing to mark
        Quiet(100 + kHalf);                                      // upper block only
        Quiet(200);                                              // lower block only
    }
    int16_t* Block(int b) { return plane.data() + b * 64; }
    // Sets the AC values below the threshold but not all to zero, so that touching a small nonzero
    // value would show.
    void Quiet(int b) {
        for (int p = 1; p < 64; ++p) Block(b)[p] = static_cast<int16_t>(p % 2);  // 0 and 1 only
    }
    // Both blocks of a pair map to the same cell. Block 1000 lies in block row 11, column 10, so
    // it uses mark[11][10], as does its partner 3700.
    static int MarkBit(const Mark& mark, int b) {
        const int upper = b % kHalf;
        return mark[(upper / 90) % kMarkRows][(upper % 90) % kMarkColumns];
    }
};

TEST(WatermarkEmbedding, PairsBlocksHalfAPictureApartAndTilesTheMark) {
    SyntheticPlane synthetic;
    // Embedding works in place, so the original has to be copied first.
    const std::vector<int16_t> original = synthetic.plane;
    const Mark mark = PatternMark();
    EmbedWatermark(synthetic.plane, 720, 480, mark);

    for (int i = 0; i < SyntheticPlane::kHalf; ++i) {
        const int16_t* upper = synthetic.Block(i);
        const int16_t* lower = synthetic.Block(i + SyntheticPlane::kHalf);
        const int bit = SyntheticPlane::MarkBit(mark, i);
        for (int p = 1; p < 64; ++p) {
            // Significance in either block is enough. Where just one has it, that one is adjusted
            // to fit the other's unchanged value.
            if (std::abs(upper[p]) >= kThreshold || std::abs(lower[p]) >= kThreshold) {
                ASSERT_EQ(CoefficientBit(upper[p]) ^ CoefficientBit(lower[p]), bit)
                    << "block " << i << " position " << p;
            }
        }
    }
    // Block 2699 is mark row 29 mod 15 = 14, column 89 mod 40 = 9; its partner is 5399.
    EXPECT_EQ(SyntheticPlane::MarkBit(mark, 2699), mark[14][9]);
    // A pair with significant coefficients in one block changes only that block.
    EXPECT_TRUE(std::equal(original.begin() + 200 * 64, original.begin() + 201 * 64, synthetic.Block(200)));
    EXPECT_TRUE(std::equal(original.begin() + (100 + 2700) * 64, original.begin() + (101 + 2700) * 64,
                           synthetic.Block(100 + 2700)));
    EXPECT_FALSE(std::equal(original.begin() + 100 * 64, original.begin() + 101 * 64, synthetic.Block(100)));
    for (int b = 0; b < SyntheticPlane::kBlocks; ++b)
        EXPECT_EQ(synthetic.Block(b)[0], original[b * 64]) << "DC of " << b;

    const std::vector<uint8_t> scores = ScoreBlockPairs(synthetic.plane, 720, 480);
    ASSERT_EQ(scores.size(), 5400u);
    for (int b = 0; b < SyntheticPlane::kBlocks; ++b) {
        const int pair = b % SyntheticPlane::kHalf;
        const bool empty = pair == 5 || pair == 17 || pair == 2699;
        // With all judged positions in agreement, a score is either 0 or 255, and both blocks of
        // the pair get it. The three quiet pairs hold nothing to judge and must report kNoScore.
        const int expected = empty ? kNoScore : SyntheticPlane::MarkBit(mark, b) * 255;
        ASSERT_EQ(scores[b], expected) << "block " << b;
    }

    // 472 is a multiple of 8 but not of 16, and 1000 values are far short of the 345600 that the
    // size calls for. Starting from the marked plane is enough, since the test is that nothing
    // moves.
    std::vector<int16_t> untouched = synthetic.plane;
    EmbedWatermark(untouched, 720, 472, mark);
    EmbedWatermark(std::span(untouched).first(1000), 720, 480, mark);
    EXPECT_EQ(untouched, synthetic.plane) << "a size that is not a multiple of 16, or a short plane, gets no mark";
}

// A capture as the client saves it: libjpeg at quality 50, 4:2:0.
std::vector<uint8_t> Capture(int width, int height, unsigned seed = 5) {
    return EncodeWithLibjpeg(MakeTestPicture(width, height, seed), width, height, {50, Sampling::k420});
}

// Copies the output so that the test's data no longer depends on the object that returned the
// pointer.
std::vector<uint8_t> Bytes(const uint8_t* data, int length) { return std::vector<uint8_t>(data, data + length); }

TEST(WatermarkEmbedding, ACaptureKeepsItsLookAndTheSavedFileShowsTheMarkExactly) {
    const std::vector<uint8_t> capture = Capture(720, 480);
    const Mark mark = PatternMark();
    const QString markPath = WriteFile("pattern.raw", MarkFileBytes(mark));

    CWatermarkJpeg embedder;
    const uint8_t* marked = embedder.EmbedFromFile(markPath, capture.data(), static_cast<int>(capture.size()));
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(embedder.GetStatus(), WatermarkStatus::kOk);
    EXPECT_TRUE(embedder.MarkEmbedded());
    std::vector<uint8_t> saved = Bytes(marked, embedder.GetOutputLength());
    // Bytes after the end of the JPEG must not disturb any of the readers below, which all get the
    // file with them attached.
    saved.insert(saved.end(), {0x00, 0x01, 0x00, 0x00, 0xD6, 0x07, 0x0B, 0x14, 0x0C, 0x22, 0x38});  // trailer

    // Only significant luminance AC coefficients moved, each by one step; chroma untouched.
    const LibjpegCoefficients before = ReadCoefficientsWithLibjpeg(capture);
    const LibjpegCoefficients after = ReadCoefficientsWithLibjpeg(saved);
    ASSERT_TRUE(before.ok && after.ok);
    EXPECT_EQ(before.components[1].natural, after.components[1].natural);
    EXPECT_EQ(before.components[2].natural, after.components[2].natural);
    const auto& y0 = before.components[0].natural;
    const auto& y1 = after.components[0].natural;
    ASSERT_EQ(y0.size(), y1.size());
    // Counts the moved coefficients so that the loop cannot pass merely because nothing was
    // embedded.
    int changed = 0;
    for (std::size_t i = 0; i < y0.size(); ++i) {
        if (y0[i] == y1[i]) continue;
        ++changed;
        ASSERT_NE(i % 64, 0u) << "a DC value changed";
        ASSERT_GE(std::abs(y0[i]), kThreshold);
        ASSERT_GE(std::abs(y1[i]), kThreshold);
        ASSERT_EQ(std::abs(y1[i] - y0[i]), 1);
    }
    EXPECT_GT(changed, 1000);
    // Compares the decoded pictures before and after marking. Above 40 dB the difference is
    // generally hard to see.
    const double psnr = Psnr(DecodeWithLibjpeg(capture).rgb, DecodeWithLibjpeg(saved).rgb);
    EXPECT_GT(psnr, 40.0);

    // The player's view of the saved file: white for 1, black for 0, blue for nothing to judge.
    CJpegCoefCodec original;
    ASSERT_TRUE(original.Decode(capture.data(), capture.size()));
    CWatermarkJpeg viewer;
    ASSERT_TRUE(viewer.LoadJpeg(saved.data(), static_cast<int>(saved.size())));
    ASSERT_TRUE(viewer.RenderMarkView());
    ASSERT_EQ(viewer.GetMarkViewWidth(), 720);
    ASSERT_EQ(viewer.GetMarkViewHeight(), 480);
    const uint8_t* view = viewer.GetMarkView();
    int blue = 0;
    for (int b = 0; b < 5400; ++b) {
        const int upper = b % 2700;
        // A pair can be judged when either half has a significant coefficient, which is the
        // condition under which embedding changes something.
        const bool judged = CountSignificant(original.GetLuminancePlane() + upper * 64, kThreshold) > 0 ||
                            CountSignificant(original.GetLuminancePlane() + (upper + 2700) * 64, kThreshold) > 0;
        const int bx = b % 90, by = b / 90;
        for (int corner = 0; corner < 2; ++corner) {  // top-left and bottom-right pixel of the block
            const int x = bx * 8 + corner * 7, y = by * 8 + corner * 7;
            // The view is stored bottom row first: the top-left pixel of the picture is in stored
            // row 479, at byte 479 * 720 * 3 = 1034640.
            const uint8_t* pixel = view + (static_cast<std::size_t>(479 - y) * 720 + x) * 3;  // bottom-up, B G R
            if (!judged) {
                ASSERT_EQ(pixel[0], 255);
                ASSERT_EQ(pixel[1], 0);
                ASSERT_EQ(pixel[2], 0);
            } else {
                const int expected = mark[(upper / 90) % 15][(upper % 90) % 40] ? 255 : 0;
                ASSERT_EQ(pixel[0], expected) << "block " << b;
                ASSERT_EQ(pixel[1], expected);
                ASSERT_EQ(pixel[2], expected);
            }
        }
        blue += !judged;
    }
    // Fewer than 1350 of the 5400 blocks may be blue, otherwise the checks of the mark itself
    // would cover too little.
    EXPECT_LT(blue, 5400 / 4);
}

TEST(WatermarkEmbedding, AnEditedBlockTurnsItsPairGreyAndLeavesTheRestAlone) {
    const std::vector<uint8_t> capture = Capture(352, 240);
    const Mark mark = PatternMark();
    CWatermarkJpeg embedder;
    const uint8_t* marked = embedder.EmbedFromFile(WriteFile("edit.raw", MarkFileBytes(mark)), capture.data(),
                                                   static_cast<int>(capture.size()));
    ASSERT_NE(marked, nullptr);
    const std::vector<uint8_t> saved = Bytes(marked, embedder.GetOutputLength());

    CJpegCoefCodec codec;
    ASSERT_TRUE(codec.Decode(saved.data(), saved.size()));
    std::vector<int16_t> plane(codec.GetLuminancePlane(), codec.GetLuminancePlane() + codec.GetPlaneSize());
    // 352 x 240 is 44 x 30 = 1320 blocks, hence the partner distance of 660. These scores are the
    // baseline for the blocks that must not change.
    const std::vector<uint8_t> scoresBefore = ScoreBlockPairs(plane, 352, 240);

    // Paste the content of a block of another picture over an upper block whose pair has
    // a few significant coefficients on both sides (its partner is 660 blocks lower).
    int edited = 300;
    while (CountSignificant(plane.data() + edited * 64, kThreshold) < 4 ||
           CountSignificant(plane.data() + (edited + 660) * 64, kThreshold) < 4) {
        // Fails the test when no suitable block is found in the upper half, before the search
        // could run on past index 659.
        ASSERT_LT(++edited, 660);
    }
    const std::vector<uint8_t> other = Capture(352, 240, 99);
    CJpegCoefCodec donor;
    ASSERT_TRUE(donor.Decode(other.data(), other.size()));
    int donorBlock = 0;
    // At least 8 significant coefficients in the pasted block give enough positions for some bits
    // to agree with the partner and some to disagree.
    while (CountSignificant(donor.GetLuminancePlane() + donorBlock * 64, kThreshold) < 8) {
        ASSERT_LT(++donorBlock, 1320);
    }
    // Copies the 63 AC values and keeps the DC value, so the edit stays within what the mark is
    // carried by.
    std::copy_n(donor.GetLuminancePlane() + donorBlock * 64 + 1, 63, plane.data() + edited * 64 + 1);
    const uint8_t* reencoded = codec.EncodeCoefficients(352, 240, plane);
    ASSERT_NE(reencoded, nullptr);
    const std::vector<uint8_t> editedFile = Bytes(reencoded, codec.GetEncodedLength());

    CWatermarkJpeg viewer;
    ASSERT_TRUE(viewer.LoadJpeg(editedFile.data(), static_cast<int>(editedFile.size())));
    std::vector<int16_t> editedPlane(viewer.Codec().GetLuminancePlane(),
                                     viewer.Codec().GetLuminancePlane() + viewer.Codec().GetPlaneSize());
    const std::vector<uint8_t> scoresAfter = ScoreBlockPairs(editedPlane, 352, 240);
    for (int b = 0; b < 1320; ++b) {
        // Both blocks of the pair share the damage: a score strictly between 0 and 255 means that
        // some positions still fit and others do not. All other blocks must score exactly as
        // before.
        if (b == edited || b == edited + 660) {
            EXPECT_GT(scoresAfter[b], 0) << b;
            EXPECT_LT(scoresAfter[b], 255) << b;
        } else {
            ASSERT_EQ(scoresAfter[b], scoresBefore[b]) << b;
        }
    }
}

TEST(WatermarkEmbedding, FailuresReturnNullAndSayWhy) {
    const std::vector<uint8_t> capture = Capture(64, 32);
    const QString markPath = WriteFile("ok.raw", std::vector<uint8_t>(600, 0xFF));
    // One object is used throughout, so every step also shows that an earlier failure or success
    // does not leak into the next result.
    CWatermarkJpeg watermark;

    // The picture is good here, so the refusal can only come from the mark file, which is one byte
    // too long.
    const QString wrongSize = WriteFile("bad.raw", std::vector<uint8_t>(601, 0xFF));
    EXPECT_EQ(watermark.EmbedFromFile(wrongSize, capture.data(), static_cast<int>(capture.size())), nullptr);
    EXPECT_EQ(watermark.GetStatus(), WatermarkStatus::kMarkRefused);
    EXPECT_EQ(watermark.GetOutputLength(), 0);

    const std::vector<uint8_t> garbage(500, 0x5A);
    EXPECT_EQ(watermark.EmbedFromFile(markPath, garbage.data(), static_cast<int>(garbage.size())), nullptr);
    EXPECT_EQ(watermark.GetStatus(), WatermarkStatus::kPictureUnreadable);
    EXPECT_EQ(watermark.GetOutputLength(), 0);
    // A null pointer with a positive length and a valid pointer with a negative one must both be
    // turned down as unreadable.
    EXPECT_EQ(watermark.EmbedFromFile(markPath, nullptr, 1000), nullptr);
    EXPECT_EQ(watermark.EmbedFromFile(markPath, capture.data(), -1), nullptr);
    EXPECT_EQ(watermark.GetStatus(), WatermarkStatus::kPictureUnreadable);
    EXPECT_EQ(watermark.Apply(PatternMark()), nullptr) << "nothing decoded";

    // A capture with DC values that baseline cannot difference is refused by the writer.
    ASSERT_NE(watermark.EmbedFromFile(markPath, capture.data(), static_cast<int>(capture.size())), nullptr);
    EXPECT_EQ(watermark.GetStatus(), WatermarkStatus::kOk);
    EXPECT_GT(watermark.GetOutputLength(), 0);
    // Indices 0 and 64 are the DC values of two neighbouring blocks. Their difference is -4094,
    // while baseline JPEG codes DC differences only up to 2047 in magnitude.
    watermark.Codec().GetLuminancePlane()[0] = 2047;
    watermark.Codec().GetLuminancePlane()[64] = -2047;
    EXPECT_EQ(watermark.Apply(PatternMark()), nullptr);
    EXPECT_EQ(watermark.GetStatus(), WatermarkStatus::kPictureUnwritable);
    EXPECT_EQ(watermark.GetOutputLength(), 0);
}

TEST(WatermarkEmbedding, APictureWhoseSizeCannotCarryTheMarkIsWrittenUnmarked) {
    // 250 and 360 are not multiples of 16, while the other side of each size is, so height and
    // width are tested separately.
    for (const auto& size : {std::pair{352, 250}, std::pair{360, 240}}) {
        const std::vector<uint8_t> capture = Capture(size.first, size.second);
        CWatermarkJpeg watermark;
        const uint8_t* out = watermark.EmbedFromFile(WriteFile("u.raw", std::vector<uint8_t>(600, 0xFF)),
                                                     capture.data(), static_cast<int>(capture.size()));
        ASSERT_NE(out, nullptr);
        EXPECT_FALSE(watermark.MarkEmbedded());
        const std::vector<uint8_t> written = Bytes(out, watermark.GetOutputLength());
        CJpegCoefCodec codec;
        ASSERT_TRUE(codec.Decode(written.data(), written.size()));
        // An empty result means no difference: the written file must carry the same coefficients
        // as the capture, since no mark was put in.
        EXPECT_EQ(CompareWithOracle(codec, ReadCoefficientsWithLibjpeg(capture)), "");
        EXPECT_FALSE(watermark.RenderMarkView());
    }
}

TEST(WatermarkView, OnlyPicturesThatFitTheCanvasGetAView) {
    struct Case {
        int width, height;
        bool view;
    };
    // 1200 wide is still accepted and the next multiple of 16, 1216, is not. 2512 is also a
    // multiple of 16, so it is refused for its height alone, whereas 48 x 40 is small enough but
    // 40 is not a multiple of 16.
    const Case cases[] = {{1200, 16, true}, {1216, 16, false}, {16, 2512, false}, {48, 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::vector<uint8_t> jpeg =
            EncodeWithLibjpeg(MakeTestPicture(c.width, c.height), c.width, c.height, {50, Sampling::k444});
        CWatermarkJpeg viewer;
        // Loading succeeds for all four sizes; it is the view alone that is refused.
        ASSERT_TRUE(viewer.LoadJpeg(jpeg.data(), static_cast<int>(jpeg.size())));
        EXPECT_EQ(viewer.RenderMarkView(), c.view);
        EXPECT_EQ(viewer.HasMarkView(), c.view);
        EXPECT_EQ(viewer.GetMarkView() != nullptr, c.view);
    }
    CWatermarkJpeg empty;
    EXPECT_FALSE(empty.RenderMarkView());
}

TEST(WatermarkView, DrawsTheWholeViewOrOneQuarterOfAQuadPicture) {
    const std::vector<uint8_t> capture = Capture(64, 32);
    CWatermarkJpeg watermark;
    const uint8_t* marked = watermark.EmbedFromFile(WriteFile("q.raw", MarkFileBytes(PatternMark())), capture.data(),
                                                    static_cast<int>(capture.size()));
    ASSERT_NE(marked, nullptr);
    const std::vector<uint8_t> saved = Bytes(marked, watermark.GetOutputLength());
    CWatermarkJpeg viewer;
    QImage canvas(64, 32, QImage::Format_RGB32);
    {
        QPainter painter(&canvas);
        // Drawing before a view has been rendered must report 0 rows.
        EXPECT_EQ(viewer.DrawMarkView(painter, QRect(0, 0, 64, 32), 0, false, 3), 0) << "no view yet";
    }
    ASSERT_TRUE(viewer.LoadJpeg(saved.data(), static_cast<int>(saved.size())));
    ASSERT_TRUE(viewer.RenderMarkView());
    // Reads the view in top-down coordinates: y is flipped within the 32 rows and the stored blue,
    // green, red order is turned into a QRgb.
    auto viewPixel = [&](int x, int y) {
        const uint8_t* p = viewer.GetMarkView() + (static_cast<std::size_t>(31 - y) * 64 + x) * 3;
        return qRgb(p[2], p[1], p[0]);
    };

    struct Case {
        const char* name;
        int quarter;
        bool quad;
        int mode;
        QRect source;
    };
    // Quarters count from 0 along the rows, so 1 is the top right and 2 the bottom left. They
    // apply only to a quad picture, and in mode 2 the quarter number is ignored.
    const Case cases[] = {
        {"whole picture", 0, false, 3, QRect(0, 0, 64, 32)},
        {"quarter 1 of a quad", 1, true, 3, QRect(32, 0, 32, 16)},
        {"quarter 2 of a quad", 2, true, 3, QRect(0, 16, 32, 16)},
        {"mode 2 shows the whole quad", 3, true, 2, QRect(0, 0, 64, 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target has the size of the source part, so pixels are drawn one to one and can be
        // compared exactly without scaling in between.
        QImage target(c.source.size(), QImage::Format_RGB32);
        // Magenta is none of the view's colours, so a pixel left undrawn would show up as a
        // mismatch.
        target.fill(Qt::magenta);
        {
            QPainter painter(&target);
            // The painter's scope ends before the pixels are read, so drawing has finished by
            // then. The return value is the number of source rows drawn: 32 for the whole picture,
            // 16 for a quarter.
            EXPECT_EQ(viewer.DrawMarkView(painter, target.rect(), c.quarter, c.quad, c.mode), c.source.height());
        }
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x)
                ASSERT_EQ(target.pixel(x, y), viewPixel(c.source.x() + x, c.source.y() + y)) << x << "," << y;
    }
}

}  // namespace
