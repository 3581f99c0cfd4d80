#pragma once
// Choosing and loading a viewing program's language library.
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>

namespace media {

enum class ViewingProgram { Monitor, Player, Viewer };

// Language indexes; kNoLanguageLibrary means the program's own English resources serve.
enum LanguageIndex : int { kEnglish = 0, kKorean = 1, kSpanish = 2, kGerman = 3, kFrench = 4 };
constexpr int kNoLanguageLibrary = 255;

// The language of the loaded library (written at start-up and by a language switch).
extern std::atomic<int> g_languageIndex;

// "TAVO_4CH", "Zelpo_4CH" or "Brenlo_4CH": the program's name, its lock's name and the
// middle key of its profile.
QString ProgramName(ViewingProgram program);

// The five library file names of a program, by language index.
std::array<QString, 5> LanguageLibraryNames(ViewingProgram program);

// The profile key of a program: "Software\KTR-204\<program>\Settings".
QString ProfileKey(ViewingProgram program);
// The stored library choice ("Resource"); empty when missing or too long for its buffer.
QString StoredLanguageChoice(ViewingProgram program);

// The library a program loads: the stored choice when it names one of the program's
// libraries in any letter case (the player follows the client's stored choice), else
// the one for the system language. The choice is never written back.
QString ChooseLanguageLibrary(ViewingProgram program, const QString& storedChoice, std::uint16_t systemLanguageId);

// The index of a library name, by exact comparison; any other name counts as English.
int LanguageIndexOfName(ViewingProgram program, const QString& libraryName);

// Loads the chosen library from the program's folder and makes it the resource handle.
// 1 on success. 0 when it cannot be loaded: "<name> Load Error" is shown, the built-in
// resources stay in use and g_languageIndex becomes kNoLanguageLibrary.
int LoadLanguageResource(ViewingProgram program);

// Loads a named library of the program's folder and makes it the resource handle.
// Returns false (changing nothing) when it cannot be loaded.
bool SwitchLanguageLibrary(ViewingProgram program, const QString& libraryName);

}  // namespace media
