// The simulator's streams read by the client's own packet reader over loopback: what comes
// first, what the frame headers say, and that the pictures decode (checked with ffmpeg, a
// decoder that is not ours) into the right camera's picture.
#include "tests/support/test_environment.h"
#include "tests/tools/dvr-sim/sim_client.h"
#include "tools/dvr-sim/content.h"
#include "tools/dvr-sim/recordings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace simtest;
using dvr::PacketKind;

namespace {

// The fields of the camera pictures, as the clips draw them.
struct Rgb {
    int r, g, b;
};
// The index is the camera number, counted from 0, so the order has to match that of the cameras.
const Rgb kCameraColours[4] = {{0xC0, 0x30, 0x20}, {0x20, 0xA0, 0x30}, {0x20, 0x40, 0xC0}, {0xC0, 0xB0, 0x20}};

// Picks the smallest squared distance in RGB, since lossy coding keeps the averages from matching
// exactly. For {180, 50, 40} camera 0 is at 144 + 4 + 64 = 212 and the next best, camera 3, at
// 16084, so the result is 0. On a tie the lower camera stays.
int NearestCamera(const Rgb& c) {
    int best = -1;
    int bestDistance = 0;
    for (int camera = 0; camera < 4; ++camera) {
        const Rgb& k = kCameraColours[camera];
        const int d = (c.r - k.r) * (c.r - k.r) + (c.g - k.g) * (c.g - k.g) + (c.b - k.b) * (c.b - k.b);
        if (best < 0 || d < bestDistance) {
            best = camera;
            bestDistance = d;
        }
    }
    return best;
}

// Width and height come from ffmpeg's log and stay 0 when no size is found there; the picture
// count and the averages come from its raw output files.
struct Decoded {
    int width = 0;
    int height = 0;
    int pictures = 0;
    std::vector<Rgb> averages;  // of the first picture: whole, or its four quarters
};

// Writes each source's frame data as one elementary stream and decodes every picture of them
// with ffmpeg (one run for all: it is slow to start), which stops at the first error
// (-xerror), down to one average colour per picture, or per quarter of it.
std::vector<Decoded> DecodeWithFfmpeg(const std::vector<std::vector<Packet>>& sources, bool quarters) {
    const auto dir = testing_support::MakeTempDir("decode");
    // The picture is scaled down to 1x1 or 2x2 pixels, so each output pixel is the average of the
    // area it covers.
    const std::string cells = quarters ? "2" : "1";
    std::string inputs;
    std::string outputs;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto file = dir / ("source" + std::to_string(i) + ".m2v");
        // The stream is closed at the end of each pass, which flushes the file before ffmpeg opens
        // it.
        std::ofstream out(file, std::ios::binary);
        for (const Packet& p : sources[i]) {
            // The frame header is left out: ffmpeg has to see a bare video stream.
            const auto data = p.FrameData();
            out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        }
        inputs += " -i '" + file.string() + "'";
        // Colours are averaged in RGB: averaging the 4:2:0 picture would mix the quarters' chroma.
        outputs += " -map " + std::to_string(i) + ":v -vf format=rgb24,scale=" + cells + ":" + cells +
                   ":flags=area -f rawvideo -pix_fmt rgb24 -y '" + (dir / ("averages" + std::to_string(i))).string() +
                   "'";
    }
    // The log level has to stay at info because the picture sizes are parsed from the log below,
    // and 2>&1 is needed because ffmpeg logs to standard error while Run captures standard output.
    const auto run = Run("ffmpeg -hide_banner -nostats -nostdin -v info -xerror" + inputs + outputs + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;

    std::vector<Decoded> decoded(sources.size());
    // One line per input: "Stream #0:0: Video: mpeg2video (Main), yuv420p(tv, progressive), 720x480 [SAR ...]".
    std::size_t input = 0;
    // Inputs are logged in command line order, so the n-th match belongs to source n. The outputs
    // are raw video and do not match the search text.
    for (std::size_t at = run.output.find("Video: mpeg2video"); at != std::string::npos && input < decoded.size();
         at = run.output.find("Video: mpeg2video", at + 1), ++input) {
        const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
        Decoded& d = decoded[input];
        // The size has no fixed place in the line, so the text after each comma is tried:
        // "yuv420p(tv" and "progressive)" fail, "720x480 [SAR" gives 720 and 480.
        for (std::size_t comma = line.find(", "); comma != std::string::npos; comma = line.find(", ", comma + 1)) {
            char x = 0;
            if (std::sscanf(line.c_str() + comma + 2, "%d%c%d", &d.width, &x, &d.height) == 3 && x == 'x') {
                break;
            }
            // A failed try may still have stored a number, as "25 fps" would put 25 into the
            // width, so both are cleared before the next one.
            d.width = d.height = 0;
        }
    }
    // Three bytes per pixel: 3 for a whole picture, 12 for four quarters. The raw output has no
    // headers, so its size gives the count: 300 bytes of quarters are 25 pictures.
    const std::size_t pictureBytes = 3 * (quarters ? 4 : 1);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto raw = dir / ("averages" + std::to_string(i));
        std::error_code error;
        decoded[i].pictures = static_cast<int>(std::filesystem::file_size(raw, error) / pictureBytes);
        std::ifstream in(raw, std::ios::binary);
        // Stops after the first picture's pixels. Rows run from the top, so quarters come as top
        // left, top right, bottom left, bottom right.
        for (unsigned char px[3];
             decoded[i].averages.size() < pictureBytes / 3 && in.read(reinterpret_cast<char*>(px), 3);) {
            decoded[i].averages.push_back({px[0], px[1], px[2]});
        }
    }
    return decoded;
}

TEST(LiveStreamTest, InformationFirstThenKeyFramesOfEveryCameraInTurn) {
    auto config = TestConfig();
    config.firstConnectionId = 7;
    config.titles = {"Entrance", "Office", "", "Yard"};
    auto sim = StartSimulator(config);
    StreamReader stream(sim->Port(), kLiveLogin);
    ASSERT_EQ(stream.Status(), 200);

    // One information record and 40 frames, which is one second of four cameras at ten pictures
    // each.
    const auto packets = stream.Next(41);
    ASSERT_EQ(packets.size(), 41u);
    ASSERT_EQ(packets[0].kind, PacketKind::DvrInfo);
    const auto info = dvr::ParseDvrInfoRecord(packets[0].payload);
    EXPECT_EQ(info->ChannelTitle(0), "Entrance");  // 8 characters: no NUL after it
    EXPECT_EQ(info->ChannelTitle(1), "Office");
    EXPECT_EQ(info->ChannelTitle(2), "");
    EXPECT_EQ(info->ChannelTitle(3), "Yard");

    for (std::size_t i = 1; i < packets.size(); ++i) {
        const Packet& p = packets[i];
        ASSERT_EQ(p.kind, PacketKind::Media);
        EXPECT_EQ(p.header.connectionId, 7);
        const dvr::MediaFrameHeader h = p.Frame();
        // Packet 0 is the information record, so frames count from 1: packets 1 to 4 are channels
        // 0 to 3, and packet 5 is channel 0 again.
        EXPECT_EQ(h.channel, (i - 1) % 4) << i;
        EXPECT_TRUE(h.IsVideo());
        EXPECT_EQ(h.DataLength() + dvr::kMediaFrameHeaderSize, p.payload.size());
        EXPECT_EQ(h.PictureFormatIndex(), 0);
        EXPECT_TRUE(h.HasUniformReserved());
        EXPECT_FALSE(h.RecordMark());
        EXPECT_EQ(h.videoLoss, 0);
        // Ten pictures a second per camera: the first second's frames carry the clock's time.
        EXPECT_EQ(h.FormatDateTime(), i <= 40 ? "2006-11-20 09:30:00" : "2006-11-20 09:30:01");
        if (i <= 4) {
            EXPECT_TRUE(h.IsKeyFrame()) << "camera " << int{h.channel} << " starts with a key frame";
        }
        if (i > 4) {
            // With four cameras taking turns, the packet four places back is the same camera's
            // previous picture; 45000 ticks / 10 pictures = 4500.
            const dvr::MediaFrameHeader before = packets[i - 4].Frame();
            EXPECT_EQ(h.TimeStamp() - before.TimeStamp(), 4500u) << "a tenth of a second at 45 kHz";
        }
    }
}

// Width and height are those of the decoded picture, which for a quad layout holds all four
// cameras; index is the picture format number expected in the frame headers.
struct LayoutCase {
    dvrsim::Layout layout;
    dvrsim::VideoStandard standard;
    dvrsim::PictureSize size;
    int width, height, index;
};

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, FramesDecodeIntoTheCamerasPictures) {
    const LayoutCase& c = GetParam();
    auto config = TestConfig();
    config.layout = c.layout;
    config.standard = c.standard;
    config.size = c.size;
    auto sim = StartSimulator(config);
    StreamReader stream(sim->Port(), kLiveLogin);
    ASSERT_EQ(stream.Status(), 200);
    // Takes the information record off the stream, so that the packets read below can be parsed as
    // frames.
    ASSERT_EQ(stream.Next(1).at(0).kind, PacketKind::DvrInfo);

    // 25 pictures of each source: past the end of the first GOPs, and for single channels
    // the frames of all four cameras.
    const bool quad = c.layout == dvrsim::Layout::Quad;
    // A quad stream is one video; in single layout each camera has its own, and the interleaved
    // frames must be separated before decoding because each video refers to its own earlier
    // pictures.
    std::vector<std::vector<Packet>> bySource(quad ? 1 : 4);
    // Four cameras in turn need 100 frames to give 25 each.
    for (const Packet& p : stream.Next(quad ? 25 : 100)) {
        const auto h = p.Frame();
        EXPECT_EQ(h.PictureFormatIndex(), c.index);
        EXPECT_EQ(h.IsQuad(), quad);
        bySource[quad ? 0 : h.channel].push_back(p);
    }
    const auto decoded = DecodeWithFfmpeg(bySource, quad);
    for (std::size_t source = 0; source < bySource.size(); ++source) {
        SCOPED_TRACE("source " + std::to_string(source));
        EXPECT_EQ(bySource[source].size(), 25u);
        EXPECT_EQ(decoded[source].width, c.width);
        EXPECT_EQ(decoded[source].height, c.height);
        EXPECT_EQ(decoded[source].pictures, 25);
        ASSERT_EQ(decoded[source].averages.size(), quad ? 4u : 1u);
        for (std::size_t cell = 0; cell < decoded[source].averages.size(); ++cell) {
            // In a quad picture quarter n must show camera n, so a swapped quarter fails here;
            // otherwise the whole picture must show the source's own camera.
            EXPECT_EQ(NearestCamera(decoded[source].averages[cell]), static_cast<int>(quad ? cell : source))
                << "cell " << cell;
        }
    }
}

// Four of the eight combinations are enough to pair each layout with both standards and both
// sizes, and each standard with both sizes. They also give each format index from 0 to 3 once.
INSTANTIATE_TEST_SUITE_P(
    AllFormats, LayoutTest,
    testing::Values(
        LayoutCase{dvrsim::Layout::Single, dvrsim::VideoStandard::Ntsc, dvrsim::PictureSize::Full, 720, 480, 0},
        LayoutCase{dvrsim::Layout::Single, dvrsim::VideoStandard::Pal, dvrsim::PictureSize::Cif, 352, 288, 3},
        LayoutCase{dvrsim::Layout::Quad, dvrsim::VideoStandard::Ntsc, dvrsim::PictureSize::Cif, 352, 240, 1},
        LayoutCase{dvrsim::Layout::Quad, dvrsim::VideoStandard::Pal, dvrsim::PictureSize::Full, 720, 576, 2}),
    [](const testing::TestParamInfo<LayoutCase>& info) {
        // Test names must be unique and free of punctuation; this gives names such as
        // Single720x480 and Quad352x240.
        const LayoutCase& c = info.param;
        return std::string(c.layout == dvrsim::Layout::Quad ? "Quad" : "Single") + std::to_string(c.width) + "x" +
               std::to_string(c.height);
    });

TEST(LiveStreamTest, EventAndLossBitsFollowTheSchedule) {
    auto config = TestConfig();
    // Stream time runs at ten frames a second per camera: frame slot k is at k / 40 s.
    config.events.motion = {{1, 0.5, 1.0}};
    config.events.sensor = {{2, 0, 0.5}};
    config.events.videoLoss = {{3, 0.25, 0.75}};
    for (dvrsim::Layout layout : {dvrsim::Layout::Single, dvrsim::Layout::Quad}) {
        config.layout = layout;
        // Each layout gets a new simulator and connection, so that k = 0 is the start of stream
        // time both times.
        auto sim = StartSimulator(config);
        StreamReader stream(sim->Port(), kLiveLogin);
        ASSERT_EQ(stream.Status(), 200);
        stream.Next(1);
        // A quad frame covers all cameras at once, so ten frames make a second instead of 40. The
        // 12 or 48 frames read next last 1.2 s, which passes the end of the last event at 1.0 s.
        const double perSecond = layout == dvrsim::Layout::Quad ? 10 : 40;
        const auto frames = stream.Next(layout == dvrsim::Layout::Quad ? 12 : 48);
        for (std::size_t k = 0; k < frames.size(); ++k) {
            const double t = static_cast<double>(k) / perSecond;
            const auto h = frames[k].Frame();
            // Single frames carry the motion and sensor bits of their own camera alone. Motion
            // starts at 0.5 s, which is k = 20, but that frame is camera 0's; the first single
            // frame expected to show it is k = 21, at 0.525 s. In quad layout it is k = 5.
            EXPECT_EQ(h.MotionOn(1), (h.IsQuad() || h.channel == 1) && t >= 0.5 && t < 1.0) << k;
            EXPECT_EQ(h.SensorOn(2), (h.IsQuad() || h.channel == 2) && t < 0.5) << k;
            // No channel condition here: the loss of camera 3 must show in the frames of the other
            // cameras too.
            EXPECT_EQ(h.VideoLost(3), t >= 0.25 && t < 0.75) << k;
            EXPECT_FALSE(h.VideoLost(0));
        }
    }
}

TEST(AudioStreamTest, ToneFramesEvery256MillisecondsOnTheAudioConnection) {
    auto config = TestConfig();
    config.audioChannel = 2;
    auto sim = StartSimulator(config);
    // The CID in the login must come back as the connection id of each sound packet, which is how
    // sound is told from the video connection's packets.
    StreamReader stream(sim->Port(), "MODE=1&ID=admin&PW=1234&VER=1000&CH=255&CID=107");
    ASSERT_EQ(stream.Status(), 200);
    const auto packets = stream.Next(4);
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(packets[0].kind, PacketKind::DvrInfo);
    for (std::size_t i = 1; i < packets.size(); ++i) {
        const Packet& p = packets[i];
        ASSERT_EQ(p.kind, PacketKind::Media);
        EXPECT_EQ(p.header.connectionId, 107);
        ASSERT_EQ(p.payload.size(), dvr::kAudioPayloadSize);
        const auto h = p.Frame();
        EXPECT_TRUE(h.IsAudio());
        EXPECT_EQ(h.channel, 2);
        EXPECT_EQ(h.DataLength(), dvr::kAudioSamplesPerFrame);
        // 2048 samples at 8000 a second last 256 ms, and 256 x 45 = 11520 ticks, so the three
        // frames are stamped 0, 11520 and 23040.
        EXPECT_EQ(h.TimeStamp(), (i - 1) * 11520u) << "256 ms at 45 kHz";
        // A 500 Hz tone: 128 periods in 2048 samples, so 256 changes of sign (A-law bit 7).
        int changes = 0;
        const auto samples = p.FrameData();
        for (std::size_t s = 1; s < samples.size(); ++s) {
            // XOR leaves bit 7 set just where two neighbouring samples differ in sign, which
            // happens twice in each period of the tone.
            changes += ((samples[s] ^ samples[s - 1]) & 0x80) ? 1 : 0;
        }
        // The loop starts at the second sample, so a change at the border to the previous frame is
        // not counted; the tolerance of 2 allows for that.
        EXPECT_NEAR(changes, 256, 2);
    }
}

TEST(AudioStreamTest, SpokenSoundIsTheBuildsSpeechInWholeFrames) {
    auto config = TestConfig();
    config.sound = dvrsim::SoundKind::Speech;
    auto sim = StartSimulator(config);
    StreamReader stream(sim->Port(), "MODE=1&ID=a&PW=b&VER=1000&CH=255&CID=101");
    ASSERT_EQ(stream.Status(), 200);
    // The information record and five frames of sound.
    const auto packets = stream.Next(6);
    ASSERT_EQ(packets.size(), 6u);
    std::ifstream in(dvrsim::BuiltContentDirectory() / dvrsim::kSpeechFileName, std::ios::binary);
    std::vector<std::uint8_t> speech{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Five whole frames are cut from the file below, and a subspan beyond its end would be
    // undefined, so a shorter file has to stop the test here.
    ASSERT_GE(speech.size(), 5 * dvr::kAudioSamplesPerFrame);
    for (std::size_t i = 1; i < packets.size(); ++i) {
        const auto samples = packets[i].FrameData();
        // A sample is one byte, so packet 1 is compared with the file from its start and packet 2
        // from one frame further on.
        const auto expected =
            std::span(speech).subspan((i - 1) * dvr::kAudioSamplesPerFrame, dvr::kAudioSamplesPerFrame);
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), expected.begin())) << i;
    }
}

TEST(PlaybackTest, PlaysTheStoredRecordingThenEndsWithStatus10) {
    auto config = TestConfig();
    config.playbackSeconds = 1.5;
    auto sim = StartSimulator(config);
    // The channel is counted from 0, so 2 is the third camera. The start time differs from the
    // simulator's clock, which lets the dates below show that frames carry the recording's time.
    StreamReader stream(sim->Port(), PlaybackLogin({{2006, 11, 20, 8, 45, 0}, 2}));
    ASSERT_EQ(stream.Status(), 200);
    // Asks for more than the recording holds, so that Next reads until the connection ends; coming
    // back with fewer packets is then no failure.
    const auto packets = stream.Next(100);
    EXPECT_TRUE(stream.Ended());
    // Information, a second and a half of channel 3 at ten pictures a second, the end.
    ASSERT_EQ(packets.size(), 17u);
    EXPECT_EQ(packets.front().kind, PacketKind::DvrInfo);
    for (std::size_t i = 1; i <= 15; ++i) {
        const auto h = packets[i].Frame();
        EXPECT_EQ(h.channel, 2);
        // A key frame opens each group of ten pictures, so they are at packets 1 and 11.
        EXPECT_EQ(h.IsKeyFrame(), i == 1 || i == 11) << i;
        EXPECT_EQ(h.FormatDateTime(), i <= 10 ? "2006-11-20 08:45:00" : "2006-11-20 08:45:01");
        EXPECT_FALSE(h.RecordMark());
    }
    ASSERT_EQ(packets.back().kind, PacketKind::Status);
    EXPECT_EQ(packets.back().payload.at(0), 10);
}

TEST(PlaybackTest, AFileThatIsNotARecordingHasNoVideoData) {
    auto sim = StartSimulator(TestConfig());
    StreamReader stream(sim->Port(), "MODE=2&FILENAME=/etc/passwd&ID=admin&PW=1&VER=1000&CH=255");
    // The request itself is answered with 200; the refusal arrives inside the stream, as a status
    // packet with no information record before it.
    ASSERT_EQ(stream.Status(), 200);
    // Five are asked for so that anything sent after the status packet would be noticed.
    const auto packets = stream.Next(5);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].kind, PacketKind::Status);
    EXPECT_EQ(packets[0].payload.at(0), 6);
    EXPECT_TRUE(stream.Ended());
}

}  // namespace
