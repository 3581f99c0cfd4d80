#pragma once
// Plays the open recording: a periodic 1 ms timer wakes the playback thread, which on every
// tick decides whether the current frame is due by comparing the time since the last shown
// frame, scaled by the speed, with the frames' 45 kHz time stamps; while the sound plays at
// normal speed it is the clock instead. Normal, slow (1/2, 1/4, 1/8), fast (2, 4, 8) and
// reverse play, pause, single steps, seeking with the time slider and stop.
//
// Frame kinds: 0 is the key frame (decoding starts at one, it carries the caption's date and
// time, stepping back stops at one, the only kind shown at X 8 and in reverse); 1 is a
// dependent frame still shown at X 2 and X 4 and when late; 2 is the dependent frame
// dropped first.
//
// Threads: the window thread gives the commands; the playback thread paces, decodes and
// draws through the host; the timer's thread only wakes the playback thread. Every value
// both sides touch is atomic and written by one side at a time; the window thread moves the
// position only while the playback thread is parked (Pause, Panorama) or not running,
// except while the slider is dragged (a clock reset then re-anchors the pacing).
#include "platform/periodic_timer.h"
#include "player/core/playback_host.h"
#include "player/core/player_audio.h"
#include "player/core/xvr_index.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace player {

// Gaps longer than this much playing time are jumped at once (3 s at 45 kHz).
inline constexpr std::int64_t kMaxGapUnits = 135000;
// A picture more than this far behind the sound catches up (2 s).
inline constexpr std::int64_t kMaxAudioLeadUnits = 90000;
// A frame is due within this many units (1 ms) of its time.
inline constexpr std::int64_t kDueWindowUnits = 45;
inline constexpr int kNoPictureFormat = 255;

// The text of the status line for a speed: "X 1/8" ... "Play" ... "X 8", "Reverse Play".
std::string SpeedText(float speed);
// The time slider's value under the mouse: minimum + (maximum + 1 - minimum) x x / width,
// kept between minimum and maximum + 1.
int SliderValueFromMouse(int minimum, int maximum, int x, int width);

struct PlaybackOptions {
    // The pacing timer (a steady-clock thread by default) and its clock in milliseconds.
    std::function<std::unique_ptr<platform::PeriodicTimer>()> timerFactory;
    std::function<std::uint32_t()> clock;
    // The sound device (the machine's sound output when empty).
    CPlayerAudio::DeviceFactory audioDevice;
    std::chrono::milliseconds timerPeriod{1};
    // The longest the playback thread waits for a tick; then it paces by the clock all the
    // same. A stalled timer never ends playback.
    std::chrono::milliseconds tickTimeout{100};
};

class CPlaybackEngine {
public:
    CPlaybackEngine(CXvrIndex& index, PlaybackHost& host, PlaybackOptions options = {});
    // Stops a running playback thread.
    ~CPlaybackEngine();
    CPlaybackEngine(const CPlaybackEngine&) = delete;
    CPlaybackEngine& operator=(const CPlaybackEngine&) = delete;

    enum class OpenResult {
        Opened,
        CantOpen,      // missing, empty or unmappable file: "File can't opened!"
        ImproperFile,  // not a recording: "Improper file type."
        Abandoned,     // the window is closing, or closed the file during the scan (nothing to show)
    };
    struct OpenOutcome {
        OpenResult result = OpenResult::CantOpen;
        int channel = 0;      // BuildIndex's result: 0-3, or kMixedChannels
        bool quad = false;    // several channels or quad pictures: the quad arrangement
    };
    // Opens, checks and indexes a recording and chooses its layout mode; the caller has
    // closed the previous files, shows the message of a failure and arranges the panes,
    // then calls StartPlayback. The status line reads "Loading....." meanwhile and is
    // cleared on failure.
    OpenOutcome OpenRecording(const std::filesystem::path& path);
    // Starts playing the open recording from the slider's position `position`: the timer
    // and a new playback thread (the caller has made a new video display).
    void StartPlayback(int position);
    // Stops playback and releases the recording (the caller clears its panes and captions).
    void CloseRecording();

    // Transport commands. Play returns false when nothing is playing or paused: the caller
    // then opens the selected file or calls StartPlayback to play the current one again.
    bool Play();
    void RevPlay();
    void Pause();
    void Stop();
    void PrevFrame();
    void NextFrame();
    void Slow();
    void Fast();
    // The time slider dragged by the mouse; values are slider positions.
    void SliderDown(int value);
    void SliderMove(int value);
    void SliderUp(int value);

    // Shows the frame at `position` (any kind, or key frames only) without touching the
    // clock; false when a frame of another kind was refused.
    bool ShowFrameAt(int position, bool anyKind);
    // Panorama: the thread is parked like Pause (status "Panorama"); leaving lets it go on
    // at the speed it had, from the next key frame, with the sound resynchronised.
    void EnterPanorama();
    void LeavePanorama();
    // Parks the playback thread at its next wait and returns once it is parked (nothing
    // without a thread); ResumeThread lets it go on.
    void SuspendThread();
    void ResumeThread();
    // The window moves the position only while the thread is parked or not running.
    void SetPosition(int position) { playPosition_ = position; }
    // The window's Close was pressed: an open in progress is abandoned.
    void SetClosing() { isClosing_ = 1; }
    void StopPlaybackThread();

    int Position() const { return playPosition_; }
    float Speed() const { return playSpeed_; }
    bool IsPlaying() const { return isPlaying_ != 0; }
    bool IsPaused() const { return isPaused_ != 0; }
    bool HasThread() const { return threadRunning_ != 0; }
    bool IsSeeking() const { return isSeeking_ != 0; }
    int LayoutMode() const { return layoutMode_; }
    int PictureFormat() const { return pictureFormat_; }
    bool MotionFlag(int ch) const;
    bool SensorFlag(int ch) const;
    CPlayerAudio& Audio() { return audio_; }
    CXvrIndex& Index() { return index_; }

    // One pass of the playback loop on the caller's thread, for tests that pace by hand:
    // BeginPasses sets up the state the thread sets up at its start; RunPass runs one tick and
    // the advance, and returns false when the loop would end. No thread may be running.
    void BeginPasses(int position);
    bool RunPass();
    // The end of a playback loop run by hand.
    void EndPasses();

private:
    static std::size_t Slot(int ch) { return static_cast<std::size_t>(ch); }
    void ThreadMain();
    // What the thread does before and after its loop.
    void ThreadStartState(int position);
    void ThreadEndState();
    void RunOnePass();
    bool LoopRange() const;
    bool WaitForTick();  // false: stop
    void RequestStop();
    void ChangeSpeed(float speed);
    void OnFrameTick();
    void Advance();
    void CatchUp(int kind);
    void DecodeAndShowFrame(int channel);
    void ShowFrameTime(int position);
    void UpdateEventFlags(const dvr::MediaFrameHeader& header);
    void UpdateSpeedText();
    void StartFrameTimer();
    void StopFrameTimer();
    void OnTimerTick();
    int NextKeyFrame(int from) const;
    int NextIndependentFrame(int from) const;
    // Time-stamp units from the frame at `position` to the next picture of its channel (0
    // when none follows close by): a frame late by less than this is still shown.
    std::int64_t PictureInterval(int position) const;
    int ClampToFrames(int value) const;
    int LastIndex() const { return index_.FrameCount() - 1; }
    std::uint32_t Now() const { return clock_(); }

    CXvrIndex& index_;
    PlaybackHost& host_;
    PlaybackOptions options_;
    std::function<std::uint32_t()> clock_;
    std::atomic<int> stopRequested_{0};
    CPlayerAudio audio_;

    std::atomic<int> playPosition_{0};
    std::atomic<float> playSpeed_{1.0f};
    std::atomic<int> isPlaying_{0};
    std::atomic<int> isPaused_{0};
    std::atomic<int> clockReset_{0};
    std::atomic<int> frameWaiting_{0};
    std::atomic<int> skipMode_{0};
    std::uint32_t startTick_ = 0;
    std::uint32_t nowTick_ = 0;
    std::int64_t refTime_ = 0;
    std::int64_t audioMark_ = 0;
    std::atomic<int> pictureFormat_{kNoPictureFormat};
    std::atomic<int> layoutMode_{0};
    std::vector<std::uint8_t> frameBuffer_;
    std::atomic<int> isSeeking_{0};
    std::atomic<int> isClosing_{0};
    std::atomic<int> lastSliderValue_{-1};
    std::array<std::atomic<int>, kIndexChannels> motion_{};
    std::array<std::atomic<int>, kIndexChannels> sensor_{};

    // The thread, its wake-up event and its parking place.
    std::unique_ptr<platform::PeriodicTimer> timer_;
    std::thread thread_;
    std::atomic<int> threadRunning_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool frameEvent_ = false;    // auto-reset
    bool parkRequested_ = false;
    bool parked_ = false;
    bool firstPass_ = false;
};

}  // namespace player
