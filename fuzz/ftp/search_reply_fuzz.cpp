// Any search reply parses without harm; a path the backup names a local file after yields a
// plain name in the Backup folder that carries the path's own time and channel.
#include "monitor/ftp/backup_rules.h"
#include "monitor/ftp/search_reply.h"
#include "dvr/media_file_name.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path folder = "/data/Backup";
    for (const auto& row : monitor::ParseSearchReply(reply)) {
        Check(row.remotePath.size() <= size);
        for (const auto& column : row.columns)
            Check(column.size() <= size + 5);
        monitor::RecordingFolder(row.remotePath);
        const auto local = monitor::BackupFilePath(folder, "Shop", row.remotePath);
        if (!local)
            continue;
        Check(local->parent_path() == folder);
        const auto parsed = dvr::ParseMediaFileName(local->filename().string());
        Check(parsed.has_value());
        Check(parsed->timeDigits == row.remotePath.substr(monitor::kPathTimeOffset, monitor::kPathTimeDigits));
        Check(parsed->dvrName == "Shop" && parsed->keyword.empty() && parsed->extension == ".xvr");
    }
    return 0;
}
