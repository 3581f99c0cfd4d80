#include "player/core/playback_engine.h"

#include "tests/player/core/engine_fixture.h"
#include "tests/player/core/recording_fixture.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

using namespace player;
using namespace player_test;

namespace {

constexpr std::uint32_t kFrameUnits = 1500;  // 33.3 ms between frames

struct Clip {
    std::vector<int> kinds = {};
    std::vector<std::uint32_t> times = {};  // empty: 1500 x i
    int channel = 0;
    std::uint8_t quadEvents = 0;
    std::uint8_t flags = 0;
};

Bytes MakeClip(const Clip& clip) {
    Bytes file;
    for (std::size_t i = 0; i < clip.kinds.size(); ++i) {
        FrameSpec spec;
        spec.channel = clip.channel;
        spec.kind = clip.kinds[i];
        spec.time = clip.times.empty() ? static_cast<std::uint32_t>(kFrameUnits * i) : clip.times[i];
        spec.payloadByte = static_cast<std::uint8_t>(i + 1);
        spec.quadEvents = i == 0 ? clip.quadEvents : 0;
        spec.flags = clip.flags;
        Append(file, Record(spec));
    }
    return file;
}

class PlaybackEngineTest : public ::testing::Test {
protected:
    PlaybackOptions Options() {
        PlaybackOptions options;
        options.clock = [this] { return now_.load(); };
        options.timerFactory = [this] { return std::make_unique<ManualTimer>(timer_); };
        options.tickTimeout = std::chrono::minutes(10);
        options.audioDevice = [this] { return capture_->MakeDevice(); };
        return options;
    }

    void Open(const Bytes& file, PlaybackOptions options) {
        WriteFile(dir_ / "clip.xvr", file);
        engine_ = std::make_unique<CPlaybackEngine>(index_, host_, std::move(options));
        const auto outcome = engine_->OpenRecording(dir_ / "clip.xvr");
        ASSERT_EQ(outcome.result, CPlaybackEngine::OpenResult::Opened);
    }
    void Open(const Clip& clip) { Open(MakeClip(clip), Options()); }

    // Runs one pass after moving the clock on by `ms`.
    bool Pass(std::uint32_t ms) {
        now_ += ms;
        return engine_->RunPass();
    }

    std::filesystem::path dir_ = testing_support::MakeTempDir("engine");
    std::atomic<std::uint32_t> now_{1000};
    std::shared_ptr<ManualTimer::Shared> timer_ = std::make_shared<ManualTimer::Shared>();
    std::shared_ptr<platform::AudioCapture> capture_ = std::make_shared<platform::AudioCapture>();
    RecordingHost host_;
    CXvrIndex index_;
    std::unique_ptr<CPlaybackEngine> engine_;
};

TEST(PlaybackTextTest, SpeedLabelsAndSliderValues) {
    const std::pair<float, const char*> labels[] = {{0.125f, "X 1/8"}, {0.25f, "X 1/4"}, {0.5f, "X 1/2"},
                                                    {-1.0f, "Reverse Play"}, {1.0f, "Play"}, {2.0f, "X 2"},
                                                    {4.0f, "X 4"}, {8.0f, "X 8"}};
    for (const auto& [speed, text] : labels)
        EXPECT_EQ(SpeedText(speed), text) << speed;
    // minimum + (maximum + 1 - minimum) x x / width, kept within minimum..maximum + 1.
    EXPECT_EQ(SliderValueFromMouse(0, 99, 0, 200), 0);
    EXPECT_EQ(SliderValueFromMouse(0, 99, 100, 200), 50);
    EXPECT_EQ(SliderValueFromMouse(0, 99, 200, 200), 100);
    EXPECT_EQ(SliderValueFromMouse(0, 99, 500, 200), 100);
    EXPECT_EQ(SliderValueFromMouse(0, 99, -20, 200), 0);
    EXPECT_EQ(SliderValueFromMouse(0, 99, 10, 0), 0);
}

TEST_F(PlaybackEngineTest, OpenRecordingReportsFailuresAndChoosesTheLayout) {
    engine_ = std::make_unique<CPlaybackEngine>(index_, host_, Options());
    EXPECT_EQ(engine_->OpenRecording(dir_ / "missing.xvr").result, CPlaybackEngine::OpenResult::CantOpen);
    EXPECT_EQ(host_.status, (std::vector<std::string>{"Loading.....", ""}));
    WriteFile(dir_ / "text.xvr", Bytes(500, 'x'));
    EXPECT_EQ(engine_->OpenRecording(dir_ / "text.xvr").result, CPlaybackEngine::OpenResult::ImproperFile);

    struct Case {
        Clip clip;
        int channel;
        bool quad;
        int layout;
    } cases[] = {
        {{.kinds = {0, 1, 2}, .channel = 3}, 3, false, 1},
        {{.kinds = {0, 1, 2}, .channel = 255}, kMixedChannels, true, 2},
    };
    for (const Case& c : cases) {
        WriteFile(dir_ / "c.xvr", MakeClip(c.clip));
        const auto outcome = engine_->OpenRecording(dir_ / "c.xvr");
        EXPECT_EQ(outcome.result, CPlaybackEngine::OpenResult::Opened);
        EXPECT_EQ(outcome.channel, c.channel);
        EXPECT_EQ(outcome.quad, c.quad);
        EXPECT_EQ(engine_->LayoutMode(), c.layout);
    }
    // A file closed and another opened while the scan serves the window: the open is
    // abandoned and leaves the other file alone.
    WriteFile(dir_ / "other.xvr", MakeClip({.kinds = {0, 1, 2}, .channel = 1}));
    bool replaced = false;
    index_.SetScanPump([&] {
        if (!std::exchange(replaced, true)) {
            index_.Close();
            EXPECT_TRUE(index_.OpenPath(dir_ / "other.xvr"));
        }
        return true;
    });
    EXPECT_EQ(engine_->OpenRecording(dir_ / "c.xvr").result, CPlaybackEngine::OpenResult::Abandoned);
    EXPECT_TRUE(index_.IsMapped());
    // Closing the window while the scan runs abandons the open and lets the file go.
    index_.SetScanPump([this] {
        engine_->SetClosing();
        return true;
    });
    EXPECT_EQ(engine_->OpenRecording(dir_ / "c.xvr").result, CPlaybackEngine::OpenResult::Abandoned);
    EXPECT_FALSE(index_.IsMapped());
}

TEST_F(PlaybackEngineTest, FirstPassShowsTheKeyFrameAtOnceAndSetsUpTheDisplay) {
    Open({.kinds = {1, 0, 1, 1}, .flags = 0x02});  // picture format 1
    engine_->BeginPasses(0);
    EXPECT_EQ(host_.sliderMax, 3);
    EXPECT_EQ(host_.LastStatus(), "Play");
    EXPECT_TRUE(Pass(0));
    // The clock reset moves to the next key frame and shows it.
    EXPECT_EQ(host_.ShownFrames(), std::vector<int>{1});
    EXPECT_EQ(host_.formats, std::vector<int>{1});
    EXPECT_EQ(host_.sizeRefreshes, std::vector<int>{0});
    EXPECT_EQ(host_.captions[0], "2006-11-20 09:30:00");
    EXPECT_EQ(engine_->Position(), 2);
    EXPECT_EQ(host_.slider, 2);
}

// After frame 0 is shown, frame 1 (time 1500) meets the clock `ms` later; the next picture
// after it comes 1500 units (33.3 ms) on.
TEST_F(PlaybackEngineTest, FrameIsShownFromItsTimeUntilTheNextPictureIsDue) {
    struct Case {
        int kind;
        std::uint32_t ms;
        std::vector<int> shownAfter;  // frames shown by the second pass
        int position;
    } cases[] = {
        {1, 33, {0}, 1},     // 1485 units: early, the position is kept
        {1, 34, {0, 1}, 2},  // 1530: due
        {2, 34, {0, 1}, 2},
        {2, 35, {0, 1}, 2},  // 1575: a late tick, but frame 2 is not due yet: shown
        {2, 66, {0, 1}, 2},  // 2970: late by 1470 units, still before frame 2's time
        {2, 67, {0}, 3},     // 3015: late by more than a picture: skipped up to the next kind 0 or 1
        {1, 67, {0, 1}, 3},  // a kind 1 that late is shown, then the next kind 2 is skipped
    };
    for (const Case& c : cases) {
        host_.shown.clear();
        Open({.kinds = {0, c.kind, 2, 0, 1, 1}});
        engine_->BeginPasses(0);
        ASSERT_TRUE(Pass(0));
        Pass(c.ms);
        EXPECT_EQ(host_.ShownFrames(), c.shownAfter) << c.kind << " after " << c.ms << " ms";
        EXPECT_EQ(engine_->Position(), c.position) << c.kind << " after " << c.ms << " ms";
        engine_->EndPasses();
    }
}

// The four cameras take turns, 375 units (8.3 ms) apart, each at 30 pictures a second;
// all but the first four are kind 2, the frames dropped first.
TEST_F(PlaybackEngineTest, OneLateTickDropsNothingOfAnAllChannelsRecording) {
    Bytes file;
    constexpr int kFrames = 40;
    for (int i = 0; i < kFrames; ++i) {
        FrameSpec spec;
        spec.channel = i % 4;
        spec.kind = i < 4 ? 0 : 2;
        spec.time = static_cast<std::uint32_t>(375 * i);
        spec.payloadByte = static_cast<std::uint8_t>(i + 1);
        Append(file, Record(spec));
    }
    Open(file, Options());
    engine_->BeginPasses(0);
    ASSERT_TRUE(Pass(0));
    for (int pass = 1; pass < kFrames - 1; ++pass)
        Pass(pass == 10 ? 9 + 25 : 9);  // one tick 25 ms late
    std::vector<int> all(kFrames - 1);
    for (int i = 0; i < kFrames - 1; ++i)
        all[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(host_.ShownFrames(), all);
    engine_->EndPasses();
}

TEST_F(PlaybackEngineTest, LongGapsAreJumpedAtOnceScaledBySpeed) {
    struct Case {
        int fastPresses;  // 1 -> X 2
        int slowPresses;  // 3 -> X 1/8
        std::uint32_t gap;
        bool shown;
    } cases[] = {
        {0, 0, 135001, true}, {0, 0, 135000, false}, {1, 0, 270001, true},
        {1, 0, 269000, false}, {0, 3, 16876, true},  {0, 3, 16000, false},
    };
    for (const Case& c : cases) {
        host_.shown.clear();
        Open({.kinds = {0, 1, 1}, .times = {0, c.gap, c.gap + 10}});
        engine_->BeginPasses(0);
        for (int i = 0; i < c.fastPresses; ++i)
            engine_->Fast();
        for (int i = 0; i < c.slowPresses; ++i)
            engine_->Slow();
        ASSERT_TRUE(Pass(0));  // the clock reset shows frame 0
        Pass(1);
        EXPECT_EQ(host_.ShownFrames().size(), c.shown ? 2u : 1u) << c.gap << " at speed " << engine_->Speed();
        engine_->EndPasses();
    }
}

TEST_F(PlaybackEngineTest, PlaybackEndsAtTheLastIndexWithoutDrawingIt) {
    Open({.kinds = {0, 1, 1, 1, 1}});
    engine_->BeginPasses(0);
    int passes = 0;
    while (Pass(34) && ++passes < 100) {
    }
    EXPECT_EQ(host_.ShownFrames(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(host_.captions[0], "2006-11-20 09:30:00");
    engine_->EndPasses();
    EXPECT_EQ(host_.LastStatus(), "Stop");
    EXPECT_EQ(engine_->Position(), 0);
    EXPECT_EQ(host_.slider, 0);
    EXPECT_EQ(engine_->PictureFormat(), kNoPictureFormat);
    // Back at the start, no caption keeps the time where playback ended.
    for (int pane = 0; pane < 4; ++pane)
        EXPECT_EQ(host_.captions[pane], "") << pane;
}

// Ten minutes of four cameras at 30 pictures a second: 72,000 frames, and with them
// some 2,300 sound blocks; more than the first 30,000 frames and 3,000 blocks.
TEST_F(PlaybackEngineTest, ALongRecordingPlaysToItsEnd) {
    constexpr int kFrames = 72000;
    constexpr int kBlocks = 3100;
    const Bytes file = AllChannelsRecording(kFrames, kBlocks);
    PlaybackOptions options = Options();
    options.audioDevice = [] { return std::unique_ptr<platform::AudioOut>(); };  // the picture alone
    Open(file, std::move(options));
    EXPECT_EQ(index_.FrameCount(), kFrames);
    EXPECT_EQ(index_.AudioCount(), kBlocks);
    engine_->BeginPasses(0);
    EXPECT_EQ(host_.sliderMax, kFrames - 1);
    while (Pass(9)) {
    }
    // Every frame but the last index, in order (frame i's data is i % 250 + 1).
    ASSERT_EQ(host_.shown.size(), static_cast<std::size_t>(kFrames - 1));
    EXPECT_EQ(host_.shown.back().frame, (kFrames - 2) % 250);
    EXPECT_EQ(host_.shown.back().channel, (kFrames - 2) % 4);
    engine_->EndPasses();
    EXPECT_EQ(host_.LastStatus(), "Stop");
}

TEST_F(PlaybackEngineTest, DropRulesBySpeed) {
    const std::vector<int> kinds = {0, 1, 2, 1, 2, 0, 2, 1, 0, 1};
    struct Case {
        int fast;
        std::vector<int> shown;
    } cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {1, {0, 1, 3, 5, 7, 8}},  // X 2: kind 2 dropped
        {2, {0, 1, 3, 5, 7, 8}},  // X 4
        {3, {0, 5, 8}},           // X 8: key frames only
    };
    for (const Case& c : cases) {
        host_.shown.clear();
        Open({.kinds = kinds, .times = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}});
        engine_->BeginPasses(0);
        for (int i = 0; i < c.fast; ++i)
            engine_->Fast();
        int passes = 0;
        // 10 units apart: at any of these speeds every frame is due or late within 1 ms.
        while (Pass(0) && ++passes < 100) {
            now_ += 1;
        }
        EXPECT_EQ(host_.ShownFrames(), c.shown) << "fast x" << c.fast;
        engine_->EndPasses();
    }
}

TEST_F(PlaybackEngineTest, ReversePlayShowsKeyFramesBackwards) {
    Open({.kinds = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1}});
    engine_->BeginPasses(7);
    engine_->RevPlay();
    EXPECT_FLOAT_EQ(engine_->Speed(), -1.0f);
    int passes = 0;
    while (Pass(40) && ++passes < 200) {
    }
    // The clock reset first moves forward to key frame 9, then play runs backwards.
    EXPECT_EQ(host_.ShownFrames(), (std::vector<int>{9, 6, 3, 0}));
    engine_->EndPasses();
}

// In the last second no key frame lies ahead: the clock reset lands on the last index, and a
// frame still waited for from before Rev.Play must not keep it there (which ends playback).
TEST_F(PlaybackEngineTest, ReverseFromTheLastSecondPlaysBackwards) {
    Open({.kinds = {0, 1, 1, 0, 1, 1, 1, 1, 1, 1}});
    engine_->BeginPasses(0);
    int passes = 0;
    while (engine_->Position() < 7 && Pass(34) && ++passes < 100) {
    }
    ASSERT_EQ(engine_->Position(), 7);
    ASSERT_TRUE(Pass(1));  // frame 7 is not due yet: it is waited for
    ASSERT_EQ(engine_->Position(), 7);
    host_.shown.clear();
    engine_->RevPlay();
    passes = 0;
    while (Pass(40) && ++passes < 200) {
    }
    EXPECT_EQ(host_.ShownFrames(), (std::vector<int>{3, 0}));
    engine_->EndPasses();
}

TEST_F(PlaybackEngineTest, SlowAndFastStopAtTheirLimitsAndLeaveReverseAlone) {
    Open({.kinds = {0, 1, 1}});
    engine_->BeginPasses(0);
    const float fastSteps[] = {2, 4, 8, 8};
    for (const float expected : fastSteps) {
        engine_->Fast();
        EXPECT_FLOAT_EQ(engine_->Speed(), expected);
    }
    const float slowSteps[] = {4, 2, 1, 0.5f, 0.25f, 0.125f, 0.125f};
    for (const float expected : slowSteps) {
        engine_->Slow();
        EXPECT_FLOAT_EQ(engine_->Speed(), expected);
    }
    engine_->RevPlay();
    engine_->Fast();
    engine_->Slow();
    EXPECT_FLOAT_EQ(engine_->Speed(), -1.0f);
}

TEST_F(PlaybackEngineTest, QuadFrameShowsItsCaptionsAndEventFlags) {
    // Byte 15 = 0x08: bit 3 is channel 1's sensor.
    Open({.kinds = {0, 1, 1}, .channel = 255, .quadEvents = 0x08});
    engine_->BeginPasses(0);
    Pass(0);
    EXPECT_EQ(host_.events, (std::vector<std::array<int, 3>>{{1, 0, 1}}));
    EXPECT_TRUE(engine_->SensorFlag(1));
    EXPECT_FALSE(engine_->MotionFlag(1));
    for (int pane = 0; pane < 4; ++pane)
        EXPECT_EQ(host_.captions[pane], "2006-11-20 09:30:00") << pane;
    ASSERT_EQ(host_.shown.size(), 1u);
    EXPECT_EQ(host_.shown[0].layout, 2);
    EXPECT_EQ(host_.shown[0].channel, 0);
    EXPECT_EQ(host_.sizeRefreshes, std::vector<int>{kAllChannels});
    // The next frame has no events: channel 1's flag goes off.
    Pass(34);
    EXPECT_EQ(host_.events.back(), (std::array<int, 3>{1, 0, 0}));
}

TEST_F(PlaybackEngineTest, ChannelFrameEventFlagsComeFromByte3) {
    Open({.kinds = {0, 1, 1}, .channel = 2, .flags = 0x18});  // motion bit 3, sensor bit 4
    engine_->BeginPasses(0);
    Pass(0);
    EXPECT_EQ(host_.events, (std::vector<std::array<int, 3>>{{2, 1, 1}}));
    EXPECT_EQ(host_.shown[0].layout, 1);
    EXPECT_EQ(host_.shown[0].channel, 2);
}

TEST_F(PlaybackEngineTest, FailedDisplaySetUpStopsPlayback) {
    Open({.kinds = {0, 1, 1, 1}});
    host_.acceptFormats = false;
    engine_->BeginPasses(0);
    EXPECT_FALSE(Pass(0));
    EXPECT_TRUE(host_.shown.empty());
    engine_->EndPasses();
    EXPECT_EQ(host_.LastStatus(), "Stop");
}

TEST_F(PlaybackEngineTest, SliderDragMovesThePositionAndResetsTheClock) {
    Open({.kinds = {0, 1, 1, 0, 1, 1, 0, 1}});
    engine_->BeginPasses(0);
    Pass(0);
    engine_->SliderMove(5);  // not seeking yet: ignored
    EXPECT_EQ(engine_->Position(), 1);
    engine_->SliderDown(4);
    EXPECT_TRUE(engine_->IsSeeking());
    EXPECT_EQ(engine_->Position(), 4);
    engine_->SliderMove(99);  // beyond the recording: kept on its last frame
    EXPECT_EQ(engine_->Position(), 7);
    engine_->SliderUp(2);
    EXPECT_FALSE(engine_->IsSeeking());
    host_.shown.clear();
    Pass(0);
    // The clock reset shows the next key frame from the slider's position.
    EXPECT_EQ(host_.ShownFrames(), std::vector<int>{3});
}

TEST_F(PlaybackEngineTest, SoundLeadsThePictureAndEndsPlaybackWithItsLastBlock) {
    // Frames 0-9; three audio blocks after frames 0-2. After the preload the sound clock
    // reads block 2 (time 3000): the picture may not pass it, and the sound has no more.
    Bytes file;
    for (int i = 0; i < 10; ++i) {
        FrameSpec spec;
        spec.kind = i == 0 ? 0 : 1;
        spec.time = static_cast<std::uint32_t>(kFrameUnits * i);
        spec.payloadByte = static_cast<std::uint8_t>(i + 1);
        Append(file, Record(spec));
        if (i < 3)
            Append(file, AudioRecord(0, 0x55));
    }
    Open(file, Options());
    engine_->BeginPasses(0);
    ASSERT_TRUE(Pass(0));
    EXPECT_TRUE(engine_->Audio().IsOpen());
    int passes = 0;
    while (Pass(34) && ++passes < 100) {
    }
    EXPECT_EQ(host_.ShownFrames(), (std::vector<int>{0, 1, 2}));
    engine_->EndPasses();
    EXPECT_FALSE(engine_->Audio().IsOpen());
    EXPECT_TRUE(capture_->Closed());
}

TEST_F(PlaybackEngineTest, PictureFarBehindTheSoundSkipsDependentFrames) {
    // Nine blocks after a frame at 200000: the sound clock reads 200000 at once, and
    // frames 1-4 are more than 2 s behind it.
    Bytes file;
    const int kinds[] = {0, 2, 1, 2, 0, 1, 1, 1};
    const std::uint32_t times[] = {0, 1500, 3000, 4500, 6000, 200000, 201500, 203000};
    for (int i = 0; i < 8; ++i) {
        FrameSpec spec;
        spec.kind = kinds[i];
        spec.time = times[i];
        spec.payloadByte = static_cast<std::uint8_t>(i + 1);
        Append(file, Record(spec));
        if (i == 5) {
            for (int b = 0; b < 9; ++b)
                Append(file, AudioRecord(0, 0x55));
        }
    }
    Open(file, Options());
    engine_->BeginPasses(0);
    Pass(0);
    for (int i = 0; i < 3; ++i)
        Pass(0);
    EXPECT_EQ(host_.ShownFrames(), (std::vector<int>{0, 2, 4}));
    engine_->EndPasses();
}

// ---- The playback thread ------------------------------------------------------------------

class PlaybackThreadTest : public PlaybackEngineTest {
protected:
    // Fires ticks, moving the clock on, until `predicate` holds.
    bool TickUntil(const std::function<bool()>& predicate, std::uint32_t ms = 34) {
        for (int i = 0; i < 200000; ++i) {
            if (predicate())
                return true;
            now_ += ms;
            ManualTimer::Fire(*timer_);
            std::this_thread::yield();
        }
        return predicate();
    }
    int ShownCount() {
        std::lock_guard lock(host_.mutex);
        return static_cast<int>(host_.shown.size());
    }
    bool Ended() {
        std::lock_guard lock(host_.mutex);
        return host_.ended > 0;
    }
};

TEST_F(PlaybackThreadTest, PlaysToTheEndAndStops) {
    Open({.kinds = {0, 1, 2, 1, 2, 1}});
    engine_->StartPlayback(0);
    EXPECT_TRUE(engine_->HasThread());
    ASSERT_TRUE(TickUntil([&] { return Ended(); }));
    EXPECT_EQ(host_.LastStatus(), "Stop");
    EXPECT_FALSE(engine_->IsPlaying());
    EXPECT_EQ(engine_->Position(), 0);
    engine_->StopPlaybackThread();
    EXPECT_FALSE(engine_->HasThread());
    EXPECT_EQ(timer_->stops, 1);
}

TEST_F(PlaybackThreadTest, RecordingWithoutFramesEndsAtOnce) {
    Open(Concat({AudioRecord(0, 1), AudioRecord(0, 2), AudioRecord(0, 3)}), Options());
    engine_->StartPlayback(0);
    ASSERT_TRUE(host_.WaitFor([&] { return host_.ended > 0; }));
    EXPECT_TRUE(host_.shown.empty());
    EXPECT_EQ(host_.LastStatus(), "Stop");
}

TEST_F(PlaybackThreadTest, AStalledTimerNeitherEndsPlaybackNorLosesThePlace) {
    PlaybackOptions options = Options();
    options.tickTimeout = std::chrono::milliseconds(1);
    Open(MakeClip({.kinds = {0, 1, 1, 1, 1, 1}}), std::move(options));
    engine_->StartPlayback(0);
    // No tick ever comes: the thread paces by the clock all the same.
    ASSERT_TRUE(host_.WaitFor([&] { return host_.shown.size() == 1; }));
    now_ += 34;
    ASSERT_TRUE(host_.WaitFor([&] { return host_.shown.size() == 2; }));
    // The place moves on just after the picture is shown, on the playback thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (engine_->Position() != 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(host_.ended, 0);
    EXPECT_EQ(host_.LastStatus(), "Play");
    EXPECT_TRUE(engine_->IsPlaying());
    EXPECT_EQ(engine_->Position(), 2);
    engine_->Stop();
    EXPECT_EQ(host_.LastStatus(), "Stop");
}

TEST_F(PlaybackThreadTest, PauseStepsAndResumesAtNormalSpeedFromTheNextKeyFrame) {
    Open({.kinds = {0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}});
    engine_->StartPlayback(0);
    ASSERT_TRUE(TickUntil([&] { return ShownCount() >= 1; }));
    engine_->Fast();
    engine_->Fast();
    ASSERT_TRUE(TickUntil([&] { return engine_->Position() >= 4; }, 1));
    engine_->Pause();
    EXPECT_TRUE(engine_->IsPaused());
    EXPECT_FALSE(engine_->IsPlaying());
    EXPECT_EQ(host_.LastStatus(), "Pause");
    const int paused = engine_->Position();

    // Next Frame shows any kind; Prev.Frame steps back to a key frame.
    engine_->NextFrame();
    EXPECT_EQ(engine_->Position(), paused + 1);
    EXPECT_EQ(host_.ShownFrames().back(), paused + 1);
    engine_->PrevFrame();
    EXPECT_EQ(host_.ShownFrames().back(), engine_->Position());
    EXPECT_EQ(index_.FrameHeader(engine_->Position()).kind, 0);
    const int resumeFrom = engine_->Position();

    // Counted while the thread is parked: a tick left pending from before the pause may
    // show the first frame as soon as Play lets the thread go.
    const int shownBefore = ShownCount();
    EXPECT_TRUE(engine_->Play());
    EXPECT_FLOAT_EQ(engine_->Speed(), 1.0f);
    EXPECT_EQ(host_.LastStatus(), "Play");
    ASSERT_TRUE(TickUntil([&] { return ShownCount() > shownBefore; }));
    EXPECT_EQ(host_.ShownFrames()[static_cast<std::size_t>(shownBefore)], resumeFrom);
    engine_->Stop();
    EXPECT_FALSE(engine_->HasThread());
    EXPECT_EQ(engine_->Position(), 0);
}

TEST_F(PlaybackThreadTest, StepsAndSpeedChangesNeedTheRightState) {
    Open({.kinds = {0, 1, 1, 1}});
    // Nothing runs: Play asks the caller to start, the rest do nothing.
    EXPECT_FALSE(engine_->Play());
    engine_->Pause();
    engine_->NextFrame();
    engine_->Stop();
    EXPECT_FALSE(engine_->IsPaused());
    EXPECT_TRUE(host_.shown.empty());

    engine_->StartPlayback(0);
    engine_->NextFrame();  // playing, not paused (and no tick yet)
    engine_->PrevFrame();
    EXPECT_EQ(ShownCount(), 0);
    ASSERT_TRUE(TickUntil([&] { return ShownCount() >= 1; }));
    engine_->Pause();
    const int shown = ShownCount();
    engine_->Fast();  // paused
    engine_->Slow();
    EXPECT_FLOAT_EQ(engine_->Speed(), 1.0f);
    engine_->SetPosition(0);
    engine_->PrevFrame();  // at 0: nothing
    EXPECT_EQ(ShownCount(), shown);
    engine_->SetPosition(3);
    engine_->NextFrame();  // at the last frame: nothing
    EXPECT_EQ(engine_->Position(), 3);
    EXPECT_EQ(ShownCount(), shown);
    engine_->Stop();
    EXPECT_EQ(host_.LastStatus(), "Stop");
}

TEST_F(PlaybackThreadTest, PanoramaParksTheThreadAndLeavingResumes) {
    Open({.kinds = {0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1}});
    engine_->StartPlayback(0);
    ASSERT_TRUE(TickUntil([&] { return ShownCount() >= 1; }));
    engine_->EnterPanorama();
    EXPECT_EQ(host_.LastStatus(), "Panorama");
    const int shown = ShownCount();
    // Ticks go on while parked; nothing is drawn and the position stays.
    const int position = engine_->Position();
    for (int i = 0; i < 50; ++i) {
        now_ += 40;
        ManualTimer::Fire(*timer_);
    }
    EXPECT_EQ(ShownCount(), shown);
    EXPECT_EQ(engine_->Position(), position);
    engine_->SetPosition(6);
    engine_->LeavePanorama();
    ASSERT_TRUE(TickUntil([&] { return ShownCount() > shown; }));
    EXPECT_EQ(host_.ShownFrames()[static_cast<std::size_t>(shown)], 6);
    engine_->CloseRecording();
    EXPECT_FALSE(engine_->HasThread());
    EXPECT_FALSE(index_.IsMapped());
    EXPECT_EQ(engine_->LayoutMode(), 0);
}

}  // namespace
