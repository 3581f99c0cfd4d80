#pragma once
// The DVR's answer to a search: one line per recording, "<remote path>,<end time>,<event>",
// each line ended by "\n". The result list and the backup list show it as four columns:
// start time, end time, channel and event.
//
// The reply is outside input: lines of any length or shape are taken without reading
// past them, and a malformed line shows what could be read of it.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

enum SearchColumn { kStartTimeColumn = 0, kEndTimeColumn = 1, kChannelColumn = 2, kEventColumn = 3 };
inline constexpr int kSearchColumnCount = 4;
// String ids of the column titles and the columns' widths in pixels.
inline constexpr std::array<int, kSearchColumnCount> kSearchColumnTitles = {2011, 2012, 2013, 2014};
inline constexpr std::array<int, kSearchColumnCount> kSearchColumnWidths = {170, 170, 50, 120};

// Where the parts of a recording's 40-character path lie: the folder (0-17, with its
// closing "/"), the start time as 14 digits (18-31), a separator, the channel as three
// digits (33-35: 0-3, or 255 for the quad picture) and ".xvr". The file name is the last
// 22 characters.
inline constexpr std::size_t kPathTimeOffset = 18;
inline constexpr std::size_t kPathTimeDigits = 14;
inline constexpr std::size_t kPathChannelOffset = 33;
inline constexpr std::size_t kPathChannelDigits = 3;
inline constexpr std::size_t kRecordingFileNameLength = 22;

struct SearchReplyRow {
    std::string remotePath;  // as the DVR sent it
    std::array<std::string, kSearchColumnCount> columns;
};

// Every complete line (text after the last "\n" is not a line) that has a path field.
std::vector<SearchReplyRow> ParseSearchReply(std::string_view reply);

// "yyMMddhhmmss" shown as "yy-MM-dd hh:mm:ss"; shorter text takes the marks that fit.
std::string FormatReplyTime(std::string_view digits);
// 1 "Motion", 2 "Sensor", 0 and 3 "Forced", anything else nothing.
std::string EventWord(long code);

// The folder part of a recording's path (the path less its 22-character file name);
// empty when the path is shorter.
std::string_view RecordingFolder(std::string_view remotePath);

}  // namespace monitor
