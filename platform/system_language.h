#pragma once
// The user's language as a Windows language identifier: the primary language in the
// low 10 bits, the sub-language (mostly the country) in the high 6 bits. The programs'
// language rules are written in these numbers (1042 Korean, 3082 Spanish of Spain, ...).
#include <QLocale>

#include <cstdint>

namespace platform {

constexpr std::uint16_t MakeLanguageId(unsigned primary, unsigned sub) {
    return static_cast<std::uint16_t>((sub << 10) | primary);
}
constexpr unsigned PrimaryLanguage(std::uint16_t id) { return id & 0x3FFu; }
constexpr unsigned SubLanguage(std::uint16_t id) { return id >> 10; }

// The identifier of a locale; languages without one of their own map to English (1033).
std::uint16_t WindowsLanguageId(const QLocale& locale);

// The identifier of the user's locale. KTR_SYSTEM_LANGID (a decimal identifier) overrides
// it, so that tests and demonstrations can start a program as in another country.
std::uint16_t SystemLanguageId();

}  // namespace platform
