/*
 * Drives WaveOutRing, which moves chunks from a CChunkQueue into a ring of eight device buffers.
 * Open writes the first five chunks; after that each buffer the device reports as played is
 * answered by filling the next one. If the queue is empty at that moment the ring notes an
 * underrun, and whoever pushes the next chunk must call RefillAfterUnderrun. Close or the shared
 * stop flag ends the refilling. The capturing device records the buffers written, so the tests can
 * check both their order and their contents.
 */
#include "media/audio/wave_out_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using media::CChunkQueue;
using media::WaveOutRing;
using platform::AudioCapture;

namespace {

// One queued chunk fills exactly one device buffer.
constexpr std::uint32_t kChunk = WaveOutRing::kBufferBytes;

void PushChunk(CChunkQueue& queue, std::uint8_t fill) {
    const std::vector<std::uint8_t> chunk(kChunk, fill);
    // A failed assertion here leaves only this helper, not the test that called it.
    ASSERT_EQ(queue.Push(chunk.data(), kChunk), 1);
}

// The first byte of every buffer the device was given, in order.
std::vector<std::uint8_t> Fills(const AudioCapture& capture) {
    const auto written = capture.Written();
    std::vector<std::uint8_t> fills;
    // Works because the device is given whole buffers, so each one starts at a multiple of kChunk.
    for (std::size_t i = 0; i < written.size(); i += kChunk)
        fills.push_back(written[i]);
    return fills;
}

struct RingFixture : ::testing::Test {
    std::shared_ptr<AudioCapture> capture = std::make_shared<AudioCapture>();
    CChunkQueue queue;
    std::atomic<bool> stop{false};
    // Declared last and so destroyed first: the ring refers to the queue and the stop flag, and
    // its factory reads capture.
    WaveOutRing ring{queue, [this] { return capture->MakeDevice(); }, stop};

    void OpenWithFiveChunks() {
        // The chunks must be queued before Open, which plays them at once.
        for (std::uint8_t i = 1; i <= 5; ++i)
            PushChunk(queue, i);
        ASSERT_TRUE(ring.Open());
    }
    // Plays one buffer and waits until the ring has answered the notice.
    void PlayOne(int expectedWrites) {
        ASSERT_TRUE(capture->CompleteOne());
        ASSERT_TRUE(capture->WaitFor([&](const AudioCapture& c) { return c.WriteCount() >= expectedWrites; }));
    }
};

}  // namespace

TEST(VolumeWord, LevelsAndWords) {
    // Each level is worth 0x0FFF in both halves: 8 x 4095 = 32760 = 0x7FF8.
    EXPECT_EQ(media::VolumeWordFromLevel(8), 0x7FF87FF8u);
    EXPECT_EQ(media::VolumeWordFromLevel(16), 0xFFF0FFF0u);
    EXPECT_EQ(media::VolumeWordFromLevel(0), 0u);
    // The way back divides and rounds down: 65535 / 4095 gives 16, 4094 gives 0 and 4095 gives 1.
    EXPECT_EQ(media::VolumeLevelFromWord(0x0000FFFF), 16);
    EXPECT_EQ(media::VolumeLevelFromWord(0x00000FFE), 0);
    EXPECT_EQ(media::VolumeLevelFromWord(0x00000FFF), 1);
    EXPECT_EQ(media::VolumeLevelFromWord(0xFFFF0000), 0);  // the left half counts
}

TEST_F(RingFixture, OpeningPlaysTheFiveQueuedChunksInBuffersZeroToFour) {
    OpenWithFiveChunks();
    EXPECT_TRUE(ring.IsOpen());
    EXPECT_EQ(capture->WrittenIndices(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Fills(*capture), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    // The index names the buffer written last, not the next free one.
    EXPECT_EQ(ring.RingIndex(), 4);
    EXPECT_EQ(queue.GetCount(), 0);
    const auto format = capture->Format();
    EXPECT_EQ(format.sampleRate, 8000);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.bitsPerSample, 16);
}

TEST_F(RingFixture, OpeningReportsTheDeviceVolumeLevelBeforePlaying) {
    struct Case {
        std::uint32_t word;
        int level;
    } const cases[] = {{0xFFFFFFFF, 16}, {0x00000FFE, 0}, {0x7FF87FF8, 8}};
    for (const auto& c : cases) {
        auto device = std::make_shared<AudioCapture>(AudioCapture::Options{false, false, c.word});
        // Each round has its own queue, so no chunk of an earlier round can reach this device.
        CChunkQueue q;
        for (std::uint8_t i = 1; i <= 5; ++i)
            PushChunk(q, i);
        WaveOutRing r(q, [device] { return device->MakeDevice(); }, stop);
        int level = -1;
        // The callback runs inside Open, so level is set by the time Open returns.
        ASSERT_TRUE(r.Open([&](int reported) {
            level = reported;
            EXPECT_EQ(device->WriteCount(), 0);  // told before the first buffer plays
        }));
        EXPECT_EQ(device->WriteCount(), 5);
        EXPECT_EQ(level, c.level) << std::hex << c.word;
    }
}

TEST_F(RingFixture, EachPlayedBufferIsRefilledFromTheQueueAroundTheRing) {
    OpenWithFiveChunks();
    for (std::uint8_t i = 6; i <= 12; ++i)
        PushChunk(queue, i);
    // Five writes come from opening and each played buffer adds one, which ends at 12. After
    // buffer 7 the ring goes back to 0.
    for (int played = 1; played <= 7; ++played)
        PlayOne(5 + played);
    EXPECT_EQ(capture->WrittenIndices(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3}));
    EXPECT_EQ(Fills(*capture), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // 12 written less 7 played.
    EXPECT_EQ(capture->QueuedCount(), 5);  // five buffers stay in flight
    EXPECT_FALSE(ring.Underrun());
}

TEST_F(RingFixture, AnUnderrunLeavesTheBufferUntilTheNextChunkArrives) {
    OpenWithFiveChunks();
    ASSERT_TRUE(capture->CompleteOne());
    ASSERT_TRUE(capture->WaitFor([&](const AudioCapture&) { return ring.Underrun(); }));
    // The ring has already moved on to buffer 5 although nothing was written to it. That buffer
    // stays reserved, and the next chunk goes there.
    EXPECT_EQ(ring.RingIndex(), 5);
    EXPECT_EQ(capture->WriteCount(), 5);

    ring.RefillAfterUnderrun();  // nothing queued yet: still waiting
    EXPECT_TRUE(ring.Underrun());
    PushChunk(queue, 42);
    ring.RefillAfterUnderrun();
    EXPECT_FALSE(ring.Underrun());
    EXPECT_EQ(capture->WrittenIndices().back(), 5);
    EXPECT_EQ(Fills(*capture).back(), 42);
    ring.RefillAfterUnderrun();  // no underrun: nothing more is written
    EXPECT_EQ(capture->WriteCount(), 6);
}

TEST_F(RingFixture, NoDeviceMeansNoSound) {
    auto silent = std::make_shared<AudioCapture>(AudioCapture::Options{true, false, 0});
    WaveOutRing r(queue, [silent] { return silent->MakeDevice(); }, stop);
    EXPECT_FALSE(r.Open());
    EXPECT_FALSE(r.IsOpen());
    WaveOutRing none(queue, [] { return std::make_unique<platform::NullAudioOut>(); }, stop);
    EXPECT_FALSE(none.Open());
    // Calls on a ring without a device do nothing.
    none.Pause();
    none.SetVolume(0);
    none.RefillAfterUnderrun();
    none.Close();
}

TEST_F(RingFixture, CloseHappensOnceAndEndsTheRefill) {
    OpenWithFiveChunks();
    // Leaves something to refill with, so that the unchanged count at the end shows the refill was
    // really ended.
    PushChunk(queue, 6);
    ring.Close();
    EXPECT_TRUE(capture->Closed());
    EXPECT_EQ(capture->PauseCount(), 1);
    EXPECT_EQ(capture->ResetCount(), 1);
    // The second call must not pause the device again.
    ring.Close();
    EXPECT_EQ(capture->PauseCount(), 1);
    EXPECT_FALSE(ring.IsOpen());
    EXPECT_FALSE(capture->CompleteOne());  // the device dropped its buffers
    EXPECT_EQ(queue.GetCount(), 1);
    EXPECT_FALSE(ring.Open());  // a closed ring stays closed
}

TEST_F(RingFixture, AStopRequestEndsTheRefill) {
    OpenWithFiveChunks();
    PushChunk(queue, 6);
    // Set before the buffer completes, so the notice finds the flag up and takes no chunk. The
    // write count stays at 5 and the chunk stays queued.
    stop = true;
    ASSERT_TRUE(capture->CompleteOne());
    ring.Close();  // waits for the notice to have been handled
    EXPECT_EQ(capture->WriteCount(), 5);
    EXPECT_EQ(queue.GetCount(), 1);
}

TEST_F(RingFixture, PauseRestartAndVolumeReachTheDevice) {
    OpenWithFiveChunks();
    ring.Pause();
    EXPECT_TRUE(capture->Paused());
    ring.Restart();
    EXPECT_FALSE(capture->Paused());
    ring.SetVolume(0x7FF87FF8);
    EXPECT_EQ(capture->VolumeWord(), 0x7FF87FF8u);
}

TEST_F(RingFixture, AFastDeviceDrainsTheQueueWithoutLosingOrder) {
    // A device that finishes every buffer at once: the notices and the refills race.
    auto fast = std::make_shared<AudioCapture>(AudioCapture::Options{false, true, platform::kFullVolume});
    WaveOutRing r(queue, [fast] { return fast->MakeDevice(); }, stop);
    for (std::uint8_t i = 1; i <= 5; ++i)
        PushChunk(queue, i);
    ASSERT_TRUE(r.Open());
    for (std::uint8_t i = 6; i <= 40; ++i) {
        // PushChunk asserts success, so a slot has to be free first.
        ASSERT_TRUE(fast->WaitFor([this](const AudioCapture&) { return queue.GetCount() < CChunkQueue::kSlots; }));
        PushChunk(queue, i);
        // If the device ran dry before this push, no buffer is in flight and no further notice
        // will come, so the refill has to start from here. Without an underrun the call does
        // nothing.
        r.RefillAfterUnderrun();
    }
    ASSERT_TRUE(fast->WaitFor([](const AudioCapture& c) { return c.WriteCount() == 40; }));
    r.Close();
    std::vector<std::uint8_t> expected;
    for (std::uint8_t i = 1; i <= 40; ++i)
        expected.push_back(i);
    // Forty different fill bytes in order show that no chunk was lost, doubled or swapped between
    // the two ways of refilling.
    EXPECT_EQ(Fills(*fast), expected);
}
