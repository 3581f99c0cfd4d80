/*
 * Checks the locale-to-number mapping on fixed locales, then the environment variable that can
 * replace the system's own language.
 */
#include "platform/system_language.h"

#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

using platform::WindowsLanguageId;

TEST(SystemLanguage, LocalesMapToWindowsIdentifiers) {
    // The last row, sw_KE, expects 1033, the same number as en_US.
    const struct {
        const char* locale;
        int id;
    } cases[] = {
        {"en_US", 1033}, {"en_GB", 2057}, {"ko_KR", 1042}, {"ja_JP", 1041}, {"de_DE", 1031},
        {"de_CH", 2055}, {"de_AT", 3079}, {"de_LI", 5127}, {"fr_FR", 1036}, {"fr_CA", 3084},
        {"fr_MC", 6156}, {"es_ES", 3082}, {"es_MX", 2058}, {"es_PR", 20490}, {"es_US", 21514},
        {"it_IT", 1040}, {"sw_KE", 1033},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowsLanguageId(QLocale(QString::fromLatin1(c.locale))), c.id) << c.locale;
}

TEST(SystemLanguage, EnvironmentOverrideWinsWhenValid) {
    {
        // The inner block ends this override before the next one is set.
        testing_support::ScopedEnv env("KTR_SYSTEM_LANGID", "2066");
        EXPECT_EQ(platform::SystemLanguageId(), 2066);
    }
    // Both sides of the check start from the system locale, so it holds whatever language the
    // machine uses.
    testing_support::ScopedEnv env("KTR_SYSTEM_LANGID", "not a number");
    EXPECT_EQ(platform::SystemLanguageId(), WindowsLanguageId(QLocale::system()));
}
