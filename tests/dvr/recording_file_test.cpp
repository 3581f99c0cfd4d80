/*
 * Checks the recording file from both ends: which payloads may be appended, and how a reader walks
 * through the stored bytes again. A file is simply records back to back, with no index or
 * separator, so the reader finds the next record only through the length implied by the present
 * one. That is why a record with a wrong length must be refused and why a half-written one must
 * not remain. One test lowers the file-size limit of the whole process and has to restore it
 * before it goes on.
 */
#include "dvr/recording_file.h"

#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <vector>

using namespace dvr;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A video record of `units` 32-byte units, or an audio record (kind 3), built by hand.
Bytes Record(std::uint8_t channel, std::uint8_t kind, std::uint16_t units, std::size_t dataSize) {
    // The units and the data size are separate arguments so that a header can be made to disagree
    // with its data; the units go in high byte first.
    Bytes r = {channel, kind, 0, 0, static_cast<std::uint8_t>(units >> 8), static_cast<std::uint8_t>(units),
               106,     10,   0, 5, 9,
               0,       30,   0, 0, 0,
               0,       1,    0, 0, 0,
               2,       0,    0};
    // The filler depends on the kind, so data of a key frame and of a sound record differ when
    // files are compared.
    r.resize(24 + dataSize, static_cast<std::uint8_t>(0x40 + kind));
    return r;
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(RecordingFile, OnlyRecordsWhoseLengthMatchesTheirHeaderMayBeWritten) {
    struct Case {
        Bytes payload;
        RecordCheck check;
    };
    // Video data must be exactly units x 32 bytes, so 2 units allow 64 and neither 63 nor 65.
    // Audio is always 2048 bytes. Kind 4 with 64 units has a fitting length, 64 x 32 = 2048, and
    // is still refused for its kind.
    const Case cases[] = {
        {Record(0, 0, 2, 64), RecordCheck::Ok},
        {Record(255, 1, 0, 0), RecordCheck::Ok},
        {Record(1, 3, 0, 2048), RecordCheck::Ok},           // audio: its length field is not used
        {Record(1, 3, 64, 2048), RecordCheck::Ok},
        {Record(0, 0, 2, 63), RecordCheck::LengthMismatch},  // one byte short
        {Record(0, 2, 2, 65), RecordCheck::LengthMismatch},
        {Record(0, 1, 0xFFFF, 32), RecordCheck::LengthMismatch},
        {Record(1, 3, 0, 2047), RecordCheck::LengthMismatch},
        {Record(1, 4, 64, 2048), RecordCheck::UnknownKind},
        {Bytes(23, 0), RecordCheck::TooShort},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckRecordPayload(c.payload), c.check) << "size " << c.payload.size();
    }
}

TEST(RecordingFile, WritesPayloadsBackToBackAndReadsThemAgain) {
    const auto path = testing_support::MakeTempDir("rec") / "Shop,20061120093000,Q,door.xvr";
    const Bytes key = Record(255, 0, 3, 96);
    const Bytes audio = Record(255, 3, 0, 2048);
    const Bytes next = Record(255, 1, 1, 32);
    // Declares 100 units, 3200 bytes, but holds 32; a reader would skip far into the following
    // records.
    const Bytes liar = Record(255, 1, 100, 32);
    {
        RecordingFile file;
        ASSERT_TRUE(file.Create(path));
        EXPECT_EQ(file.Append(key), RecordWriteResult::Written);
        EXPECT_EQ(file.Append(audio), RecordWriteResult::Written);
        EXPECT_EQ(file.Append(liar), RecordWriteResult::Refused);
        EXPECT_EQ(file.Append(next), RecordWriteResult::Written);
        // 120 + 2072 + 56 bytes: the refused record adds nothing.
        EXPECT_EQ(file.Size(), key.size() + audio.size() + next.size());
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(file.Append(next), RecordWriteResult::NotOpen);
    }
    const Bytes bytes = ReadFile(path);
    RecordingReader reader(bytes);
    RecordingRecord record;
    std::vector<Bytes> found;
    while (reader.Next(record) == RecordingReadStatus::Record) {
        // The bytes are copied out because the same record object is filled again by the next
        // call.
        found.emplace_back(record.bytes.begin(), record.bytes.end());
    }
    EXPECT_EQ(found, (std::vector<Bytes>{key, audio, next}));
    EXPECT_EQ(reader.Next(record), RecordingReadStatus::End);
}

TEST(RecordingFile, CreateReplacesAnExistingFile) {
    const auto path = testing_support::MakeTempDir("rec") / "old.xvr";
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before Create. It is longer than the 24-byte record, and any part left over would show in
    // the comparison.
    std::ofstream(path) << "an older recording, longer than the new one";
    RecordingFile file;
    ASSERT_TRUE(file.Create(path));
    ASSERT_EQ(file.Append(Record(0, 0, 0, 0)), RecordWriteResult::Written);
    file.Close();
    EXPECT_EQ(ReadFile(path), Record(0, 0, 0, 0));
    // A missing directory is not created; Create reports failure.
    EXPECT_FALSE(file.Create(path.parent_path() / "missing" / "x.xvr"));
}

TEST(RecordingFile, ReaderStopsAtARecordCutOffByTheEndOfTheFile) {
    const Bytes whole = Record(0, 0, 1, 32);
    // The cuts run from 1 to 55 bytes, so the end falls inside the header, right behind it at 24,
    // and inside the data.
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
        Bytes file = whole;
        file.insert(file.end(), whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        RecordingReader reader(file);
        RecordingRecord record;
        ASSERT_EQ(reader.Next(record), RecordingReadStatus::Record);
        EXPECT_EQ(reader.Next(record), RecordingReadStatus::Truncated) << cut;
        // The offset stays at the end of the last whole record, 56, and does not move into the
        // broken one.
        EXPECT_EQ(reader.Offset(), whole.size());
    }
}

TEST(RecordingFile, AFailedWriteLeavesOnlyWholeRecords) {
    // A file-size limit makes the disk accept part of a record and then refuse the rest.
    const auto path = testing_support::MakeTempDir("rec") / "full.xvr";
    const Bytes first = Record(0, 0, 4, 128);  // 152 bytes
    const Bytes second = Record(0, 1, 4, 128);
    RecordingFile file;
    ASSERT_TRUE(file.Create(path));
    ASSERT_EQ(file.Append(first), RecordWriteResult::Written);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process when a write passes the limit; ignored, the write
    // returns an error that Append can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // After the first 152 bytes only 48 of the second record fit. Only the soft limit is lowered,
    // so it can be raised again without privileges.
    limited.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const RecordWriteResult result = file.Append(second);
    // Restored before any expectation is checked, because the limit holds for every file the
    // process writes.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, RecordWriteResult::Failed);
    // The 48 bytes that did reach the file must have been taken off again.
    EXPECT_EQ(ReadFile(path), first);
    // Writing goes on in step once there is room again.
    EXPECT_EQ(file.Append(second), RecordWriteResult::Written);
    file.Close();
    EXPECT_EQ(ReadFile(path).size(), first.size() + second.size());
}
