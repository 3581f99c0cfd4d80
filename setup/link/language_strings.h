#pragma once
// Kovant's interface languages and their strings.
//
// Every visible text is a numbered string in a language library beside the program
// ("KVLanKorEng.dll" and its siblings): a data-only resource bundle holding one string
// table per Windows language identifier, as "strings/<identifier>.txt". Korean and
// English share one library. A missing library, table or string gives an empty text.
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>

namespace setup {

struct InterfaceLanguage {
    std::int32_t id;           // Windows language identifier
    const char* libraryFile;   // beside the program
    const char* settingValue;  // section "Language", key "Value"
    const char* fontName;      // the forms' font
};

inline constexpr std::array<InterfaceLanguage, 6> kInterfaceLanguages{{
    {1042, "KVLanKorEng.dll", "Korean", "Gulim"},
    {1033, "KVLanKorEng.dll", "English", "Arial"},
    {1041, "KVLanJapan.dll", "Japanese", "MS UI Gothic"},
    {3082, "KVLanSpain.dll", "Spanish", "Arial"},
    {1031, "KVLanGerman.dll", "German", "Arial"},
    {1036, "KVLanFrench.dll", "French", "Arial"},
}};

// The row of a language identifier; nothing for any other identifier.
const InterfaceLanguage* FindInterfaceLanguage(std::int32_t languageId);

// The library's path in the program's folder; empty for an identifier without one.
std::filesystem::path LanguageLibraryPath(std::int32_t languageId);

// "MS UI Gothic" for Japanese, "Gulim" for Korean, "Arial" for every other identifier.
QString FormFontName(std::int32_t languageId);

// One language's string table, read from its library in one go (a form applies a
// hundred captions from it). Empty when the library or its table is missing.
class LanguageTable {
public:
    static LanguageTable Load(std::int32_t languageId);
    // The text of the id; empty when the table has none.
    QString Text(int id) const { return strings_.value(id); }
    bool isEmpty() const { return strings_.isEmpty(); }
    const QHash<int, QString>& Strings() const { return strings_; }

private:
    QHash<int, QString> strings_;
};

// The text of one string id in one language, looked up afresh in its library (a library
// replaced or removed while the program runs is noticed).
QString GetLanguageString(int id, std::int32_t languageId);

}  // namespace setup
