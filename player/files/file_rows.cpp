/*
 * Turns the names in a folder into list rows and decides which of them a search finds. A name of
 * the form name,time,channel,keyword.ext is split at its commas, and other names give a plain row
 * with little more than a title and path. For a search, the criteria become a glob pattern, the
 * folder's sorted entries are matched against it, and each hit is then classified by ending, shape
 * and time, which tells the caller which row to build. Nothing is kept between calls.
 */
#include "player/files/file_rows.h"

#include <algorithm>
#include <system_error>

namespace player {

namespace {

// Compares case-sensitively, unlike the glob match, so "A.XVR" does not end with "xvr".
bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The search's extension for every ".*" of a still pattern.
std::string_view Extension(SearchKind kind) {
    switch (kind) {
    case SearchKind::StillSet: return ".xsr";
    case SearchKind::Capture: return ".jpg";
    // A video search keeps ".*" because two endings count as video; ClassifySearchEntry narrows
    // the hits to xvr and mpg.
    case SearchKind::Video: break;
    }
    return ".*";
}

bool MatchExact(std::string_view pattern, std::string_view name) {
    // Iterative glob with one remembered star: linear in practice, never recursive.
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        // The star is tested before the literal comparison, otherwise a '*' in the name itself
        // would use it up as a single character.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last star swallows one more character and matching resumes just
            // after it: "*b" on "aab" fails at 0 and 1, then matches at 2. Earlier stars never
            // need another try.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace

// True for empty text too, so callers must check the length themselves.
bool IsAllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HasTimeStampedName(std::string_view name) {
    if (name.size() < kMinParsedNameLength)
        return false;
    const std::size_t comma = name.find(',');
    if (comma == std::string_view::npos)
        return false;
    // Only the count and the digits are checked, not the ranges: a month of 99 passes.
    const std::string_view digits = name.substr(comma + 1, kTimeDigits);
    return digits.size() == kTimeDigits && IsAllDigits(digits);
}

// "20240305140709" becomes "2024-03-05 14:07:09", 19 characters; text of any other length comes
// back unchanged.
std::string FormatTimeDigits(std::string_view d) {
    if (d.size() != kTimeDigits)
        return std::string(d);
    std::string out;
    out.reserve(19);
    out.append(d.substr(0, 4)).append("-").append(d.substr(4, 2)).append("-").append(d.substr(6, 2));
    out.append(" ").append(d.substr(8, 2)).append(":").append(d.substr(10, 2)).append(":").append(d.substr(12, 2));
    return out;
}

// The folder is joined as it stands, so it must already end with a separator. Fields are filled
// from the left, and a missing comma leaves the later ones empty.
FileRow ParsedRow(const std::string& folder, std::string_view name) {
    FileRow row;
    row.parsed = true;
    row.path = folder + std::string(name);
    const std::size_t first = name.find(',');
    row.dvrName = std::string(name.substr(0, first));
    if (first == std::string_view::npos)
        return row;
    const std::size_t second = name.find(',', first + 1);
    // Without a second comma the difference is still huge, because npos is the largest value, and
    // min cuts it to the digits of a time.
    row.time = FormatTimeDigits(name.substr(first + 1, std::min(kTimeDigits, second - first - 1)));
    if (second == std::string_view::npos)
        return row;
    const std::size_t third = name.find(',', second + 1);
    row.channel = std::string(name.substr(second + 1, third == std::string_view::npos ? std::string_view::npos
                                                                                        : third - second - 1));
    if (third == std::string_view::npos)
        return row;
    const std::string_view rest = name.substr(third + 1);
    // The keyword ends at the first dot, so "door.old.xvr" gives "door".
    row.keyword = std::string(rest.substr(0, rest.find('.')));
    return row;
}

FileRow PlainRow(const std::string& folder, std::string_view name) {
    FileRow row;
    row.dvrName = std::string(name.substr(0, name.size() >= 4 ? name.size() - 4 : 0));
    row.path = folder + std::string(name);
    return row;
}

std::optional<FileRow> DirectoryRow(const std::string& folder, std::string_view name) {
    const bool still = EndsWith(name, "xsr") || EndsWith(name, "jpg");
    if (!still && !EndsWith(name, "xvr") && !EndsWith(name, "mpg"))
        return std::nullopt;
    FileRow row = HasTimeStampedName(name) ? ParsedRow(folder, name) : PlainRow(folder, name);
    row.icon = still ? RowIcon::Still : RowIcon::Recording;
    return row;
}

std::string SearchNamePattern(SearchKind kind, const SearchCriteria& c) {
    const std::string ext(Extension(kind));
    const bool name = !c.dvrName.empty(), channel = !c.channel.empty(), keyword = !c.keyword.empty();
    const std::string stamp = ",??????????????,";
    if (name && channel && keyword)
        return c.dvrName + stamp + c.channel + "," + c.keyword + ext;
    if (name && channel)
        return c.dvrName + stamp + c.channel + ",*" + ext;
    if (name && keyword)
        return c.dvrName + stamp + "*" + c.keyword + ext;
    if (channel && keyword)
        return "*," + c.channel + "," + c.keyword + ext;
    if (name)
        return c.dvrName + ",*" + ext;
    if (channel)
        return "*," + c.channel + ",*" + ext;
    if (keyword)
        return "*" + c.keyword + (kind == SearchKind::Video ? std::string(".xvr") : ext);
    return "*" + ext;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (MatchExact(pattern, name))
        return true;
    // As on Windows, "x.*" also finds "x" without any extension.
    return EndsWith(pattern, ".*") && name.find('.') == std::string_view::npos &&
           MatchExact(pattern.substr(0, pattern.size() - 2), name);
}

std::vector<FolderEntry> ReadFolder(const std::filesystem::path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        return entries;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        // A failure part-way keeps the entries read so far.
        if (error)
            break;
        std::error_code typeError;
        // An entry whose type cannot be read counts as a file.
        entries.push_back({it->path().filename().string(), it->is_directory(typeError)});
    }
    // Directory order is unspecified; sorting by name makes the results repeatable.
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

std::vector<FolderEntry> MatchingEntries(const std::vector<FolderEntry>& entries, std::string_view pattern) {
    std::vector<FolderEntry> out;
    for (const FolderEntry& entry : entries)
        if (WildcardMatch(pattern, entry.name))
            out.push_back(entry);
    return out;
}

// Both bounds are inclusive, and a start needs an end: with an empty end every time would compare
// greater and be rejected. The day is matched as the first eight digits, in addition to the range.
bool PassesTimeFilter(std::string_view digits, const TimeFilter& filter) {
    // Fourteen digits compare as text in the same order as the times they stand for.
    if (!filter.start.empty() && (digits < std::string_view(filter.start) || digits > std::string_view(filter.end)))
        return false;
    if (!filter.day.empty() && digits.substr(0, 8) != filter.day)
        return false;
    return true;
}

SearchVerdict ClassifySearchEntry(SearchKind kind, std::string_view name, const TimeFilter& filter) {
    if (kind == SearchKind::Video && !EndsWith(name, "xvr") && !EndsWith(name, "mpg"))
        return SearchVerdict::Skip;
    // Such a name holds no time, so a video gets its plain row whatever the filter says.
    if (name.size() < kMinParsedNameLength || name.find(',') == std::string_view::npos)
        return kind == SearchKind::Video ? SearchVerdict::PlainRow : SearchVerdict::Skip;
    if (!HasTimeStampedName(name))
        return SearchVerdict::Skip;
    const std::string_view digits = name.substr(name.find(',') + 1, kTimeDigits);
    return PassesTimeFilter(digits, filter) ? SearchVerdict::ParsedRow : SearchVerdict::Skip;
}

// Rounds total / 30 up, so stepping by it takes at most 30 steps: 30 gives 1, 31 gives 2.
int ProgressStep(int total) { return total <= 0 ? 0 : (total + 29) / 30; }

}  // namespace player

namespace player {

// Appends to names without clearing it, so several folders can be gathered into one list without
// duplicates. The result tells whether the pattern matched at all, even when no name was added.
bool CollectDvrNames(const std::vector<FolderEntry>& entries, std::string_view pattern,
                     std::vector<std::string>& names) {
    bool matched = false;
    for (const FolderEntry& entry : entries) {
        if (!WildcardMatch(pattern, entry.name))
            continue;
        matched = true;
        if (entry.isFolder || entry.name.size() < kMinParsedNameLength || !HasTimeStampedName(entry.name))
            continue;
        const std::string name = entry.name.substr(0, entry.name.find(','));
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return matched;
}

}  // namespace player
