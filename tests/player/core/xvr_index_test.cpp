/*
 * Checks how the index opens a file, judges its validity and builds its tables, using files whose
 * bytes the tests lay out themselves. A typical test writes the bytes, opens them, builds the
 * index for one file kind, then compares counts, offsets, times and payloads with values worked
 * out from the layout. Recordings, still sets and captured pictures go through the same build call
 * and differ in the kind passed to it. The tests that loop over cases close the index after each
 * one, since the next case rewrites the same file.
 */
#include "player/core/xvr_index.h"

#include "media/still/capture_file.h"
#include "tests/player/core/recording_fixture.h"
#include "tests/support/test_environment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

using namespace player;
using namespace player_test;

namespace {

// Each test gets its own fixture object, so index_ starts unopened and nothing carries over from
// another test.
class XvrIndexTest : public ::testing::Test {
protected:
    std::filesystem::path Path(const std::string& name) { return dir_ / name; }

    // Writes `bytes` and opens them in the index.
    void OpenBytes(const Bytes& bytes, const std::string& name = "file.xvr") {
        // The same name is truncated and written again, so the index must not still map it:
        // reading a mapped page that now lies past the end of the file raises a bus error.
        WriteFile(Path(name), bytes);
        ASSERT_TRUE(index_.OpenPath(Path(name)));
    }

    std::filesystem::path dir_ = testing_support::MakeTempDir("xvr_index");
    CXvrIndex index_;
};

// The data is filled with the low byte of the time, which lets a test tell from a payload which
// frame it belongs to. Times up to 255 are carried exactly; 300 would fill with 44.
Bytes Frame(int channel, int kind, std::uint32_t time, int units = 1) {
    FrameSpec spec;
    spec.channel = channel;
    spec.kind = kind;
    spec.time = time;
    spec.dataUnits = units;
    return Record(spec, static_cast<std::uint8_t>(time));
}

// ---- Opening ---------------------------------------------------------------------------

TEST_F(XvrIndexTest, OpenFailsForMissingEmptyAndInvalidFiles) {
    EXPECT_FALSE(index_.OpenPath(Path("missing.xvr")));
    // A file of zero bytes opens, but a mapping of zero length is not possible, so the index has
    // to refuse it.
    WriteFile(Path("empty.xvr"), {});
    EXPECT_FALSE(index_.OpenPath(Path("empty.xvr")));
    // Opening a FIFO for reading normally blocks until a writer appears, so a regression here
    // shows as a hang and not as a failed check.
    ASSERT_EQ(::mkfifo(Path("pipe.xvr").c_str(), 0600), 0);
    EXPECT_FALSE(index_.OpenPath(Path("pipe.xvr"))) << "a pipe nobody writes must not hang";
    EXPECT_FALSE(index_.Open(-1));
    EXPECT_FALSE(index_.IsMapped());
    // A count of -1 means no index has been built, which differs from 0, an index without entries.
    EXPECT_EQ(index_.FrameCount(), -1);
    // A directory is not a file to map.
    const int fd = ::open(dir_.c_str(), O_RDONLY);
    // The directory itself opens for reading, so the refusal below has to come from the index and
    // not from the system's open.
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(index_.Open(fd));
    ::close(fd);
}

// Opens through a descriptor the test obtained and closes itself at the end. After Close the
// counts are back at -1 and a payload request gives an empty span, with no access to the old
// mapping.
TEST_F(XvrIndexTest, OpenWithCallersDescriptorAndCloseEmptiesTheTables) {
    WriteRecording(Path("a.xvr"), {Frame(1, 0, 100), Frame(1, 1, 200), Frame(1, 2, 300)});
    const int fd = ::open(Path("a.xvr").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(index_.Open(fd));
    // The recording writer adds nothing around the records: three frames of 24 + 32 bytes give
    // 168.
    EXPECT_EQ(index_.FileSize(), 3u * (24 + 32));
    EXPECT_EQ(index_.BuildIndex(kRecordingFile), 1);
    EXPECT_EQ(index_.FrameCount(), 3);
    index_.Close();
    EXPECT_FALSE(index_.IsMapped());
    EXPECT_EQ(index_.FrameCount(), -1);
    EXPECT_EQ(index_.AudioCount(), -1);
    EXPECT_TRUE(index_.FramePayload(0).empty());
    ::close(fd);
}

// ---- Validity test -----------------------------------------------------------------------

TEST_F(XvrIndexTest, ValidityNeedsThreeUniformRecordsInARow) {
    auto withFiller = [](std::uint8_t filler, std::uint32_t time) {
        FrameSpec spec;
        spec.filler = filler;
        spec.time = time;
        return Record(spec);
    };
    // Byte 8 is one of the reserved bytes. They may all be 0x00 or all be 0xFF, but one record
    // must not mix the two.
    Bytes mixed = Frame(0, 0, 1);
    mixed[8] = 0xFF;  // byte 2 is 0x00
    Bytes cutThird = Concat({Frame(0, 0, 1), Frame(0, 1, 2), Frame(0, 2, 3, 100)});
    // The third record has 100 x 32 = 3200 bytes of data, so 200 of them and its whole header
    // remain.
    cutThird.resize(cutThird.size() - 3000);  // the third record's data need not be there
    Bytes cutHeader = Concat({Frame(0, 0, 1), Frame(0, 1, 2), Frame(0, 2, 3)});
    // Two whole records take 112 bytes, and 23 of the third header's 24 bytes follow.
    cutHeader.resize(2 * 56 + 23);  // the third header is one byte short

    struct Case {
        const char* name;
        Bytes bytes;
        bool valid;
    } cases[] = {
        {"three records", Concat({Frame(0, 0, 1), Frame(0, 1, 2), Frame(0, 2, 3)}), true},
        {"two records", Concat({Frame(0, 0, 1), Frame(0, 1, 2)}), false},
        {"reserved bytes all 0xFF", Concat({withFiller(0xFF, 1), withFiller(0xFF, 2), withFiller(0xFF, 3)}), true},
        {"first record mixes 0x00 and 0xFF", Concat({mixed, Frame(0, 1, 2), Frame(0, 2, 3)}), false},
        {"third record's data cut off", cutThird, true},
        {"third header cut off", cutHeader, false},
        {"audio records step 2072 bytes", Concat({AudioRecord(0, 0x55), Frame(0, 0, 1), AudioRecord(0, 0x55)}), true},
    };
    // The name in the message identifies the failing case, as the loop goes on after a failed
    // expectation.
    for (const Case& c : cases) {
        OpenBytes(c.bytes);
        EXPECT_EQ(index_.IsValidFile(), c.valid) << c.name;
        index_.Close();
    }
}

// The two walks measure a kind-5 record differently. Validity goes by the declared length, the
// scan by the fixed audio size, so a single file can fail the one and index correctly in the
// other.
TEST_F(XvrIndexTest, ValidityStepsOtherAudioKindsByTheirLengthWhileTheScanStepsThemBy2072) {
    // A kind-5 record that declares 2 units (64 bytes) but is followed by 2048 bytes: the
    // validity test lands inside its data, which is zero (uniform), and counts three.
    Bytes odd = AudioRecord(0, 0x00, 5, 2);
    // The odd record starts at 56. Its declared length leads to 56 + 24 + 64 = 144, inside its
    // data, while the real next frame is at 56 + 2072 = 2128.
    Bytes file = Concat({Frame(0, 0, 10), odd, Frame(0, 1, 20)});
    OpenBytes(file);
    EXPECT_TRUE(index_.IsValidFile());
    // Poison the byte where the length-field step would land: the test now fails...
    Bytes poisoned = file;
    // This is offset 146, byte 2 of the supposed header at 144. The other reserved bytes there are
    // still zero, so the uniformity test breaks.
    poisoned[56 + 24 + 64 + 2] = 0x12;
    index_.Close();
    OpenBytes(poisoned);
    EXPECT_FALSE(index_.IsValidFile());
    // ...while the scan still steps 2048 bytes and finds the frame after the block.
    EXPECT_EQ(index_.BuildIndex(kRecordingFile), 0);
    EXPECT_EQ(index_.FrameCount(), 2);
    EXPECT_EQ(index_.AudioCount(), 1);
    // Time 20 proves that the second entry is the frame at 2128 and not something read from inside
    // the audio data.
    EXPECT_EQ(index_.FrameTime(1), 20);
}

// ---- Recording scan ----------------------------------------------------------------------

TEST_F(XvrIndexTest, ResultNamesTheRecordingsChannel) {
    // The build returns the channel number when the frames belong to one channel, so 0 is a valid
    // result. A single quad frame, channel byte 255, is enough to make the recording mixed.
    struct Case {
        const char* name;
        std::vector<Bytes> records;
        int result;
        bool quad;
        bool mixed;
    } cases[] = {
        {"channel 2 only", {Frame(2, 0, 1), Frame(2, 1, 2), Frame(2, 2, 3)}, 2, false, false},
        {"channel 0 only", {Frame(0, 0, 1), Frame(0, 1, 2)}, 0, false, false},
        {"channels 0 and 1", {Frame(0, 0, 1), Frame(1, 0, 2)}, kMixedChannels, false, true},
        {"quad frames", {Frame(255, 0, 1), Frame(255, 1, 2)}, kMixedChannels, true, true},
        {"a quad frame among channel 3's", {Frame(3, 0, 1), Frame(255, 0, 2), Frame(3, 1, 3)}, kMixedChannels, true, true},
    };
    for (const Case& c : cases) {
        Bytes file;
        for (const Bytes& record : c.records)
            Append(file, record);
        OpenBytes(file);
        EXPECT_EQ(index_.BuildIndex(kRecordingFile), c.result) << c.name;
        EXPECT_EQ(index_.QuadFramesPresent(), c.quad) << c.name;
        EXPECT_EQ(index_.MixedChannels(), c.mixed) << c.name;
        EXPECT_EQ(index_.FrameCount(), static_cast<int>(c.records.size())) << c.name;
        index_.Close();
    }
}

// A stray record must be stepped over by exactly its own length; any other step would land off a
// header and lose the channel 2 frame behind it.
TEST_F(XvrIndexTest, ChannelFlagsAndStrayChannelsSkippedByTheirLength) {
    // Channel bytes 7 and 9 name no channel: skipped by their declared length, audio kind
    // or not.
    Bytes strayAudio = Frame(9, 3, 6, 2);
    // The builder gives kind 3 its 2048 bytes, so the data is cut to the 64 bytes that 2 units
    // declare. Stepping 2048 here would run past the last frame.
    strayAudio.resize(24 + 64);
    OpenBytes(Concat({Frame(2, 0, 1), Frame(7, 0, 5, 3), strayAudio, Frame(2, 1, 9)}));
    EXPECT_EQ(index_.BuildIndex(kRecordingFile), 2);
    EXPECT_EQ(index_.FrameCount(), 2);
    EXPECT_EQ(index_.AudioCount(), 0);
    EXPECT_EQ(index_.FrameTime(1), 9);
    // The stray channels must leave no mark: the flags are set for channel 2 alone.
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(index_.ChannelPresent(ch), ch == 2) << ch;
        EXPECT_EQ(index_.ChannelHasVideo(ch), ch == 2) << ch;
    }
    index_.Close();

    // A quad frame shows all four cameras, so it counts as video of each of the channels 0 to 3.
    OpenBytes(Concat({Frame(255, 0, 1), Frame(255, 2, 2), Frame(255, 2, 3)}));
    index_.BuildIndex(kRecordingFile);
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_TRUE(index_.ChannelPresent(ch) && index_.ChannelHasVideo(ch)) << ch;
    // A channel number outside 0 to 3 is answered with false.
    EXPECT_FALSE(index_.ChannelPresent(4));
}

// Offsets point at the data, past the 24-byte header. The first frame ends at 24 + 64 = 88, the
// audio record at 88 + 2072 = 2160, so the second frame's data begins at 2184.
TEST_F(XvrIndexTest, TablesPointAtEachFramesDataAndHeader) {
    const Bytes file = Concat({Frame(1, 0, 100, 2), AudioRecord(1, 0xD5), Frame(1, 1, 200, 3)});
    OpenBytes(file);
    index_.BuildIndex(kRecordingFile);
    ASSERT_EQ(index_.FrameCount(), 2);
    EXPECT_EQ(index_.FrameOffset(0), 24u);
    EXPECT_EQ(index_.FrameSize(0), 64u);
    EXPECT_EQ(index_.FrameOffset(1), 88u + 2072u + 24u);
    EXPECT_EQ(index_.FrameSize(1), 96u);
    EXPECT_EQ(index_.FrameHeader(1).kind, 1);
    const auto payload = index_.FramePayload(1);
    ASSERT_EQ(payload.size(), 96u);
    EXPECT_EQ(payload.front(), 200);  // the fixture fills a frame's data with its time
    ASSERT_EQ(index_.AudioCount(), 1);
    EXPECT_EQ(index_.AudioOffset(0), 88u + 24u);
    EXPECT_EQ(index_.AudioTime(0), 100);  // the latest frame before it
    EXPECT_EQ(index_.AudioBlock(0).size(), kAudioBlockBytes);
    EXPECT_EQ(index_.AudioBlock(0)[0], 0xD5);
}

// A block takes its time from the frame before it, and these two have none. They must get 4500
// from the frame that follows and not stay at zero.
TEST_F(XvrIndexTest, AudioBeforeTheFirstFrameTakesTheFirstFramesTime) {
    OpenBytes(Concat({AudioRecord(0, 1), AudioRecord(0, 2), Frame(0, 0, 4500), Frame(0, 1, 6000)}));
    index_.BuildIndex(kRecordingFile);
    ASSERT_EQ(index_.AudioCount(), 2);
    EXPECT_EQ(index_.AudioTime(0), 4500);
    EXPECT_EQ(index_.AudioTime(1), 4500);
}

// The key frames of two channels come before the dependent ones, so an index that kept only one
// latest date would give channel 0's frame the date of channel 1, day 6 in place of 5.
TEST_F(XvrIndexTest, DependentFramesShowTheirChannelsLatestKeyFrameDate) {
    FrameSpec key0{.channel = 0, .kind = 0, .time = 1, .day = 5, .hour = 7, .minute = 8, .second = 9};
    FrameSpec key1{.channel = 1, .kind = 0, .time = 2, .day = 6, .hour = 10, .minute = 11, .second = 12};
    FrameSpec dep0{.channel = 0, .kind = 2, .time = 3, .day = 30, .hour = 23, .minute = 59, .second = 59};
    FrameSpec dep1{.channel = 1, .kind = 1, .time = 4, .day = 30, .hour = 23, .minute = 59, .second = 59};
    // Channel 2 has no key frame before this one, so there is no date to take over.
    FrameSpec early{.channel = 2, .kind = 2, .time = 5, .day = 30, .hour = 23, .minute = 59, .second = 59};
    OpenBytes(Concat({Record(key0), Record(key1), Record(dep0), Record(dep1), Record(early)}));
    index_.BuildIndex(kRecordingFile);
    ASSERT_EQ(index_.FrameCount(), 5);
    const auto& dep0Header = index_.FrameHeader(2);
    EXPECT_EQ(dep0Header.day, 5);
    EXPECT_EQ(dep0Header.hour, 7);
    EXPECT_EQ(dep0Header.minute, 8);
    EXPECT_EQ(dep0Header.second, 9);
    EXPECT_EQ(index_.FrameHeader(3).day, 30) << "kind 1 keeps its own date";
    EXPECT_EQ(index_.FrameHeader(4).day, 30) << "no key frame of channel 2 yet: its own date";
}

// The 32-bit stamp is read as signed: 0x80000000 becomes -2147483648 and 0xFFFFFFFF becomes -1.
TEST_F(XvrIndexTest, StampsAbove2To31AreNegative) {
    OpenBytes(Concat({Frame(0, 0, 0x80000000u), Frame(0, 1, 0xFFFFFFFFu), Frame(0, 1, 5)}));
    index_.BuildIndex(kRecordingFile);
    EXPECT_EQ(index_.FrameTime(0), -2147483648LL);
    EXPECT_EQ(index_.FrameTime(1), -1);
    EXPECT_EQ(index_.FrameTime(2), 5);
}

// An index that has not been built reports -1 frames, which gives an empty list here.
std::vector<std::int64_t> FrameTimes(const CXvrIndex& index) {
    std::vector<std::int64_t> times;
    for (int i = 0; i < index.FrameCount(); ++i)
        times.push_back(index.FrameTime(i));
    return times;
}

std::vector<std::int64_t> AudioTimes(const CXvrIndex& index) {
    std::vector<std::int64_t> times;
    for (int i = 0; i < index.AudioCount(); ++i)
        times.push_back(index.AudioTime(i));
    return times;
}

// The frame stamps drop from 40 to 20 in file order, yet one ascending run is expected.
TEST_F(XvrIndexTest, FramesAndAudioAreSortedByTimeWithEntriesKeptWhole) {
    OpenBytes(Concat({Frame(0, 0, 10), Frame(0, 1, 40), AudioRecord(0, 1), Frame(0, 2, 20), AudioRecord(0, 2),
                      Frame(0, 1, 30), Frame(0, 2, 50)}));
    index_.BuildIndex(kRecordingFile);
    EXPECT_EQ(FrameTimes(index_), (std::vector<std::int64_t>{10, 20, 30, 40, 50}));
    for (int i = 0; i < index_.FrameCount(); ++i) {
        // Data, header and offset moved together: the data still carries the frame's time.
        EXPECT_EQ(index_.FramePayload(i)[0], index_.FrameTime(i)) << i;
        // The header is checked on its own, because a sort that moved the offsets but not the
        // headers would still pass the payload check.
        EXPECT_EQ(FrameTimeStamp(index_.FrameHeader(i)), index_.FrameTime(i)) << i;
    }
    // Blocks get their times from file order, before the sort: block 1 follows frame 40 and block
    // 2 follows frame 20. Sorting then swaps them.
    EXPECT_EQ(AudioTimes(index_), (std::vector<std::int64_t>{20, 40}));
    EXPECT_EQ(index_.AudioBlock(0)[0], 2);  // the block that followed the frame of time 20
    EXPECT_EQ(index_.AudioBlock(1)[0], 1);
}

// When stamps start again, sorting the whole list would put the later pictures first. The list is
// split at its first descent and each part is sorted by itself, so 100 stays behind 950.
TEST_F(XvrIndexTest, StampsStartingAgainKeepBothRunsInFileOrder) {
    // 900, 950, 920 | 100, 150, 120: the first descent is after 950, so 920 is sorted with
    // the second run.
    OpenBytes(Concat({Frame(0, 0, 900), AudioRecord(0, 1), Frame(0, 1, 950), AudioRecord(0, 2), Frame(0, 1, 920),
                      AudioRecord(0, 3), Frame(0, 0, 100), AudioRecord(0, 4), Frame(0, 1, 150), Frame(0, 1, 120)}));
    index_.BuildIndex(kRecordingFile);
    EXPECT_EQ(FrameTimes(index_), (std::vector<std::int64_t>{900, 950, 100, 120, 150, 920}));
    // Audio times 900, 950, 920, 100: its own first descent is after 950.
    EXPECT_EQ(AudioTimes(index_), (std::vector<std::int64_t>{900, 950, 100, 920}));
    index_.Close();

    // A clean wrap: 900, 920, 950 | 100, 150, 120.
    OpenBytes(Concat({Frame(0, 0, 900), Frame(0, 1, 920), Frame(0, 1, 950), Frame(0, 0, 100), Frame(0, 1, 150),
                      Frame(0, 1, 120)}));
    index_.BuildIndex(kRecordingFile);
    // With the first run already in order, the split falls after 950 and only 150 and 120 change
    // places.
    EXPECT_EQ(FrameTimes(index_), (std::vector<std::int64_t>{900, 920, 950, 100, 120, 150}));
}

// Both blocks follow the drop and take the times 100 and 150. The audio list has no descent of its
// own, so the split of the frame list must not be applied to it.
TEST_F(XvrIndexTest, AudioWithoutDescentIsSortedAsOneRun) {
    // Frames descend, but the only audio block comes after the descent.
    OpenBytes(Concat({Frame(0, 0, 900), Frame(0, 1, 950), Frame(0, 0, 100), AudioRecord(0, 1), Frame(0, 1, 150),
                      AudioRecord(0, 2)}));
    index_.BuildIndex(kRecordingFile);
    EXPECT_EQ(FrameTimes(index_), (std::vector<std::int64_t>{900, 950, 100, 150}));
    EXPECT_EQ(AudioTimes(index_), (std::vector<std::int64_t>{100, 150}));
}

TEST_F(XvrIndexTest, CutOffRecordEndsTheScanAndKeepsWhatCameBefore) {
    // The records take 56, 2072, 56 and 24 + 320 bytes, 2528 in all. Each case cuts inside one
    // record, which must then be left out along with anything behind it.
    const Bytes whole = Concat({Frame(0, 0, 1), AudioRecord(0, 1), Frame(0, 1, 2), Frame(0, 2, 3, 10)});
    struct Case {
        const char* name;
        // Bytes kept from the start of the file. 56 + 24 + 2000, for example, leaves the audio
        // block 48 bytes short, so just the first frame is indexed.
        std::size_t keep;
        int frames;
        int audio;
    } cases[] = {
        {"last frame's data one byte short", whole.size() - 1, 2, 1},
        {"last header cut", whole.size() - 320 - 5, 2, 1},
        {"audio block cut", 56 + 24 + 2000, 1, 0},
        {"the whole file", whole.size(), 3, 1},
    };
    for (const Case& c : cases) {
        OpenBytes(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.keep)));
        index_.BuildIndex(kRecordingFile);
        EXPECT_EQ(index_.FrameCount(), c.frames) << c.name;
        EXPECT_EQ(index_.AudioCount(), c.audio) << c.name;
        for (int i = 0; i < index_.FrameCount(); ++i)
            EXPECT_LE(index_.FrameOffset(i) + index_.FrameSize(i), index_.FileSize()) << c.name;
        index_.Close();
    }
}

// Bytes 4 and 5 set to 0xFF declare 65535 units, or 2,097,120 bytes, where 32 follow. The end of
// the record has to be checked against the file size before an entry is made.
TEST_F(XvrIndexTest, HugeDeclaredLengthIsNotIndexed) {
    Bytes file = Concat({Frame(0, 0, 1), Frame(0, 1, 2)});
    Bytes liar = Frame(0, 1, 3);
    liar[4] = 0xFF;
    liar[5] = 0xFF;
    Append(file, liar);
    OpenBytes(file);
    index_.BuildIndex(kRecordingFile);
    EXPECT_EQ(index_.FrameCount(), 2);
}

// A ten-minute recording of four cameras holds 72,000 frames; the tables grow with it, and
// the next, smaller file sees only its own entries.
TEST_F(XvrIndexTest, TablesGrowWithTheFile) {
    constexpr int kFrames = 72000;
    // The last block needs 23 x 3100 = 71,300 frames before it, which 72,000 provide, so all the
    // blocks asked for are written.
    constexpr int kBlocks = 3100;
    const Bytes file = AllChannelsRecording(kFrames, kBlocks);
    OpenBytes(file);
    EXPECT_EQ(index_.BuildIndex(kRecordingFile), kMixedChannels);
    ASSERT_EQ(index_.FrameCount(), kFrames);
    ASSERT_EQ(index_.AudioCount(), kBlocks);
    for (const int i : {0, 29999, 30000, kFrames - 1}) {
        EXPECT_EQ(index_.FrameTime(i), 375 * i) << i;
        EXPECT_EQ(index_.FrameHeader(i).channel, i % 4) << i;
        EXPECT_EQ(index_.FramePayload(i).size(), 32u) << i;
    }
    // No block follows the last frame, so its data must end exactly at the end of the file. A
    // wrong step anywhere in the scan would show here.
    EXPECT_EQ(index_.FrameOffset(kFrames - 1) + index_.FrameSize(kFrames - 1), index_.FileSize());
    // Block b comes right after frame 23 x b + 22; for the last one that is frame 71,299.
    EXPECT_EQ(index_.AudioTime(kBlocks - 1), index_.FrameTime(23 * kBlocks - 1));
    EXPECT_EQ(index_.AudioBlock(kBlocks - 1).size(), kAudioBlockBytes);
    index_.Close();

    // The same index object is used again, so entries left from the large file would show up past
    // the new counts.
    OpenBytes(Concat({Frame(2, 0, 5), Frame(2, 1, 6), Frame(2, 2, 7)}), "small.xvr");
    EXPECT_EQ(index_.BuildIndex(kRecordingFile), 2);
    EXPECT_EQ(index_.FrameCount(), 3);
    EXPECT_EQ(index_.AudioCount(), 0);
    EXPECT_EQ(index_.FrameTime(2), 7);
    // Beyond the counts nothing is read: an empty entry.
    EXPECT_EQ(index_.FrameTime(3), 0);
    EXPECT_EQ(index_.FrameSize(-1), 0u);
    EXPECT_TRUE(index_.FramePayload(3).empty());
}

// The pump is called once per record, audio included, and its return value decides whether the
// scan goes on.
TEST_F(XvrIndexTest, ScanPumpRunsPerRecordAndCanAbandonTheScan) {
    OpenBytes(Concat({Frame(3, 0, 1), AudioRecord(3, 1), Frame(3, 1, 2), Frame(3, 2, 3)}));
    int calls = 0;
    // The third call returns false, after two records have been let through. Their entries must
    // not survive as a partial table, hence the counts of -1.
    index_.SetScanPump([&] { return ++calls < 3; });
    EXPECT_EQ(index_.BuildIndex(kRecordingFile), kScanAbandoned);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(index_.FrameCount(), -1);
    EXPECT_EQ(index_.AudioCount(), -1);

    calls = 0;
    index_.SetScanPump([&] { return ++calls > 0; });
    EXPECT_EQ(index_.BuildIndex(kRecordingFile), 3);
    // Three frames and one audio record make four calls.
    EXPECT_EQ(calls, 4);
}

// The pump runs in the middle of a scan and may unmap the memory being scanned. The scan must
// notice this itself after each call, whatever the pump returned, and must leave alone any tables
// that a nested build has filled.
TEST_F(XvrIndexTest, AFileClosedOrReplacedByThePumpEndsTheScanWithoutReadingItAgain) {
    // What the window does while it serves its messages during a scan: Close, or the opening
    // of another file (Close, then Open, and maybe its whole scan).
    Bytes first;
    // With 60 records, most of the file is still unread when the pump acts on its fifth call.
    for (int i = 0; i < 60; ++i)
        Append(first, Frame(1, i % 10 == 0 ? 0 : 1, static_cast<std::uint32_t>(100 + i)));
    // Channel, times and counts all differ from the first file, so tables mixed from the two would
    // be noticed.
    const Bytes second = Concat({Frame(2, 0, 7), Frame(2, 1, 8), AudioRecord(2, 1), Frame(2, 2, 9)});
    WriteFile(Path("second.xvr"), second);

    enum class Then { CloseAndStop, CloseAndGoOn, OpenAnother, OpenAndIndexAnother };
    struct Case {
        const char* name;
        Then then;
        bool mapped;
        int frames;  // what the index holds afterwards
    } cases[] = {
        {"closed, the pump says stop", Then::CloseAndStop, false, -1},
        {"closed, the pump says go on", Then::CloseAndGoOn, false, -1},
        {"another file opened", Then::OpenAnother, true, -1},
        {"another file opened and indexed", Then::OpenAndIndexAnother, true, 3},
    };
    for (const Case& c : cases) {
        OpenBytes(first, "first.xvr");
        int calls = 0;
        index_.SetScanPump([&] {
            // Just the fifth call changes the file. Calls that a nested build makes through this
            // same pump count on from 5 and return true.
            if (++calls != 5)
                return true;
            index_.Close();
            if (c.then == Then::CloseAndStop)
                return false;
            if (c.then != Then::CloseAndGoOn) {
                EXPECT_TRUE(index_.OpenPath(Path("second.xvr")));
                if (c.then == Then::OpenAndIndexAnother) {
                    EXPECT_EQ(index_.BuildIndex(kRecordingFile), 2);
                }
            }
            // The pump says go on although the mapping it was called under is gone.
            return true;
        });
        // The outer build reports abandonment even where the nested build succeeded; its result
        // says nothing about the file that is open now.
        EXPECT_EQ(index_.BuildIndex(kRecordingFile), kScanAbandoned) << c.name;
        EXPECT_EQ(index_.IsMapped(), c.mapped) << c.name;
        EXPECT_EQ(index_.FrameCount(), c.frames) << c.name;
        if (c.frames > 0) {
            // The other file's tables, untouched by the scan that was abandoned.
            EXPECT_EQ(index_.AudioCount(), 1) << c.name;
            EXPECT_EQ(index_.FrameTime(0), 7) << c.name;
            EXPECT_EQ(index_.FrameHeader(2).channel, 2) << c.name;
            EXPECT_EQ(index_.FramePayload(2).size(), 32u) << c.name;
        }
        if (c.mapped) {
            // The file the pump left open indexes as usual.
            index_.SetScanPump({});
            EXPECT_EQ(index_.BuildIndex(kRecordingFile), 2) << c.name;
            EXPECT_EQ(index_.FrameCount(), 3) << c.name;
        }
        // The pump holds references to this round's counter and case, so it is removed before they
        // go out of scope.
        index_.SetScanPump({});
        index_.Close();
    }
}

// ---- Still sets ------------------------------------------------------------------------

Bytes TimeRecord(int channel, int year, int month, int day, int hour, int minute, int second) {
    // The casts narrow without a check, so callers have to pass values that fit. The serialized
    // record is 9 bytes long.
    media::CaptureTimeRecord record;
    record.channel = static_cast<std::uint8_t>(channel);
    record.year = static_cast<std::uint16_t>(year);
    record.month = static_cast<std::uint8_t>(month);
    record.day = static_cast<std::uint8_t>(day);
    record.hour = static_cast<std::uint8_t>(hour);
    record.minute = static_cast<std::uint8_t>(minute);
    record.second = static_cast<std::uint8_t>(second);
    const auto bytes = media::SerializeCaptureTimeRecord(record);
    return Bytes(bytes.begin(), bytes.end());
}

// Mask 0x0A has bits 1 and 3 set, matching the channels of the two time records. Each record
// stands directly before its picture, and two channels make the result mixed.
TEST_F(XvrIndexTest, StillSetIndexesOnePicturePerChannelOfTheMask) {
    const Bytes red = MakeJpeg(32, 16, 255, 0, 0);
    const Bytes blue = MakeJpeg(16, 16, 0, 0, 255);
    const Bytes file = Concat({Bytes{0, 0x0A}, TimeRecord(1, 2006, 11, 20, 9, 30, 1), red,
                               TimeRecord(3, 2006, 11, 20, 9, 30, 2), blue});
    OpenBytes(file, "set.xsr");
    EXPECT_EQ(index_.BuildIndex(kStillSetFile), kMixedChannels);
    EXPECT_EQ(index_.ChannelMask(), 0x0A);
    ASSERT_EQ(index_.StillCount(), 2);
    // Two bytes at the start and a 9-byte time record put the first picture at 11.
    EXPECT_EQ(index_.StillOffset(0), 11u);
    EXPECT_EQ(index_.StillLength(0), red.size());
    EXPECT_EQ(index_.CopyStillImage(0), red);
    EXPECT_EQ(index_.CopyStillImage(1), blue);
    EXPECT_EQ(index_.StillTime(0).channel, 1);
    EXPECT_EQ(index_.StillTime(1).FormatDateTime(), "2006-11-20 09:30:02");
    // An index outside the pictures found, on either side, gives an empty copy.
    EXPECT_TRUE(index_.CopyStillImage(2).empty());
    EXPECT_TRUE(index_.CopyStillImage(-1).empty());
}

TEST_F(XvrIndexTest, StillSetOfFivePicturesIndexesFour) {
    // The seconds field carries k, so the check on picture 3 shows that the first four were kept
    // in order and the fifth was dropped.
    Bytes file{0, 0x0F};
    for (int k = 0; k < 5; ++k)
        Append(file, Concat({TimeRecord(k, 2007, 1, 2, 3, 4, k), MakeJpeg(16, 16, static_cast<std::uint8_t>(50 * k), 0, 0)}));
    OpenBytes(file, "five.xsr");
    index_.BuildIndex(kStillSetFile);
    EXPECT_EQ(index_.StillCount(), 4);
    EXPECT_EQ(index_.StillTime(3).second, 3);
}

// The picture starts at offset 3, so a 9-byte record before it would begin at -6. The time must
// stay at its default and the mask at 0, while the picture itself is still found and copied.
TEST_F(XvrIndexTest, StillSetWhoseFirstPictureStartsTooEarlyReadsNothingBeforeTheFile) {
    const Bytes jpeg = MakeJpeg(16, 16, 0, 255, 0);
    OpenBytes(Concat({Bytes{0x01, 0x02, 0x03}, jpeg}), "short.xsr");
    index_.BuildIndex(kStillSetFile);
    ASSERT_EQ(index_.StillCount(), 1);
    EXPECT_EQ(index_.ChannelMask(), 0);
    EXPECT_EQ(index_.StillTime(0), media::CaptureTimeRecord{});
    EXPECT_EQ(index_.CopyStillImage(0), jpeg);
}

// ---- Captured pictures ---------------------------------------------------------------------

TEST_F(XvrIndexTest, CapturePictureReadsItsTrailer) {
    const Bytes jpeg = MakeJpeg(40, 24, 10, 200, 30);
    // The capture is written by the same module that saves real ones, so writer and reader are
    // checked against each other.
    media::CaptureTrailer trailer;
    trailer.channelMask = 0x05;
    // The vector from TimeRecord is a temporary that lives to the end of the full expression, long
    // enough for the span over it to be parsed.
    trailer.records.push_back(media::ParseCaptureTimeRecord(std::span<const std::uint8_t, 9>(TimeRecord(0, 2006, 11, 20, 9, 30, 0).data(), 9)));
    trailer.records.push_back(media::ParseCaptureTimeRecord(std::span<const std::uint8_t, 9>(TimeRecord(2, 2006, 11, 20, 9, 31, 5).data(), 9)));
    ASSERT_EQ(media::SaveCaptureFile(Path("quad.jpg"), jpeg, trailer), media::CaptureSaveResult::Saved);
    ASSERT_TRUE(index_.OpenPath(Path("quad.jpg")));
    EXPECT_EQ(index_.BuildIndex(kCapturePictureFile), kMixedChannels);
    EXPECT_EQ(index_.ChannelMask(), 0x05);
    EXPECT_EQ(index_.StillLength(0), jpeg.size());
    EXPECT_EQ(index_.CopyStillImage(0), jpeg);
    EXPECT_EQ(index_.StillTime(0).channel, 0);
    // A capture holds one picture but a time for each channel in its mask, so time 1 exists
    // although there is no second picture.
    EXPECT_EQ(index_.StillTime(1).FormatDateTime(), "2006-11-20 09:31:05");
}

TEST_F(XvrIndexTest, CapturePictureEdgeCases) {
    const Bytes jpeg = MakeJpeg(16, 16, 1, 2, 3);
    const Bytes channel3 = Concat({jpeg, Bytes{0, 0x08}, TimeRecord(3, 2008, 2, 29, 23, 59, 58)});
    // A JPEG ends with the two-byte end marker, and dropping it leaves the picture without a known
    // end.
    Bytes noEoi(jpeg.begin(), jpeg.end() - 2);
    Bytes cutTrailer = Concat({jpeg, Bytes{0, 0x03}, TimeRecord(0, 2008, 1, 1, 0, 0, 1)});
    // Mask 0x03 asks for two records of 9 bytes, but 5 bytes remain. The mask is still reported,
    // and the incomplete time reads as zeros.
    cutTrailer.resize(cutTrailer.size() - 4);  // second record missing, first cut short

    // Mask and times are judged separately: three bytes ahead of the picture leave the mask at 0,
    // yet the time behind the picture is still read.
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint8_t mask;
        std::size_t length;
        std::string firstTime;
    } cases[] = {
        {"single channel 4", channel3, 0x08, jpeg.size(), "2008-02-29 23:59:58"},
        {"plain JPEG, no trailer", jpeg, 0, jpeg.size(), "0000-00-00 00:00:00"},
        {"picture not at offset 0", Concat({Bytes{1, 2, 3}, channel3}), 0, jpeg.size(), "2008-02-29 23:59:58"},
        {"no EOI", noEoi, 0, 0, "0000-00-00 00:00:00"},
        {"trailer cut by the end of the file", cutTrailer, 0x03, jpeg.size(), "0000-00-00 00:00:00"},
    };
    for (const Case& c : cases) {
        OpenBytes(c.bytes, "capture.jpg");
        index_.BuildIndex(kCapturePictureFile);
        EXPECT_EQ(index_.ChannelMask(), c.mask) << c.name;
        EXPECT_EQ(index_.StillLength(0), c.length) << c.name;
        EXPECT_EQ(index_.StillTime(0).FormatDateTime(), c.firstTime) << c.name;
        // Without an end marker the length is 0, and there is no picture to compare.
        if (c.length != 0) {
            EXPECT_EQ(index_.CopyStillImage(0), jpeg) << c.name;
        }
        index_.Close();
    }
}

}  // namespace
