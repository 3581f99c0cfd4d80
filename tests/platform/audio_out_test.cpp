#include "platform/audio_out.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using platform::AudioCapture;
using platform::AudioFormat;

namespace {
const std::uint8_t kBytes[] = {1, 2, 3, 4};
}

TEST(DefaultAudioOut, AMachineWithoutSoundFailsToOpen) {
    if (platform::SoundOutputAvailable())
        GTEST_SKIP() << "this machine has a sound output";
    auto device = platform::CreateDefaultAudioOut();
    ASSERT_TRUE(device);
    EXPECT_FALSE(device->Open(AudioFormat{}, [](int) {}));
    EXPECT_FALSE(device->Write(0, kBytes, sizeof kBytes));
    device->Pause();  // harmless on a device that never opened
    device->Close();
}

TEST(DefaultAudioOut, AStandInTakesThePlaceOfTheMachinesOutputWhileItLives) {
    const bool machineHasSound = platform::SoundOutputAvailable();
    auto capture = std::make_shared<AudioCapture>();
    {
        // The replacement lasts as long as this object, so the inner block sets its extent. The
        // checks after the block rely on its destructor having run.
        platform::SoundOutputStandIn standIn(capture);
        EXPECT_TRUE(platform::SoundOutputAvailable());
        auto device = platform::CreateDefaultAudioOut();
        ASSERT_TRUE(device->Open(AudioFormat{}, [](int) {}));
        ASSERT_TRUE(device->Write(0, kBytes, sizeof kBytes));
        device->Close();
        EXPECT_EQ(capture->OpenCount(), 1);
        EXPECT_EQ(capture->Written(), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    }
    EXPECT_EQ(platform::SoundOutputAvailable(), machineHasSound);
    auto device = platform::CreateDefaultAudioOut();
    if (!machineHasSound) {
        EXPECT_FALSE(device->Open(AudioFormat{}, [](int) {}));
    }
    device->Close();
    EXPECT_EQ(capture->OpenCount(), 1);  // the machine's own output again
}

TEST(CaptureAudioOut, KeepsWhatItIsGivenAndReportsPlayedBuffersOnItsOwnThread) {
    auto capture = std::make_shared<AudioCapture>();
    auto device = capture->MakeDevice();
    std::atomic<int> lastDone{-1};
    std::thread::id noticeThread;
    std::mutex mutex;
    ASSERT_TRUE(device->Open(AudioFormat{}, [&](int index) {
        // The callback runs on another thread, so the plain thread id needs the mutex. lastDone is
        // atomic because the wait below reads it without the lock.
        std::lock_guard lock(mutex);
        noticeThread = std::this_thread::get_id();
        lastDone = index;
    }));
    ASSERT_TRUE(device->Write(3, kBytes, 2));
    // Two writes of two bytes each must join into 1, 2, 3, 4, while their indices 3 and 4 stay
    // separate.
    ASSERT_TRUE(device->Write(4, kBytes + 2, 2));
    EXPECT_EQ(capture->Written(), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(capture->WrittenIndices(), (std::vector<int>{3, 4}));

    // Buffers finish in the order written: this completes index 3 and leaves 4 queued for the
    // pause and reset checks.
    ASSERT_TRUE(capture->CompleteOne());
    ASSERT_TRUE(capture->WaitFor([&](const AudioCapture&) { return lastDone == 3; }));
    {
        std::lock_guard lock(mutex);
        EXPECT_NE(noticeThread, std::this_thread::get_id());
    }
    device->Pause();
    EXPECT_FALSE(capture->CompleteOne());  // a paused device plays nothing
    device->Restart();
    device->Reset();
    EXPECT_FALSE(capture->CompleteOne());  // reset dropped buffer 4
    EXPECT_EQ(capture->ResetCount(), 1);
    device->Close();
    EXPECT_TRUE(capture->Closed());
    EXPECT_FALSE(device->Write(5, kBytes, 1));
}

TEST(CaptureAudioOut, CanStandForAMachineWithoutSound) {
    auto capture = std::make_shared<AudioCapture>(AudioCapture::Options{true, false, 0});
    auto device = capture->MakeDevice();
    EXPECT_FALSE(device->Open(AudioFormat{}, [](int) {}));
    EXPECT_FALSE(capture->Opened());
}

TEST(CaptureAudioOut, ANoticeInProgressFinishesBeforeCloseReturns) {
    auto capture = std::make_shared<AudioCapture>(AudioCapture::Options{false, true, platform::kFullVolume});
    auto device = capture->MakeDevice();
    std::atomic<bool> inNotice{false};
    std::atomic<bool> release{false};
    std::atomic<int> finished{0};
    ASSERT_TRUE(device->Open(AudioFormat{}, [&](int) {
        inNotice = true;
        while (!release)
            std::this_thread::yield();
        ++finished;
    }));
    device->Write(0, kBytes, 4);
    ASSERT_TRUE(capture->WaitFor([&](const AudioCapture&) { return inNotice.load(); }));
    // Close runs on its own thread because the notice spins until release is set. Called here it
    // would wait for the notice while the line that frees the notice was never reached.
    std::thread closer([&] { device->Close(); });
    release = true;
    closer.join();
    // Reading this after join shows that the callback got to its end, not merely that Close
    // returned.
    EXPECT_EQ(finished, 1);
}
