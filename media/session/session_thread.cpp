#include "media/session/session_thread.h"

#include <system_error>

namespace media {

SessionThread::~SessionThread() {
    if (thread_.joinable())
        thread_.join();
}

bool SessionThread::Start(std::function<void()> loop) {
    std::unique_lock lock(mutex_);
    if (running_)
        return false;
    if (thread_.joinable()) {
        lock.unlock();
        thread_.join();
        lock.lock();
    }
    stop_ = false;
    running_ = true;
    try {
        thread_ = std::thread([this, loop = std::move(loop)] {
            loop();
            std::lock_guard done(mutex_);
            running_ = false;
            changed_.notify_all();
        });
    } catch (const std::system_error&) {
        running_ = false;
        stop_ = true;
        return false;
    }
    return true;
}

void SessionThread::Stop(std::chrono::milliseconds grace, const std::function<void()>& release) {
    {
        std::unique_lock lock(mutex_);
        stop_ = true;
        changed_.notify_all();
        if (!thread_.joinable())
            return;
        changed_.wait_for(lock, grace, [this] { return !running_; });
        if (running_ && release) {
            lock.unlock();
            release();
        }
    }
    thread_.join();
}

void SessionThread::RequestStop() {
    std::lock_guard lock(mutex_);
    stop_ = true;
    changed_.notify_all();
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
