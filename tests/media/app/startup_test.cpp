/*
 * Checks what RunViewingProgram does around the main window: a lock already held under the
 * program's name makes it a second instance, which only shows a message, while a first instance
 * runs the given function once. The Monitor and Viewer runs also try to store the connection
 * limit, the Player run does not. Each test puts a MessageInterceptor in place before the call, so
 * the message texts can be compared afterwards.
 */
#include "media/app/startup.h"

#include "media/app/registry_setting.h"
#include "platform/message_box.h"
#include "platform/single_instance.h"
#include "tests/media/app/fresh_settings.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

using namespace media;

using Startup = media_test::FreshSettings;

TEST_F(Startup, FirstInstanceRunsTheMainWindowAndSetsTheConnectionLimit) {
    platform::MessageInterceptor messages;
    int runs = 0;
    EXPECT_EQ(RunViewingProgram(ViewingProgram::Monitor, [&] { ++runs; }), 0);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_EQ(platform::SettingsStore::Read(SettingsRoot::CurrentUser, kInternetSettingsKey, kMaxConnectionsValue),
              QStringLiteral("32"));
}

TEST_F(Startup, SecondInstanceSaysSoInTheChosenLanguageAndEnds) {
    // The message language follows the Resource value under the program's own profile key, so it
    // has to be stored before the call.
    ASSERT_TRUE(CRegistrySetting().WriteString(SettingsRoot::CurrentUser, ProfileKey(ViewingProgram::Monitor),
                                               "Resource", "TAVO_4CH_LangFrench.DLL"));
    // Holding this lock plays the part of a running first instance; it must stay in scope until
    // the call has returned.
    platform::NamedLock firstInstance("TAVO_4CH");
    platform::MessageInterceptor messages;
    int runs = 0;
    RunViewingProgram(ViewingProgram::Monitor, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(messages.Texts(), QStringList{"TAVO_4CH est déjà en cours d'exécution !!"});
    EXPECT_FALSE(platform::SettingsStore::Read(SettingsRoot::CurrentUser, kInternetSettingsKey, kMaxConnectionsValue))
        << "nothing else happens in a second instance";
}

TEST_F(Startup, EachProgramHasItsOwnSecondInstanceMessage) {
    // Pins the system language, so the expected English texts do not depend on the machine running
    // the test.
    testing_support::ScopedEnv lang("KTR_SYSTEM_LANGID", "1033");
    const struct {
        ViewingProgram program;
        const char* lock;
        const char* text;
    } cases[] = {
        {ViewingProgram::Player, "Zelpo_4CH", "Now Zelpo_4CH is executing!!"},
        {ViewingProgram::Viewer, "Brenlo_4CH", "Now Brenlo_4CH is executing!!"},
    };
    for (const auto& c : cases) {
        platform::NamedLock first(c.lock);
        platform::MessageInterceptor messages;
        // FAIL leaves only the lambda, but it still marks the whole test as failed.
        RunViewingProgram(c.program, [] { FAIL() << "no main window in a second instance"; });
        EXPECT_EQ(messages.Texts(), QStringList{c.text});
    }
}

TEST_F(Startup, ConnectionLimitFailureIsReportedAndStartContinues) {
    testing_support::ScopedEnv lang("KTR_SYSTEM_LANGID", "1033");
    // /dev/null is not a directory, so nothing can be created below it and storing the limit
    // fails. The main window must still run once.
    testing_support::ScopedEnv config("KTR_CONFIG_DIR", "/dev/null/settings");
    platform::MessageInterceptor messages;
    int runs = 0;
    RunViewingProgram(ViewingProgram::Viewer, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(messages.Texts(), QStringList{"Internet Max Connection Setting Error occurred...!!!"});
}

TEST_F(Startup, PlayerLeavesTheConnectionLimitAlone) {
    platform::MessageInterceptor messages;
    RunViewingProgram(ViewingProgram::Player, [] {});
    EXPECT_FALSE(platform::SettingsStore::Read(SettingsRoot::CurrentUser, kInternetSettingsKey, kMaxConnectionsValue));
}
