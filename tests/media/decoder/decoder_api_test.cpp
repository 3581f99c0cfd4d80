// The entry points: states, sizing, status codes, channels, refused streams.
#include "media/decoder/video_decoder.h"
#include "tests/media/decoder/decoder_test_support.h"
#include "tests/media/decoder/synthetic_streams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace decoder_test {
namespace {

using media::decoder::Decoder;

std::vector<uint8_t> SequenceOnly(int width, int height) {
    StreamWriter w;
    w.Sequence(width, height);
    return w.Take();
}

TEST(DecoderInterface, FollowsItsStateTable) {
    Decoder d;
    unsigned char* out[VDEC_MAX_CHANNELS] = {};
    const std::vector<uint8_t> picture = FlatIntraPicture(352, 240, Flat{}, false);
    const std::vector<uint8_t> sequencePicture = FlatIntraPicture(352, 240, Flat{});
    const std::vector<uint8_t> sequence = SequenceOnly(352, 240);
    auto decode = [&](const std::vector<uint8_t>& b) {
        return d.DecodeFrame(0, b.data(), static_cast<int>(b.size()));
    };
    struct Step {
        const char* what;
        std::function<int()> call;
        int result, stateAfter;
    };
    const Step steps[] = {
        {"decode before init", [&] { return decode(sequencePicture); }, VDEC_ERR_STATE, 0},
        {"exit before init", [&] { return d.Exit(); }, VDEC_ERR_STATE, 0},
        {"open before init", [&] { return d.Open(352, 240, 0, out); }, VDEC_ERR_STATE, 0},
        {"close before init", [&] { return d.Close(); }, VDEC_ERR_STATE, 0},
        {"init", [&] { return d.Init(VDEC_FORMAT_YUY2, 4); }, VDEC_OK, 1},
        {"init again", [&] { return d.Init(VDEC_FORMAT_YUY2, 4); }, VDEC_ERR_STATE, 1},
        {"close while initialised", [&] { return d.Close(); }, VDEC_ERR_STATE, 1},
        {"decode before open", [&] { return decode(sequencePicture); }, VDEC_ERR_STATE, 1},
        {"open", [&] { return d.Open(352, 240, 0, out); }, VDEC_OK, 2},
        {"open again", [&] { return d.Open(352, 240, 0, out); }, VDEC_ERR_STATE, 2},
        {"exit while opened", [&] { return d.Exit(); }, VDEC_ERR_STATE, 2},
        {"empty buffer", [&] { return d.DecodeFrame(0, nullptr, 0); }, VDEC_NO_PICTURE, 2},
        {"sequence header only", [&] { return decode(sequence); }, VDEC_NO_PICTURE, 2},
        {"picture before any sequence header", [&] { return decode(picture); }, VDEC_NO_SEQUENCE, 2},
        {"sequence header and picture", [&] { return decode(sequencePicture); }, VDEC_OK, 3},
        {"later picture without sequence header", [&] { return decode(picture); }, VDEC_OK, 3},
        {"channel beyond the count", [&] { return d.DecodeFrame(4, picture.data(), int(picture.size())); },
         VDEC_ERR_STATE, 3},
        {"negative channel", [&] { return d.DecodeFrame(-1, picture.data(), int(picture.size())); },
         VDEC_ERR_STATE, 3},
        {"close", [&] { return d.Close(); }, VDEC_OK, 1},
        {"reopen needs a sequence header again", [&] { return d.Open(352, 240, 0, out); }, VDEC_OK, 2},
        {"picture without sequence header after reopen", [&] { return decode(picture); }, VDEC_NO_SEQUENCE, 2},
        {"close again", [&] { return d.Close(); }, VDEC_OK, 1},
        {"exit", [&] { return d.Exit(); }, VDEC_OK, 0},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.call(), s.result) << s.what;
        EXPECT_EQ(d.State(), s.stateAfter) << s.what;
    }
}

TEST(DecoderInterface, RefusesArgumentsOutsideItsTables) {
    Decoder d;
    unsigned char* out[VDEC_MAX_CHANNELS] = {};
    EXPECT_EQ(d.Init(VDEC_FORMAT_YUY2, 0), VDEC_ERR_STATE);
    EXPECT_EQ(d.Init(VDEC_FORMAT_YUY2, 17), VDEC_ERR_STATE);
    EXPECT_EQ(d.Init(0x101, 0x104), VDEC_OK) << "only the low bytes count";
    EXPECT_EQ(d.ChannelCount(), 4);
    EXPECT_TRUE(d.YuyvOutput());
    EXPECT_EQ(d.Open(0, 240, 0, out), VDEC_ERR_STATE);
    EXPECT_EQ(d.Open(352, -16, 0, out), VDEC_ERR_STATE);
    EXPECT_EQ(d.Open(100000, 240, 0, out), VDEC_ERR_STATE);
    EXPECT_EQ(d.Open(352, 240, 0, nullptr), VDEC_ERR_STATE);
    EXPECT_EQ(d.State(), VDEC_STATE_INITIALISED);
    EXPECT_EQ(d.Exit(), VDEC_OK);
}

TEST(DecoderInterface, SizesTheCodedPicture) {
    struct Case {
        int width, height, progressive, codedWidth, codedHeight;
    };
    const Case cases[] = {
        {352, 240, 0, 352, 256}, {352, 240, 1, 352, 240}, {720, 480, 0, 720, 480},
        {720, 576, 0, 720, 576}, {352, 288, 0, 352, 288}, {100, 50, 1, 112, 64},
    };
    for (const Case& c : cases) {
        TestDecoder t(c.width, c.height, 1, VDEC_FORMAT_YUY2, c.progressive);
        EXPECT_EQ(t.Width(), c.codedWidth);
        EXPECT_EQ(t.Height(), c.codedHeight) << c.width << "x" << c.height << " progressive " << c.progressive;
    }
}

TEST(DecoderInterface, OutputsAreBlackUntilAPictureIsDecoded) {
    for (int format : {VDEC_FORMAT_YUY2, VDEC_FORMAT_RGB24}) {
        TestDecoder t(352, 240, 4, format, 0);
        const size_t bytes = size_t(t.Width()) * t.Height() * (format == VDEC_FORMAT_YUY2 ? 2 : 3);
        // A picture before the first sequence header leaves the output as it was.
        EXPECT_EQ(t.Decode(0, FlatIntraPicture(352, 240, Flat{60, 0, 0}, false)), VDEC_NO_SEQUENCE);
        for (int c = 0; c < 4; ++c)
            for (size_t i = 0; i < bytes; ++i) {
                const uint8_t expected = format == VDEC_FORMAT_RGB24 ? 0 : (i % 2 ? 128 : 16);
                ASSERT_EQ(t.Output(c)[i], expected) << "channel " << c << " byte " << i;
            }
    }
}

TEST(DecoderInterface, ChannelsKeepSeparatePictures) {
    TestDecoder t(64, 32, 4);
    const size_t bytes = size_t(2) * t.Width() * t.Height();
    for (int c = 0; c < 4; ++c)
        ASSERT_EQ(t.Decode(c, FlatIntraPicture(64, 32, Flat{10 * c, 0, 0})), VDEC_OK);
    // A P picture of channel 2 copies channel 2's picture, never another channel's.
    const std::vector<uint8_t> before(t.Output(1), t.Output(1) + bytes);
    ASSERT_EQ(t.Decode(2, CopyingPPicture(64, 32)), VDEC_OK);
    ASSERT_EQ(t.Decode(2, CopyingPPicture(64, 32)), VDEC_OK);
    EXPECT_EQ(0, std::memcmp(before.data(), t.Output(1), bytes)) << "channel 1 untouched";
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(t.Output(c)[0], FlatValue(10 * c)) << "channel " << c;
}

// Streams the decoder does not provide for: refused with the state code, nothing written.
TEST(DecoderInterface, RefusesUnsupportedStreamsWithoutWriting) {
    struct Case {
        const char* what;
        std::function<void(StreamWriter&)> write;
    };
    const Case cases[] = {
        {"4:2:2 chroma", [](StreamWriter& w) { w.Sequence(64, 32, 1, 2); w.Picture(PictureParams{}); }},
        {"MPEG-1 picture without extensions", [](StreamWriter& w) { w.SequenceHeaderOnly(64, 32); w.PictureHeaderOnly(1); }},
        {"picture coding type 4", [](StreamWriter& w) { PictureParams p; p.type = 4; w.Sequence(64, 32); w.Picture(p); }},
        {"picture coding type 0", [](StreamWriter& w) { PictureParams p; p.type = 0; w.Sequence(64, 32); w.Picture(p); }},
        {"forward f_code 0 in a P picture", [](StreamWriter& w) { PictureParams p; p.type = 2; p.fCode[0][1] = 0; w.Sequence(64, 32); w.Picture(p); }},
        {"forward f_code 15 in a P picture", [](StreamWriter& w) { PictureParams p; p.type = 2; p.fCode[0][0] = 15; w.Sequence(64, 32); w.Picture(p); }},
        {"backward f_code 10 in a B picture", [](StreamWriter& w) { PictureParams p; p.type = 3; p.fCode[1][0] = 10; w.Sequence(64, 32); w.Picture(p); }},
        {"concealment vectors with f_code 14", [](StreamWriter& w) { PictureParams p; p.concealment = 1; p.fCode[0][0] = 14; w.Sequence(64, 32); w.Picture(p); }},
        {"reserved picture structure", [](StreamWriter& w) { PictureParams p; p.structure = 0; w.Sequence(64, 32); w.Picture(p); }},
        {"picture larger than opened", [](StreamWriter& w) { w.Sequence(80, 32); w.Picture(PictureParams{}); }},
    };
    for (const Case& c : cases) {
        TestDecoder t(64, 32);
        ASSERT_EQ(t.Decode(0, FlatIntraPicture(64, 32, Flat{40, 0, 0})), VDEC_OK);
        const size_t bytes = size_t(2) * t.Width() * t.Height();
        const std::vector<uint8_t> before(t.Output(), t.Output() + bytes);
        const media::decoder::ChannelState before_state = *t.decoder().Channel(0);
        StreamWriter w;
        c.write(w);
        // Slices of intra macroblocks follow, as a decoder that took the picture would read them.
        WriteIntraSlices(w, PictureParams{}, 4, 2, [](int, int) { return Flat{-40, 0, 0}; });
        EXPECT_EQ(t.Decode(0, w.Take()), VDEC_ERR_STATE) << c.what;
        EXPECT_EQ(0, std::memcmp(before.data(), t.Output(), bytes)) << c.what;
        const media::decoder::ChannelState& after = *t.decoder().Channel(0);
        EXPECT_EQ(after.pictureCounter, before_state.pictureCounter) << c.what;
        EXPECT_EQ(after.backwardReference.plane[0], before_state.backwardReference.plane[0]) << c.what;
        EXPECT_EQ(after.backwardReference.plane[0][0], FlatValue(40)) << c.what;
    }
}

TEST(DecoderInterface, PlayerReportsRefusedPicturesAsFaults) {
    TestDecoder t(64, 32);
    t.decoder().ReportFaultsAs(VDEC_ERR_FAULT);
    StreamWriter w;
    w.Sequence(64, 32, 1, 2);
    w.Picture(PictureParams{});
    EXPECT_EQ(t.Decode(0, w.Take()), VDEC_ERR_FAULT);
}

// The procedural entry points drive the one process-wide decoder.
TEST(DecoderInterface, ProceduralEntryPoints) {
    unsigned char* out[4] = {};
    ASSERT_EQ(VideoDecoderInit(VDEC_FORMAT_RGB24, 2), VDEC_OK);
    ASSERT_EQ(VideoDecoderOpen(64, 32, 1, out), VDEC_OK);
    ASSERT_NE(out[0], nullptr);
    ASSERT_NE(out[1], nullptr);
    EXPECT_EQ(out[2], nullptr) << "only the opened channels are filled in";
    VideoDecoderSetDeinterlace(1);
    const std::vector<uint8_t> picture = FlatIntraPicture(64, 32, Flat{107, 0, 0});
    EXPECT_EQ(VideoDecoderDecodeFrame(1, picture.data(), int(picture.size())), VDEC_OK);
    EXPECT_EQ(out[1][0], 255) << "Y 235 is white";
    EXPECT_EQ(out[0][0], 0);
    EXPECT_EQ(VideoDecoderExit(), VDEC_ERR_STATE);
    EXPECT_EQ(VideoDecoderClose(), VDEC_OK);
    EXPECT_EQ(VideoDecoderExit(), VDEC_OK);
}

}  // namespace
}  // namespace decoder_test
