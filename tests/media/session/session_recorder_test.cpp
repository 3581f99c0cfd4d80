// The recording writers on their own, fed with frames made here, for the paths a live
// stream reaches only by chance: a roll-over onto a full disk or into a file that cannot be
// made, a new stream in the middle of a file, a sound write that fails, frames that are not
// to be written; and the names of a recording's later files.
#include "media/session/session_recorder.h"

#include "dvr/media_file_name.h"
#include "dvr/recording_file.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <ostream>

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

// 20 November 2006 at the given local time.
std::chrono::system_clock::time_point LocalTime(int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = 106;
    time.tm_mon = 10;
    time.tm_mday = 20;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    time.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&time));
}

// A recording of DVR "Shop" in `folder`, named in the programs' layout.
std::filesystem::path Named(const std::filesystem::path& folder, int hour, int minute, int second,
                            std::uint8_t channel, const std::string& keyword) {
    return dvr::BuildMediaFilePath(folder, "Shop", {2006, 11, 20, hour, minute, second}, channel, keyword,
                                   dvr::MediaFileKind::Recording)
        .path;
}

struct StopReport {
    int channel;
    bool diskFull;
    friend bool operator==(const StopReport&, const StopReport&) = default;
};
std::ostream& operator<<(std::ostream& out, const StopReport& stop) {
    return out << stop.channel << (stop.diskFull ? " (disk full)" : "");
}

struct RecorderTest : ::testing::Test {
    std::filesystem::path folder = testing_support::MakeTempDir("record");
    bool room = true;
    std::chrono::system_clock::time_point now = LocalTime(9, 40, 0);
    std::vector<StopReport> stops;
    int failures = 0;
    struct AudioCall {
        int channel;
        dvr::RecordingFile* file;
        bool on;
    };
    std::vector<AudioCall> audio;
    SessionRecorder recorder{SessionRecorder::Hooks{
        [this](const std::filesystem::path&) { return room; },
        [this] { return now; },
        [this](int channel, dvr::RecordingFile* file, bool on) { audio.push_back({channel, file, on}); },
        [this](int channel, bool diskFull) { stops.push_back({channel, diskFull}); },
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

// The new file bears the time of the roll-over and every other part of the first file's
// name: a keyword or a channel given since (a capture's) is not the recording's.
TEST_F(RecorderTest, ARollOverSkipsTheFrameThatMeetsItAndStartsAtTheNextKeyFrame) {
    const auto first = Named(folder, 9, 30, 0, 0, "door");
    recorder.SetRequested(0, true);
    ASSERT_TRUE(recorder.SetRecording(0, true, first));
    const Bytes a = Frame(0, 0, 1), meets = Frame(0, 1, 2), waits = Frame(0, 2, 3), key = Frame(0, 0, 4);
    Feed(a);
    recorder.SetRollOver(0, true);
    Feed(meets);
    Feed(waits);
    Feed(key);
    const auto next = Named(folder, 9, 40, 0, 0, "door");
    EXPECT_EQ(ReadFile(first), a);
    EXPECT_EQ(ReadFile(next), key);
    EXPECT_EQ(recorder.FilePath(0), next);
    // The sound followed: off the old file, on to the new one.
    ASSERT_EQ(audio.size(), 3u);
    EXPECT_FALSE(audio[1].on);
    EXPECT_TRUE(audio[2].on);
    EXPECT_EQ(audio[2].file, audio[0].file);  // the slot's file object, now the new file
    EXPECT_TRUE(stops.empty());
}

// An all-channels recording named after the one channel that was on keeps that name.
TEST_F(RecorderTest, AnAllChannelsRecordingKeepsTheChannelItWasNamedWith) {
    const auto first = Named(folder, 9, 30, 0, 2, "yard");
    recorder.SetQuadRequested(true);
    ASSERT_TRUE(recorder.SetRecording(255, true, first));
    Feed(Frame(2, 0, 1));
    recorder.SetRollOver(0, true);
    Feed(Frame(2, 1, 2));
    Feed(Frame(2, 0, 3));
    EXPECT_EQ(recorder.FilePath(0), Named(folder, 9, 40, 0, 2, "yard"));
    EXPECT_TRUE(recorder.QuadRecording());
}

// A roll-over that finds the disk full, or cannot make its new file, ends the recording:
// the first asks to stop every recording for the full disk, the others tell the user about
// that one.
TEST_F(RecorderTest, ARollOverThatCannotGoOnStopsTheRecording) {
    enum class Folder { Kept, ReplacedByAFile };
    const struct {
        const char* what;
        bool room;
        Folder folder;
        bool layoutName;  // the first file is named in the programs' layout
        std::vector<StopReport> stops;
        int failures;
    } cases[] = {
        {"a full disk", false, Folder::Kept, true, {{255, true}}, 0},
        {"no folder to write in", true, Folder::ReplacedByAFile, true, {{1, false}}, 1},
        {"a name that cannot be followed", true, Folder::Kept, false, {{1, false}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stops.clear();
        failures = 0;
        const auto dir = testing_support::MakeTempDir("roll-over");
        const auto file = c.layoutName ? Named(dir, 9, 30, 0, 1, "") : dir / "before.xvr";
        recorder.SetRequested(1, true);
        ASSERT_TRUE(recorder.SetRecording(1, true, file));
        const Bytes key = Frame(1, 0, 1);
        Feed(key);
        const Bytes kept = ReadFile(file);
        room = c.room;
        if (c.folder == Folder::ReplacedByAFile) {
            std::filesystem::remove_all(dir);
            std::ofstream(dir) << "in the way";
        }
        recorder.SetRollOver(1, true);
        Feed(Frame(1, 1, 2));
        Feed(Frame(1, 0, 3));
        EXPECT_EQ(stops, c.stops);
        EXPECT_EQ(failures, c.failures);
        EXPECT_FALSE(recorder.Recording(1));
        EXPECT_EQ(kept, key);
        if (c.folder == Folder::Kept) {
            EXPECT_EQ(ReadFile(file), key);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "a file was made";
        }
        room = true;
    }
}

// The recordings' folder deleted while a recording runs is made again for its next file.
TEST_F(RecorderTest, ARollOverMakesTheFolderAgain) {
    const auto dir = testing_support::MakeTempDir("roll-over") / "Record";
    std::filesystem::create_directory(dir);
    recorder.SetRequested(2, true);
    ASSERT_TRUE(recorder.SetRecording(2, true, Named(dir, 9, 30, 0, 2, "k")));
    Feed(Frame(2, 0, 1));
    std::filesystem::remove_all(dir);
    recorder.SetRollOver(2, true);
    Feed(Frame(2, 1, 2));
    const Bytes key = Frame(2, 0, 3);
    Feed(key);
    EXPECT_EQ(ReadFile(Named(dir, 9, 40, 0, 2, "k")), key);
    EXPECT_TRUE(recorder.Recording(2));
    EXPECT_TRUE(stops.empty());
}

// A new login's stream starts its time stamps again: each file that holds the old stream's
// video ends there, and the recording goes on in a new file from the new stream's first key
// frame, which is written. Nothing of the new stream comes before its channel's key frame.
TEST_F(RecorderTest, ANewStreamContinuesInANewFileFromItsFirstKeyFrame) {
    const auto first = Named(folder, 9, 30, 0, 255, "door");
    recorder.SetQuadRequested(true);
    ASSERT_TRUE(recorder.SetRecording(255, true, first));
    const Bytes key0 = Frame(0, 0, 1), key1 = Frame(1, 0, 2), p0 = Frame(0, 1, 3);
    for (const Bytes* frame : {&key0, &key1, &p0})
        Feed(*frame);

    recorder.OnNewStream();
    recorder.SetRollOver(0, true);  // due at the same time: still one new file
    const Bytes newP1 = Frame(1, 1, 4), newKey0 = Frame(0, 0, 5), newP1b = Frame(1, 1, 6), newKey1 = Frame(1, 0, 7),
                newP0 = Frame(0, 2, 8);
    for (const Bytes* frame : {&newP1, &newKey0, &newP1b, &newKey1, &newP0})
        Feed(*frame);
    const auto second = Named(folder, 9, 40, 0, 255, "door");
    EXPECT_EQ(ReadFile(first), Join({&key0, &key1, &p0}));
    EXPECT_EQ(ReadFile(second), Join({&newKey0, &newKey1, &newP0}));
    EXPECT_EQ(recorder.FilePath(0), second);
    ASSERT_EQ(audio.size(), 3u) << "the sound moves to the new file";
    EXPECT_TRUE(audio[2].on);
    EXPECT_EQ(audio[2].channel, 255);
    EXPECT_TRUE(stops.empty());

    // A file without video yet simply begins with the new stream.
    recorder.SetRecording(255, false, {});
    const auto third = Named(folder, 9, 50, 0, 255, "");
    ASSERT_TRUE(recorder.SetRecording(255, true, third));
    recorder.OnNewStream();
    Feed(newKey0);
    EXPECT_EQ(recorder.FilePath(0), third);
    EXPECT_EQ(ReadFile(third), newKey0);
}

// The next file's name: every part of the current one but the time; never the name of a file
// that exists, so nothing is replaced.
TEST(NextRecordingPath, KeepsEveryPartButTheTimeAndReplacesNothing) {
    const auto folder = testing_support::MakeTempDir("next-name");
    std::ofstream(Named(folder, 9, 40, 0, 1, "gate")) << "taken";
    const struct {
        const char* what;
        std::filesystem::path current;
        std::chrono::system_clock::time_point now;
        std::filesystem::path next;
    } cases[] = {
        {"quad", Named(folder, 9, 30, 0, 255, "door"), LocalTime(9, 40, 0), Named(folder, 9, 40, 0, 255, "door")},
        {"no keyword", Named(folder, 9, 30, 0, 3, ""), LocalTime(9, 40, 0), Named(folder, 9, 40, 0, 3, "")},
        {"a dot in the keyword", Named(folder, 9, 30, 0, 0, "a.b"), LocalTime(9, 31, 5), Named(folder, 9, 31, 5, 0, "a.b")},
        {"the same second", Named(folder, 9, 30, 0, 0, "k"), LocalTime(9, 30, 0), Named(folder, 9, 30, 1, 0, "k")},
        {"a name taken", Named(folder, 9, 30, 0, 1, "gate"), LocalTime(9, 40, 0), Named(folder, 9, 40, 1, 1, "gate")},
        {"not in the layout", folder / "recording.xvr", LocalTime(9, 40, 0), {}},
        {"a capture", folder / "Shop,20061120093000,1,.jpg", LocalTime(9, 40, 0), {}},
        {"no such channel", folder / "Shop,20061120093000,7,.xvr", LocalTime(9, 40, 0), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(media::NextRecordingPath(c.current, c.now), c.next) << c.what;
}

// The sound's file failing stops that recording only.
TEST_F(RecorderTest, AFailedSoundWriteStopsItsRecording) {
    recorder.SetRequested(0, true);
    recorder.SetRequested(2, true);
    ASSERT_TRUE(recorder.SetRecording(0, true, folder / "a.xvr"));
    ASSERT_TRUE(recorder.SetRecording(2, true, folder / "b.xvr"));
    recorder.OnAudioWriteFailed(2);
    EXPECT_EQ(stops, (std::vector<StopReport>{{2, false}}));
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
