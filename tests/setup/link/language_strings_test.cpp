/*
 * Checks the text lookup of the interface languages: single strings by string id and language id,
 * whole tables compared with the English one, and the form font and library file of a language.
 * Most expectations run against the real language libraries, so those must be found when the tests
 * run. The last lookups point the program folder at an empty directory to see the same calls
 * without libraries. A lookup that finds nothing is expected to give an empty string, not an
 * error.
 */
#include "setup/link/language_strings.h"

#include "setup/link/message_ids.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace setup;

namespace {
constexpr std::int32_t kEnglish = 1033, kKorean = 1042, kJapanese = 1041, kSpanish = 3082, kGerman = 1031,
                       kFrench = 1036;
}

// Korean and English come from one library file but from their own tables.
TEST(LanguageStrings, EachLanguageFromItsOwnTable) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {kEnglish, "Camera Setup"},         {kKorean, "카메라 설정"},
        {kJapanese, "カメラ設定"},          {kSpanish, "Configuración de cámara"},
        {kGerman, "Kamera-Einstellungen"}, {kFrench, "Réglages caméra"},
    };
    for (const auto& [id, text] : cases)
        EXPECT_EQ(GetLanguageString(101, id), QString::fromUtf8(text)) << id;
    EXPECT_EQ(LanguageLibraryPath(kEnglish), LanguageLibraryPath(kKorean));
    EXPECT_EQ(GetLanguageString(296, kGerman), QStringLiteral("/"));
    EXPECT_EQ(GetLanguageString(233, kEnglish), QStringLiteral("OK"));
}

// Every language has every string the English table has, so no caption or message turns
// empty in one language only; and every id the code shows is there.
TEST(LanguageStrings, EveryTableIsComplete) {
    const LanguageTable english = LanguageTable::Load(kEnglish);
    // Stops here if English did not load: with an empty reference set, languages that also failed
    // to load would compare as equal.
    ASSERT_FALSE(english.isEmpty());
    std::set<int> ids;
    for (auto it = english.Strings().begin(); it != english.Strings().end(); ++it)
        ids.insert(it.key());
    for (const InterfaceLanguage& language : kInterfaceLanguages) {
        const LanguageTable table = LanguageTable::Load(language.id);
        // Sets make the comparison independent of the table's iteration order, and equality fails
        // on an extra id as well as on a missing one.
        std::set<int> have;
        for (auto it = table.Strings().begin(); it != table.Strings().end(); ++it) {
            have.insert(it.key());
            EXPECT_FALSE(it.value().trimmed().isEmpty()) << language.settingValue << " id " << it.key();
        }
        EXPECT_EQ(have, ids) << language.settingValue;
    }
    const int used[] = {msg::kReadFromDvrTitle, msg::kWriteToDvrTitle, msg::kZoneSelect, msg::kSerialPortTitle,
                        msg::kSerialPortClosed, msg::kNoAnswer, msg::kPacketDamagedBefore, msg::kPacketDamagedAfter,
                        msg::kRetryTitle, msg::kEmptyDvrAddress, msg::kFileNotSettings, msg::kFileUnreadable,
                        msg::kFileNotSaved, msg::kComPortOpenFailed[3], msg::kBadDvrAddress, msg::kBadDvrPort};
    for (int id : used)
        EXPECT_TRUE(ids.count(id)) << id;
    // Texts shown run together with a number keep their spaces.
    EXPECT_EQ(GetLanguageString(msg::kPacketDamagedBefore, kEnglish) + "57" +
                  GetLanguageString(msg::kPacketDamagedAfter, kEnglish),
              QStringLiteral("Data packet 57 from the DVR was missing or damaged. The settings have not been changed."));
}

TEST(LanguageStrings, MissingLibrariesAndLanguagesGiveEmptyTexts) {
    EXPECT_EQ(GetLanguageString(101, 1049), QString()) << "Russian has no library";
    EXPECT_EQ(GetLanguageString(99999, kEnglish), QString());
    EXPECT_TRUE(LanguageLibraryPath(1049).empty());

    const auto empty = testing_support::MakeTempDir("no-libraries");
    // Holds until the end of the test, so the checks that need the real libraries must stay above
    // it. The lookups below must then come back empty even if the same strings were read earlier
    // in the process.
    testing_support::ScopedEnv programDir("KTR_PROGRAM_DIR", empty.string());
    EXPECT_EQ(GetLanguageString(101, kEnglish), QString());
    EXPECT_TRUE(LanguageTable::Load(kKorean).isEmpty());
}

TEST(LanguageStrings, FormFonts) {
    EXPECT_EQ(FormFontName(kJapanese), QStringLiteral("MS UI Gothic"));
    EXPECT_EQ(FormFontName(kKorean), QStringLiteral("Gulim"));
    // 1049 has no library, yet still gets a usable font name: the fallback is Arial, not an empty
    // string.
    for (std::int32_t id : {kEnglish, kSpanish, kGerman, kFrench, 1049})
        EXPECT_EQ(FormFontName(id), QStringLiteral("Arial")) << id;
    EXPECT_STREQ(FindInterfaceLanguage(kSpanish)->libraryFile, "KVLanSpain.dll");
    EXPECT_STREQ(FindInterfaceLanguage(kJapanese)->settingValue, "Japanese");
}
