/*
 * Checks how a program picks its language library from a stored name or the system language, and
 * what state loading or switching leaves behind. Where a loading case needs a stored choice,
 * StoreChoice writes it first; LoadLanguageResource then runs, and the case looks at its return
 * value, the global g_languageIndex and, in some cases, string 2046 of the resources now in use.
 * Cases that depend on the system language set KTR_SYSTEM_LANGID before the load.
 */
#include "media/app/language.h"

#include "media/app/registry_setting.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"
#include "tests/media/app/fresh_settings.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

using namespace media;

using LanguageChoice = media_test::FreshSettings;
using LanguageLoading = media_test::FreshSettings;
using LanguageSwitching = media_test::FreshSettings;

namespace {

// The ASSERT needs a function returning void, and a failure leaves this helper alone: the calling
// test runs on with nothing stored.
void StoreChoice(ViewingProgram program, const QString& name) {
    ASSERT_TRUE(CRegistrySetting().WriteString(SettingsRoot::CurrentUser, ProfileKey(program), "Resource", name));
}

}  // namespace

// A language id holds the primary language in its low 10 bits and the sub-language above them:
// 2066 is 2 * 1024 + 18, so Korean (18) with sub-language 2. The rows around a limit come in
// pairs, such as 5127 (German, 5) accepted and 6151 (German, 6) falling back to English. The
// player's limits differ: 3079 and 5127 give it English, while 4103 gives German.
TEST_F(LanguageChoice, StoredNameOrSystemLanguage) {
    const auto M = ViewingProgram::Monitor;
    const auto P = ViewingProgram::Player;
    const auto V = ViewingProgram::Viewer;
    const struct {
        ViewingProgram program;
        const char* stored;
        int langId;
        const char* expected;
    } cases[] = {
        {M, "TAVO_4CH_LangGerman.DLL", 1042, "TAVO_4CH_LangGerman.DLL"},
        {M, "tavo_4ch_langkor.dll", 1033, "tavo_4ch_langkor.dll"},     // other letter case accepted
        {M, "Brenlo_4CH_LangKor.DLL", 1036, "TAVO_4CH_LangFrench.DLL"}, // another program's name: system decides
        {M, "", 1042, "TAVO_4CH_LangKor.DLL"},
        {M, "", 2066, "TAVO_4CH_LangEng.DLL"},   // Korean, sub-language 2
        {M, "", 1031, "TAVO_4CH_LangGerman.DLL"},
        {M, "", 3079, "TAVO_4CH_LangGerman.DLL"},
        {M, "", 5127, "TAVO_4CH_LangGerman.DLL"},
        {M, "", 6151, "TAVO_4CH_LangEng.DLL"},   // German, sub-language 6
        {M, "", 5132, "TAVO_4CH_LangFrench.DLL"},
        {M, "", 6156, "TAVO_4CH_LangEng.DLL"},   // French of Monaco
        {M, "", 1034, "TAVO_4CH_LangSpain.DLL"},
        {M, "", 3082, "TAVO_4CH_LangSpain.DLL"},
        {M, "", 20490, "TAVO_4CH_LangSpain.DLL"},
        {M, "", 21514, "TAVO_4CH_LangEng.DLL"},  // Spanish, sub-language 21
        {M, "", 1041, "TAVO_4CH_LangEng.DLL"},
        {V, "brenlo_4ch_langspain.dll", 1033, "brenlo_4ch_langspain.dll"},
        {V, "", 3079, "Brenlo_4CH_LangGerman.DLL"},
        // The player follows the client's stored choice, mapped to its own library.
        {P, "TAVO_4CH_LangGerman.DLL", 1033, "Zelpo_4CH_LangGerman.DLL"},
        {P, "tavo_4ch_langkor.dll", 3079, "Zelpo_4CH_LangKor.DLL"},
        {P, "Zelpo_4CH_LangKor.DLL", 1033, "Zelpo_4CH_LangEng.DLL"},
        {P, "", 3079, "Zelpo_4CH_LangEng.DLL"},
        {P, "", 5127, "Zelpo_4CH_LangEng.DLL"},
        {P, "", 4103, "Zelpo_4CH_LangGerman.DLL"},
        {P, "", 20490, "Zelpo_4CH_LangSpain.DLL"},
    };
    // Rows with a usable stored name carry an id of another language, so a pass shows that the
    // name won over the system.
    for (const auto& c : cases)
        EXPECT_EQ(ChooseLanguageLibrary(c.program, c.stored, c.langId), QString::fromLatin1(c.expected))
            << c.stored << " / " << c.langId;
}

// The index compares letter case, unlike the choice of library: a lower-case Korean name counts as
// English here although ChooseLanguageLibrary accepts it.
TEST_F(LanguageChoice, IndexComesFromTheExactName) {
    EXPECT_EQ(LanguageIndexOfName(ViewingProgram::Monitor, "TAVO_4CH_LangKor.DLL"), kKorean);
    EXPECT_EQ(LanguageIndexOfName(ViewingProgram::Monitor, "TAVO_4CH_LangFrench.DLL"), kFrench);
    EXPECT_EQ(LanguageIndexOfName(ViewingProgram::Monitor, "tavo_4ch_langkor.dll"), kEnglish);
}

TEST_F(LanguageLoading, LoadsTheStoredLibrary) {
    platform::MessageInterceptor messages;
    StoreChoice(ViewingProgram::Monitor, "TAVO_4CH_LangGerman.DLL");
    EXPECT_EQ(LoadLanguageResource(ViewingProgram::Monitor), 1);
    EXPECT_EQ(g_languageIndex, kGerman);
    // The German text shows that the library's strings are really in use, which the index alone
    // would not prove.
    EXPECT_EQ(platform::LoadString(2046), QStringLiteral("TAVO_4CH wird bereits ausgeführt!!"));
    EXPECT_TRUE(messages.Texts().isEmpty());
}

TEST_F(LanguageLoading, CaseVariantLoadsButCountsAsEnglish) {
    StoreChoice(ViewingProgram::Monitor, "tavo_4ch_langkor.dll");
    EXPECT_EQ(LoadLanguageResource(ViewingProgram::Monitor), 1);
    EXPECT_EQ(g_languageIndex, kEnglish);
    // Korean strings with an English index: code that branches on g_languageIndex does not see the
    // language on screen in this case.
    EXPECT_EQ(platform::LoadString(2046), QStringLiteral("TAVO_4CH가 이미 실행 중입니다!!"));
    EXPECT_EQ(StoredLanguageChoice(ViewingProgram::Monitor), QStringLiteral("tavo_4ch_langkor.dll"));
}

TEST_F(LanguageLoading, ForeignStoredNameStaysAndSystemLanguageDecides) {
    testing_support::ScopedEnv lang("KTR_SYSTEM_LANGID", "3082");
    StoreChoice(ViewingProgram::Monitor, "Zelpo_4CH_LangKor.DLL");
    EXPECT_EQ(LoadLanguageResource(ViewingProgram::Monitor), 1);
    EXPECT_EQ(g_languageIndex, kSpanish);
    // Falling back to the system language must not rewrite the setting; the foreign name is still
    // there after the load.
    EXPECT_EQ(StoredLanguageChoice(ViewingProgram::Monitor), QStringLiteral("Zelpo_4CH_LangKor.DLL"));
}

TEST_F(LanguageLoading, MissingLibraryReportsLoadErrorAndUsesBuiltInEnglish) {
    // An empty program folder makes the load fail for whatever library is chosen; id 1042 then
    // fixes the name that the message has to show.
    testing_support::ScopedEnv program("KTR_PROGRAM_DIR", testing_support::MakeTempDir("empty").string());
    testing_support::ScopedEnv lang("KTR_SYSTEM_LANGID", "1042");
    platform::MessageInterceptor messages;
    EXPECT_EQ(LoadLanguageResource(ViewingProgram::Monitor), 0);
    EXPECT_EQ(g_languageIndex, kNoLanguageLibrary);
    // Comparing the whole list also proves that exactly one message appeared.
    EXPECT_EQ(messages.Texts(), QStringList{"TAVO_4CH_LangKor.DLL Load Error"});
    EXPECT_EQ(platform::LoadString(2046), QStringLiteral("Now TAVO_4CH is executing!!"));
}

TEST_F(LanguageLoading, StoredValueTooLongForTheBufferCountsAsEmpty) {
    testing_support::ScopedEnv lang("KTR_SYSTEM_LANGID", "1036");
    StoreChoice(ViewingProgram::Monitor, QString(256, QLatin1Char('x')));
    // This check is needed beside the French result, because a name of 256 x's would be foreign
    // anyway and would lead to the system language just the same.
    EXPECT_TRUE(StoredLanguageChoice(ViewingProgram::Monitor).isEmpty());
    EXPECT_EQ(LoadLanguageResource(ViewingProgram::Monitor), 1);
    EXPECT_EQ(g_languageIndex, kFrench);
}

TEST_F(LanguageSwitching, ReplacesTheHandleOrChangesNothing) {
    ASSERT_TRUE(SwitchLanguageLibrary(ViewingProgram::Viewer, "Brenlo_4CH_LangFrench.DLL"));
    EXPECT_EQ(g_languageIndex, kFrench);
    // A failed switch must keep both halves of the state in step: the index stays French and the
    // current resources still come from the French library.
    EXPECT_FALSE(SwitchLanguageLibrary(ViewingProgram::Viewer, "Brenlo_4CH_LangNone.DLL"));
    EXPECT_EQ(g_languageIndex, kFrench);
    EXPECT_EQ(platform::CurrentResources()->FileName(), QStringLiteral("Brenlo_4CH_LangFrench.DLL"));
}
