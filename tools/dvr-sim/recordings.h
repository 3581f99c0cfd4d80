#pragma once
// The simulated DVR's own recordings: a recording of every camera starts at every quarter
// hour, so any time span has some. The search lists them in the DVR's reply format and the
// playback finds one by its path.
#include "tools/dvr-sim/civil_time.h"
#include "tools/dvr-sim/http_request.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dvrsim {

inline constexpr int kRecordingMinutes = 15;
// A search over a long span lists the earliest this many recordings.
inline constexpr std::size_t kMaxSearchLines = 200;

struct StoredRecording {
    CivilTime start;
    int channel = 0;  // 0-3, or 255 for the four-quarter picture

    // 1 motion, 2 sensor, 0 and 3 forced: spread over the recordings so that every kind and
    // the event filter of a search show up in a short span.
    int EventCode() const;
    CivilTime End() const;
};

// The 40-character path the DVR lists and plays: an 18-character directory, the start time
// as 14 digits, "_", the channel as 3 digits and ".xvr".
std::string RecordingPath(const StoredRecording& recording);
// nullopt for anything not laid out that way (a valid time, channel 0-3 or 255).
std::optional<StoredRecording> ParseRecordingPath(std::string_view path);

struct SearchQuery {
    CivilTime start;
    CivilTime end;
    int channel = 0;  // 0-3
    int event = 0;    // 0 all, 1 motion, 2 sensor
};

// The fields of a MODE 4 body; nullopt with the reason in `error` when one is missing or
// out of range.
std::optional<SearchQuery> ParseSearchQuery(const FormFields& fields, std::string& error);

// One line per recording of the channel starting inside [start, end] whose event matches:
// "<path>,<end time yyMMddhhmmss>,<event code>\n". Empty when there is none.
std::string SearchReplyText(const SearchQuery& query);

}  // namespace dvrsim
