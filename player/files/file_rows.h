#pragma once
// How the player's file lists and file search read a folder: which names they list, how a
// name "<DVR name>,<YYYYmmddHHMMSS>,<channel>,<keyword>.<ext>" becomes a row, the wildcard
// patterns the search builds from its criteria, and the walk over a folder's entries.
// Plain logic without widgets, so that it is tested and fuzzed without a screen.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace player {

// True when every character is a decimal digit (an empty text counts as all digits).
bool IsAllDigits(std::string_view text);

// Shorter names are never read as "<name>,<14 digits>,...".
constexpr std::size_t kMinParsedNameLength = 22;
constexpr std::size_t kTimeDigits = 14;

// The row icons of the visible list.
enum class RowIcon { Still = 0, Recording = 1 };

// One row of the two file lists: the visible list's four columns and the hidden list's path.
struct FileRow {
    std::string dvrName;  // column 0; the plain name of an unparsed file
    std::string time;     // column 1: "YYYY-mm-dd HH:MM:SS"
    std::string channel;  // column 2: "1"-"4" or "Q"
    std::string keyword;  // column 3
    std::string path;     // hidden column 4: folder + name
    RowIcon icon = RowIcon::Recording;
    bool parsed = false;  // read in the "<name>,<time>,..." form
};

// Whether the name's first comma is followed by 14 digits in a name long enough to carry
// the whole layout; such names are split into their fields.
bool HasTimeStampedName(std::string_view name);

// The row of a name in the parsed form: the text before the first comma, the 14 digits as
// a date and time, the channel field and the keyword up to the first "." after the third
// comma. A name that ends before a field leaves that field and the following ones empty.
FileRow ParsedRow(const std::string& folder, std::string_view name);
// The row of any other name: the name less its last four characters (the extension).
FileRow PlainRow(const std::string& folder, std::string_view name);

// "YYYY-mm-dd HH:MM:SS" from 14 digits; the input as it stands when it is not 14 characters.
std::string FormatTimeDigits(std::string_view digits);

// The Directory listing's row of a folder entry: nothing unless the name ends in "xsr",
// "jpg", "xvr" or "mpg" (exact case); still files get the still icon.
std::optional<FileRow> DirectoryRow(const std::string& folder, std::string_view name);

// --- The search ---------------------------------------------------------------------------

enum class SearchKind { Video, StillSet, Capture };

struct SearchCriteria {
    std::string dvrName;  // empty: any
    std::string channel;  // "" any, "1"-"4", or "Q"
    std::string keyword;  // empty: any
};

// The file-name wildcard (without the folder) for the criteria: the DVR name exactly up to
// its comma, the channel as the third field, the keyword as the fourth field, or as the end
// of the fourth field (name alone) or of the whole name (keyword alone).
std::string SearchNamePattern(SearchKind kind, const SearchCriteria& criteria);

// Windows wildcard rules over one name: "*" any run, "?" one character, letters in either
// case; a pattern ending in ".*" also matches a name without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// One entry of a folder.
struct FolderEntry {
    std::string name;
    bool isFolder = false;
};
// The entries of a folder, sorted by name (byte order); none when it cannot be read. The
// "." and ".." entries never appear.
std::vector<FolderEntry> ReadFolder(const std::filesystem::path& folder);
// The entries matching a wildcard, folders included, in the folder's order.
std::vector<FolderEntry> MatchingEntries(const std::vector<FolderEntry>& entries, std::string_view pattern);

// A time range of the video search, inclusive at both ends, as 14 digits each; and the
// day of the still search as 8 digits.
struct TimeFilter {
    std::string start;  // YYYYmmddHHMMSS
    std::string end;
    std::string day;  // YYYYmmdd
};
// Whether a parsed name's stamp passes: within [start, end] when a range is set, on the
// day when a day is set.
bool PassesTimeFilter(std::string_view timeDigits, const TimeFilter& filter);

// What a search pass does with one matching entry.
enum class SearchVerdict { Skip, PlainRow, ParsedRow };
SearchVerdict ClassifySearchEntry(SearchKind kind, std::string_view name, const TimeFilter& filter);

// The number of rows between two progress updates: total / 30 rounded up.
int ProgressStep(int total);

}  // namespace player

namespace player {

// Adds to `names` the DVR name of every entry matching `pattern` that is not a folder and
// carries the full name layout, unless `names` holds it already. True when the pattern
// matched any entry at all (also when nothing was added).
bool CollectDvrNames(const std::vector<FolderEntry>& entries, std::string_view pattern,
                     std::vector<std::string>& names);

}  // namespace player
