#pragma once
// The first start of a system-wide install by an ordinary user: a fresh home folder, a
// program folder the user cannot write, and no data folder chosen for the tests.
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace media_test {

class FirstStart {
public:
    // A missing program folder is kept from everyone, root included; a read-only one only
    // from an ordinary user.
    enum class ProgramFolder { Missing, ReadOnly };

    // What this process can try: root writes into any folder.
    static std::vector<ProgramFolder> Kinds() {
        if (::geteuid() == 0)
            return {ProgramFolder::Missing};
        return {ProgramFolder::Missing, ProgramFolder::ReadOnly};
    }
    static const char* Name(ProgramFolder kind) {
        return kind == ProgramFolder::Missing ? "missing program folder" : "read-only program folder";
    }

    // Runs `test` once for each kind this process can try, each from a first start.
    template <typename Test>
    static void ForEachKind(Test test) {
        for (const ProgramFolder kind : Kinds()) {
            SCOPED_TRACE(Name(kind));
            const FirstStart start(kind);
            test(start);
        }
    }

    explicit FirstStart(ProgramFolder kind)
        : home_(testing_support::MakeTempDir("fresh-home")),
          program_(testing_support::MakeTempDir("program")),
          homeFolder_("HOME", home_.string()),
          noXdgData_("XDG_DATA_HOME", ""),
          noDataFolder_("KTR_DATA_DIR", ""),
          programFolder_("KTR_PROGRAM_DIR",
                         kind == ProgramFolder::Missing ? "/nonexistent/KTR-204" : program_.string()) {
        std::filesystem::permissions(program_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    ~FirstStart() { std::filesystem::permissions(program_, std::filesystem::perms::owner_all); }
    FirstStart(const FirstStart&) = delete;
    FirstStart& operator=(const FirstStart&) = delete;

    const std::filesystem::path& Home() const { return home_; }
    // Where the data must go: $HOME/.local/share/KTR-204.
    std::filesystem::path DataFolder() const { return home_ / ".local/share/KTR-204"; }

private:
    std::filesystem::path home_;
    std::filesystem::path program_;
    testing_support::ScopedEnv homeFolder_;
    testing_support::ScopedEnv noXdgData_;  // empty counts as not set
    testing_support::ScopedEnv noDataFolder_;
    testing_support::ScopedEnv programFolder_;
};

}  // namespace media_test
