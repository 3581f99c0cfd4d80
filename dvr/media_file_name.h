#pragma once
// Names of recordings and captures: "<DVR name>,<YYYYmmddHHMMSS>,<channel>,<keyword><ext>",
// from which the player's list and search get the DVR name, time, channel and keyword back.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dvr {

enum class MediaFileKind {
    Recording,  // ".xvr"
    Capture,    // ".jpg"
};

const char* FileExtension(MediaFileKind kind);

// Local date and time as the name carries it, four and five times two digits.
struct FileNameTime {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool IsValid() const;
    friend bool operator==(const FileNameTime&, const FileNameTime&) = default;
};

FileNameTime LocalFileNameTime(std::chrono::system_clock::time_point when);

// "1" to "4" for channels 0-3, "Q" for the quad picture (255); nullopt otherwise.
std::optional<std::string> ChannelText(std::uint8_t channel);
// The other way: 0-3 or 255.
std::optional<std::uint8_t> ChannelFromText(std::string_view text);

// A DVR name or keyword made safe for one field of a name: "/", "\", "," and control
// characters become "_", so the text can neither leave the folder nor add a field.
std::string SanitizeNameField(std::string_view text);

enum class FileNameError {
    None,
    BadChannel,     // not 0-3 or 255
    BadTime,        // not a date and time that fits the 14 digits
    TooLong,        // longer than a file name may be (255 bytes)
    OutsideFolder,  // the name would not stay inside the folder
};

struct MediaFilePath {
    std::filesystem::path path;
    FileNameError error = FileNameError::None;

    bool ok() const { return error == FileNameError::None; }
};

// The full path of a new recording or capture in `folder`. The folder is taken as given
// and not created.
MediaFilePath BuildMediaFilePath(const std::filesystem::path& folder, std::string_view dvrName,
                                 const FileNameTime& time, std::uint8_t channel, std::string_view keyword,
                                 MediaFileKind kind);

// The fields of a name in this layout.
struct MediaFileName {
    std::string dvrName;
    std::string timeDigits;  // the 14 digits as they stand
    FileNameTime time;       // the same, read as numbers (not checked for range)
    std::string channel;     // "1"-"4" or "Q" in names this suite writes
    std::string keyword;
    std::string extension;  // with its dot, e.g. ".xvr"; empty when the name has none
};

// Reads a file name (no folder) in this layout: a first comma followed by 14 digits, a
// comma, the channel field, a comma, then the keyword up to the extension's dot. nullopt
// for any other name; such files are listed by their plain name.
std::optional<MediaFileName> ParseMediaFileName(std::string_view fileName);

}  // namespace dvr
