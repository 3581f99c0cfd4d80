/*
 * Tests CJpegCoefCodec, which reads a baseline JPEG down to its quantised coefficients, lets a
 * caller change the luminance plane and writes a JPEG again. libjpeg serves as the oracle: it
 * makes input files, reads the coefficients of the same bytes and of the codec's output, and shows
 * the reference picture. Broken headers and odd scans come from CraftedJpeg and ScanWriter
 * instead. The codec keeps its planes between calls, so Decode must succeed before
 * EncodeCoefficients or a look at a plane; after a failed Decode no planes remain.
 */
#include "media/still/jpeg_coef_codec.h"

#include "tests/media/still/crafted_jpeg.h"
#include "tests/media/still/jpeg_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

using media::CJpegCoefCodec;
using namespace still_test;

namespace {

// One input for the oracle. The options start with quality and sampling, then restart interval and
// optimised tables; those left out take their default values.
struct OracleCase {
    int width;
    int height;
    EncodeOptions options;
};

std::string Describe(const OracleCase& c) {
    return std::to_string(c.width) + "x" + std::to_string(c.height) + " q" + std::to_string(c.options.quality) +
           " " + SamplingName(c.options.sampling) + " restart " + std::to_string(c.options.restartInterval) +
           (c.options.optimizeHuffman ? " optimised tables" : "");
}

// Sizes, qualities and samplings libjpeg writes, with and without restart markers and with
// the typical or optimised Huffman tables.
const OracleCase kOracleCases[] = {
    {720, 480, {50, Sampling::k420}},
    {352, 240, {50, Sampling::k420}},
    {350, 238, {75, Sampling::k420}},
    {1, 1, {50, Sampling::k420}},
    {33, 17, {95, Sampling::k444}},
    {64, 48, {10, Sampling::k422}},
    {40, 56, {100, Sampling::k440}},
    {72, 24, {50, Sampling::k411}},
    {50, 30, {75, Sampling::kGrey}},
    {96, 64, {50, Sampling::k420, 1}},
    {100, 60, {60, Sampling::k422, 7}},
    {80, 80, {85, Sampling::k420, 0, true}},
    {17, 9, {30, Sampling::k444, 2, true}},
    {45, 37, {50, Sampling::kGrey, 3}},
};

std::vector<uint8_t> LibjpegFile(const OracleCase& c) {
    return EncodeWithLibjpeg(MakeTestPicture(c.width, c.height), c.width, c.height, c.options);
}

std::vector<int16_t> LuminanceCopy(CJpegCoefCodec& codec) {
    // A copy, so that tests can change coefficients while the codec keeps its own. GetPlaneSize
    // counts coefficients, not bytes. Call this after a successful Decode, as the plane pointer is
    // null otherwise.
    return std::vector<int16_t>(codec.GetLuminancePlane(), codec.GetLuminancePlane() + codec.GetPlaneSize());
}

TEST(JpegCoefCodec, ReadsTheCoefficientsLibjpegReads) {
    for (const OracleCase& c : kOracleCases) {
        SCOPED_TRACE(Describe(c));
        const std::vector<uint8_t> jpeg = LibjpegFile(c);
        ASSERT_FALSE(jpeg.empty());
        CJpegCoefCodec codec;
        ASSERT_TRUE(codec.Decode(jpeg.data(), jpeg.size())) << codec.GetError();
        EXPECT_EQ(CompareWithOracle(codec, ReadCoefficientsWithLibjpeg(jpeg)), "");
        // Planes cover whole MCUs. For 350 x 238 in 4:2:0 an MCU is 16 x 16, so 22 x 15 of them
        // give a plane of 352 x 240; a 1 x 1 picture gets 16 x 16.
        const int mcuWidth = 8 * codec.GetMaxH();
        const int mcuHeight = 8 * codec.GetMaxV();
        EXPECT_EQ(codec.GetPlaneWidth(), (c.width + mcuWidth - 1) / mcuWidth * mcuWidth);
        EXPECT_EQ(codec.GetPlaneHeight(), (c.height + mcuHeight - 1) / mcuHeight * mcuHeight);
    }
}

TEST(JpegCoefCodec, WritesCoefficientsThatLibjpegReadsBackUnchanged) {
    for (const OracleCase& c : kOracleCases) {
        SCOPED_TRACE(Describe(c));
        const std::vector<uint8_t> jpeg = LibjpegFile(c);
        CJpegCoefCodec codec;
        ASSERT_TRUE(codec.Decode(jpeg.data(), jpeg.size())) << codec.GetError();
        const std::vector<int16_t> luminance = LuminanceCopy(codec);
        // Just the luminance is passed in; chroma, tables and sampling have to come from what
        // Decode stored.
        const uint8_t* written = codec.EncodeCoefficients(c.width, c.height, luminance);
        ASSERT_NE(written, nullptr) << codec.GetError();
        const std::vector<uint8_t> output(written, written + codec.GetEncodedLength());

        // Tables follow the start marker directly (no APP0); the end marker closes it.
        ASSERT_GT(output.size(), 4u);
        EXPECT_EQ(output[0], 0xFF);
        EXPECT_EQ(output[1], 0xD8);
        EXPECT_EQ(output[3], 0xDB);
        EXPECT_EQ(output[output.size() - 2], 0xFF);
        EXPECT_EQ(output.back(), 0xD9);

        // Closes the circle both ways: libjpeg reads the new file as the codec holds it, and a
        // second codec reads the new file as libjpeg reads the first.
        EXPECT_EQ(CompareWithOracle(codec, ReadCoefficientsWithLibjpeg(output)), "");
        CJpegCoefCodec again;
        ASSERT_TRUE(again.Decode(output.data(), output.size())) << again.GetError();
        EXPECT_EQ(CompareWithOracle(again, ReadCoefficientsWithLibjpeg(jpeg)), "");
    }
}

// A 64 x 8 picture coded 4:4:4: one row of eight luminance blocks to shape by hand.
struct BlockRow {
    std::vector<uint8_t> jpeg = EncodeWithLibjpeg(MakeTestPicture(64, 8, 3), 64, 8, {50, Sampling::k444});
    CJpegCoefCodec codec;
    std::vector<int16_t> plane;
    BlockRow() {
        EXPECT_TRUE(codec.Decode(jpeg.data(), jpeg.size())) << codec.GetError();
        plane = LuminanceCopy(codec);
    }
    // A block holds 64 coefficients in zigzag order with the DC value first; block n covers the
    // eight pixel columns from 8n on.
    int16_t* Block(int index) { return plane.data() + index * 64; }
    // Leaves the DC value alone, so the DC differences of neighbouring blocks do not move.
    void ClearAc(int index) { std::fill_n(Block(index) + 1, 63, 0); }
};

TEST(JpegCoefCodec, CodesRunsAndTheEdgesOfTheBaselineRange) {
    BlockRow row;
    // Odd positions get -6, -3, 0, 3 or 6 and even ones 0. This gives runs of one zero, or of
    // three where z % 5 is 2, as around position 7.
    for (int z = 1; z < 64; ++z) row.Block(0)[z] = static_cast<int16_t>(z % 2 ? (z % 5 - 2) * 3 : 0);
    row.Block(0)[63] = 5;  // last position non-zero: no end-of-block code
    row.ClearAc(1);
    row.Block(1)[36] = -7;  // 35 zeros first: two ZRL codes, then run 3
    row.ClearAc(2);
    // 1023 is the largest AC magnitude baseline allows, 10 bits. Position 63 then follows 60
    // zeros: three ZRL codes and a run of 12.
    row.Block(2)[1] = 1023;
    row.Block(2)[2] = -1023;
    row.Block(2)[63] = -1;
    row.Block(3)[0] = 1023;
    // 2047 is the largest magnitude of an 11-bit DC difference, the widest category in baseline.
    row.Block(4)[0] = -1024;  // DC difference -2047
    row.ClearAc(5);
    // Positions 1 to 16 are zero: one ZRL code and then a run of 0.
    row.Block(5)[17] = 3;  // exactly sixteen zeros first
    row.ClearAc(6);
    // Three ZRL codes and a run of 14.
    row.Block(6)[63] = 2;  // 62 zeros first
    // An end-of-block code straight after the DC value.
    row.ClearAc(7);

    const uint8_t* written = row.codec.EncodeCoefficients(64, 8, row.plane);
    ASSERT_NE(written, nullptr) << row.codec.GetError();
    const std::vector<uint8_t> output(written, written + row.codec.GetEncodedLength());

    const LibjpegCoefficients oracle = ReadCoefficientsWithLibjpeg(output);
    ASSERT_TRUE(oracle.ok);
    // libjpeg keeps coefficients in natural order and the codec in zigzag order, so kZigzag[z]
    // gives the natural place of position z.
    for (int b = 0; b < 8; ++b)
        for (int z = 0; z < 64; ++z)
            ASSERT_EQ(oracle.components[0].Block(b, 0)[kZigzag[z]], row.Block(b)[z])
                << "block " << b << " position " << z;
    CJpegCoefCodec again;
    ASSERT_TRUE(again.Decode(output.data(), output.size())) << again.GetError();
    EXPECT_TRUE(std::equal(row.plane.begin(), row.plane.end(), again.GetLuminancePlane()));
}

TEST(JpegCoefCodec, RefusesToWriteWhatBaselineCannotCode) {
    struct Case {
        const char* name;
        std::function<void(BlockRow&)> change;
    };
    // 1024 needs 11 bits where an AC value may have 10, and a difference of 2048 needs 12 where DC
    // may have 11. DC changes are made relative to the block before, since the difference is what
    // is coded.
    const Case cases[] = {
        {"AC value 1024", [](BlockRow& r) { r.Block(2)[5] = 1024; }},
        {"AC value -1024", [](BlockRow& r) { r.Block(0)[63] = -1024; }},
        {"DC difference 2048", [](BlockRow& r) { r.Block(1)[0] = static_cast<int16_t>(r.Block(0)[0] + 2048); }},
        {"DC difference -2048", [](BlockRow& r) { r.Block(4)[0] = static_cast<int16_t>(r.Block(3)[0] - 2048); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockRow row;
        c.change(row);
        EXPECT_EQ(row.codec.EncodeCoefficients(64, 8, row.plane), nullptr);
        EXPECT_EQ(row.codec.GetEncodedLength(), 0);
        EXPECT_FALSE(row.codec.GetError().empty());
    }

    BlockRow row;
    EXPECT_EQ(row.codec.EncodeCoefficients(48, 8, row.plane), nullptr) << "a size other than the decoded one";
    EXPECT_EQ(row.codec.EncodeCoefficients(64, 8, std::span(row.plane).first(row.plane.size() - 1)), nullptr)
        << "a plane too small for the picture";
    CJpegCoefCodec empty;
    EXPECT_EQ(empty.EncodeCoefficients(64, 8, row.plane), nullptr) << "nothing decoded";
}

TEST(JpegCoefCodec, RebuildsThePictureLibjpegShows) {
    const OracleCase cases[] = {
        {64, 48, {50, Sampling::k444}},
        {350, 238, {75, Sampling::k420}},
        {50, 30, {90, Sampling::kGrey}},
    };
    for (const OracleCase& c : cases) {
        SCOPED_TRACE(Describe(c));
        const std::vector<uint8_t> jpeg = LibjpegFile(c);
        const DecodedPicture reference = DecodeWithLibjpeg(jpeg);
        ASSERT_TRUE(reference.ok);
        CJpegCoefCodec codec;
        ASSERT_TRUE(codec.Decode(jpeg.data(), jpeg.size())) << codec.GetError();
        const uint8_t* picture = codec.GetPicture();
        ASSERT_NE(picture, nullptr);
        const int stride = codec.GetPictureStride();
        // Rows are padded like a bitmap's: 350 pixels take 1050 bytes, so their stride is at least
        // 1052.
        EXPECT_EQ(stride % 4, 0);
        EXPECT_GE(stride, c.width * 3);

        int worst = 0;
        double total = 0;
        for (int y = 0; y < c.height; ++y) {
            const uint8_t* ours = picture + static_cast<std::size_t>(c.height - 1 - y) * stride;  // bottom-up
            const uint8_t* theirs = reference.rgb.data() + static_cast<std::size_t>(y) * c.width * 3;
            for (int x = 0; x < c.width; ++x) {
                for (int channel = 0; channel < 3; ++channel) {
                    // The codec's picture is blue first, libjpeg's red first: channel 0 is read at
                    // offset 2 here and at offset 0 there. Both bytes widen to int, so the
                    // difference can be negative before abs.
                    const int difference = std::abs(ours[x * 3 + 2 - channel] - theirs[x * 3 + channel]);
                    worst = std::max(worst, difference);
                    total += difference;
                }
            }
        }
        // Truncation in the transform and the colour conversion costs a level or two.
        EXPECT_LE(worst, 6);
        // The worst case bounds single samples; the mean catches a slight shift of the whole
        // picture that stays within 6.
        EXPECT_LT(total / (c.width * c.height * 3.0), 1.5);
    }
    EXPECT_EQ(CJpegCoefCodec().GetPicture(), nullptr);
}

TEST(JpegCoefCodec, CaptureSizedPlanesKeepChromaAtTheMcuCorner) {
    const std::vector<uint8_t> jpeg = LibjpegFile({720, 480, {50, Sampling::k420}});
    CJpegCoefCodec codec;
    ASSERT_TRUE(codec.Decode(jpeg.data(), jpeg.size()));
    EXPECT_EQ(codec.GetWidth(), 720);
    EXPECT_EQ(codec.GetHeight(), 480);
    EXPECT_EQ(codec.GetPlaneSize(), 5400u * 64);  // 90 x 60 luminance blocks, 45 x 30 MCUs
    const LibjpegCoefficients oracle = ReadCoefficientsWithLibjpeg(jpeg);
    ASSERT_EQ(oracle.components[1].blocksWide, 45);
    // The chroma block of MCU (m, r) sits at luminance block (2m, 2r); the others stay 0.
    const int m = 44, r = 29;
    const int16_t* cb = codec.GetCbPlane();
    // This is the last MCU: luminance column 88, row 58, so block 58 * 90 + 88 = 5308 of 5400.
    // Packed 45 blocks wide, as the oracle has it, the same block would be number 29 * 45 + 44 =
    // 1349.
    const int16_t* corner = cb + (static_cast<std::size_t>(2 * r) * 90 + 2 * m) * 64;
    for (int z = 0; z < 64; ++z) EXPECT_EQ(corner[z], oracle.components[1].Block(m, r)[kZigzag[z]]);
    // The block to the right, 5309, belongs to the same MCU in luminance but has no chroma of its
    // own.
    const int16_t* beside = cb + (static_cast<std::size_t>(2 * r) * 90 + 2 * m + 1) * 64;
    EXPECT_TRUE(std::all_of(beside, beside + 64, [](int16_t v) { return v == 0; }));
}

TEST(JpegCoefCodec, KeepsEachTableOfAQuantisationSegmentWithSeveral) {
    const std::vector<uint8_t> jpeg = LibjpegFile({352, 240, {50, Sampling::k420}});
    // libjpeg writes one table per segment: join the two into one segment of 132 bytes.
    std::vector<uint8_t> joined;
    std::size_t first = 0;
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB) {
            first = i;
            break;
        }
    }
    ASSERT_NE(first, 0u);
    // A segment with one 8-bit table is 2 marker bytes plus a length of 67, so the next one must
    // begin 69 bytes on. The splice below depends on the two being neighbours.
    ASSERT_EQ(jpeg[first + 2 + 67], 0xFF);
    ASSERT_EQ(jpeg[first + 2 + 68], 0xDB);
    joined.assign(jpeg.begin(), jpeg.begin() + first);
    // 0x84 = 132 = 2 length bytes + 2 * 65, where 65 is an id byte and 64 values.
    joined.insert(joined.end(), {0xFF, 0xDB, 0x00, 0x84});
    joined.insert(joined.end(), jpeg.begin() + first + 4, jpeg.begin() + first + 4 + 65);
    // Skips the second segment's marker and length, so its table follows the first one directly;
    // the rest of the file is unchanged.
    joined.insert(joined.end(), jpeg.begin() + first + 4 + 69, jpeg.end());

    CJpegCoefCodec codec;
    ASSERT_TRUE(codec.Decode(joined.data(), joined.size())) << codec.GetError();
    ASSERT_NE(codec.GetQuantTable(0), nullptr);
    ASSERT_NE(codec.GetQuantTable(1), nullptr);
    // The pointers are followed, so this compares values: the second table must not have taken the
    // place of the first.
    EXPECT_NE(*codec.GetQuantTable(0), *codec.GetQuantTable(1));
    EXPECT_EQ(CompareWithOracle(codec, ReadCoefficientsWithLibjpeg(jpeg)), "");
}

// Two grey blocks with DC differences +5 and +3 and a restart interval of one MCU.
std::vector<uint8_t> TwoBlocksWithRestart(bool markerPresent) {
    // The default 16 x 8 size gives two blocks in one component, so a one-MCU interval ends
    // between them.
    CraftedJpeg file;
    file.restartInterval = 1;
    ScanWriter scan;
    scan.DcSymbol(3);  // category 3: +5
    scan.Put(5, 3);
    scan.AcSymbol(kEob);
    // RestartMarker pads to a byte boundary first; without it the second block's bits follow
    // directly.
    if (markerPresent) scan.RestartMarker(0);
    scan.DcSymbol(2);  // category 2: +3
    scan.Put(3, 2);
    scan.AcSymbol(kEob);
    file.scan = scan.Finish();
    return file.Bytes();
}

TEST(JpegCoefCodec, RestartMarkerResetsThePredictionAndAMissingOneIsNotSearchedFor) {
    CJpegCoefCodec codec;
    const std::vector<uint8_t> withMarker = TwoBlocksWithRestart(true);
    ASSERT_TRUE(codec.Decode(withMarker.data(), withMarker.size())) << codec.GetError();
    // The marker sets the prediction back to 0, so the second block is 0 + 3.
    EXPECT_EQ(codec.GetLuminancePlane()[0], 5);
    EXPECT_EQ(codec.GetLuminancePlane()[64], 3);
    EXPECT_EQ(CompareWithOracle(codec, ReadCoefficientsWithLibjpeg(withMarker)), "");

    const std::vector<uint8_t> withoutMarker = TwoBlocksWithRestart(false);
    ASSERT_TRUE(codec.Decode(withoutMarker.data(), withoutMarker.size())) << codec.GetError();
    EXPECT_EQ(codec.GetLuminancePlane()[0], 5);
    // With no marker to read, decoding goes on with the old prediction: 5 + 3 = 8.
    EXPECT_EQ(codec.GetLuminancePlane()[64], 8);
}

// A valid two-block grey picture to break one field at a time.
CraftedJpeg ValidCrafted() {
    CraftedJpeg file;
    ScanWriter scan;
    // The first block gets DC +1 and +1 at position 1; the second repeats the DC value and is
    // otherwise zero.
    scan.DcSymbol(1);
    scan.Put(1, 1);
    scan.AcSymbol(kRun0Size1);
    scan.Put(1, 1);
    scan.AcSymbol(kEob);
    scan.DcSymbol(0);
    scan.AcSymbol(kEob);
    file.scan = scan.Finish();
    return file;
}

std::vector<uint8_t> ScanOf(const std::function<void(ScanWriter&)>& write) {
    ScanWriter scan;
    write(scan);
    return scan.Finish();
}

// Counts and symbol bytes are given apart so they can disagree, as with ten codes announced and
// five bytes present. counts is filled up to the 16 entries a table needs, and the symbols are all
// 0x01.
std::vector<uint8_t> HuffmanSegment(int classId, std::vector<uint8_t> counts, int symbolBytes) {
    std::vector<uint8_t> body = {static_cast<uint8_t>(classId)};
    counts.resize(16, 0);
    body.insert(body.end(), counts.begin(), counts.end());
    body.insert(body.end(), static_cast<std::size_t>(symbolBytes), 0x01);
    const std::size_t length = body.size() + 2;
    std::vector<uint8_t> segment = {0xFF, 0xC4, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    segment.insert(segment.end(), body.begin(), body.end());
    return segment;
}

TEST(JpegCoefCodec, RefusesMalformedFilesCleanly) {
    {
        const std::vector<uint8_t> valid = ValidCrafted().Bytes();
        CJpegCoefCodec codec;
        // The unchanged picture must decode, or the refusals below would prove nothing about the
        // field changed.
        ASSERT_TRUE(codec.Decode(valid.data(), valid.size())) << codec.GetError();
        ASSERT_EQ(codec.GetLuminancePlane()[1], 1);
    }
    struct Case {
        const char* name;
        std::function<void(CraftedJpeg&)> change;
        const char* reason;  // part of the error text: the check meant to catch it
    };
    const Case cases[] = {
        {"no components", [](CraftedJpeg& f) { f.frameComponents.clear(); }, "0 components"},
        {"four components",
         [](CraftedJpeg& f) { f.frameComponents = {1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0, 4, 0x11, 0}; }, "4 components"},
        {"two components with one id", [](CraftedJpeg& f) { f.frameComponents = {1, 0x11, 0, 1, 0x11, 0}; }, "one id"},
        {"sampling factor 0", [](CraftedJpeg& f) { f.frameComponents = {1, 0x01, 0}; }, "sampling factors"},
        {"sampling factor 5", [](CraftedJpeg& f) { f.frameComponents = {1, 0x51, 0}; }, "sampling factors"},
        {"more than ten blocks in an MCU",
         [](CraftedJpeg& f) { f.frameComponents = {1, 0x22, 0, 2, 0x22, 0, 3, 0x22, 0}; }, "10 blocks"},
        {"zero width", [](CraftedJpeg& f) { f.width = 0; }, "without a width"},
        {"zero height", [](CraftedJpeg& f) { f.height = 0; }, "without a width"},
        {"huge dimensions", [](CraftedJpeg& f) { f.width = f.height = 65535; }, "larger than"},
        {"12-bit samples", [](CraftedJpeg& f) { f.precision = 12; }, "precision"},
        {"progressive frame", [](CraftedJpeg& f) { f.frameMarker = 0xC2; }, "not a baseline"},
        {"quantisation table id 4 in the frame", [](CraftedJpeg& f) { f.frameComponents = {1, 0x11, 4}; },
         "out of range in the frame"},
        {"quantisation table id 4", [](CraftedJpeg& f) { f.quantTableByte = 0x04; }, "quantisation table id 4"},
        {"16-bit quantisation table", [](CraftedJpeg& f) { f.quantTableByte = 0x10; }, "16-bit"},
        {"undefined quantisation table", [](CraftedJpeg& f) { f.frameComponents = {1, 0x11, 2}; },
         "undefined quantisation"},
        {"Huffman class 2", [](CraftedJpeg& f) { f.dcTableByte = 0x20; }, "class/id"},
        {"Huffman id 4", [](CraftedJpeg& f) { f.acTableByte = 0x14; }, "class/id"},
        {"Huffman counts above 256",
         [](CraftedJpeg& f) { f.extraSegments = HuffmanSegment(0x01, std::vector<uint8_t>(16, 17), 272); },
         "more than 256"},
        {"Huffman symbols past the segment",
         [](CraftedJpeg& f) { f.extraSegments = HuffmanSegment(0x01, {0, 0, 0, 10}, 5); }, "past their segment"},
        {"Huffman codes that do not fit their lengths",
         [](CraftedJpeg& f) { f.extraSegments = HuffmanSegment(0x01, {3}, 3); }, "do not form a code"},
        {"scan uses an undefined table", [](CraftedJpeg& f) { f.scanComponents = {1, 0x22}; }, "undefined Huffman"},
        {"scan table id 4", [](CraftedJpeg& f) { f.scanComponents = {1, 0x04}; }, "out of range in the scan"},
        {"scan component not in the frame", [](CraftedJpeg& f) { f.scanComponents = {7, 0x00}; }, "not in the frame"},
        {"scan without every component",
         [](CraftedJpeg& f) { f.frameComponents = {1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0}; }, "every component"},
        {"unsupported marker before the scan",
         [](CraftedJpeg& f) { f.extraSegments = {0xFF, 0xDC, 0x00, 0x04, 0x00, 0x08}; }, "unsupported marker"},
        {"second frame header",
         [](CraftedJpeg& f) { f.extraSegments = {0xFF, 0xC0, 0, 11, 8, 0, 8, 0, 16, 1, 1, 0x11, 0}; }, "second frame"},
        {"run past coefficient 63",
         [](CraftedJpeg& f) {
             f.scan = ScanOf([](ScanWriter& s) {
                 s.DcSymbol(0);
                 // Each code skips 15 zeros and sets one value: positions 16, 32, 48 and then 64,
                 // one past the end.
                 for (int i = 0; i < 4; ++i) s.AcSymbol(kRun15Size1), s.Put(1, 1);
             });
         }, "past coefficient 63"},
        {"zero runs past coefficient 63",
         [](CraftedJpeg& f) {
             f.scan = ScanOf([](ScanWriter& s) {
                 s.DcSymbol(0);
                 // From position 1, three codes lead to 49 and the fourth to 65.
                 for (int i = 0; i < 4; ++i) s.AcSymbol(kZrl);
             });
         }, "past coefficient 63"},
        {"code longer than 16 bits",
         [](CraftedJpeg& f) { f.scan = ScanOf([](ScanWriter& s) { s.Put(0xFFFFFF, 24); }); }, "invalid Huffman code"},
        {"DC category beyond baseline", [](CraftedJpeg& f) { f.dcSymbols[0] = 12; }, "DC difference beyond"},
        {"AC size beyond baseline", [](CraftedJpeg& f) { f.acSymbols[kRun0Size1] = 0x0B; }, "AC value beyond"},
        {"DC value beyond baseline",
         [](CraftedJpeg& f) {
             // An 11-bit difference of 2047 is codable in itself; the second one brings the sum to
             // 4094.
             f.dcSymbols[6] = 11;
             f.scan = ScanOf([](ScanWriter& s) {
                 for (int i = 0; i < 2; ++i) s.DcSymbol(6), s.Put(2047, 11), s.AcSymbol(kEob);
             });
         }, "DC value beyond"},
        {"no scan data", [](CraftedJpeg& f) { f.scan.clear(); }, "ends before"},
        {"scan data for one block of two",
         [](CraftedJpeg& f) {
             f.scan = ScanOf([](ScanWriter& s) {
                 // The block takes 3 + 6 + 3 * 5 + 4 = 28 bits and is padded with four ones. The
                 // second block therefore starts with 111, which is no DC code, as the seven codes
                 // end at 110.
                 s.DcSymbol(6), s.Put(0, 6);
                 for (int i = 0; i < 3; ++i) s.AcSymbol(kRun14Size1), s.Put(0, 1);
                 s.AcSymbol(kEob);
             });
         }, "invalid Huffman code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CraftedJpeg file = ValidCrafted();
        c.change(file);
        const std::vector<uint8_t> bytes = file.Bytes();
        CJpegCoefCodec codec;
        EXPECT_FALSE(codec.Decode(bytes.data(), bytes.size()));
        EXPECT_NE(codec.GetError().find(c.reason), std::string::npos) << codec.GetError();
        EXPECT_FALSE(codec.HasPlanes());
        EXPECT_EQ(codec.GetLuminancePlane(), nullptr);
    }

    const std::vector<uint8_t> progressive =
        EncodeWithLibjpeg(MakeTestPicture(32, 32), 32, 32, {75, Sampling::k420, 0, false, true});
    CJpegCoefCodec codec;
    EXPECT_FALSE(codec.Decode(progressive.data(), progressive.size()));
    EXPECT_EQ(codec.GetWidth(), 0) << "no baseline frame header was read";
    // A null pointer is refused even with a length of 100.
    EXPECT_FALSE(codec.Decode(nullptr, 100));
}

TEST(JpegCoefCodec, FailsOnEveryCutOfTheDataAndIgnoresWhatSurroundsThePicture) {
    const std::vector<uint8_t> jpeg = LibjpegFile({32, 16, {50, Sampling::k420, 1}});
    const LibjpegCoefficients oracle = ReadCoefficientsWithLibjpeg(jpeg);
    CJpegCoefCodec codec;
    // Stops before the cut that removes just the two-byte end marker, since that one has to
    // decode.
    for (std::size_t length = 0; length + 2 < jpeg.size(); ++length) {
        const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(length));
        ASSERT_FALSE(codec.Decode(cut.data(), cut.size())) << "cut at " << length;
        ASSERT_FALSE(codec.HasPlanes());
    }
    // Without its end marker the scan is still whole.
    ASSERT_TRUE(codec.Decode(jpeg.data(), jpeg.size() - 2)) << codec.GetError();
    EXPECT_EQ(CompareWithOracle(codec, oracle), "");

    // Bytes before the start marker and a capture trailer after the end marker.
    std::vector<uint8_t> surrounded = {0x00, 0xFF, 0x12, 0x34};
    surrounded.insert(surrounded.end(), jpeg.begin(), jpeg.end());
    // Eleven bytes: a head naming channel 3 and one record, 2006-11-20 12:34:56.
    surrounded.insert(surrounded.end(), {0x00, 0x04, 0x02, 0x00, 0xD6, 0x07, 0x0B, 0x14, 0x0C, 0x22, 0x38});
    ASSERT_TRUE(codec.Decode(surrounded.data(), surrounded.size())) << codec.GetError();
    EXPECT_EQ(CompareWithOracle(codec, oracle), "");
}

}  // namespace
