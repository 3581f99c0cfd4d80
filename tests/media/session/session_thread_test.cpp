// The receive worker of a connection: one thread serves every loop its owner starts, and a
// stop releases a loop blocked in a wait and returns only once the loop has ended.
#include "media/session/session_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using media::SessionThread;

// Waits (without a fixed sleep as proof) until `done` holds; false after a generous patience.
template <typename Done>
bool WaitFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A connection lost and made again many times costs no new thread: memory stays flat.
TEST(SessionThreadTest, EveryLoopRunsOnTheOneWorker) {
    SessionThread thread;
    // The kernel's thread ids: unlike a thread's handle, never handed on at once to the next
    // thread made.
    std::vector<pid_t> ran;
    for (int loop = 0; loop < 3; ++loop) {
        ASSERT_TRUE(thread.Start([&] { ran.push_back(::gettid()); }));
        ASSERT_TRUE(WaitFor([&] { return !thread.Running(); }));
    }
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_NE(ran[0], ::gettid());
    EXPECT_EQ(ran[1], ran[0]);
    EXPECT_EQ(ran[2], ran[0]);
}

TEST(SessionThreadTest, AStopReleasesABlockedLoopAndReturnsOnceItEnded) {
    SessionThread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::atomic<bool> waiting{false};
    std::atomic<bool> ended{false};
    ASSERT_TRUE(thread.Start([&] {
        std::unique_lock lock(mutex);
        waiting = true;
        wake.wait(lock, [&] { return released; });  // a network wait the stop flag cannot reach
        ended = true;
    }));
    EXPECT_FALSE(thread.Start([] {})) << "one loop at a time";
    ASSERT_TRUE(WaitFor([&] { return waiting.load(); }));
    thread.Stop(10ms, [&] {
        std::lock_guard lock(mutex);
        released = true;
        wake.notify_all();
    });
    EXPECT_TRUE(ended);
    EXPECT_FALSE(thread.Running());
    EXPECT_TRUE(thread.StopRequested());

    // A loop that sleeps ends its pause at the stop.
    ended = false;
    ASSERT_TRUE(thread.Start([&] { ended = thread.SleepUnlessStopped(1h); }));
    thread.Stop(10ms, {});
    EXPECT_TRUE(ended);
}

}  // namespace
