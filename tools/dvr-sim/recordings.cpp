/*
 * Derives recordings from the clock instead of storing them: a quarter-hour start and a channel
 * fix the path, end time and event code. For a search, the form fields are parsed into a query,
 * then the listing steps through the quarter hours and prints those that match. A path handed back
 * is parsed into the same start and channel, so nothing has to be remembered between the two.
 */
#include "tools/dvr-sim/recordings.h"

#include <cstdio>

namespace dvrsim {
namespace {

constexpr std::int64_t kSlotSeconds = kRecordingMinutes * 60;
constexpr std::size_t kPathLength = 40;
constexpr std::size_t kDirectoryLength = 18;

bool AllDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return !text.empty();
}

bool Matches(int eventFilter, int code) { return eventFilter == 0 || eventFilter == code; }

}  // namespace

// Quarter-hour number plus channel, modulo 4: slot 10 gives 2 on channel 0 and 1 on channel 3 (13
// % 4).
int StoredRecording::EventCode() const {
    const std::int64_t slot = ToSeconds(start) / kSlotSeconds;
    return static_cast<int>((slot + channel) % 4);
}

// One second short of the next start, so 10:00:00 ends at 10:14:59.
CivilTime StoredRecording::End() const { return AddSeconds(start, kSlotSeconds - 1); }

std::string RecordingPath(const StoredRecording& r) {
    char directory[64];
    std::snprintf(directory, sizeof directory, "/hdda/rec/%02d/%02d%02d/", r.start.year % 100, r.start.month,
                  r.start.day);
    char channel[16];
    std::snprintf(channel, sizeof channel, "_%03d.xvr", r.channel);
    return directory + LongStamp(r.start) + channel;
}

std::optional<StoredRecording> ParseRecordingPath(std::string_view path) {
    // The length is tested first because the fixed indexes after it rely on it.
    if (path.size() != kPathLength || path.front() != '/' || path[kDirectoryLength - 1] != '/' ||
        path.substr(36) != ".xvr" || !AllDigits(path.substr(33, 3))) {
        return std::nullopt;
    }
    const auto start = ParseLongStamp(path.substr(kDirectoryLength, 14));
    const int channel = (path[33] - '0') * 100 + (path[34] - '0') * 10 + (path[35] - '0');
    if (!start || (channel > 3 && channel != 255)) {
        return std::nullopt;
    }
    return StoredRecording{*start, channel};
}

std::optional<SearchQuery> ParseSearchQuery(const FormFields& fields, std::string& error) {
    SearchQuery query;
    const auto start = fields.Get("STARTTIME");
    const auto end = fields.Get("ENDTIME");
    const auto startTime = start ? ParseShortStamp(*start) : std::nullopt;
    const auto endTime = end ? ParseShortStamp(*end) : std::nullopt;
    const auto channel = fields.Number("CH", 0, 3);
    const auto event = fields.Number("EVENT", 0, 2);
    if (!startTime || !endTime) {
        error = "STARTTIME and ENDTIME must be 12 digits of a valid time";
        return std::nullopt;
    }
    // Tests whether a number came, not its value, so 0 passes.
    if (!channel || !event) {
        error = "CH must be 0-3 and EVENT 0-2";
        return std::nullopt;
    }
    query.start = *startTime;
    query.end = *endTime;
    query.channel = static_cast<int>(*channel);
    query.event = static_cast<int>(*event);
    return query;
}

// A start at 10:07 first lists 10:15, and a recording starting exactly at the end still counts. An
// end before the start gives an empty text.
std::string SearchReplyText(const SearchQuery& query) {
    std::string text;
    const std::int64_t end = ToSeconds(query.end);
    // The first quarter hour at or after the start.
    std::int64_t slot = (ToSeconds(query.start) + kSlotSeconds - 1) / kSlotSeconds * kSlotSeconds;
    // Only matching lines count toward the limit, so a filter for one event, met every fourth
    // slot, can run through up to 800 slots.
    for (std::size_t lines = 0; slot <= end && lines < kMaxSearchLines; slot += kSlotSeconds) {
        const StoredRecording recording{FromSeconds(slot), query.channel};
        if (!Matches(query.event, recording.EventCode())) {
            continue;
        }
        text += RecordingPath(recording) + "," + ShortStamp(recording.End()) + "," +
                std::to_string(recording.EventCode()) + "\n";
        ++lines;
    }
    return text;
}

}  // namespace dvrsim
