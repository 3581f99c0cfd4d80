// The bit reader and the header layer.
#include "media/decoder/bit_reader.h"
#include "media/decoder/elementary_stream.h"
#include "media/decoder/headers.h"
#include "tests/media/decoder/decoder_test_support.h"
#include "tests/media/decoder/synthetic_streams.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace decoder_test {
namespace {

using media::decoder::BitReader;
using media::decoder::HeaderResult;
using media::decoder::HeaderState;
using media::decoder::ReadPictureHeaders;

HeaderResult Read(const std::vector<uint8_t>& bytes, HeaderState& h) {
    BitReader r;
    r.Attach(bytes.data(), static_cast<int>(bytes.size()));
    return ReadPictureHeaders(r, h);
}

TEST(BitReader, ContinuesWithStartCodesPastTheEnd) {
    const uint8_t data[] = {0xA5, 0x0F};
    BitReader r;
    r.Attach(data, 2);
    EXPECT_EQ(r.Get(4), 0xAu);
    EXPECT_EQ(r.Get(12), 0x50Fu);
    EXPECT_EQ(r.Show(32), 0x00000100u) << "the filler spells picture start codes";
    r.Skip(3);
    r.NextStartCode();
    EXPECT_EQ(r.Get(32), 0x00000100u);
    EXPECT_EQ(r.Get(32), 0x00000100u);
}

TEST(BitReader, FindsStartCodesAfterByteAlignment) {
    const uint8_t data[] = {0xFF, 0x00, 0x00, 0x01, 0xB3, 0x00, 0x00, 0x00, 0x01, 0xB8};
    BitReader r;
    r.Attach(data, sizeof data);
    r.Skip(3);
    r.NextStartCode();
    EXPECT_EQ(r.Get(32), 0x000001B3u);
    r.NextStartCode();
    EXPECT_EQ(r.Get(32), 0x000001B8u);
    r.NextStartCode();
    EXPECT_EQ(r.Get(32), 0x00000100u);
}

TEST(Headers, EmptyBufferHoldsNoPicture) {
    HeaderState h;
    EXPECT_EQ(Read({}, h), HeaderResult::kNoPicture);
}

TEST(Headers, SequenceWithoutPictureStillUpdatesTheSequenceValues) {
    StreamWriter w;
    uint8_t custom[64];
    for (int k = 0; k < 64; ++k)
        custom[k] = static_cast<uint8_t>(k + 1);
    w.Sequence(720, 480, 0, 1, custom, custom);
    HeaderState h;
    EXPECT_EQ(Read(w.Take(), h), HeaderResult::kNoPicture);
    EXPECT_EQ(h.horizontalSize, 720);
    EXPECT_EQ(h.verticalSize, 480);
    EXPECT_EQ(h.progressiveSequence, 0);
    EXPECT_EQ(h.chromaFormat, 1);
    EXPECT_EQ(h.matrix[media::decoder::kIntraMatrix][1], 2) << "zig-zag position 1 is raster position 1";
    EXPECT_EQ(h.matrix[media::decoder::kIntraMatrix][8], 3) << "zig-zag position 2 is raster position 8";
    EXPECT_EQ(h.matrix[media::decoder::kChromaNonIntraMatrix][8], 3);

    // A later sequence header without matrices restores the defaults.
    StreamWriter plain;
    plain.Sequence(720, 480);
    Read(plain.Take(), h);
    EXPECT_EQ(0, std::memcmp(h.matrix[media::decoder::kIntraMatrix], media::decoder::kDefaultIntraMatrix, 64));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(h.matrix[media::decoder::kNonIntraMatrix][i], 16);
}

TEST(Headers, QuantMatrixExtensionLoadsOnlyWhatItCarries) {
    StreamWriter w;
    w.Sequence(64, 32);
    uint8_t chroma[64];
    std::memset(chroma, 99, 64);
    w.QuantMatrixExtension(nullptr, nullptr, chroma, nullptr);
    HeaderState h;
    Read(w.Take(), h);
    EXPECT_EQ(0, std::memcmp(h.matrix[media::decoder::kIntraMatrix], media::decoder::kDefaultIntraMatrix, 64));
    EXPECT_EQ(h.matrix[media::decoder::kChromaIntraMatrix][63], 99);
    EXPECT_EQ(h.matrix[media::decoder::kChromaNonIntraMatrix][63], 16);
}

TEST(Headers, GroupAndUserDataChangeNothing) {
    StreamWriter plain, extra;
    plain.Sequence(64, 32);
    plain.Picture(PictureParams{});
    extra.Sequence(64, 32);
    extra.GroupOfPictures();
    extra.UserData("camera 3");
    extra.Picture(PictureParams{});
    extra.UserData("after the picture header");
    HeaderState a, b;
    ASSERT_EQ(Read(plain.Take(), a), HeaderResult::kPictureAfterSequence);
    ASSERT_EQ(Read(extra.Take(), b), HeaderResult::kPictureAfterSequence);
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
}

TEST(Headers, TallPicturesCarryTheSliceVerticalPositionExtension) {
    StreamWriter w;
    w.Sequence(16, 2816);
    w.Picture(PictureParams{});
    w.StartCode(0x05);
    w.Put(1, 3);   // slice_vertical_position_extension
    w.Put(7, 5);   // quantiser_scale_code
    w.Put(0, 1);
    const std::vector<uint8_t> bytes = w.Take();
    BitReader r;
    r.Attach(bytes.data(), static_cast<int>(bytes.size()));
    HeaderState h;
    ASSERT_EQ(ReadPictureHeaders(r, h), HeaderResult::kPictureAfterSequence);
    r.NextStartCode();
    r.Skip(32);
    EXPECT_EQ(media::decoder::ReadSliceHeader(r, h), 1);
    EXPECT_EQ(h.quantiserScale, 14);
}

TEST(Headers, SplitsAStreamIntoPictures) {
    std::vector<uint8_t> stream = FlatIntraPicture(32, 32, Flat{});
    for (int i = 0; i < 2; ++i) {
        const std::vector<uint8_t> next = FlatIntraPicture(32, 32, Flat{}, false);
        stream.insert(stream.end(), next.begin(), next.end());
    }
    const auto units = media::decoder::SplitPictures(stream.data(), stream.size());
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].offset, 0u) << "the sequence header goes with the first picture";
    int width = 0, height = 0;
    ASSERT_TRUE(media::decoder::ReadStreamSize(stream.data(), stream.size(), width, height));
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
}

// Every prefix of real pictures, each in a buffer of exactly its size (the sanitizers
// watch the bytes after it), decodes without reading past the end.
TEST(Headers, EveryTruncationDecodesWithinTheBuffer) {
    const fs::path dir = testing_support::MakeTempDir("truncation");
    const std::vector<uint8_t> stream =
        ReadFile(MakeFfmpegStream(dir, "cut", 64, 48, 3, "-g 3 -bf 1 -b:v 1M -flags +ildct+ilme"));
    const auto units = media::decoder::SplitPictures(stream.data(), stream.size());
    TestDecoder t(64, 48);
    for (const auto& unit : units) {
        for (size_t length = 0; length <= unit.length; ++length) {
            std::unique_ptr<uint8_t[]> exact(new uint8_t[length ? length : 1]);
            std::memcpy(exact.get(), stream.data() + unit.offset, length);
            const int status = t.decoder().DecodeFrame(0, exact.get(), static_cast<int>(length));
            // Cuts inside headers may look like anything (a start code with the filler's code
            // byte, an MPEG-1 style picture header); only the status codes may come back.
            ASSERT_TRUE(status >= VDEC_OK && status <= VDEC_NO_SEQUENCE) << status;
        }
    }
}

}  // namespace
}  // namespace decoder_test
