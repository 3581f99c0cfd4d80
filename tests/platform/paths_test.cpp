/*
 * Checks where the program keeps its data, and where it believes it is installed, by steering both
 * through environment variables.
 */
#include "platform/paths.h"

#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

using testing_support::ScopedEnv;

TEST(Paths, DataLivesBesideAWritableProgramElseInTheUsersDataFolder) {
    ::unsetenv("KTR_DATA_DIR");
    const auto program = testing_support::MakeTempDir("program");
    ScopedEnv programDir("KTR_PROGRAM_DIR", program.string());
    ScopedEnv xdg("XDG_DATA_HOME", (testing_support::TestRoot() / "xdg").string());
    EXPECT_EQ(platform::DataDirectory(), program);
    if (::geteuid() != 0) {  // root writes everywhere
        // Without write permission the program's folder no longer qualifies, so the answer moves
        // to the KTR-204 folder under XDG_DATA_HOME.
        std::filesystem::permissions(program, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_EQ(platform::DataDirectory(), testing_support::TestRoot() / "xdg" / "KTR-204");
    }
    // A folder that does not exist counts like one that cannot be written.
    ScopedEnv programDirGone("KTR_PROGRAM_DIR", "/nonexistent/folder");
    EXPECT_EQ(platform::DataDirectory(), testing_support::TestRoot() / "xdg" / "KTR-204");
}

TEST(Paths, ProgramDirectoryIsTheExecutablesFolderWithoutOverride) {
    ::unsetenv("KTR_PROGRAM_DIR");
    EXPECT_TRUE(std::filesystem::exists(platform::ProgramDirectory() / "platform_test"));
}
