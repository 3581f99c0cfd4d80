/*
 * Builds the comma-separated name of a recording or capture and takes such a name apart again.
 * Building checks the channel, then the time, cleans the two free texts, joins the fields and
 * measures the result; the first failed check decides the error and leaves the path empty. Parsing
 * goes by comma positions and digits alone, so a caller that needs checked values passes the parts
 * on to IsValid and ChannelFromText.
 */
#include "dvr/media_file_name.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace dvr {
namespace {

// The longest file name Linux file systems take, in bytes.
constexpr std::size_t kMaxFileNameBytes = 255;
// Four digits of year and two each for month, day, hour, minute and second: 4 + 5 * 2.
constexpr std::size_t kTimeDigits = 14;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Expects digits only and checks nothing; callers pass at most four, so the int cannot overflow.
// "07" gives 0, then 0 * 10 + 7 = 7.
int Number(std::string_view digits) {
    int value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

const char* FileExtension(MediaFileKind kind) { return kind == MediaFileKind::Recording ? ".xvr" : ".jpg"; }

// The year must have exactly four digits to keep the stamp at 14. Each part is checked on its own,
// without regard to the length of the month; second 60 allows for a leap second.
bool FileNameTime::IsValid() const {
    return year >= 1000 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
           hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 60;
}

FileNameTime LocalFileNameTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0: 124 and 2 become 2024 and 3.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::optional<std::string> ChannelText(std::uint8_t channel) {
    if (channel == 255) {
        return "Q";
    }
    if (channel < 4) {
        return std::string(1, static_cast<char>('1' + channel));
    }
    return std::nullopt;
}

std::optional<std::uint8_t> ChannelFromText(std::string_view text) {
    if (text == "Q") {
        return 255;
    }
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '4') {
        return static_cast<std::uint8_t>(text[0] - '1');
    }
    return std::nullopt;
}

std::string SanitizeNameField(std::string_view text) {
    std::string safe(text);
    for (char& c : safe) {
        // Where char is signed, a byte from 0x80 up would compare as negative and be replaced like
        // a control character; unsigned, UTF-8 text is kept.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ',' || byte < 0x20 || byte == 0x7F) {
            c = '_';
        }
    }
    return safe;
}

MediaFilePath BuildMediaFilePath(const std::filesystem::path& folder, std::string_view dvrName,
                                 const FileNameTime& time, std::uint8_t channel, std::string_view keyword,
                                 MediaFileKind kind) {
    const auto channelText = ChannelText(channel);
    if (!channelText) {
        return {{}, FileNameError::BadChannel};
    }
    if (!time.IsValid()) {
        return {{}, FileNameError::BadTime};
    }
    char stamp[80];  // room for any int, though the time is checked first
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    const std::string name = SanitizeNameField(dvrName) + "," + stamp + "," + *channelText + "," +
                             SanitizeNameField(keyword) + FileExtension(kind);
    // Stamp, commas, channel and extension take 14 + 3 + 1 + 4 = 22 bytes, leaving 233 for DVR
    // name and keyword together. A longer name is refused, not cut.
    if (name.size() > kMaxFileNameBytes) {
        return {{}, FileNameError::TooLong};
    }
    // The fields cannot hold a separator any more; still, make sure the result is one plain
    // name, so the path stays directly inside the folder, before anyone writes to it.
    if (!IsPlainFileName(name)) {
        return {{}, FileNameError::OutsideFolder};
    }
    const std::filesystem::path path = folder / name;
    return {path, FileNameError::None};
}

// In "Gate,20240307090500,2,door.xvr" the commas are found at 4, 19 and 21, and the dot at 4
// within "door.xvr".
std::optional<MediaFileName> ParseMediaFileName(std::string_view name) {
    const std::size_t firstComma = name.find(',');
    if (firstComma == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t timeStart = firstComma + 1;
    const std::size_t secondComma = timeStart + kTimeDigits;
    // The size test comes first: it keeps the index in range and guarantees 14 characters for the
    // digits.
    if (name.size() <= secondComma || name[secondComma] != ',') {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(timeStart, kTimeDigits);
    if (!std::all_of(digits.begin(), digits.end(), IsDigit)) {
        return std::nullopt;
    }
    const std::size_t thirdComma = name.find(',', secondComma + 1);
    if (thirdComma == std::string_view::npos) {
        return std::nullopt;
    }
    MediaFileName parts;
    parts.dvrName = name.substr(0, firstComma);
    parts.timeDigits = digits;
    parts.time = {Number(digits.substr(0, 4)),  Number(digits.substr(4, 2)),  Number(digits.substr(6, 2)),
                  Number(digits.substr(8, 2)),  Number(digits.substr(10, 2)), Number(digits.substr(12, 2))};
    parts.channel = name.substr(secondComma + 1, thirdComma - secondComma - 1);
    const std::string_view rest = name.substr(thirdComma + 1);
    // The last dot counts, so "v1.2.xvr" gives the keyword "v1.2". Without a dot, npos makes the
    // keyword take the whole rest.
    const std::size_t dot = rest.rfind('.');
    parts.keyword = rest.substr(0, dot);
    if (dot != std::string_view::npos) {
        parts.extension = rest.substr(dot);
    }
    return parts;
}

}  // namespace dvr
