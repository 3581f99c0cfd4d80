/*
 * Plays a recording on a thread of its own, pacing frames by the clock or the sound and handing
 * their bytes to the host. A periodic timer wakes the thread in WaitForTick; each pass lets
 * OnFrameTick show, drop or hold the current frame, then Advance moves the position unless the
 * frame is held. Commands steer it through shared speed, position and clockReset_, which makes the
 * next pass start its pacing afresh. Pausing parks the thread between passes. The thread must be
 * joined before the index is closed or replaced, since passes read frames from it.
 */
#include "player/core/playback_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace player {

namespace {

constexpr int kLayoutChannel = 1;
constexpr int kLayoutQuad = 2;

bool Near(float a, float b) { return std::fabs(a - b) < 1e-6f; }

}  // namespace

// A speed that is not in the table gives an empty text.
std::string SpeedText(float speed) {
    struct Label {
        float speed;
        const char* text;
    };
    static constexpr Label kLabels[] = {
        {0.125f, "X 1/8"}, {0.25f, "X 1/4"}, {0.5f, "X 1/2"}, {-1.0f, "Reverse Play"},
        {1.0f, "Play"},    {2.0f, "X 2"},    {4.0f, "X 4"},   {8.0f, "X 8"},
    };
    for (const Label& label : kLabels) {
        if (Near(label.speed, speed))
            return label.text;
    }
    return {};
}

int SliderValueFromMouse(int minimum, int maximum, int x, int width) {
    if (width <= 0 || maximum < minimum)
        return minimum;
    // Computed in 64 bits so the product cannot overflow. For 0 to 99 over a width of 200, x = 50
    // gives 100 x 50 / 200 = 25. At x = 200 the result is 100, one past the maximum; the slider
    // commands bring that back with ClampToFrames.
    const std::int64_t span = std::int64_t{maximum} + 1 - minimum;
    const std::int64_t value = minimum + span * x / width;
    return static_cast<int>(std::clamp<std::int64_t>(value, minimum, std::int64_t{maximum} + 1));
}

// clock_ and audio_ are built from options_, not from the moved-from parameter, so options_ must
// be declared before them in the class.
CPlaybackEngine::CPlaybackEngine(CXvrIndex& index, PlaybackHost& host, PlaybackOptions options)
    : index_(index),
      host_(host),
      options_(std::move(options)),
      clock_(options_.clock ? options_.clock : platform::SteadyMilliseconds),
      audio_(index, host, options_.audioDevice ? options_.audioDevice : [] { return platform::CreateDefaultAudioOut(); },
             stopRequested_) {
    if (!options_.timerFactory)
        options_.timerFactory = platform::CreatePeriodicTimer;
}

CPlaybackEngine::~CPlaybackEngine() {
    // The thread uses audio_ in its passes, so it is joined first. Its ending also calls the host,
    // which must therefore outlive the engine.
    StopPlaybackThread();
    audio_.Close();
}

// ---- Opening and closing ---------------------------------------------------------------

CPlaybackEngine::OpenOutcome CPlaybackEngine::OpenRecording(const std::filesystem::path& path) {
    OpenOutcome outcome;
    // Nothing may read the old mapping once it is replaced.
    StopPlaybackThread();
    audio_.Close();
    host_.ShowStatusText("Loading.....");
    if (!index_.OpenPath(path)) {
        host_.ShowStatusText("");
        outcome.result = OpenResult::CantOpen;
        return outcome;
    }
    if (!index_.IsValidFile()) {
        index_.Close();
        host_.ShowStatusText("");
        outcome.result = OpenResult::ImproperFile;
        return outcome;
    }
    // Taken before the scan, so that a close or another open during it shows as a different
    // number.
    const std::uint64_t generation = index_.Generation();
    const int channel = index_.BuildIndex(kRecordingFile);
    if (index_.Generation() != generation) {
        // The window closed the file (or opened another) while the scan served it: the
        // index is no longer this open's to touch.
        outcome.result = OpenResult::Abandoned;
        return outcome;
    }
    // Here the index still belongs to this open, so it is closed, unlike in the branch above.
    if (isClosing_ || index_.FrameCount() < 0) {
        index_.Close();
        outcome.result = OpenResult::Abandoned;
        return outcome;
    }
    layoutMode_ = index_.QuadFramesPresent() && channel == kMixedChannels ? kLayoutQuad : kLayoutChannel;
    outcome.result = OpenResult::Opened;
    outcome.channel = channel;
    outcome.quad = index_.MixedChannels();
    return outcome;
}

void CPlaybackEngine::StartPlayback(int position) {
    // This leaves stopRequested_ set, so the flag has to be cleared again before the new thread
    // starts.
    StopPlaybackThread();
    isPlaying_ = 1;
    isPaused_ = 0;
    stopRequested_ = 0;
    ThreadStartState(position);
    // Set before the thread exists: a thread that ended at once would otherwise clear the flag
    // first and have it set again here, and SuspendThread would then wait for a thread that is
    // gone.
    threadRunning_ = 1;
    StartFrameTimer();
    thread_ = std::thread([this] { ThreadMain(); });
}

void CPlaybackEngine::CloseRecording() {
    playSpeed_ = 1.0f;
    playPosition_ = 0;
    layoutMode_ = 0;
    host_.SetSliderPosition(0);
    for (int pane = 0; pane < kIndexChannels; ++pane)
        host_.ShowCaption(pane, "");
    for (int ch = 0; ch < kIndexChannels; ++ch) {
        // The host hears only of channels whose flags were lit.
        const bool changed = motion_[Slot(ch)] != 0 || sensor_[Slot(ch)] != 0;
        motion_[Slot(ch)] = 0;
        sensor_[Slot(ch)] = 0;
        if (changed)
            host_.ShowEventFlags(ch, false, false);
    }
    if (audio_.SoundOn()) {
        host_.ShowSoundLook(false);
        audio_.ClearSoundOn();
        host_.ShowVolumeSlider(false, -1);
    }
    stopRequested_ = 1;
    // The join comes before the index is closed: a pass may still be copying a frame's bytes out
    // of it.
    StopPlaybackThread();
    audio_.Close();
    index_.Close();
    pictureFormat_ = kNoPictureFormat;
    isPlaying_ = 0;
    isPaused_ = 0;
}

// ---- The thread, its timer and its parking place ----------------------------------------

void CPlaybackEngine::StartFrameTimer() {
    StopFrameTimer();
    timer_ = options_.timerFactory();
    // The callback holds `this`, so the timer has to be stopped before the engine goes;
    // StopPlaybackThread does that for the destructor.
    timer_->Start(options_.timerPeriod, [this] { OnTimerTick(); });
}

void CPlaybackEngine::StopFrameTimer() {
    if (timer_) {
        timer_->Stop();
        timer_.reset();
    }
}

void CPlaybackEngine::OnTimerTick() {
    {
        std::lock_guard lock(mutex_);
        // A flag, not a count: ticks that arrive during a slow pass merge into one. Setting it
        // under the mutex keeps the waiter from missing it between its check and its sleep.
        frameEvent_ = true;
    }
    wake_.notify_all();
}

// Asks without waiting, so the playback thread can call it on itself, as OnFrameTick and
// DecodeAndShowFrame do.
void CPlaybackEngine::RequestStop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = 1;
    }
    wake_.notify_all();
}

// Stop goes before parking and parking before a tick. False means the thread should end.
bool CPlaybackEngine::WaitForTick() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopRequested_)
            return false;
        if (parkRequested_) {
            // Tells SuspendThread that no pass is running. A stop ends the parking too, and the
            // loop then looks at the stop flag first.
            parked_ = true;
            wake_.notify_all();
            wake_.wait(lock, [this] { return !parkRequested_ || stopRequested_; });
            parked_ = false;
            wake_.notify_all();
            continue;
        }
        if (frameEvent_) {
            frameEvent_ = false;
            return true;
        }
        const bool woken = wake_.wait_for(lock, options_.tickTimeout,
                                          [this] { return frameEvent_ || stopRequested_ || parkRequested_; });
        if (!woken)
            return true;  // a late tick: pace by the clock without it
    }
}

// Returns once the thread is parked or has ended, so no pass is under way afterwards. Called on
// the playback thread it would wait for itself.
void CPlaybackEngine::SuspendThread() {
    std::unique_lock lock(mutex_);
    if (!threadRunning_)
        return;
    parkRequested_ = true;
    wake_.notify_all();
    wake_.wait(lock, [this] { return parked_ || !threadRunning_; });
}

void CPlaybackEngine::ResumeThread() {
    {
        std::lock_guard lock(mutex_);
        parkRequested_ = false;
    }
    wake_.notify_all();
}

// Must not be called on the playback thread, which would join itself. The stop is requested before
// the parking ends, so a paused thread wakes to leave and not to play another pass. Lifting the
// park request also keeps it from catching the next thread.
void CPlaybackEngine::StopPlaybackThread() {
    StopFrameTimer();
    RequestStop();
    ResumeThread();
    // A thread that ran to its end by itself is still joinable, and assigning over it without a
    // join would terminate the program.
    if (thread_.joinable())
        thread_.join();
    frameBuffer_.clear();
    frameBuffer_.shrink_to_fit();
    host_.SetSliderPosition(0);
    pictureFormat_ = kNoPictureFormat;
}

void CPlaybackEngine::ThreadStartState(int position) {
    frameBuffer_.clear();
    stopRequested_ = 0;
    frameWaiting_ = 0;
    skipMode_ = 0;
    // Sends the first tick into OnFrameTick's reset branch, so no pacing is measured from an
    // earlier playback's times.
    clockReset_ = 1;
    audioMark_ = 0;
    firstPass_ = true;
    // Keeps the range from going negative when there are no frames.
    host_.SetSliderRange(std::max(LastIndex(), 0));
    playPosition_ = position;
    host_.ShowStatusText("Play");
    playSpeed_ = 1.0f;
    isPlaying_ = 1;
    audio_.RewindIndex();
}

void CPlaybackEngine::ThreadEndState() {
    if (audio_.IsOpen())
        audio_.Close();  // gives the Sound button its "off" look
    host_.ShowStatusText("Stop");
    // Back at the start: no caption keeps the time of where playback was.
    for (int pane = 0; pane < kIndexChannels; ++pane)
        host_.ShowCaption(pane, "");
    playSpeed_ = 1.0f;
    isPlaying_ = 0;
    isPaused_ = 0;
    host_.SetSliderPosition(0);
    playPosition_ = 0;
    pictureFormat_ = kNoPictureFormat;
    frameBuffer_.clear();
}

bool CPlaybackEngine::LoopRange() const {
    // Read once, as a command may change it between the two comparisons. With LastIndex() at 99
    // the loop runs for 0 to 98; reaching 99, or -1 in reverse, ends playback.
    const int position = playPosition_;
    return position >= 0 && position < LastIndex();
}

void CPlaybackEngine::ThreadMain() {
    while (LoopRange()) {
        if (!WaitForTick())
            break;
        RunOnePass();
    }
    ThreadEndState();
    {
        std::lock_guard lock(mutex_);
        // Changed under the mutex and then announced, so that a SuspendThread waiting for the
        // thread to park is released when it ends instead.
        threadRunning_ = 0;
    }
    wake_.notify_all();
    // Runs on the playback thread, so the host must not call from inside it anything that joins
    // this thread.
    host_.PlaybackEnded();
}

void CPlaybackEngine::RunOnePass() {
    OnFrameTick();
    // A held frame keeps its position and is judged again at the next tick.
    if (frameWaiting_)
        return;
    Advance();
    host_.SetSliderPosition(playPosition_);
    frameBuffer_.clear();
    if (firstPass_) {
        firstPass_ = false;
        if (index_.AudioCount() > 0)
            audio_.Preload();
    }
}

// BeginPasses, RunPass and EndPasses do the thread's work on the caller's thread, without timer or
// waiting. RunPass returns whether another pass can follow.
void CPlaybackEngine::BeginPasses(int position) {
    isPaused_ = 0;
    ThreadStartState(position);
}

bool CPlaybackEngine::RunPass() {
    if (!LoopRange() || stopRequested_)
        return false;
    RunOnePass();
    return LoopRange() && !stopRequested_;
}

void CPlaybackEngine::EndPasses() { ThreadEndState(); }

// ---- Pacing ------------------------------------------------------------------------------

int CPlaybackEngine::NextKeyFrame(int from) const {
    // The search includes `from` itself and stops at the last frame even if that is not of kind 0.
    int position = std::max(from, 0);
    const int last = LastIndex();
    while (position < last && index_.FrameHeader(position).kind != 0)
        ++position;
    return std::min(position, std::max(last, 0));
}

int CPlaybackEngine::NextIndependentFrame(int from) const {
    // Begins after `from` and accepts kinds 0 and 1: with kinds 0, 2, 2, 1 and `from` at 0 it
    // returns 3.
    int position = from + 1;
    const int last = LastIndex();
    while (position < last && index_.FrameHeader(position).kind > 1)
        ++position;
    return std::min(position, last);
}

std::int64_t CPlaybackEngine::PictureInterval(int position) const {
    // The channels take turns in a recording, so the next picture of this one is a few
    // frames on.
    constexpr int kLookAhead = 16;
    const int last = std::min(LastIndex(), position + kLookAhead);
    const std::uint8_t channel = index_.FrameHeader(position).channel;
    for (int next = position + 1; next <= last; ++next) {
        if (index_.FrameHeader(next).channel == channel)
            return std::max<std::int64_t>(index_.FrameTime(next) - index_.FrameTime(position), 0);
    }
    // No further picture of this channel within reach: OnFrameTick then allows no lateness beyond
    // the due window.
    return 0;
}

void CPlaybackEngine::Advance() {
    const int last = LastIndex();
    int position = playPosition_;
    if (playSpeed_ < 0.0f)
        position -= 1;
    else if (skipMode_)
        position = NextIndependentFrame(position);
    else
        position += 1;
    // Only the upper end is limited. In reverse the position may become -1, which is how LoopRange
    // sees that the start was passed.
    playPosition_ = std::min(position, last);
}

void CPlaybackEngine::CatchUp(int kind) {
    const int channel = index_.FrameHeader(playPosition_).channel;
    // Behind time, kind 2 is dropped and skipping goes on; kind 1 is passed on for showing and
    // skipping goes on; kind 0 is passed on and ends the skipping.
    if (kind == 2) {
        skipMode_ = 1;
    } else {
        DecodeAndShowFrame(channel);
        skipMode_ = kind == 1 ? 1 : 0;
    }
    frameWaiting_ = 0;
}

void CPlaybackEngine::OnFrameTick() {
    if (index_.FrameCount() <= 0)
        return;
    if (clockReset_) {
        // The pacing starts afresh: nothing is waited for or skipped from before the reset
        // (a frame still waited for would keep the position where it is).
        playPosition_ = NextKeyFrame(playPosition_);
        // Must come before DecodeAndShowFrame, which takes this tick as the new starting point of
        // the pacing.
        nowTick_ = Now();
        frameWaiting_ = 0;
        skipMode_ = 0;
        DecodeAndShowFrame(index_.FrameHeader(playPosition_).channel);
        clockReset_ = 0;
        return;
    }
    const int position = playPosition_;
    if (position < 0 || position > LastIndex())
        return;
    const dvr::MediaFrameHeader& header = index_.FrameHeader(position);
    const std::int64_t frameTime = index_.FrameTime(position);
    const float speed = playSpeed_;

    nowTick_ = Now();
    // The unsigned difference stays right when the 32-bit tick count wraps round.
    const std::uint32_t elapsed = nowTick_ - startTick_;
    // Playing time since the last shown frame, cut to whole milliseconds and then put into frame
    // time units: 25 ms at speed 0.125 is 3.125, so 3 x kDueWindowUnits. It is negative in
    // reverse.
    const std::int64_t target = static_cast<std::int64_t>(static_cast<double>(elapsed) * speed) * kDueWindowUnits;
    // The distance of this frame from the last shown one, taken in 32 bits and read as signed:
    // from 0xFFFFFFF0 to 0x10 is 32, and a step back in time comes out negative.
    const auto delta = static_cast<std::int64_t>(static_cast<std::int32_t>(
        static_cast<std::uint32_t>(frameTime) - static_cast<std::uint32_t>(refTime_)));

    // Sound leads only at normal speed. When it is level with the picture or slightly ahead, or
    // its clock has moved back below audioMark_, the clock pacing further down decides.
    if (audio_.IsOpen() && audio_.SoundOn() && Near(speed, 1.0f)) {
        const std::int64_t a = audio_.Clock();
        if (a >= audioMark_ && a < frameTime) {
            // The picture is ahead of the sound: wait for it, or end with the sound.
            audioMark_ = a;
            if (audio_.AtLastBlock())
                RequestStop();
            frameWaiting_ = 1;
            return;
        }
        // The sound is too far ahead of the picture, so frames are dropped until the picture has
        // caught up.
        if (a - frameTime > kMaxAudioLeadUnits) {
            CatchUp(header.kind);
            return;
        }
        if (a < audioMark_)
            frameWaiting_ = 0;
    }

    const bool forward = speed > 0.0f;
    // A tick that comes late makes its frame late; while the frame is still ahead of its
    // channel's next picture it is shown, so that one late tick drops nothing.
    const std::int64_t lateness = target - delta;
    // In units of kDueWindowUnits: target 50 and delta 45 make the frame 5 late. It is shown if
    // its channel's next picture is 40 on, and goes to CatchUp if that is 4 on.
    const bool due = forward ? lateness >= 0 && (lateness <= kDueWindowUnits || lateness < PictureInterval(position))
                             : target == delta;
    // In reverse both values fall: with target -50, a frame at -40 is late and one at -60 is still
    // to wait for.
    const bool late = forward ? !due && lateness > kDueWindowUnits : target < delta;
    if (due) {
        DecodeAndShowFrame(header.channel);
        frameWaiting_ = 0;
        skipMode_ = 0;
    } else if (late) {
        CatchUp(header.kind);
    } else if (static_cast<double>(std::llabs(delta)) > std::fabs(speed) * static_cast<double>(kMaxGapUnits)) {
        DecodeAndShowFrame(header.channel);  // a long gap in the recording is jumped at once
        frameWaiting_ = 0;
    } else {
        frameWaiting_ = 1;
    }
}

// ---- Showing frames ---------------------------------------------------------------------

void CPlaybackEngine::ShowFrameTime(int position) {
    const dvr::MediaFrameHeader& header = index_.FrameHeader(position);
    // Captions change only with frames of kind 0; between those the last time stays up.
    if (header.kind != 0)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", header.Year(), header.Month(), header.day,
                  header.hour, header.minute, header.second);
    if (header.IsQuad()) {
        for (int pane = 0; pane < kIndexChannels; ++pane)
            host_.ShowCaption(pane, text);
    } else if (header.channel < kIndexChannels) {
        host_.ShowCaption(header.channel, text);
    }
}

void CPlaybackEngine::UpdateEventFlags(const dvr::MediaFrameHeader& header) {
    auto set = [this](int ch, bool motion, bool sensor) {
        // Compared before the stored flags are overwritten, so the host is called only on a
        // change.
        const bool changed = (motion_[Slot(ch)] != 0) != motion || (sensor_[Slot(ch)] != 0) != sensor;
        motion_[Slot(ch)] = motion ? 1 : 0;
        sensor_[Slot(ch)] = sensor ? 1 : 0;
        if (changed)
            host_.ShowEventFlags(ch, motion, sensor);
    };
    if (header.IsQuad()) {
        for (int ch = 0; ch < kIndexChannels; ++ch)
            set(ch, header.MotionOn(ch), header.SensorOn(ch));
    } else if (header.channel < kIndexChannels) {
        set(header.channel, header.MotionOn(header.channel), header.SensorOn(header.channel));
    }
}

void CPlaybackEngine::DecodeAndShowFrame(int channel) {
    const int position = playPosition_;
    const dvr::MediaFrameHeader& header = index_.FrameHeader(position);
    ShowFrameTime(position);

    const float speed = playSpeed_;
    // At 8 and -1 only kind 0 is shown, at 2 and 4 kinds 0 and 1, at the other speeds every kind.
    const bool dropDependent = Near(speed, 8.0f) || Near(speed, -1.0f);
    const bool dropKind2 = Near(speed, 2.0f) || Near(speed, 4.0f);
    // Returning here leaves startTick_ and refTime_ alone, so the pace is still measured from the
    // last frame that was shown.
    if ((header.kind == 2 && (dropKind2 || dropDependent)) || (header.kind == 1 && dropDependent))
        return;
    const std::span<const std::uint8_t> payload = index_.FramePayload(position);
    if (payload.empty())
        return;
    frameBuffer_.assign(payload.begin(), payload.end());
    const bool quad = channel == dvr::kQuadChannel;
    host_.RefreshOutputSize(quad ? kAllChannels : channel);

    const int format = header.PictureFormatIndex();
    if (format != pictureFormat_) {
        pictureFormat_ = format;
        if (!host_.SetPictureFormat(format)) {
            // No surface for the new format: playback stops as by Stop.
            isPlaying_ = 0;
            RequestStop();
            return;
        }
    }
    UpdateEventFlags(header);
    // This frame becomes the new base for the pacing, so a late one does not make those after it
    // late as well.
    startTick_ = nowTick_;
    refTime_ = index_.FrameTime(position);
    host_.ShowFrame(layoutMode_, quad ? 0 : channel, frameBuffer_);
}

// Shows one frame outside the pacing, for stepping while paused. It returns false past the end or,
// unless anyKind is set, for a frame not of kind 0, although the slider has moved there in the
// latter case. The layout comes from the frame's own header, not from layoutMode_.
bool CPlaybackEngine::ShowFrameAt(int position, bool anyKind) {
    if (position < 0)
        return true;
    if (position >= index_.FrameCount())
        return false;
    host_.SetSliderPosition(position);
    const dvr::MediaFrameHeader& header = index_.FrameHeader(position);
    if (!anyKind && header.kind != 0)
        return false;
    const std::span<const std::uint8_t> payload = index_.FramePayload(position);
    const std::vector<std::uint8_t> frame(payload.begin(), payload.end());
    ShowFrameTime(position);
    const bool quad = header.IsQuad();
    host_.ShowFrame(quad ? kLayoutQuad : kLayoutChannel, quad ? 0 : header.channel, frame);
    return true;
}

bool CPlaybackEngine::MotionFlag(int ch) const { return ch >= 0 && ch < kIndexChannels && motion_[Slot(ch)] != 0; }
bool CPlaybackEngine::SensorFlag(int ch) const { return ch >= 0 && ch < kIndexChannels && sensor_[Slot(ch)] != 0; }

// ---- Commands ----------------------------------------------------------------------------

void CPlaybackEngine::UpdateSpeedText() {
    if (!threadRunning_)
        return;
    const float speed = playSpeed_;
    host_.ShowStatusText(SpeedText(speed));
    // Back at normal speed the sound has to be brought to the picture's position again; Play and
    // ChangeSpeed rely on this for it.
    if (Near(speed, 1.0f)) {
        isPlaying_ = 1;
        // Sound switched off by the user stays off.
        if (audio_.IsOpen() && audio_.SoundOn())
            audio_.Restart();
        audio_.RequestResync(playPosition_);
    }
}

bool CPlaybackEngine::Play() {
    // False tells the caller there is no thread to resume.
    if (!threadRunning_)
        return false;
    if (isPaused_) {
        playSpeed_ = 1.0f;
        // Without the reset the time spent paused would count as playing time. It is set before
        // the thread is released, so the first pass already sees it.
        clockReset_ = 1;
        isPlaying_ = 1;
        isPaused_ = 0;
        ResumeThread();
        UpdateSpeedText();
        return true;
    }
    if (Near(playSpeed_, 1.0f))
        return true;
    // Reverse play has taken the picture back without the sound, which has to be moved to before
    // the new position.
    if (playSpeed_ < 0.0f)
        audio_.MoveBackBefore(playPosition_);
    playSpeed_ = 1.0f;
    clockReset_ = 1;
    UpdateSpeedText();
    return true;
}

void CPlaybackEngine::RevPlay() {
    if (Near(playSpeed_, -1.0f))
        return;
    playSpeed_ = -1.0f;
    clockReset_ = 1;
    if (audio_.IsOpen())
        audio_.Pause();
    UpdateSpeedText();
    if (threadRunning_ && isPaused_) {
        isPlaying_ = 1;
        isPaused_ = 0;
        // The thread is released last, when speed and reset are in place.
        ResumeThread();
    }
}

void CPlaybackEngine::Pause() {
    if (isPaused_ || !threadRunning_)
        return;
    isPlaying_ = 0;
    // Waits for the running pass to finish, so the position holds still while isPaused_ lets
    // PrevFrame and NextFrame move it.
    SuspendThread();
    if (audio_.IsOpen())
        audio_.Pause();
    isPaused_ = 1;
    host_.ShowStatusText("Pause");
}

void CPlaybackEngine::EnterPanorama() {
    if (isPaused_ || !threadRunning_)
        return;
    isPlaying_ = 0;
    SuspendThread();
    isPaused_ = 1;
    host_.ShowStatusText("Panorama");
    if (audio_.IsOpen())
        audio_.Pause();
}

// Resumes at the speed that was set before, where Play would go back to normal speed.
void CPlaybackEngine::LeavePanorama() {
    if (!threadRunning_)
        return;
    isPlaying_ = 1;
    clockReset_ = 1;
    isPaused_ = 0;
    ResumeThread();
    UpdateSpeedText();
    if (audio_.IsOpen() && audio_.SoundOn())
        audio_.Restart();
    audio_.RequestResync(playPosition_);
}

void CPlaybackEngine::Stop() {
    if (!isPlaying_ && !isPaused_)
        return;
    isPlaying_ = 0;
    isPaused_ = 0;
    // The stop is requested before the parking is lifted, so a paused thread does not play another
    // frame.
    RequestStop();
    ResumeThread();
    host_.ShowStatusText("Stop");
    if (audio_.IsOpen()) {
        if (Near(playSpeed_, 1.0f))
            audio_.Pause();
        audio_.Close();
    }
    StopPlaybackThread();
    playPosition_ = 0;
    host_.SetSliderPosition(0);
    pictureFormat_ = kNoPictureFormat;
}

void CPlaybackEngine::PrevFrame() {
    if (!isPaused_ || playPosition_ <= 0)
        return;
    int position = playPosition_;
    // Walks back to the nearest frame of kind 0, or to the start: with kinds 0, 2, 1, 0, 2 it goes
    // from 4 to 3, then to 0.
    while (position > 0) {
        --position;
        if (ShowFrameAt(position, false))
            break;
    }
    playPosition_ = position;
}

void CPlaybackEngine::NextFrame() {
    if (!isPaused_)
        return;
    const int position = playPosition_;
    if (position >= index_.FrameCount() - 1)
        return;
    playPosition_ = position + 1;
    // Goes frame by frame and shows any kind, unlike the step back.
    ShowFrameAt(position + 1, true);
}

void CPlaybackEngine::ChangeSpeed(float speed) {
    playSpeed_ = speed;
    // Time already elapsed at the old speed must not be multiplied by the new one, so the pacing
    // restarts at the next frame of kind 0.
    clockReset_ = 1;
    skipMode_ = 0;
    frameWaiting_ = 0;
    if (audio_.IsOpen())
        audio_.Pause();
    UpdateSpeedText();
}

void CPlaybackEngine::Slow() {
    const float speed = playSpeed_;
    // Halves from 8 down to 0.125 and stays there; reverse play is left as it is.
    if (!isPlaying_ || isPaused_ || speed <= 0.0f || speed <= 0.125f + 1e-6f)
        return;
    ChangeSpeed(speed / 2.0f);
}

void CPlaybackEngine::Fast() {
    const float speed = playSpeed_;
    if (!isPlaying_ || isPaused_ || speed <= 0.0f || speed >= 8.0f - 1e-6f)
        return;
    ChangeSpeed(speed * 2.0f);
}

int CPlaybackEngine::ClampToFrames(int value) const { return std::clamp(value, 0, std::max(LastIndex(), 0)); }

void CPlaybackEngine::SliderDown(int value) {
    value = ClampToFrames(value);
    if (isSeeking_)
        return;
    isSeeking_ = 1;
    if (value != playPosition_)
        playPosition_ = value;
}

void CPlaybackEngine::SliderMove(int value) {
    value = ClampToFrames(value);
    if (!isSeeking_)
        return;
    if (value != playPosition_) {
        // A changed value makes the next pass start from the first frame of kind 0 at or after it.
        // A paused thread does so once it is resumed.
        clockReset_ = 1;
        playPosition_ = value;
    }
}

void CPlaybackEngine::SliderUp(int value) {
    if (!isSeeking_)
        return;
    isSeeking_ = 0;
    value = ClampToFrames(value);
    playPosition_ = value;
    clockReset_ = 1;
    // The sound is moved to before the new position and asked to line up with it again, as the
    // picture may have jumped either way.
    audio_.MoveBackBefore(value);
    audio_.RequestResync(value);
}

}  // namespace player
