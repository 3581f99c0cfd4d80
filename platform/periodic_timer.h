#pragma once
// The periodic timer that paces playback, and the millisecond clock it is measured with.
// A thread of its own sleeps to each next deadline of the steady clock and calls back;
// tests put a timer they fire by hand and a clock they move in its place.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class PeriodicTimer {
public:
    virtual ~PeriodicTimer() = default;
    // Calls `onTick` every `period` on the timer's own thread until Stop; a running timer
    // is stopped first. The callback must be short: it only wakes whoever waits.
    virtual void Start(std::chrono::milliseconds period, std::function<void()> onTick) = 0;
    // When it returns no callback runs or will run.
    virtual void Stop() = 0;
};

// A timer over std::thread and the steady clock.
std::unique_ptr<PeriodicTimer> CreatePeriodicTimer();

// Milliseconds of the steady clock, wrapping at 2^32 like the system's multimedia clock.
std::uint32_t SteadyMilliseconds();

}  // namespace platform
