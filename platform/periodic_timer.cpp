/*
 * Runs a callback at a steady rate on a thread that sleeps until each deadline. Stop sets the flag
 * under the mutex, wakes the sleeper and joins, so it also waits out a callback in progress and
 * must not be called from one. The millisecond clock at the end keeps no state.
 */
#include "platform/periodic_timer.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

namespace {

class SteadyPeriodicTimer final : public PeriodicTimer {
public:
    ~SteadyPeriodicTimer() override { Stop(); }

    void Start(std::chrono::milliseconds period, std::function<void()> onTick) override {
        Stop();
        if (period.count() <= 0)
            period = std::chrono::milliseconds(1);
        {
            std::lock_guard lock(mutex_);
            // Stop has just left this true; without the reset the new thread would end before its
            // first tick.
            stopping_ = false;
        }
        thread_ = std::thread([this, period, onTick = std::move(onTick)] { Run(period, onTick); });
    }

    void Stop() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    void Run(std::chrono::milliseconds period, const std::function<void()>& onTick) {
        auto next = std::chrono::steady_clock::now() + period;
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (wake_.wait_until(lock, next, [this] { return stopping_; }))
                break;
            // Unlocked during the callback, so that Stop can set the flag meanwhile.
            lock.unlock();
            onTick();
            lock.lock();
            next += period;
            // After a long stall, tick from now on rather than in a burst.
            const auto now = std::chrono::steady_clock::now();
            // With a period of 10, a tick due at 100 that ends at 135 gives 110, already past, so
            // the next is due at 145.
            if (next < now)
                next = now + period;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<PeriodicTimer> CreatePeriodicTimer() { return std::make_unique<SteadyPeriodicTimer>(); }

std::uint32_t SteadyMilliseconds() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count()));
}

}  // namespace platform
