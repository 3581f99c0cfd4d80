/*
 * Checks DVR entry fields at two strengths built on each other: the Prefix forms test length and
 * characters, and the Valid forms add that the text is not empty. This works because each rule
 * also holds for every shorter beginning of an accepted text, so typing towards a valid value is
 * never refused.
 */
#include "media/app/dvr_entry_fields.h"

#include <algorithm>

namespace media {

namespace {

bool IsControl(QChar c) {
    const char16_t u = c.unicode();
    // U+2028 and U+2029 are Unicode's line and paragraph separators, which lie outside the control
    // ranges.
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

// Free text of a field: no comma (it would split the line) and no control character
// (a line break would end it).
bool IsFreeTextPrefix(QStringView text, int maxLength) {
    // The size counts UTF-16 units, so a character outside the basic plane uses two.
    if (text.size() > maxLength)
        return false;
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char(',') || IsControl(c); });
}

// Compared by ASCII range, since QChar's own letter and digit tests also accept other scripts.
bool IsHostCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '-' ||
           u == '_';
}

bool IsAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

}  // namespace

bool IsDvrNamePrefix(QStringView text) { return IsFreeTextPrefix(text, kDvrNameMaxLength); }
bool IsPasswordPrefix(QStringView text) { return IsFreeTextPrefix(text, kPasswordMaxLength); }

bool IsDvrAddressPrefix(QStringView text) {
    return text.size() <= kDvrAddressMaxLength && std::all_of(text.begin(), text.end(), IsHostCharacter);
}

bool IsPortPrefix(QStringView text) {
    return text.size() <= kPortMaxLength && std::all_of(text.begin(), text.end(), IsAsciiDigit);
}

bool IsValidDvrName(QStringView text) { return !text.isEmpty() && IsDvrNamePrefix(text); }
bool IsValidDvrAddress(QStringView text) { return !text.isEmpty() && IsDvrAddressPrefix(text); }
bool IsValidPort(QStringView text) { return !text.isEmpty() && IsPortPrefix(text); }
bool IsValidPassword(QStringView text) { return !text.isEmpty() && IsPasswordPrefix(text); }

}  // namespace media
