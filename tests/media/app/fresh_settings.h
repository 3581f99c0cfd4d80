#pragma once
// A test case that starts from empty settings, whatever the cases before it in the same
// process stored: ctest runs each case in a process of its own, but the binary may also
// run them all in one.
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <string>

namespace media_test {

class FreshSettings : public ::testing::Test {
protected:
    FreshSettings() : settings_("KTR_CONFIG_DIR", testing_support::MakeTempDir(CaseFolder()).string()) {}

private:
    static std::string CaseFolder() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string("settings-") + test->test_suite_name() + "-" + test->name();
    }

    testing_support::ScopedEnv settings_;
};

}  // namespace media_test
