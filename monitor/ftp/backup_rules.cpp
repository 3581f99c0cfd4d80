/*
 * Turns a recording's remote path into its local backup name, and byte counts into a percentage.
 * BackupFilePath cuts the time and channel out at fixed offsets, lets only digits through to
 * Number, and leaves the name itself to dvr::BuildMediaFilePath. Neither function keeps state, so
 * they can be called in any order.
 */
#include "monitor/ftp/backup_rules.h"

#include "monitor/ftp/search_reply.h"
#include "dvr/media_file_name.h"

#include <algorithm>

namespace monitor {

namespace {

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Has no check of its own: callers pass text that AllDigits accepted and at most four characters,
// so the value stays within 9999.
int Number(std::string_view digits) {
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

}  // namespace

std::optional<std::filesystem::path> BackupFilePath(const std::filesystem::path& folder, std::string_view dvrName,
                                                    std::string_view remotePath) {
    // Needs 33 + 3 = 36 characters; with that many, both substr calls below return their full
    // length.
    if (remotePath.size() < kPathChannelOffset + kPathChannelDigits)
        return std::nullopt;
    const std::string_view time = remotePath.substr(kPathTimeOffset, kPathTimeDigits);
    const std::string_view channel = remotePath.substr(kPathChannelOffset, kPathChannelDigits);
    if (!AllDigits(time) || !AllDigits(channel))
        return std::nullopt;
    dvr::FileNameTime stamp;
    stamp.year = Number(time.substr(0, 4));
    stamp.month = Number(time.substr(4, 2));
    stamp.day = Number(time.substr(6, 2));
    stamp.hour = Number(time.substr(8, 2));
    stamp.minute = Number(time.substr(10, 2));
    stamp.second = Number(time.substr(12, 2));
    const int channelNumber = Number(channel);
    // The channel is narrowed to 8 bits below, where 256 would wrap to 0; 255 still passes.
    if (channelNumber > 255)
        return std::nullopt;
    const auto built = dvr::BuildMediaFilePath(folder, dvrName, stamp, static_cast<std::uint8_t>(channelNumber), {},
                                               dvr::MediaFileKind::Recording);
    if (!built.ok())
        return std::nullopt;
    return built.path;
}

int PercentDone(std::uint64_t done, std::uint64_t size) {
    if (size == 0)
        return 0;
    if (done >= size)
        return 100;
    // done < size, so done / size < 1 and the product below cannot overflow 128 bits.
    return static_cast<int>((static_cast<unsigned __int128>(done) * 100) / size);
}

}  // namespace monitor
