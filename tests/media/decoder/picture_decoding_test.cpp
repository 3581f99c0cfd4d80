// Picture decoding on streams written bit by bit: display order, field pictures, broken
// slices, prediction edges and the quantiser matrices.
#include "media/decoder/headers.h"
#include "tests/media/decoder/decoder_test_support.h"
#include "tests/media/decoder/synthetic_streams.h"

#include <gtest/gtest.h>

#include <cstring>

namespace decoder_test {
namespace {

using media::decoder::FrameSet;

// The first luma sample of macroblock (x, y) of a frame set.
uint8_t MbLuma(const TestDecoder& t, const FrameSet& f, int mbX, int mbY) {
    return f.plane[0][size_t(16 * mbY) * size_t(t.Width()) + size_t(16 * mbX)];
}

TEST(PictureDecoding, ShowsIAndPPicturesOnePictureLate) {
    TestDecoder t(64, 32);
    const int values[] = {10, 20, 30};
    const int shownAfter[] = {10, 10, 20};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(t.Decode(0, FlatIntraPicture(64, 32, Flat{values[i], 0, 0})), VDEC_OK);
        EXPECT_EQ(t.Output()[0], FlatValue(shownAfter[i])) << "call " << i + 1;
    }
}

TEST(PictureDecoding, IntraDcOfZeroIsMidGrey) {
    TestDecoder t(64, 32);
    ASSERT_EQ(t.Decode(0, FlatIntraPicture(64, 32, Flat{})), VDEC_OK);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(t.Sample(p, 5, 7), 128);
}

TEST(PictureDecoding, SkippedMacroblocksReproduceTheReferenceExactly) {
    TestDecoder t(96, 48);
    ASSERT_EQ(t.Decode(0, FlatIntraPicture(96, 48, [](int x, int y) { return Flat{3 * x - 7 * y, x, -y}; })), VDEC_OK);
    ASSERT_EQ(t.Decode(0, CopyingPPicture(96, 48)), VDEC_OK);
    const media::decoder::ChannelState& ch = *t.decoder().Channel(0);
    const size_t luma = size_t(t.Width()) * t.Height();
    EXPECT_EQ(0, std::memcmp(ch.backwardReference.plane[0], ch.forwardReference.plane[0], luma));
    EXPECT_EQ(0, std::memcmp(ch.backwardReference.plane[1], ch.forwardReference.plane[1], luma / 4));
    EXPECT_EQ(0, std::memcmp(ch.backwardReference.plane[2], ch.forwardReference.plane[2], luma / 4));
}

// Skipped macroblocks of a B picture repeat the previous vector; a run of them reaching past
// the reference's right edge is predicted up to the macroblock that would read outside.
TEST(PictureDecoding, SkippedRunPredictsOnlyTheMacroblocksInsideTheReference) {
    TestDecoder t(64, 32);
    ASSERT_EQ(t.Decode(0, FlatIntraPicture(64, 32, Flat{60, 0, 0})), VDEC_OK);  // forward reference
    ASSERT_EQ(t.Decode(0, FlatIntraPicture(64, 32, Flat{-40, 0, 0}, false)), VDEC_OK);
    StreamWriter w;
    PictureParams p;
    p.type = 3;
    w.Picture(p);
    w.Slice(0);
    w.Increment(1);
    w.Code("0010");  // forward, not coded
    w.MotionCode(15);  // 7.5 samples to the right
    w.MotionCode(0);
    w.Increment(4);  // three skipped to the row's end, the next one in the row below
    w.Code("0010");
    w.MotionCode(-15);  // back to vector 0
    w.MotionCode(0);
    ASSERT_EQ(t.Decode(0, w.Take()), VDEC_OK);
    for (int mb = 0; mb < 3; ++mb)
        EXPECT_EQ(t.Sample(0, 16 * mb + 8, 8), FlatValue(60)) << "macroblock " << mb;
    EXPECT_EQ(t.Sample(0, 56, 8), 16) << "macroblock 3 would read past the edge: it keeps its black";
    EXPECT_EQ(t.Sample(0, 8, 24), FlatValue(60)) << "the next row";
}

TEST(PictureDecoding, PlacesASliceThatStartsMidRowAtItsAddress) {
    TestDecoder t(64, 32);
    StreamWriter w;
    w.Sequence(64, 32);
    PictureParams p;
    w.Picture(p);
    // Row 0 in two slices (macroblocks 0-1 and 2-3), row 1 in two (0 and 1-3).
    const int value[2][4] = {{11, 12, 13, 14}, {21, 22, 23, 24}};
    const int starts[][3] = {{0, 0, 2}, {0, 2, 4}, {1, 0, 1}, {1, 1, 4}};  // row, first, end
    for (const auto& s : starts) {
        w.Slice(s[0]);
        Flat pred;
        for (int x = s[1]; x < s[2]; ++x) {
            w.Increment(x == s[1] ? s[1] + 1 : 1);
            w.IntraMacroblock(p, value[s[0]][x] - pred.y, 0, 0);
            pred.y = value[s[0]][x];
        }
    }
    ASSERT_EQ(t.Decode(0, w.Take()), VDEC_OK);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(MbLuma(t, t.Shown(), x, y), FlatValue(value[y][x])) << x << "," << y;
}

// Three I pictures A, B, C: C overwrites A's frame set, so what C does not reconstruct
// still shows A.
struct Overwrite {
    TestDecoder t{64, 48};
    Overwrite() {
        EXPECT_EQ(t.Decode(0, FlatIntraPicture(64, 48, Flat{-50, 0, 0})), VDEC_OK);
        EXPECT_EQ(t.Decode(0, FlatIntraPicture(64, 48, Flat{50, 0, 0}, false)), VDEC_OK);
    }
    const FrameSet& Newest() const { return t.decoder().Channel(0)->backwardReference; }
};

TEST(PictureDecoding, BufferCutInsideASliceKeepsWhatWasDecoded) {
    Overwrite o;
    std::vector<uint8_t> c = FlatIntraPicture(64, 48, Flat{20, 0, 0}, false);
    c.resize(c.size() / 2);  // the middle of the second row
    ASSERT_EQ(o.t.Decode(0, c), VDEC_OK);
    EXPECT_EQ(MbLuma(o.t, o.Newest(), 0, 0), FlatValue(20));
    EXPECT_EQ(MbLuma(o.t, o.Newest(), 3, 0), FlatValue(20));
    EXPECT_EQ(MbLuma(o.t, o.Newest(), 3, 2), FlatValue(-50)) << "the rest keeps the older picture";
}

TEST(PictureDecoding, InvalidFirstAddressIncrementEndsThePicture) {
    Overwrite o;
    StreamWriter w;
    PictureParams p;
    w.Picture(p);
    WriteIntraSlices(w, p, 4, 1, [](int, int) { return Flat{20, 0, 0}; });
    w.Slice(1);
    w.Code("000000000001");  // no macroblock_address_increment starts like this
    w.Slice(2);
    w.Increment(1);
    w.IntraMacroblock(p, 20, 0, 0);
    ASSERT_EQ(o.t.Decode(0, w.Take()), VDEC_OK);
    EXPECT_EQ(MbLuma(o.t, o.Newest(), 0, 0), FlatValue(20));
    EXPECT_EQ(MbLuma(o.t, o.Newest(), 0, 2), FlatValue(-50)) << "the slice after the broken one is ignored";
}

TEST(PictureDecoding, RunPastTheBlockEndsOnlyThatSlice) {
    Overwrite o;
    StreamWriter w;
    PictureParams p;
    w.Picture(p);
    w.Slice(0);
    w.Increment(1);
    w.Code("1");  // intra
    w.DcDifferential(false, 20);
    w.Escape(40, 5);
    w.Escape(40, 5);  // position 82
    w.EndOfBlock();
    w.Slice(1);
    w.Increment(1);
    w.IntraMacroblock(p, 30, 0, 0);
    ASSERT_EQ(o.t.Decode(0, w.Take()), VDEC_OK);
    EXPECT_EQ(MbLuma(o.t, o.Newest(), 0, 0), FlatValue(-50)) << "the broken macroblock is not reconstructed";
    EXPECT_EQ(MbLuma(o.t, o.Newest(), 0, 1), FlatValue(30)) << "the next slice decodes";
}

TEST(PictureDecoding, VectorReachingOutsideTheReferenceLeavesTheAreaUnpredicted) {
    TestDecoder t(64, 32);
    ASSERT_EQ(t.Decode(0, FlatIntraPicture(64, 32, Flat{60, 0, 0})), VDEC_OK);
    StreamWriter w;
    PictureParams p;
    p.type = 2;
    w.Picture(p);
    w.Slice(0);
    w.Increment(1);
    w.ForwardNotCoded(p, 2, {}, {-2, 0});  // one sample left of the picture
    w.Increment(1);
    w.ForwardNotCoded(p, 2, {}, {2, 0});  // back to a zero vector: predicted
    ASSERT_EQ(t.Decode(0, w.Take()), VDEC_OK);
    const FrameSet& p1 = t.decoder().Channel(0)->backwardReference;
    EXPECT_EQ(MbLuma(t, p1, 0, 0), 16) << "the black start picture stays";
    EXPECT_EQ(MbLuma(t, p1, 1, 0), FlatValue(60));
}

// In a picture of a single macroblock a half-sample vector needs one row or column more than
// the reference has: the area is left as it was instead of reading past the plane.
TEST(PictureDecoding, HalfSampleVectorInATinyPictureLeavesTheAreaUnpredicted) {
    struct Case {
        const char* name;
        int motionType;
        std::vector<int> fieldSelects, deltas;
    };
    const Case cases[] = {
        {"frame vector, half a sample right", 2, {}, {1, 0}},
        {"field vectors, half a field row down", 1, {0, 1}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        TestDecoder t(16, 16);
        ASSERT_EQ(t.Decode(0, FlatIntraPicture(16, 16, Flat{60, 0, 0})), VDEC_OK);
        StreamWriter w;
        PictureParams p;
        p.type = 2;
        p.framePredFrameDct = 0;
        w.Picture(p);
        w.Slice(0);
        w.Increment(1);
        w.ForwardNotCoded(p, c.motionType, c.fieldSelects, c.deltas);
        ASSERT_EQ(t.Decode(0, w.Take()), VDEC_OK);
        const FrameSet& f = t.decoder().Channel(0)->backwardReference;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(f.plane[0][16 * y + x], 16) << c.name << " at " << x << "," << y;
        EXPECT_EQ(f.plane[1][0], FlatValue(0)) << c.name << ": chroma needs no half sample and is predicted";
    }
}

TEST(PictureDecoding, PPictureBeforeAnyIPicturePredictsFromBlack) {
    TestDecoder t(64, 32);
    ASSERT_EQ(t.Decode(0, CopyingPPicture(64, 32, true)), VDEC_OK);
    EXPECT_EQ(t.Sample(0, 0, 0), 16);
    EXPECT_EQ(t.Sample(1, 0, 0), 128);
}

TEST(PictureDecoding, ConcealmentVectorsAreReadWithIntraMacroblocks) {
    TestDecoder t(64, 32);
    StreamWriter w;
    w.Sequence(64, 32);
    PictureParams p;
    p.concealment = 1;
    w.Picture(p);
    for (int row = 0; row < 2; ++row) {
        w.Slice(row);
        int pred = 0;
        for (int x = 0; x < 4; ++x) {
            w.Increment(1);
            w.Code("1");
            w.MotionCode(x - 1);  // a concealment vector, then its marker bit
            w.MotionCode(1);
            w.Put(1, 1);
            for (int b = 0; b < 6; ++b) {
                w.DcDifferential(b >= 4, b == 0 ? 10 * x - pred : 0);
                w.EndOfBlock();
            }
            pred = 10 * x;
        }
    }
    ASSERT_EQ(t.Decode(0, w.Take()), VDEC_OK);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(MbLuma(t, t.Shown(), x, 1), FlatValue(10 * x));
}

// The quant matrix extension's intra matrix doubles the weights: a level then counts twice.
TEST(PictureDecoding, QuantMatrixExtensionReplacesTheIntraMatrix) {
    auto decode = [](bool doubledMatrix, int level) {
        StreamWriter w;
        w.Sequence(16, 16);
        if (doubledMatrix) {
            uint8_t zigzag[64];
            for (int k = 0; k < 64; ++k)
                zigzag[k] = static_cast<uint8_t>(2 * media::decoder::kDefaultIntraMatrix[media::decoder::kScan[0][k]]);
            w.QuantMatrixExtension(zigzag, nullptr, nullptr, nullptr);
        }
        PictureParams p;
        w.Picture(p);
        w.Slice(0, 4);
        w.Increment(1);
        w.Code("1");
        for (int b = 0; b < 6; ++b) {
            w.DcDifferential(b >= 4, 0);
            if (b == 0)
                w.Escape(2, level);
            w.EndOfBlock();
        }
        TestDecoder t(16, 16);
        EXPECT_EQ(t.Decode(0, w.Take()), VDEC_OK);
        return std::vector<uint8_t>(t.Shown().plane[0], t.Shown().plane[0] + 256);
    };
    const std::vector<uint8_t> doubled = decode(true, 10);
    EXPECT_EQ(doubled, decode(false, 20));
    EXPECT_NE(doubled, decode(false, 10));
}

// A dequantised coefficient beyond 2047 saturates: level 2047 at quantiser_scale 62 gives the
// same picture as level 2047 at quantiser_scale 1 (exactly 2047), where 16 bits would wrap.
TEST(PictureDecoding, SaturatesDequantisedCoefficients) {
    auto decode = [](int qScaleType, int quantiserScaleCode) {
        StreamWriter w;
        w.Sequence(16, 16);
        PictureParams p;
        p.qScaleType = qScaleType;
        w.Picture(p);
        w.Slice(0, quantiserScaleCode);
        w.Increment(1);
        w.Code("1");
        for (int b = 0; b < 6; ++b) {
            w.DcDifferential(b >= 4, 0);
            if (b == 0)
                w.Escape(0, 2047);  // raster position 1, weight 16
            w.EndOfBlock();
        }
        TestDecoder t(16, 16);
        EXPECT_EQ(t.Decode(0, w.Take()), VDEC_OK);
        return std::vector<uint8_t>(t.Shown().plane[0], t.Shown().plane[0] + 256);
    };
    const std::vector<uint8_t> saturated = decode(0, 31);
    EXPECT_EQ(saturated, decode(1, 1));
    EXPECT_NE(saturated[0], saturated[7]) << "the coefficient shows";
}

// Mismatch control: a block whose coefficients add up to an even number gets a 1 at the last
// position. Coded with that 1 explicitly (the sum then odd), it must decode to the same
// picture; this block is one where the 1 changes samples.
// Levels of the code table saturate too: +-40 at quantiser_scale 62 goes past the range
// and must give what the escaped extremes 2047 and -2048 give.
TEST(PictureDecoding, SaturatesLevelsOfTheCodeTable) {
    auto decode = [](auto&& writeCoefficient) {
        StreamWriter w;
        w.Sequence(16, 16);
        PictureParams p;
        w.Picture(p);
        w.Slice(0, 31);
        w.Increment(1);
        w.Code("1");
        for (int b = 0; b < 6; ++b) {
            w.DcDifferential(b >= 4, 0);
            if (b == 0)
                writeCoefficient(w);  // raster position 1, weight 16
            w.EndOfBlock();
        }
        TestDecoder t(16, 16);
        EXPECT_EQ(t.Decode(0, w.Take()), VDEC_OK);
        return std::vector<uint8_t>(t.Shown().plane[0], t.Shown().plane[0] + 256);
    };
    for (const bool negative : {false, true}) {
        const std::vector<uint8_t> coded = decode([&](StreamWriter& w) {
            w.Code("000000000010000");  // run 0, level 40
            w.Put(negative ? 1 : 0, 1);
        });
        const std::vector<uint8_t> escaped = decode([&](StreamWriter& w) { w.Escape(0, negative ? -2048 : 2047); });
        EXPECT_EQ(coded, escaped) << (negative ? "-40" : "+40");
        EXPECT_NE(coded[0], coded[7]) << "the coefficient shows";
    }
}

// A non-intra escape of level 0 is still a coefficient: ((2 * 0 + 1) * W * quantiser_scale)
// >> 5, here (16 * 16) >> 5 = 8 at the DC position, which lifts the predicted block by 1.
TEST(PictureDecoding, NonIntraEscapeOfLevelZeroCounts) {
    TestDecoder t(16, 16);
    ASSERT_EQ(t.Decode(0, FlatIntraPicture(16, 16, Flat{0, 0, 0})), VDEC_OK);
    StreamWriter w;
    PictureParams p;
    p.type = 2;
    w.Picture(p);
    w.Slice(0, 8);  // quantiser_scale 16
    w.Increment(1);
    w.Code("1");  // forward prediction, coded
    w.MotionCode(0);
    w.MotionCode(0);
    w.Code("1010");  // coded_block_pattern 32: block 0
    w.Escape(0, 0);
    w.EndOfBlock();
    ASSERT_EQ(t.Decode(0, w.Take()), VDEC_OK);
    const uint8_t* luma = t.decoder().Channel(0)->backwardReference.plane[0];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(luma[16 * y + x], 129) << x << "," << y;
    EXPECT_EQ(luma[8], 128) << "block 1 keeps the prediction";
}

TEST(PictureDecoding, MismatchControlTogglesTheLastCoefficient) {
    auto decode = [](bool explicitLast) {
        StreamWriter w;
        w.Sequence(16, 16);
        uint8_t intra[64];
        for (int k = 0; k < 64; ++k)
            intra[k] = media::decoder::kDefaultIntraMatrix[media::decoder::kScan[0][k]];
        intra[63] = 8;  // so that level 1 at the last position dequantises to exactly 1
        w.QuantMatrixExtension(intra, nullptr, nullptr, nullptr);
        PictureParams p;
        w.Picture(p);
        w.Slice(0, 1);  // quantiser_scale 2
        w.Increment(1);
        w.Code("1");
        for (int b = 0; b < 6; ++b) {
            w.DcDifferential(b >= 4, b == 0 ? -20 : 0);
            if (b == 0) {
                w.Escape(0, -32);  // -64 at raster position 1
                if (explicitLast)
                    w.Escape(61, 1);
            }
            w.EndOfBlock();
        }
        TestDecoder t(16, 16);
        EXPECT_EQ(t.Decode(0, w.Take()), VDEC_OK);
        return std::vector<uint8_t>(t.Shown().plane[0], t.Shown().plane[0] + 256);
    };
    EXPECT_EQ(decode(false), decode(true));
}

// Field pictures: each field is written as its own buffer, as the DVR sends pictures.
class FieldPictures : public ::testing::Test {
protected:
    static constexpr int kWidth = 32, kHeight = 64;  // two macroblock rows per field
    TestDecoder t{kWidth, kHeight, 1, VDEC_FORMAT_YUY2, 0};

    static std::vector<uint8_t> IntraField(int structure, int value, bool sequence) {
        return FlatIntraField(kWidth, kHeight, structure, value, sequence);
    }

    // The first luma sample of a row of the shown picture, or of the newest reference.
    uint8_t Row(int row) const { return t.Shown().plane[0][size_t(row) * kWidth]; }
    uint8_t NewRow(int row) const { return Current().plane[0][size_t(row) * kWidth]; }
    const FrameSet& Current() const { return t.decoder().Channel(0)->backwardReference; }
};

TEST_F(FieldPictures, APairMakesOneFrameShownAfterTheSecondField) {
    ASSERT_EQ(t.Decode(0, IntraField(1, 40, true)), VDEC_OK);
    EXPECT_EQ(t.decoder().Channel(0)->outputCount, 0u) << "a first field leaves the output as it was";
    EXPECT_EQ(t.Output()[0], 16);
    ASSERT_EQ(t.Decode(0, IntraField(2, -40, false)), VDEC_OK);
    for (int row = 0; row < kHeight; ++row)
        ASSERT_EQ(Row(row), FlatValue(row % 2 ? -40 : 40)) << row;
    EXPECT_EQ(t.Output()[2 * kWidth * 3], FlatValue(-40)) << "odd output row from the bottom field";
}

TEST_F(FieldPictures, SecondFieldPredictsFromTheFirstFieldOfItsFrame) {
    ASSERT_EQ(t.Decode(0, IntraField(1, 40, true)), VDEC_OK);
    ASSERT_EQ(t.Decode(0, IntraField(2, -40, false)), VDEC_OK);
    PictureParams p;
    p.type = 2;
    p.framePredFrameDct = 0;
    p.progressiveFrame = 0;
    // Top field, 16x8 prediction: upper halves from the top field (40), lower from the bottom (-40).
    StreamWriter top;
    p.structure = 1;
    top.Picture(p);
    for (int row = 0; row < 2; ++row) {
        top.Slice(row);
        for (int x = 0; x < 2; ++x) {
            top.Increment(1);
            top.Code("001");
            top.Put(2, 2);  // 16x8
            top.Put(0, 1);
            top.MotionCode(0);
            top.MotionCode(0);
            top.Put(1, 1);
            top.MotionCode(0);
            top.MotionCode(0);
        }
    }
    ASSERT_EQ(t.Decode(0, top.Take()), VDEC_OK);
    // Bottom field: field prediction from the top field, which is now the new first field.
    StreamWriter bottom;
    p.structure = 2;
    bottom.Picture(p);
    for (int row = 0; row < 2; ++row) {
        bottom.Slice(row);
        for (int x = 0; x < 2; ++x) {
            bottom.Increment(1);
            bottom.ForwardNotCoded(p, 1, {0}, {0, 0});
        }
    }
    ASSERT_EQ(t.Decode(0, bottom.Take()), VDEC_OK);
    for (int fieldRow = 0; fieldRow < kHeight / 2; ++fieldRow) {
        const int expected = FlatValue(fieldRow % 16 < 8 ? 40 : -40);
        ASSERT_EQ(NewRow(2 * fieldRow), expected) << "top field row " << fieldRow;
        ASSERT_EQ(NewRow(2 * fieldRow + 1), expected) << "bottom field row " << fieldRow;
    }
}

TEST_F(FieldPictures, DualPrimeAveragesBothParities) {
    ASSERT_EQ(t.Decode(0, IntraField(1, 40, true)), VDEC_OK);
    ASSERT_EQ(t.Decode(0, IntraField(2, -40, false)), VDEC_OK);
    PictureParams p;
    p.type = 2;
    p.structure = 1;
    p.framePredFrameDct = 0;
    p.progressiveFrame = 0;
    StreamWriter w;
    w.Picture(p);
    for (int row = 0; row < 2; ++row) {
        w.Slice(row);
        for (int x = 0; x < 2; ++x) {
            w.Increment(1);
            w.Code("001");
            w.Put(3, 2);  // dual prime: vector and dmvector per component
            w.MotionCode(0);
            w.Dmvector(0);
            w.MotionCode(0);
            w.Dmvector(0);
        }
    }
    ASSERT_EQ(t.Decode(0, w.Take()), VDEC_OK);
    // The opposite-parity vector points one field row up: the top row of the field has no
    // such prediction and keeps the same-parity one; below it both are averaged.
    const FrameSet& f = Current();
    EXPECT_EQ(f.plane[0][0], FlatValue(40));
    EXPECT_EQ(f.plane[0][size_t(2 * 16) * kWidth], (FlatValue(40) + FlatValue(-40) + 1) / 2);
}

TEST(FieldPictureBounds, OddMacroblockRowCountNeverWritesPastThePlanes) {
    // 15 macroblock rows: a field has 7 whole rows; an 8th slice must not be decoded.
    TestDecoder t(32, 240, 1, VDEC_FORMAT_YUY2, 1);
    for (int structure : {1, 2}) {
        StreamWriter w;
        if (structure == 1)
            w.Sequence(32, 240, 0);
        PictureParams p;
        p.structure = structure;
        p.framePredFrameDct = 0;
        p.progressiveFrame = 0;
        w.Picture(p);
        WriteIntraSlices(w, p, 2, 8, [](int, int) { return Flat{100, -100, 100}; });
        ASSERT_EQ(t.Decode(0, w.Take()), VDEC_OK);
    }
    const FrameSet& f = t.Shown();
    EXPECT_EQ(f.plane[0][size_t(223) * 32], FlatValue(100));
    EXPECT_EQ(f.plane[0][size_t(224) * 32], 16) << "the half macroblock row stays as it was";
    EXPECT_EQ(f.plane[0][size_t(239) * 32 + 31], 16);
    EXPECT_EQ(f.plane[1][0], FlatValue(-100)) << "chroma not overwritten by luma";
    EXPECT_EQ(f.plane[1][size_t(119) * 16 + 15], 128);
    EXPECT_EQ(f.plane[2][size_t(111) * 16], FlatValue(100));
    EXPECT_EQ(f.plane[2][size_t(119) * 16 + 15], 128);
}

}  // namespace
}  // namespace decoder_test

namespace decoder_test {
namespace {

// A combed picture: field DCT blocks give the top field rows one value, the bottom rows another.
std::vector<uint8_t> CombedPicture(int progressiveSequence) {
    StreamWriter w;
    w.Sequence(32, 32, progressiveSequence);
    PictureParams p;
    p.framePredFrameDct = 0;
    p.progressiveFrame = 0;
    w.Picture(p);
    for (int row = 0; row < 2; ++row) {
        w.Slice(row);
        for (int x = 0; x < 2; ++x) {
            w.Increment(1);
            w.Code("1");
            w.Put(1, 1);  // field DCT
            // Luma predictors run 40, 40, -40, -40 through the blocks of each macroblock.
            const int diffs[6] = {x == 0 ? 40 : 80, 0, -80, 0, 0, 0};
            for (int b = 0; b < 6; ++b) {
                w.DcDifferential(b >= 4, diffs[b]);
                w.EndOfBlock();
            }
        }
    }
    return w.Take();
}

TEST(Deinterlace, FiltersCombingOfInterlacedSequencesOnly) {
    struct Case {
        const char* what;
        int progressiveSequence, deinterlace;
        bool filtered;
    };
    const Case cases[] = {
        {"interlaced, filter on", 0, 1, true},
        {"interlaced, filter off", 0, 0, false},
        {"progressive sequence, filter on", 1, 1, false},
    };
    for (const Case& c : cases) {
        TestDecoder t(32, 32);
        t.decoder().SetDeinterlace(c.deinterlace);
        ASSERT_EQ(t.Decode(0, CombedPicture(c.progressiveSequence)), VDEC_OK) << c.what;
        auto luma = [&](int row) { return t.Output()[size_t(row) * 64 + 2]; };  // second pixel of the row
        for (int row = 0; row < 32; ++row) {
            // The last two odd rows are never filtered.
            const bool replaced = c.filtered && row % 2 == 1 && row < 29;
            const int expected = row % 2 == 0 || replaced ? FlatValue(40) : FlatValue(-40);
            ASSERT_EQ(luma(row), expected) << c.what << ", row " << row;
        }
        EXPECT_EQ(t.Shown().plane[0][32], FlatValue(-40)) << "the reference picture itself is never filtered";
    }
}

}  // namespace
}  // namespace decoder_test
