// The recording writers on their own, fed with frames made here, for the paths a live
// stream reaches only by chance: a roll-over onto a full disk or into a file that cannot be
// made, a sound write that fails, frames that are not to be written.
#include "media/session/session_recorder.h"

#include "dvr/recording_file.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using media::SessionRecorder;
using Bytes = std::vector<std::uint8_t>;

Bytes Frame(std::uint8_t channel, std::uint8_t kind, std::uint8_t seed, std::uint16_t units = 3) {
    dvr::MediaFrameHeader header;
    header.channel = channel;
    header.kind = kind;
    header.dataUnits = units;
    header.second = seed;
    const auto head = dvr::SerializeMediaFrameHeader(header);
    Bytes payload(head.begin(), head.end());
    payload.resize(dvr::kMediaFrameHeaderSize + 32u * units, seed);
    return payload;
}

dvr::MediaFrameHeader HeaderOf(const Bytes& payload) { return *dvr::ParseMediaFrameHeader(payload); }

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Join(std::initializer_list<const Bytes*> parts) {
    Bytes out;
    for (const Bytes* part : parts)
        out.insert(out.end(), part->begin(), part->end());
    return out;
}

struct RecorderTest : ::testing::Test {
    std::filesystem::path folder = testing_support::MakeTempDir("record");
    bool room = true;
    std::filesystem::path nextName = folder / "next.xvr";
    std::vector<int> stops;
    int failures = 0;
    struct AudioCall {
        int channel;
        dvr::RecordingFile* file;
        bool on;
    };
    std::vector<AudioCall> audio;
    SessionRecorder recorder{SessionRecorder::Hooks{
        [this](const std::filesystem::path&) { return room; },
        [this](int) { return nextName; },
        [this](int channel, dvr::RecordingFile* file, bool on) { audio.push_back({channel, file, on}); },
        [this](int channel) { stops.push_back(channel); },
        [this] { ++failures; },
    }};

    void Feed(const Bytes& frame, bool decodeStarted = true) {
        recorder.OnVideoFrame(HeaderOf(frame), frame, decodeStarted);
    }
};

// Nothing before the first key frame; then every frame of the channel, exactly as given.
TEST_F(RecorderTest, AChannelFileStartsAtItsKeyFrameAndHoldsOnlyItsChannel) {
    const auto file = folder / "ch2.xvr";
    recorder.SetRequested(2, true);
    ASSERT_TRUE(recorder.SetRecording(2, true, file));
    const Bytes before = Frame(2, 1, 1), key = Frame(2, 0, 2), next = Frame(2, 2, 3), other = Frame(1, 0, 4);
    const Bytes wrongLength = [&] {
        Bytes f = Frame(2, 1, 5);
        f.pop_back();  // disagrees with its header: readers would lose their place
        return f;
    }();
    Feed(before);
    Feed(other);
    Feed(key);
    Feed(wrongLength);
    Feed(next);
    Feed(Frame(2, 1, 6), false);  // not decoding yet (the channel was turned off and on)
    ASSERT_TRUE(recorder.SetRecording(2, false, {}));
    EXPECT_EQ(ReadFile(file), Join({&key, &next}));
    EXPECT_TRUE(stops.empty());
    EXPECT_EQ(failures, 0);
    // The sound went to the file at the start and was taken away before it closed.
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_TRUE(audio[0].on);
    EXPECT_EQ(audio[0].channel, 2);
    EXPECT_FALSE(audio[1].on);
}

// Which frames an all-channels recording takes: quad pictures, or every channel's frames
// while it is requested.
TEST_F(RecorderTest, AnAllChannelsFileTakesEveryChannelWhileRequested) {
    const auto file = folder / "all.xvr";
    ASSERT_TRUE(recorder.SetRecording(255, true, file));
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_TRUE(recorder.Recording(ch));
    EXPECT_TRUE(recorder.QuadRecording());
    const Bytes quadKey = Frame(255, 0, 1), ch1Key = Frame(1, 0, 2), ch3 = Frame(3, 1, 3), ch1 = Frame(1, 1, 4);
    Feed(quadKey);
    Feed(ch1Key);  // not requested yet
    recorder.SetQuadRequested(true);
    Feed(ch1Key);
    Feed(ch3);  // channel 3 has had no key frame in this file
    Feed(ch1);
    recorder.SetRecording(255, false, {});
    EXPECT_EQ(ReadFile(file), Join({&quadKey, &ch1Key, &ch1}));
    EXPECT_FALSE(recorder.AnyRecording());
}

TEST_F(RecorderTest, ARollOverSkipsTheFrameThatMeetsItAndStartsAtTheNextKeyFrame) {
    const auto first = folder / "first.xvr";
    recorder.SetRequested(0, true);
    ASSERT_TRUE(recorder.SetRecording(0, true, first));
    const Bytes a = Frame(0, 0, 1), meets = Frame(0, 1, 2), waits = Frame(0, 2, 3), key = Frame(0, 0, 4);
    Feed(a);
    recorder.SetRollOver(0, true);
    Feed(meets);
    Feed(waits);
    Feed(key);
    EXPECT_EQ(ReadFile(first), a);
    EXPECT_EQ(ReadFile(nextName), key);
    EXPECT_EQ(recorder.FilePath(0), nextName);
    // The sound followed: off the old file, on to the new one.
    ASSERT_EQ(audio.size(), 3u);
    EXPECT_FALSE(audio[1].on);
    EXPECT_TRUE(audio[2].on);
    EXPECT_EQ(audio[2].file, audio[0].file);  // the slot's file object, now the new file
    EXPECT_TRUE(stops.empty());
}

// A roll-over that finds the disk full, or cannot make its new file, ends the recording:
// the first asks to stop every recording, the second tells the user about that one.
TEST_F(RecorderTest, ARollOverThatCannotGoOnStopsTheRecording) {
    const struct {
        bool room;
        std::filesystem::path next;
        std::vector<int> stops;
        int failures;
    } cases[] = {
        {false, folder / "next.xvr", {255}, 0},
        {true, folder / "missing" / "next.xvr", {1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        stops.clear();
        failures = 0;
        const auto file = folder / "before.xvr";
        recorder.SetRequested(1, true);
        ASSERT_TRUE(recorder.SetRecording(1, true, file));
        const Bytes key = Frame(1, 0, 1);
        Feed(key);
        room = c.room;
        nextName = c.next;
        recorder.SetRollOver(1, true);
        Feed(Frame(1, 1, 2));
        Feed(Frame(1, 0, 3));
        EXPECT_EQ(stops, c.stops);
        EXPECT_EQ(failures, c.failures);
        EXPECT_FALSE(recorder.Recording(1));
        EXPECT_EQ(ReadFile(file), key);
        EXPECT_FALSE(std::filesystem::exists(folder / "next.xvr"));
        room = true;
    }
}

// The sound's file failing stops that recording only.
TEST_F(RecorderTest, AFailedSoundWriteStopsItsRecording) {
    recorder.SetRequested(0, true);
    recorder.SetRequested(2, true);
    ASSERT_TRUE(recorder.SetRecording(0, true, folder / "a.xvr"));
    ASSERT_TRUE(recorder.SetRecording(2, true, folder / "b.xvr"));
    recorder.OnAudioWriteFailed(2);
    EXPECT_EQ(stops, std::vector<int>{2});
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(recorder.Recording(2));
    EXPECT_TRUE(recorder.Recording(0));
    // A report for a recording that no longer runs changes nothing.
    recorder.OnAudioWriteFailed(2);
    recorder.OnAudioWriteFailed(255);
    EXPECT_EQ(stops.size(), 1u);
    EXPECT_TRUE(recorder.Recording(0));
}

}  // namespace
