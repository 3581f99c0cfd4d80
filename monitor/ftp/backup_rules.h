#pragma once
// What the backup decides without a window: the local name of a downloaded recording and
// the percentage a transfer shows.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace monitor {

// The file a recording at `remotePath` on the DVR named `dvrName` is saved as in `folder`:
// the name layout of local recordings, from the DVR name, the path's 14 time digits, its
// channel ("1"-"4" or "Q") and an empty keyword. Nothing when the path does not carry a
// real start time and channel there, so that no name can come from anything else the path
// holds.
std::optional<std::filesystem::path> BackupFilePath(const std::filesystem::path& folder, std::string_view dvrName,
                                                    std::string_view remotePath);

// done x 100 / size, 0 while the size is unknown and never above 100, for any 64-bit sizes.
int PercentDone(std::uint64_t done, std::uint64_t size);

}  // namespace monitor
