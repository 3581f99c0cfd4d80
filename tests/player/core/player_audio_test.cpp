#include "player/core/player_audio.h"

#include "media/audio/alaw.h"
#include "tests/player/core/engine_fixture.h"
#include "tests/player/core/recording_fixture.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

using namespace player;
using namespace player_test;

namespace {

// A recording of `blocks` audio blocks, block b made of A-law code b + 1, each after a key
// frame of time 1500 x b.
Bytes Interleaved(int blocks) {
    Bytes file;
    for (int b = 0; b < blocks; ++b) {
        FrameSpec frame;
        frame.time = static_cast<std::uint32_t>(1500 * b);
        frame.payloadByte = static_cast<std::uint8_t>(b + 1);
        Append(file, Record(frame));
        Append(file, AudioRecord(0, static_cast<std::uint8_t>(b + 1)));
    }
    // Three frames more, so every block lies before a frame.
    for (int f = 0; f < 3; ++f) {
        FrameSpec frame;
        frame.time = static_cast<std::uint32_t>(1500 * (blocks + f));
        Append(file, Record(frame));
    }
    return file;
}

Bytes Pcm(std::uint8_t code) {
    Bytes codes(kAudioBlockBytes, code);
    Bytes pcm(2 * kAudioBlockBytes);
    media::ExpandALaw(codes.data(), codes.size(), pcm.data());
    return pcm;
}

// The block codes written to the device, one per buffer write.
std::vector<int> WrittenBlocks(const platform::AudioCapture& capture) {
    const Bytes written = capture.Written();
    std::vector<int> blocks;
    for (std::size_t at = 0; at + CPlayerAudio::kBufferBytes <= written.size(); at += CPlayerAudio::kBufferBytes) {
        int block = -1;
        for (int code = 1; code < 64; ++code) {
            if (std::equal(written.begin() + static_cast<std::ptrdiff_t>(at),
                           written.begin() + static_cast<std::ptrdiff_t>(at + CPlayerAudio::kBufferBytes),
                           Pcm(static_cast<std::uint8_t>(code)).begin())) {
                block = code - 1;
                break;
            }
        }
        blocks.push_back(block);
    }
    return blocks;
}

class PlayerAudioTest : public ::testing::Test {
protected:
    void Open(int blocks, platform::AudioCapture::Options options = {}) {
        capture_ = std::make_shared<platform::AudioCapture>(options);
        WriteFile(dir_ / "a.xvr", Interleaved(blocks));
        ASSERT_TRUE(index_.OpenPath(dir_ / "a.xvr"));
        index_.BuildIndex(kRecordingFile);
        ASSERT_EQ(index_.AudioCount(), blocks);
        audio_ = std::make_unique<CPlayerAudio>(index_, host_, [c = capture_] { return c->MakeDevice(); }, stop_);
    }

    void TearDown() override {
        if (audio_)
            audio_->Close();
    }

    // Plays one buffer and waits for its refill to be written (or for nothing, when the
    // ring has run dry).
    void PlayOne(int expectWrites) {
        ASSERT_TRUE(capture_->CompleteOne());
        ASSERT_TRUE(capture_->WaitFor([&](const platform::AudioCapture& c) { return c.WriteCount() == expectWrites; }));
    }

    std::filesystem::path dir_ = testing_support::MakeTempDir("player_audio");
    CXvrIndex index_;
    RecordingHost host_;
    std::atomic<int> stop_{0};
    std::shared_ptr<platform::AudioCapture> capture_;
    std::unique_ptr<CPlayerAudio> audio_;
};

TEST_F(PlayerAudioTest, PreloadFillsTheRingAndRepeatsTheLastBlock) {
    Open(3);
    audio_->Preload();
    EXPECT_TRUE(audio_->IsOpen());
    EXPECT_TRUE(audio_->SoundOn());
    EXPECT_EQ(capture_->Format().sampleRate, 8000);
    EXPECT_EQ(capture_->WrittenIndices(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(WrittenBlocks(*capture_), (std::vector<int>{0, 1, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(host_.soundLooks, std::vector<bool>{true});
    EXPECT_TRUE(host_.volumeEnabled);
    EXPECT_EQ(host_.volumeLevel, 16);
}

TEST_F(PlayerAudioTest, RefillsFollowTheRingAndStopAtTheLastBlock) {
    Open(10);
    audio_->Preload();
    EXPECT_EQ(audio_->AudioIndex(), 8);
    PlayOne(9);  // block 8 into buffer 0
    EXPECT_EQ(audio_->RingPosition(), 1);
    EXPECT_EQ(audio_->AudioIndex(), 9);
    EXPECT_TRUE(audio_->AtLastBlock());
    // Block 9 is the last: expanded but never queued, so the ring runs dry.
    ASSERT_TRUE(capture_->CompleteOne());
    while (capture_->CompleteOne()) {
    }
    EXPECT_EQ(capture_->WriteCount(), 9);
    EXPECT_EQ(capture_->WrittenIndices().back(), 0);
    EXPECT_EQ(WrittenBlocks(*capture_).back(), 8);
}

TEST_F(PlayerAudioTest, ClockReadsTheBlockAtNextBlockMinusRingPosition) {
    Open(12);
    audio_->Preload();
    EXPECT_EQ(audio_->Clock(), index_.AudioTime(8));
    PlayOne(9);
    PlayOne(10);
    // Next block 10, ring position 2.
    EXPECT_EQ(audio_->Clock(), index_.AudioTime(8));
}

TEST_F(PlayerAudioTest, NoBlocksOrNoDeviceLeavesTheSoundClosed) {
    platform::AudioCapture::Options noDevice;
    noDevice.failOpen = true;
    Open(4, noDevice);
    audio_->Preload();
    EXPECT_FALSE(audio_->IsOpen());
    EXPECT_EQ(audio_->OnSound(0), CPlayerAudio::SoundResult::NoDevice);
    EXPECT_FALSE(audio_->SoundOn());
    EXPECT_TRUE(host_.soundLooks.empty());
}

TEST_F(PlayerAudioTest, SoundButtonPausesAndRestartsWithAResync) {
    Open(12);
    audio_->Preload();
    EXPECT_EQ(audio_->OnSound(0), CPlayerAudio::SoundResult::SwitchedOff);
    EXPECT_TRUE(capture_->Paused());
    EXPECT_FALSE(host_.volumeEnabled);
    EXPECT_EQ(audio_->OnSound(11), CPlayerAudio::SoundResult::SwitchedOn);
    EXPECT_FALSE(capture_->Paused());
    EXPECT_TRUE(host_.volumeEnabled);
    EXPECT_EQ(host_.soundLooks, (std::vector<bool>{true, false, true}));
    // The next refill replaces the queued sound with the blocks from the frame before
    // position 11 on: the next block moves forward from 8 to block 10, which follows frame 10.
    PlayOne(16);
    EXPECT_EQ(capture_->ResetCount(), 1);
    const std::vector<int> blocks = WrittenBlocks(*capture_);
    EXPECT_EQ(std::vector<int>(blocks.begin() + 8, blocks.end()), (std::vector<int>{10, 11, 11, 11, 11, 11, 11, 11}));
    // In playing order from the buffer that completes next.
    const std::vector<int> buffers = capture_->WrittenIndices();
    EXPECT_EQ(std::vector<int>(buffers.begin() + 8, buffers.end()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(PlayerAudioTest, ResyncOfARingThatRanDryRefillsAtOnce) {
    Open(2);
    audio_->Preload();
    while (capture_->CompleteOne()) {
    }
    // No refill follows the last block; the resync must not wait for a notice that never
    // comes.
    audio_->RequestResync(1);
    ASSERT_TRUE(capture_->WaitFor([](const platform::AudioCapture& c) { return c.WriteCount() == 16; }));
    EXPECT_EQ(capture_->QueuedCount(), 8);
}

TEST_F(PlayerAudioTest, MoveBackBeforeStopsAtTheBlockBeforeThePositionsFrame) {
    Open(12);
    audio_->Preload();  // next block 8
    audio_->MoveBackBefore(3);
    EXPECT_EQ(audio_->AudioIndex(), 1);  // block 1 is the last before frame 2
    audio_->MoveBackBefore(0);
    EXPECT_EQ(audio_->AudioIndex(), 0);
}

TEST_F(PlayerAudioTest, VolumeLevelsMapToBothHalves) {
    platform::AudioCapture::Options options;
    options.initialVolume = 0x7FFF7FFF;
    Open(3, options);
    audio_->Preload();
    EXPECT_EQ(host_.volumeLevel, 8);
    struct Case {
        int level;
        std::uint32_t word;
    } cases[] = {{0, 0}, {1, 0x0FFF0FFF}, {16, 0xFFF0FFF0}, {20, 0xFFF0FFF0}, {-3, 0}};
    for (const Case& c : cases) {
        audio_->SetVolume(c.level);
        EXPECT_EQ(capture_->VolumeWord(), c.word) << c.level;
    }
    audio_->SetVolume(5);
    EXPECT_EQ(audio_->ShowVolume(), 5);
}

TEST_F(PlayerAudioTest, StopRequestEndsTheRefills) {
    Open(12);
    audio_->Preload();
    stop_ = 1;
    ASSERT_TRUE(capture_->CompleteOne());
    audio_->Close();  // waits for the notice
    EXPECT_EQ(capture_->WriteCount(), 8);
    EXPECT_TRUE(capture_->Closed());
    EXPECT_FALSE(audio_->IsOpen());
}

}  // namespace
