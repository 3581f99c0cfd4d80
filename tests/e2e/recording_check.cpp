/*
 * Reads a recording twice, record by record with dvr::RecordingReader and then through the
 * player's CXvrIndex, and compares the two, so a frame or sound block that the index drops or
 * moves shows up. Failed checks go to the running test through gtest, while IndexRecording still
 * returns what it has filled in. The other functions help tests to produce such files: they list a
 * folder, count what a file holds so far, and log a stream out over HTTP.
 */
#include "tests/e2e/recording_check.h"

#include "dvr/recording_file.h"
#include "dvr/request_body.h"
#include "platform/http.h"
#include "player/core/xvr_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

namespace e2e {

using namespace std::chrono_literals;

IndexedRecording IndexRecording(const std::filesystem::path& file) {
    SCOPED_TRACE(file.filename().string());
    IndexedRecording result;
    result.path = file;
    const auto name = dvr::ParseMediaFileName(file.filename().string());
    EXPECT_TRUE(name) << "not named in the recordings' layout";
    if (name)
        result.name = *name;

    // The records as written, walked one by one.
    std::ifstream in(file, std::ios::binary);
    // The empty braces are the end-of-stream iterator. A file that cannot be opened gives no
    // bytes.
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    dvr::RecordingReader reader(bytes);
    dvr::RecordingRecord record;
    std::vector<std::size_t> videoOffsets;
    int audioRecords = 0;
    std::set<int> started;
    dvr::RecordingReadStatus status;
    // The status that ends the loop is kept, because the check below must tell a clean end from a
    // record cut short.
    while ((status = reader.Next(record)) == dvr::RecordingReadStatus::Record) {
        if (!record.header.IsVideo()) {
            ++audioRecords;
            continue;
        }
        // insert() reports true only for a channel's first video record, so later frames need not
        // be key frames.
        if (started.insert(record.header.channel).second) {
            EXPECT_TRUE(record.header.IsKeyFrame())
                << "channel " << int(record.header.channel) << " begins without a key frame";
        }
        // The index is asked below for the place of a frame's data, behind its header, so the
        // header's size is added here.
        videoOffsets.push_back(record.offset + dvr::kMediaFrameHeaderSize);
    }
    EXPECT_EQ(status, dvr::RecordingReadStatus::End) << "the file ends inside a record";

    player::CXvrIndex index;
    if (!index.OpenPath(file)) {
        ADD_FAILURE() << "the player cannot open it";
        return result;
    }
    EXPECT_TRUE(index.IsValidFile());
    result.scanResult = index.BuildIndex(player::kRecordingFile);
    result.frames = index.FrameCount();
    result.audioBlocks = index.AudioCount();
    EXPECT_EQ(result.frames, static_cast<int>(videoOffsets.size())) << "video frames left out of the index";
    EXPECT_EQ(result.audioBlocks, audioRecords) << "sound left out of the index";
    // After the player's sort its frames are those of the file, in the file's order: the
    // stamps never run backwards.
    const int shared = std::min(result.frames, static_cast<int>(videoOffsets.size()));
    for (int i = 0; i < shared; ++i) {
        // One missing frame shifts those after it, so the first mismatch ends the loop instead of
        // failing again for each.
        if (index.FrameOffset(i) != videoOffsets[static_cast<std::size_t>(i)]) {
            ADD_FAILURE() << "frame " << i << " of " << shared << " plays out of the file's order (time "
                          << index.FrameTime(i) << ")";
            break;
        }
        // Equal stamps pass; only a step back fails.
        if (i > 0 && index.FrameTime(i) < index.FrameTime(i - 1)) {
            ADD_FAILURE() << "the time stamps start again at frame " << i << " of " << shared;
            break;
        }
    }
    if (shared > 0) {
        result.firstTime = index.FrameTime(0);
        result.lastTime = index.FrameTime(shared - 1);
    }
    index.Close();
    return result;
}

std::vector<std::filesystem::path> RecordingsIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == dvr::kRecordingExtension)
            files.push_back(entry.path());
    // Named "<DVR>,<time>,...": one DVR's names sort by their time.
    std::sort(files.begin(), files.end());
    return files;
}

RecordCounts CountRecords(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    dvr::RecordingReader reader(bytes);
    RecordCounts counts;
    // A half-written last record does not come back as Record, so it ends the count without being
    // included.
    for (dvr::RecordingRecord record; reader.Next(record) == dvr::RecordingReadStatus::Record;)
        ++(record.header.IsVideo() ? counts.video : counts.audio);
    return counts;
}

void DropStream(std::uint16_t port, std::uint8_t connectionId) {
    platform::HttpRequest request(platform::kAgentCommand, platform::HttpTimeouts{5s, 5s, 5s});
    const auto body = dvr::CommandBody(dvr::CommandOp::Logout, connectionId);
    // ASSERT leaves only this function: the calling test goes on after a failed post.
    ASSERT_EQ(request.Post("127.0.0.1", port, platform::kDvrRequestPath, body.text), platform::HttpResult::Ok);
    EXPECT_EQ(request.StatusCode(), 200);
}

}  // namespace e2e
