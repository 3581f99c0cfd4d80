#pragma once
// What the player makes of the recordings the programs wrote: every file read by the
// player's own index, checked whole and in one run of time, with its name taken apart.
#include "dvr/media_file_name.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct IndexedRecording {
    std::filesystem::path path;
    dvr::MediaFileName name;
    int scanResult = -1;  // BuildIndex's: the one channel, or 255 for several or quad pictures
    int frames = 0;
    int audioBlocks = 0;
    std::int64_t firstTime = 0;  // of its first and last video frames, in file order
    std::int64_t lastTime = 0;
};

// Reads `file` as the player does and checks that it is whole (every record, to the end of
// the file, is in the index), that each channel begins with a key frame, and that its time
// stamps form one run, so the player's order is the order of the file. Failures are
// reported to the running test.
IndexedRecording IndexRecording(const std::filesystem::path& file);

// The whole records of a file, perhaps still being written.
struct RecordCounts {
    int video = 0;
    int audio = 0;
};
RecordCounts CountRecords(const std::filesystem::path& file);

// The recordings in `folder`, oldest name first.
std::vector<std::filesystem::path> RecordingsIn(const std::filesystem::path& folder);

// Drops the DVR's stream `connectionId` as the DVR itself ends it (a logout from elsewhere):
// the program's stream runs dry and it logs in again by itself.
void DropStream(std::uint16_t port, std::uint8_t connectionId);

}  // namespace e2e
