// Parses any name, and builds names from any DVR name and keyword: a built name must stay in
// its folder and parse back to the fields it was built from.
#include "dvr/media_file_name.h"

#include <cstdint>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto parsed = dvr::ParseMediaFileName(input)) {
        Check(parsed->timeDigits.size() == 14);
        Check(parsed->dvrName.size() + parsed->channel.size() + parsed->keyword.size() + parsed->extension.size() +
                  17 ==
              input.size());
    }

    // Split the input into a DVR name and a keyword at its first 0xFF byte.
    const std::size_t split = input.find('\xFF');
    const std::string_view dvrName = input.substr(0, split);
    const std::string_view keyword = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);
    const std::filesystem::path folder = "/data/Record/";
    const dvr::FileNameTime time{2006, 11, 20, 9, 30, 0};
    const std::uint8_t channel = size > 0 ? (data[0] % 2 == 0 ? 255 : data[0] % 4) : 0;
    const auto built = dvr::BuildMediaFilePath(folder, dvrName, time, channel, keyword, dvr::MediaFileKind::Recording);
    if (!built.ok()) {
        Check(built.error == dvr::FileNameError::TooLong);
        return 0;
    }
    Check(built.path.parent_path() == "/data/Record");
    const auto parsed = dvr::ParseMediaFileName(built.path.filename().string());
    Check(parsed.has_value());
    Check(parsed->dvrName == dvr::SanitizeNameField(dvrName));
    Check(parsed->keyword == dvr::SanitizeNameField(keyword));
    Check(parsed->time == time);
    Check(dvr::ChannelFromText(parsed->channel) == channel);
    Check(parsed->extension == ".xvr");
    return 0;
}
