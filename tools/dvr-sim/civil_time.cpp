/*
 * Converts calendar times to and from a count of seconds since 1970, and to and from three text
 * forms. Arithmetic goes through the count: a time becomes seconds, the offset is added, and the
 * sum is split into fields again. The parsers check length and digits first, then hand the fields
 * to Checked, which accepts a date only if it survives the round trip through ToSeconds and
 * FromSeconds. The conversions and formatters do no such check themselves.
 */
#include "tools/dvr-sim/civil_time.h"

#include <cstdio>
#include <ctime>

namespace dvrsim {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (the usual era-based method).
std::int64_t DaysFromCivil(int y, int m, int d) {
    // Counting years from March puts the leap day last, so the month offsets below hold in leap
    // years too. 1970-01-01 becomes year 1969: era 4, year 369 of it, day 306, which add up to
    // 719468 and so give 0.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so a negative year is shifted first to round down; that
    // keeps yoe within 0-399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = static_cast<int>(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = static_cast<int>(z - era * 146097);
    // Taking out the leap days first keeps the division from overshooting on the last day of a
    // leap year. For 2000-02-29 doe is 146096, and (146096 - 100 + 4 - 1) / 365 gives 399, not
    // 400.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400) + (m <= 2 ? 1 : 0);
}

bool IsValid(const CivilTime& t) {
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 ||
        t.second < 0 || t.second > 59) {
        return false;
    }
    // A date that does not exist (31 April) comes back as another one.
    return FromSeconds(ToSeconds(t)) == t;
}

// Reads `count` decimal digits at `pos`; false when any is not a digit.
bool Digits(std::string_view text, std::size_t pos, std::size_t count, int& value) {
    if (pos + count > text.size()) {
        return false;
    }
    // After a failure this may hold the digits read so far, so callers must drop it.
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

std::optional<CivilTime> Checked(const CivilTime& t) {
    if (!IsValid(t)) {
        return std::nullopt;
    }
    return t;
}

}  // namespace

std::int64_t ToSeconds(const CivilTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

CivilTime FromSeconds(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // The remainder takes the sign of the dividend, so times before 1970 borrow a day: -1 becomes
    // day -1 with 86399 seconds, 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    CivilTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

CivilTime AddSeconds(const CivilTime& time, std::int64_t seconds) { return FromSeconds(ToSeconds(time) + seconds); }

CivilTime LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0.
    return CivilTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::optional<CivilTime> ParseCivilTime(std::string_view text) {
    CivilTime t;
    // The length test must stay first, since the fixed indexes after it rely on 19 characters
    // being there.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':' || !Digits(text, 0, 4, t.year) || !Digits(text, 5, 2, t.month) || !Digits(text, 8, 2, t.day) ||
        !Digits(text, 11, 2, t.hour) || !Digits(text, 14, 2, t.minute) || !Digits(text, 17, 2, t.second) ||
        t.year < 1900 || t.year > 2155) {
        return std::nullopt;
    }
    return Checked(t);
}

std::string FormatCivilTime(const CivilTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::optional<CivilTime> ParseShortStamp(std::string_view digits) {
    CivilTime t;
    if (digits.size() != 12 || !Digits(digits, 0, 2, t.year) || !Digits(digits, 2, 2, t.month) ||
        !Digits(digits, 4, 2, t.day) || !Digits(digits, 6, 2, t.hour) || !Digits(digits, 8, 2, t.minute) ||
        !Digits(digits, 10, 2, t.second)) {
        return std::nullopt;
    }
    // Checked returns a copy, so the century has to be added before it.
    t.year += 2000;
    return Checked(t);
}

std::string ShortStamp(const CivilTime& t) {
    char text[64];
    // The century is lost here: 1999 is written as "99", which ParseShortStamp reads as 2099.
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d", t.year % 100, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::optional<CivilTime> ParseLongStamp(std::string_view digits) {
    CivilTime t;
    // Unlike ParseCivilTime this sets no narrower year limits; four digits are enough.
    if (digits.size() != 14 || !Digits(digits, 0, 4, t.year) || !Digits(digits, 4, 2, t.month) ||
        !Digits(digits, 6, 2, t.day) || !Digits(digits, 8, 2, t.hour) || !Digits(digits, 10, 2, t.minute) ||
        !Digits(digits, 12, 2, t.second)) {
        return std::nullopt;
    }
    return Checked(t);
}

std::string LongStamp(const CivilTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

}  // namespace dvrsim
