#pragma once
// The receive worker of a DVR connection: one thread for the life of its owner, which runs
// each connection's loop in turn, so that a connection lost and made again a thousand times
// costs no new thread (and no new allocator arena) each time. A loop is stopped by a flag, a
// short grace, and then by releasing whatever network wait holds it; never killed from
// outside. The client's session and the multi-viewer's views run their streams this way.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace media {

class SessionThread {
public:
    SessionThread() = default;
    // Ends the thread; its owner must have stopped the loop (a loop still running is waited
    // for).
    ~SessionThread();
    SessionThread(const SessionThread&) = delete;
    SessionThread& operator=(const SessionThread&) = delete;

    // Clears the stop flag and runs `loop` on the worker, made on the first call. False when
    // a loop is still running or no thread could be made.
    bool Start(std::function<void()> loop);

    // Sets the stop flag, gives the loop `grace` to end by itself, then calls `release`
    // (which must make the loop's blocked call return) and waits until it has ended. Does
    // nothing more when no loop runs. Never call it from the loop itself.
    void Stop(std::chrono::milliseconds grace, const std::function<void()>& release);

    // Sets the stop flag without waiting: the loop ends at its next check (also from the
    // loop itself).
    void RequestStop();
    bool StopRequested() const;
    // Clears the stop flag while no loop runs, for a caller that takes the loop's steps
    // itself. False when a loop runs.
    bool ClearStop();

    // Pauses the calling loop for `duration`, ending early when a stop is asked for. True
    // when stopped.
    bool SleepUnlessStopped(std::chrono::milliseconds duration);

    // A loop is running (started and not yet returned).
    bool Running() const;

private:
    void Serve();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = true;
    bool running_ = false;
    bool quit_ = false;
    std::function<void()> loop_;  // the loop to run next
    std::thread thread_;
};

}  // namespace media
