/*
 * Maps a Windows language identifier to its row in kInterfaceLanguages, and from there to a
 * library path, a font and a string table. The lookups share FindInterfaceLanguage, and an unknown
 * identifier ends in an empty path, Arial or an empty table instead of an error.
 */
#include "setup/link/language_strings.h"

#include "platform/paths.h"
#include "platform/resource_bundle.h"

namespace setup {

const InterfaceLanguage* FindInterfaceLanguage(std::int32_t languageId) {
    for (const InterfaceLanguage& language : kInterfaceLanguages) {
        if (language.id == languageId)
            return &language;
    }
    return nullptr;
}

std::filesystem::path LanguageLibraryPath(std::int32_t languageId) {
    const InterfaceLanguage* language = FindInterfaceLanguage(languageId);
    return language ? platform::ProgramDirectory() / language->libraryFile : std::filesystem::path();
}

QString FormFontName(std::int32_t languageId) {
    const InterfaceLanguage* language = FindInterfaceLanguage(languageId);
    return QString::fromLatin1(language ? language->fontName : "Arial");
}

LanguageTable LanguageTable::Load(std::int32_t languageId) {
    LanguageTable table;
    const std::filesystem::path library = LanguageLibraryPath(languageId);
    if (library.empty())
        return table;
    // The bundle is released again when `bundle` goes out of scope.
    const auto bundle = platform::ResourceBundle::Load(library);
    if (!bundle)
        return table;
    // The identifier picks the table inside a shared library: 1042 and 1033 both open
    // "KVLanKorEng.dll" but read "strings/1042.txt" and "strings/1033.txt".
    table.strings_ =
        platform::ResourceBundle::ParseStringTable(bundle->Data(QStringLiteral("strings/%1.txt").arg(languageId)));
    return table;
}

// Loads and parses the whole table on each call; code that needs many strings should keep one
// LanguageTable.
QString GetLanguageString(int id, std::int32_t languageId) { return LanguageTable::Load(languageId).Text(id); }

}  // namespace setup
