/*
 * Turns a Qt locale into a numeric Windows language identifier by looking it up in a fixed table.
 * The language picks a row, and the territory picks a sub-language within it, with a default for
 * territories the row does not list. SystemLanguageId puts an environment override in front of
 * this lookup and otherwise feeds it the system's locale. Nothing is cached, so each call looks
 * again.
 */
#include "platform/system_language.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace platform {

namespace {

// One territory of a language and the number that goes into the high 6 bits of the identifier.
struct CountrySub {
    QLocale::Territory territory;
    unsigned sub;
};

// A row of the table. An initializer_list does not own its elements: they last as long as the
// table the row was written in, so a copy of a row must not outlive it.
struct LanguageEntry {
    QLocale::Language language;
    unsigned primary;
    // Used when the territory is not listed, and for each row whose list is empty.
    unsigned defaultSub;
    std::initializer_list<CountrySub> countries;
};

// Sub-language numbers of the languages whose countries the programs tell apart, and
// the primary numbers of the common others.
const LanguageEntry kLanguages[] = {
    {QLocale::English, 0x09, 1,
     {{QLocale::UnitedStates, 1}, {QLocale::UnitedKingdom, 2}, {QLocale::Australia, 3}, {QLocale::Canada, 4},
      {QLocale::NewZealand, 5}, {QLocale::Ireland, 6}, {QLocale::SouthAfrica, 7}, {QLocale::Jamaica, 8},
      {QLocale::Belize, 10}, {QLocale::TrinidadAndTobago, 11}, {QLocale::Zimbabwe, 12}, {QLocale::Philippines, 13},
      {QLocale::India, 16}, {QLocale::Malaysia, 17}, {QLocale::Singapore, 18}}},
    {QLocale::Korean, 0x12, 1, {{QLocale::SouthKorea, 1}}},
    {QLocale::Japanese, 0x11, 1, {{QLocale::Japan, 1}}},
    {QLocale::German, 0x07, 1,
     {{QLocale::Germany, 1}, {QLocale::Switzerland, 2}, {QLocale::Austria, 3}, {QLocale::Luxembourg, 4},
      {QLocale::Liechtenstein, 5}}},
    {QLocale::French, 0x0C, 1,
     {{QLocale::France, 1}, {QLocale::Belgium, 2}, {QLocale::Canada, 3}, {QLocale::Switzerland, 4},
      {QLocale::Luxembourg, 5}, {QLocale::Monaco, 6}}},
    // Spain's modern sort (3082) is what a Spanish system reports.
    {QLocale::Spanish, 0x0A, 3,
     {{QLocale::Spain, 3}, {QLocale::Mexico, 2}, {QLocale::Guatemala, 4}, {QLocale::CostaRica, 5},
      {QLocale::Panama, 6}, {QLocale::DominicanRepublic, 7}, {QLocale::Venezuela, 8}, {QLocale::Colombia, 9},
      {QLocale::Peru, 10}, {QLocale::Argentina, 11}, {QLocale::Ecuador, 12}, {QLocale::Chile, 13},
      {QLocale::Uruguay, 14}, {QLocale::Paraguay, 15}, {QLocale::Bolivia, 16}, {QLocale::ElSalvador, 17},
      {QLocale::Honduras, 18}, {QLocale::Nicaragua, 19}, {QLocale::PuertoRico, 20}, {QLocale::UnitedStates, 21}}},
    {QLocale::Chinese, 0x04, 2, {{QLocale::Taiwan, 1}, {QLocale::China, 2}, {QLocale::HongKong, 3}}},
    {QLocale::Italian, 0x10, 1, {{QLocale::Italy, 1}, {QLocale::Switzerland, 2}}},
    {QLocale::Portuguese, 0x16, 2, {{QLocale::Brazil, 1}, {QLocale::Portugal, 2}}},
    {QLocale::Dutch, 0x13, 1, {{QLocale::Netherlands, 1}, {QLocale::Belgium, 2}}},
    {QLocale::Russian, 0x19, 1, {}},
    {QLocale::Polish, 0x15, 1, {}},
    {QLocale::Swedish, 0x1D, 1, {}},
    {QLocale::Danish, 0x06, 1, {}},
    {QLocale::NorwegianBokmal, 0x14, 1, {}},
    {QLocale::Finnish, 0x0B, 1, {}},
    {QLocale::Turkish, 0x1F, 1, {}},
    {QLocale::Greek, 0x08, 1, {}},
    {QLocale::Czech, 0x05, 1, {}},
    {QLocale::Hungarian, 0x0E, 1, {}},
    {QLocale::Arabic, 0x01, 1, {}},
    {QLocale::Hebrew, 0x0D, 1, {}},
    {QLocale::Thai, 0x1E, 1, {}},
    {QLocale::Vietnamese, 0x2A, 1, {}},
};

// (1 << 10) | 9 = 1033, the answer for a language without a row.
constexpr std::uint16_t kEnglishUnitedStates = MakeLanguageId(0x09, 1);

}  // namespace

std::uint16_t WindowsLanguageId(const QLocale& locale) {
    for (const LanguageEntry& entry : kLanguages) {
        if (entry.language != locale.language())
            continue;
        // The territory is compared only within the row of its language, since one country can
        // stand under several: Switzerland is 2 under German and 4 under French.
        const auto country = std::find_if(entry.countries.begin(), entry.countries.end(),
                                          [&](const CountrySub& c) { return c.territory == locale.territory(); });
        // Spanish of Mexico gives (2 << 10) | 10 = 2058. Portuguese of Angola is not listed and
        // takes the default 2, giving (2 << 10) | 22 = 2070.
        return MakeLanguageId(entry.primary, country != entry.countries.end() ? country->sub : entry.defaultSub);
    }
    return kEnglishUnitedStates;
}

std::uint16_t SystemLanguageId() {
    // An unset and an empty variable both mean no override.
    if (const char* forced = std::getenv("KTR_SYSTEM_LANGID"); forced && *forced) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(forced, &end, 10);
        // The whole text must be a decimal number that fits 16 bits and is not 0. "1042" is taken,
        // while "1042x", "0x412" and "70000" are passed over for the system's locale. The number
        // need not belong to a row of the table.
        if (end && *end == '\0' && id > 0 && id <= 0xFFFF)
            return static_cast<std::uint16_t>(id);
    }
    return WindowsLanguageId(QLocale::system());
}

}  // namespace platform
