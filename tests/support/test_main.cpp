/*
 * Isolates the process before GoogleTest starts, then runs every test.
 */
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing_support::IsolateTestProcess();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
