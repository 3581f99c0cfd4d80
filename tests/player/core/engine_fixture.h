/*
 * Lets tests drive playback step by step and see its results from another thread. Each call the
 * engine makes on RecordingHost goes through Note, which stores it under the mutex and then wakes
 * WaitFor. ManualTimer keeps its callback in a Shared block that the test also holds, so Fire can
 * deliver a tick although the engine owns the timer itself.
 */
#pragma once
// What the engine's tests share: a host that records what the window would be told, a
// clock and a timer moved by hand, and recordings whose frames say who they are (every data
// byte of frame i is i + 1).
#include "platform/periodic_timer.h"
#include "player/core/playback_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace player_test {

class RecordingHost : public player::PlaybackHost {
public:
    struct Shown {
        int frame;  // the data's first byte - 1
        int layout;
        int channel;
    };

    void ShowStatusText(std::string_view text) override { Note([&] { status.emplace_back(text); }); }
    void SetSliderRange(int maximum) override { Note([&] { sliderMax = maximum; }); }
    void SetSliderPosition(int position) override { Note([&] { slider = position; }); }
    void ShowCaption(int pane, std::string_view text) override { Note([&] { captions[pane] = std::string(text); }); }
    void ShowEventFlags(int channel, bool motion, bool sensor) override {
        Note([&] { events.push_back({channel, motion ? 1 : 0, sensor ? 1 : 0}); });
    }
    void ShowSoundLook(bool on) override { Note([&] { soundLooks.push_back(on); }); }
    void ShowVolumeSlider(bool enabled, int level) override {
        Note([&] {
            volumeEnabled = enabled;
            // A negative level leaves the last recorded volume as it was.
            if (level >= 0)
                volumeLevel = level;
        });
    }
    bool SetPictureFormat(int formatIndex) override {
        bool ok = true;
        Note([&] {
            // The request is recorded even when acceptFormats makes the call fail.
            formats.push_back(formatIndex);
            ok = acceptFormats;
        });
        return ok;
    }
    void RefreshOutputSize(int channel) override { Note([&] { sizeRefreshes.push_back(channel); }); }
    void ShowFrame(int layoutMode, int channel, std::span<const std::uint8_t> frame) override {
        // A first byte of 1 reads as frame 0; an empty span gives -1, as does a first byte of 0.
        Note([&] { shown.push_back({frame.empty() ? -1 : frame[0] - 1, layoutMode, channel}); });
    }
    void PlaybackEnded() override { Note([&] { ++ended; }); }

    // Waits until `predicate` holds (a guard against a hang, not a timing).
    bool WaitFor(const std::function<bool()>& predicate) {
        // The predicate runs with the mutex held, so it must read the fields directly: ShownFrames
        // or LastStatus would lock the same mutex again and hang. The result is false if the
        // predicate still fails after 20 seconds.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), predicate);
    }
    std::vector<int> ShownFrames() {
        std::lock_guard lock(mutex);
        std::vector<int> frames;
        for (const Shown& s : shown)
            frames.push_back(s.frame);
        return frames;
    }
    std::string LastStatus() {
        std::lock_guard lock(mutex);
        return status.empty() ? std::string() : status.back();
    }

    // Public so that a test can hold it while reading the fields below during playback on another
    // thread.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> status;
    // The -1 here and in slider means that no call has set a value yet.
    int sliderMax = -1;
    int slider = -1;
    std::map<int, std::string> captions;
    std::vector<std::array<int, 3>> events;
    std::vector<bool> soundLooks;
    bool volumeEnabled = false;
    int volumeLevel = -1;
    std::vector<int> formats;
    bool acceptFormats = true;
    std::vector<int> sizeRefreshes;
    std::vector<Shown> shown;
    int ended = 0;

private:
    template <typename F>
    void Note(F&& change) {
        {
            std::lock_guard lock(mutex);
            change();
        }
        // Notified after the lock is released, so a woken waiter can take the mutex at once.
        changed.notify_all();
    }
};

// A timer fired by the test; the engine's thread wakes on each Fire.
class ManualTimer : public platform::PeriodicTimer {
public:
    struct Shared {
        std::mutex mutex;
        std::function<void()> onTick;
        int starts = 0;
        int stops = 0;
    };

    explicit ManualTimer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    // Drops the callback, so a later Fire on the shared block cannot call into an engine that is
    // gone.
    ~ManualTimer() override { Stop(); }
    // The interval is ignored, since ticks come only from Fire.
    void Start(std::chrono::milliseconds, std::function<void()> onTick) override {
        std::lock_guard lock(shared_->mutex);
        shared_->onTick = std::move(onTick);
        ++shared_->starts;
    }
    void Stop() override {
        std::lock_guard lock(shared_->mutex);
        // Only a stop that ends a running timer is counted, so an explicit Stop followed by the
        // destructor adds one, not two.
        if (shared_->onTick)
            ++shared_->stops;
        shared_->onTick = nullptr;
    }

    static void Fire(Shared& shared) {
        // The callback runs under the lock, so Stop cannot return in the middle of a tick. For the
        // same reason the callback must not call Start or Stop on this timer, which would
        // deadlock.
        std::lock_guard lock(shared.mutex);
        if (shared.onTick)
            shared.onTick();
    }

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace player_test
