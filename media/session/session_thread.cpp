/*
 * Keeps one thread and feeds it loops one at a time. Start leaves a loop in loop_; Serve takes it
 * out, runs it and clears running_ when it returns. The flags are read and written under mutex_,
 * and changed_ is shared by all waiters, which is why each wait tests its own condition and a
 * wake-up goes to everyone.
 */
#include "media/session/session_thread.h"

#include <system_error>

namespace media {

SessionThread::~SessionThread() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !running_; });
        quit_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

bool SessionThread::Start(std::function<void()> loop) {
    std::lock_guard lock(mutex_);
    if (running_)
        return false;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Serve(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    stop_ = false;
    running_ = true;
    loop_ = std::move(loop);
    changed_.notify_all();
    return true;
}

void SessionThread::Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || loop_; });
        if (quit_)
            return;
        const std::function<void()> loop = std::move(loop_);
        // A moved-from std::function may still test as set, and the wait above would then take it
        // for a new loop.
        loop_ = nullptr;
        // A loop that calls StopRequested or SleepUnlessStopped needs mutex_ itself, so it runs
        // unlocked.
        lock.unlock();
        loop();
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

void SessionThread::Stop(std::chrono::milliseconds grace, const std::function<void()>& release) {
    std::unique_lock lock(mutex_);
    stop_ = true;
    changed_.notify_all();
    if (!running_)
        return;
    if (!changed_.wait_for(lock, grace, [this] { return !running_; }) && release) {
        // Serve needs mutex_ to clear running_, so release is not called with it held.
        lock.unlock();
        release();
        lock.lock();
    }
    changed_.wait(lock, [this] { return !running_; });
}

void SessionThread::RequestStop() {
    std::lock_guard lock(mutex_);
    stop_ = true;
    changed_.notify_all();
}

bool SessionThread::ClearStop() {
    std::lock_guard lock(mutex_);
    if (running_)
        return false;
    stop_ = false;
    return true;
}

bool SessionThread::StopRequested() const {
    std::lock_guard lock(mutex_);
    return stop_;
}

bool SessionThread::SleepUnlessStopped(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, duration, [this] { return stop_; });
}

bool SessionThread::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

}  // namespace media
