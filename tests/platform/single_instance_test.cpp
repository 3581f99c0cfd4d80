/*
 * Holds one NamedLock while building others, in the same process and in a forked child, to see
 * when AlreadyExisted reports the name as taken.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>

using platform::NamedLock;

TEST(NamedLock, SecondHolderSeesTheFirstUntilItEnds) {
    auto first = std::make_unique<NamedLock>("TAVO_4CH");
    EXPECT_FALSE(first->AlreadyExisted());
    // This temporary ends with the statement, while first still holds the name.
    EXPECT_TRUE(NamedLock("TAVO_4CH").AlreadyExisted());
    EXPECT_FALSE(NamedLock("Zelpo_4CH").AlreadyExisted()) << "other programs have their own lock";
    first.reset();
    EXPECT_FALSE(NamedLock("TAVO_4CH").AlreadyExisted()) << "an ended first instance leaves no trace";
}

TEST(NamedLock, AnotherProcessSeesTheLock) {
    NamedLock held("Brenlo_4CH");
    ASSERT_FALSE(held.AlreadyExisted());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The answer travels back as the exit code, and _exit runs no destructors, so the child never
    // destroys its copy of held.
    if (child == 0)
        ::_exit(NamedLock("Brenlo_4CH").AlreadyExisted() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(NamedLock, NamesCannotLeaveTheLockFolder) {
    NamedLock odd("../TAVO_4CH");
    EXPECT_FALSE(odd.AlreadyExisted());
    EXPECT_FALSE(NamedLock("TAVO_4CH").AlreadyExisted()) << "a name with a path is another lock, in the folder";
}
