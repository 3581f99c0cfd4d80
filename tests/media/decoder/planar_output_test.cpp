// Planar output: the picture due for display handed over as the decoder's own planes.
#include "media/decoder/elementary_stream.h"
#include "media/decoder/output_stage.h"
#include "tests/media/decoder/decoder_test_support.h"
#include "tests/media/decoder/synthetic_streams.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <cstring>

namespace decoder_test {
namespace {

// The YUY2 picture the output stage makes from a planar picture, without the line filter.
std::vector<uint8_t> Pack(const VideoDecoderPicture& picture, bool progressiveFrame) {
    const int w = picture.width, h = picture.height;
    std::vector<uint8_t> out(size_t(2) * w * h), rows(5 * size_t(w + 32));
    media::decoder::OutputJob job{};
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(picture.stride[p], p ? w / 2 : w);
        job.planes[p] = picture.plane[p];
    }
    for (int i = 0; i < 5; ++i)
        job.rows[i] = rows.data() + i * size_t(w + 32);
    job.width = w;
    job.height = h;
    job.progressiveFrame = progressiveFrame;
    job.yuy2 = true;
    job.output = out.data();
    media::decoder::ConvertPicture(media::decoder::ScalarKernels(), job);
    return out;
}

// Packed and planar decoders given the same interlaced stream with B pictures: after every
// call, the planar picture packs into exactly the packed decoder's output, with the line
// filter on too; the planar decoder's packed buffer is never written when the filter is off.
TEST(PlanarOutput, ShowsWhatThePackedOutputShows) {
    const fs::path dir = testing_support::MakeTempDir("planar");
    const fs::path stream =
        MakeFfmpegStream(dir, "planar", 352, 288, 9, "-g 9 -bf 2 -b:v 2M -flags +ildct+ilme -top 1");
    const std::vector<uint8_t> data = ReadFile(stream);
    const auto units = media::decoder::SplitPictures(data.data(), data.size());
    ASSERT_GE(units.size(), 9u);
    for (const int deinterlace : {0, 1}) {
        SCOPED_TRACE(deinterlace ? "deinterlace on" : "deinterlace off");
        TestDecoder packed(352, 288, 1, VDEC_FORMAT_YUY2, 0), planar(352, 288, 1, VDEC_FORMAT_YUY2, 0);
        packed.decoder().SetDeinterlace(deinterlace);
        planar.decoder().SetDeinterlace(deinterlace);
        planar.decoder().SetPlanarOutput(true);
        const size_t bytes = size_t(2) * packed.Width() * packed.Height();
        const std::vector<uint8_t> black(planar.Output(), planar.Output() + bytes);
        for (size_t i = 0; i < units.size(); ++i) {
            const std::vector<uint8_t> buffer(data.begin() + long(units[i].offset),
                                              data.begin() + long(units[i].offset + units[i].length));
            ASSERT_EQ(packed.Decode(0, buffer), VDEC_OK);
            ASSERT_EQ(planar.Decode(0, buffer), VDEC_OK);
            VideoDecoderPicture picture{};
            ASSERT_EQ(planar.decoder().GetPicture(0, &picture), VDEC_OK);
            const bool progressiveFrame = planar.decoder().Headers().progressiveFrame != 0;
            ASSERT_EQ(Pack(picture, progressiveFrame), std::vector<uint8_t>(packed.Output(), packed.Output() + bytes))
                << "picture " << i;
            if (!deinterlace) {
                ASSERT_EQ(0, std::memcmp(planar.Output(), black.data(), bytes)) << "picture " << i;
            }
        }
    }
}

TEST(PlanarOutput, IsReadOnlyWhenOpenedAndOn) {
    media::decoder::Decoder d;
    unsigned char* out[VDEC_MAX_CHANNELS] = {};
    VideoDecoderPicture picture{};
    ASSERT_EQ(d.Init(VDEC_FORMAT_YUY2, 2), VDEC_OK);
    d.SetPlanarOutput(true);
    EXPECT_EQ(d.GetPicture(0, &picture), VDEC_ERR_STATE) << "before open";
    ASSERT_EQ(d.Open(48, 32, 1, out), VDEC_OK);
    EXPECT_EQ(d.GetPicture(2, &picture), VDEC_ERR_STATE) << "channel beyond the count";
    EXPECT_EQ(d.GetPicture(-1, &picture), VDEC_ERR_STATE) << "negative channel";
    EXPECT_EQ(d.GetPicture(0, nullptr), VDEC_ERR_STATE) << "no picture to fill in";
    ASSERT_EQ(d.GetPicture(1, &picture), VDEC_OK);
    EXPECT_EQ(picture.width, 48);
    EXPECT_EQ(picture.height, 32);
    const int sizes[3] = {48 * 32, 24 * 16, 24 * 16};
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < sizes[p]; ++i)
            ASSERT_EQ(picture.plane[p][i], p ? 128 : 16) << "black before the first picture, plane " << p;
    d.SetPlanarOutput(false);
    EXPECT_EQ(d.GetPicture(1, &picture), VDEC_ERR_STATE) << "packed output";
    ASSERT_EQ(d.Close(), VDEC_OK);
    ASSERT_EQ(d.Exit(), VDEC_OK);
}

// A first field shows nothing, yet it is decoded into a frame set that may be the one shown:
// the shown picture must stay readable until the frame is complete.
TEST(PlanarOutput, FirstFieldLeavesTheShownPictureIntact) {
    constexpr int kWidth = 32, kHeight = 64;
    TestDecoder t(kWidth, kHeight, 1, VDEC_FORMAT_YUY2, 0);
    t.decoder().SetPlanarOutput(true);
    auto shownRows = [&] {
        VideoDecoderPicture picture{};
        EXPECT_EQ(t.decoder().GetPicture(0, &picture), VDEC_OK);
        return std::vector<int>{picture.plane[0][0], picture.plane[0][kWidth]};  // one row of each field
    };
    // Three I frames as field pairs; the second pair shows the first frame (one picture late),
    // and the third pair's first field is decoded into that frame's frame set.
    const int values[3] = {40, 60, 80};
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(t.Decode(0, FlatIntraField(kWidth, kHeight, 1, values[frame], frame == 0)), VDEC_OK);
        if (frame == 2) {
            EXPECT_EQ(shownRows(), (std::vector<int>{FlatValue(40), FlatValue(-40)}))
                << "after the first field of the third frame";
        }
        ASSERT_EQ(t.Decode(0, FlatIntraField(kWidth, kHeight, 2, -values[frame], false)), VDEC_OK);
    }
    EXPECT_EQ(shownRows(), (std::vector<int>{FlatValue(60), FlatValue(-60)}));
}

// The procedural entry points reach the process-wide decoder.
TEST(PlanarOutput, ProceduralEntryPoints) {
    unsigned char* out[1] = {};
    ASSERT_EQ(VideoDecoderInit(VDEC_FORMAT_YUY2, 1), VDEC_OK);
    ASSERT_EQ(VideoDecoderOpen(64, 32, 1, out), VDEC_OK);
    VideoDecoderPicture picture{};
    EXPECT_EQ(VideoDecoderGetPicture(0, &picture), VDEC_ERR_STATE) << "planar output is off at start";
    VideoDecoderSetPlanarOutput(1);
    const std::vector<uint8_t> data = FlatIntraPicture(64, 32, Flat{50, 0, 0});
    ASSERT_EQ(VideoDecoderDecodeFrame(0, data.data(), int(data.size())), VDEC_OK);
    ASSERT_EQ(VideoDecoderGetPicture(0, &picture), VDEC_OK);
    EXPECT_EQ(picture.plane[0][0], FlatValue(50));
    EXPECT_EQ(out[0][0], 16) << "the packed output is left as it was";
    VideoDecoderSetPlanarOutput(0);
    EXPECT_EQ(VideoDecoderClose(), VDEC_OK);
    EXPECT_EQ(VideoDecoderExit(), VDEC_OK);
}

}  // namespace
}  // namespace decoder_test
