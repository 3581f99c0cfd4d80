/*
 * Decides which language library a program uses and makes it the current resources. At start-up
 * LoadLanguageResource takes the stored choice, lets ChooseLanguageLibrary fall back to the system
 * language, and loads the file from the program's folder. SwitchLanguageLibrary does the loading
 * step alone for a name given by the caller. Both set the current resources and then
 * g_languageIndex, the shared value that tells the rest of the program which language is in use.
 */
#include "media/app/language.h"

#include "media/app/program_paths.h"
#include "media/app/registry_setting.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"
#include "platform/system_language.h"

namespace media {

// Until a load succeeds this says that no library is in use.
std::atomic<int> g_languageIndex{kNoLanguageLibrary};

namespace {

// The position is the language index, so the order must match LanguageIndex.
constexpr std::array<const char*, 5> kSuffixes = {"LangEng.DLL", "LangKor.DLL", "LangSpain.DLL", "LangGerman.DLL",
                                                  "LangFrench.DLL"};

constexpr unsigned kPrimaryGerman = 0x07;
constexpr unsigned kPrimarySpanish = 0x0A;
constexpr unsigned kPrimaryFrench = 0x0C;
constexpr std::uint16_t kKoreanKorea = 1042;

// Korean is matched by its whole id, the others by primary language and a range of sublanguages;
// whatever is left gets English. Austria's 3079 is 0x0C07, primary 0x07 and sublanguage 3: English
// for the player, German for the other programs.
int IndexForSystemLanguage(ViewingProgram program, std::uint16_t id) {
    const unsigned primary = platform::PrimaryLanguage(id);
    const unsigned sub = platform::SubLanguage(id);
    if (id == kKoreanKorea)
        return kKorean;
    if (primary == kPrimaryGerman) {
        // The player leaves Austria (3079) and Liechtenstein (5127) on English.
        const bool german = program == ViewingProgram::Player ? (sub == 1 || sub == 2 || sub == 4)
                                                              : (sub >= 1 && sub <= 5);
        return german ? kGerman : kEnglish;
    }
    if (primary == kPrimaryFrench)
        return sub >= 1 && sub <= 5 ? kFrench : kEnglish;
    if (primary == kPrimarySpanish)
        return sub >= 1 && sub <= 20 ? kSpanish : kEnglish;
    return kEnglish;
}

// Gives the language index, or -1 when no name matches.
int IndexOfNameIgnoringCase(const std::array<QString, 5>& names, const QString& name) {
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The name is appended directly, so the directory must end in a separator. The result is null when
// the library cannot be loaded.
std::shared_ptr<platform::ResourceBundle> LoadFromProgramFolder(const QString& libraryName) {
    return platform::ResourceBundle::Load((GetModuleDirectory() + libraryName).toStdString());
}

}  // namespace

QString ProgramName(ViewingProgram program) {
    switch (program) {
    case ViewingProgram::Player: return QStringLiteral("Zelpo_4CH");
    case ViewingProgram::Viewer: return QStringLiteral("Brenlo_4CH");
    default: return QStringLiteral("TAVO_4CH");
    }
}

// For Monitor, index 3 gives "TAVO_4CH_LangGerman.DLL".
std::array<QString, 5> LanguageLibraryNames(ViewingProgram program) {
    std::array<QString, 5> names;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = ProgramName(program) + QLatin1Char('_') + QLatin1String(kSuffixes[i]);
    return names;
}

QString ProfileKey(ViewingProgram program) {
    return QStringLiteral("Software\\KTR-204\\") + ProgramName(program) + QStringLiteral("\\Settings");
}

QString StoredLanguageChoice(ViewingProgram program) {
    // The player has no choice of its own: it follows the client's.
    const ViewingProgram owner = program == ViewingProgram::Player ? ViewingProgram::Monitor : program;
    QString value;
    // The outcome of the read is not looked at: ChooseLanguageLibrary passes over any value that
    // names no library.
    CRegistrySetting().ReadString(SettingsRoot::CurrentUser, ProfileKey(owner), QStringLiteral("Resource"), value,
                                  kValueCapacity);
    return value;
}

// The player maps the client's choice by index: "tavo_4ch_langfrench.dll" is 4 in the client's
// list and becomes "Zelpo_4CH_LangFrench.DLL". The other programs get their stored choice back in
// the spelling it was stored with.
QString ChooseLanguageLibrary(ViewingProgram program, const QString& storedChoice, std::uint16_t systemLanguageId) {
    const auto names = LanguageLibraryNames(program);
    if (program == ViewingProgram::Player) {
        const int index = IndexOfNameIgnoringCase(LanguageLibraryNames(ViewingProgram::Monitor), storedChoice);
        if (index >= 0)
            return names[index];
    } else if (IndexOfNameIgnoringCase(names, storedChoice) >= 0) {
        return storedChoice;
    }
    return names[IndexForSystemLanguage(program, systemLanguageId)];
}

int LanguageIndexOfName(ViewingProgram program, const QString& libraryName) {
    const auto names = LanguageLibraryNames(program);
    // English is not searched for, being the result when nothing matches.
    for (int i = kKorean; i <= kFrench; ++i)
        if (names[i] == libraryName)
            return i;
    return kEnglish;
}

int LoadLanguageResource(ViewingProgram program) {
    const QString name =
        ChooseLanguageLibrary(program, StoredLanguageChoice(program), platform::SystemLanguageId());
    // The file on disk carries the canonical spelling; a stored name in another letter
    // case still loads it (file names compare without case where these programs came from).
    const auto names = LanguageLibraryNames(program);
    // The index cannot be -1 here, since ChooseLanguageLibrary returns only names that match one
    // of the program's libraries without regard to case.
    auto bundle = LoadFromProgramFolder(names[IndexOfNameIgnoringCase(names, name)]);
    if (!bundle) {
        // Resources and index are reset before the message, so both already describe the built-in
        // resources while it is on screen.
        platform::SetCurrentResources(nullptr);
        g_languageIndex = kNoLanguageLibrary;
        platform::ShowMessage(name + QStringLiteral(" Load Error"));
        return 0;
    }
    platform::SetCurrentResources(std::move(bundle));
    g_languageIndex = LanguageIndexOfName(program, name);
    return 1;
}

bool SwitchLanguageLibrary(ViewingProgram program, const QString& libraryName) {
    // Loaded before anything is replaced, so a failure leaves the old library and its index in
    // use.
    auto bundle = LoadFromProgramFolder(libraryName);
    if (!bundle)
        return false;
    platform::SetCurrentResources(std::move(bundle));
    g_languageIndex = LanguageIndexOfName(program, libraryName);
    return true;
}

}  // namespace media
