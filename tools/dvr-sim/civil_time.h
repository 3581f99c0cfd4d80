#pragma once
// The simulated DVR's clock: plain calendar times without a time zone, stepped in whole
// seconds, as the frame headers and the search replies carry them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dvrsim {

struct CivilTime {
    int year = 2000;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

// Seconds since 1970-01-01 00:00:00 of the same (zone-less) calendar.
std::int64_t ToSeconds(const CivilTime& time);
CivilTime FromSeconds(std::int64_t seconds);
CivilTime AddSeconds(const CivilTime& time, std::int64_t seconds);

// The local time of this machine now.
CivilTime LocalNow();

// "YYYY-MM-DD hh:mm:ss", years 1900-2155 (what a frame header can carry); nullopt for
// anything else, including impossible dates.
std::optional<CivilTime> ParseCivilTime(std::string_view text);
std::string FormatCivilTime(const CivilTime& time);

// Twelve digits YYMMDDhhmmss (years 2000-2099), as the search request and reply carry them.
std::optional<CivilTime> ParseShortStamp(std::string_view digits);
std::string ShortStamp(const CivilTime& time);
// Fourteen digits YYYYMMDDhhmmss, as the DVR's recording names carry them.
std::optional<CivilTime> ParseLongStamp(std::string_view digits);
std::string LongStamp(const CivilTime& time);

}  // namespace dvrsim
