#pragma once
// The receive thread of a DVR connection: started with its loop, stopped by a flag, a short
// grace, and then by releasing whatever network wait holds it; never killed from outside.
// The client's session and the multi-viewer's views start and stop their threads this way.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace media {

class SessionThread {
public:
    SessionThread() = default;
    ~SessionThread();  // waits for a thread that still runs; its owner must have stopped it
    SessionThread(const SessionThread&) = delete;
    SessionThread& operator=(const SessionThread&) = delete;

    // Clears the stop flag and runs `loop` on a new thread. False when a thread is still
    // running or none could be made. A thread that ended by itself is joined first.
    bool Start(std::function<void()> loop);

    // Sets the stop flag, gives the thread `grace` to end by itself, then calls `release`
    // (which must make the thread's blocked call return) and waits until it has ended.
    // Does nothing more when no thread runs. Never call it from the thread itself.
    void Stop(std::chrono::milliseconds grace, const std::function<void()>& release);

    // Sets the stop flag without waiting: the loop ends at its next check (also from the
    // thread itself).
    void RequestStop();
    bool StopRequested() const;

    // Pauses the calling (receive) thread for `duration`, ending early when a stop is
    // asked for. True when stopped.
    bool SleepUnlessStopped(std::chrono::milliseconds duration);

    // The loop is running (started and not yet returned).
    bool Running() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = true;
    bool running_ = false;
    std::thread thread_;
};

}  // namespace media
