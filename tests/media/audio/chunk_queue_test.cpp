/*
 * Checks the fixed ring of 30 slots that carries audio chunks in order from Push to Pop. Both
 * calls return 1 on success and 0 when the queue is full, empty or given nothing, and a refused
 * call leaves the indices and the count as they were. The fill byte of each chunk identifies it
 * when it comes out again.
 */
#include "media/audio/chunk_queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using media::CChunkQueue;

namespace {
std::vector<std::uint8_t> Chunk(std::uint8_t fill, std::size_t size) { return std::vector<std::uint8_t>(size, fill); }
}  // namespace

TEST(CChunkQueue, HoldsThirtyChunksAndWrapsAroundItsSlots) {
    CChunkQueue queue;
    for (int i = 0; i < 30; ++i) {
        const auto chunk = Chunk(static_cast<std::uint8_t>(i), 8);
        ASSERT_EQ(queue.Push(chunk.data(), 8), 1) << i;
    }
    const auto extra = Chunk(0xEE, 8);
    EXPECT_EQ(queue.Push(extra.data(), 8), 0);
    EXPECT_EQ(queue.GetCount(), 30);
    // A full queue has equal indices, just like an empty one; only the count tells them apart.
    EXPECT_EQ(queue.WriteIndex(), queue.ReadIndex());

    std::uint8_t out[8];
    std::uint32_t length = 0;
    ASSERT_EQ(queue.Pop(out, sizeof out, length), 1);
    EXPECT_EQ(out[0], 0);
    // Pop moves the read index only. The write index has been back at 0 since the thirtieth push.
    EXPECT_EQ(queue.WriteIndex(), 0);
    const auto late = Chunk(0x77, 8);
    ASSERT_EQ(queue.Push(late.data(), 8), 1);  // lands in slot 0 after slot 29
    EXPECT_EQ(queue.WriteIndex(), 1);

    // First in, first out, through the wrap.
    for (int i = 1; i < 30; ++i) {
        // Chunks 1 to 29 come out before 0x77, and the refused 0xEE never appears.
        ASSERT_EQ(queue.Pop(out, sizeof out, length), 1);
        EXPECT_EQ(out[0], i);
    }
    ASSERT_EQ(queue.Pop(out, sizeof out, length), 1);
    EXPECT_EQ(out[0], 0x77);
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST(CChunkQueue, PopCopiesWhatFitsAndDropsTheRestOfTheChunk) {
    CChunkQueue queue;
    std::vector<std::uint8_t> chunk(4096);
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(queue.Push(chunk.data(), 4096), 1);

    std::vector<std::uint8_t> out(100 + 16, 0xCD);  // a guard after the capacity
    std::uint32_t length = 0;
    // Of 4096 bytes 100 are copied and the other 3996 are lost; a second Pop does not deliver
    // them.
    ASSERT_EQ(queue.Pop(out.data(), 100, length), 1);
    EXPECT_EQ(length, 100u);
    EXPECT_EQ(std::memcmp(out.data(), chunk.data(), 100), 0);
    for (std::size_t i = 100; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xCD) << "written past the capacity at " << i;
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST(CChunkQueue, RefusesEmptyChunksAndEmptyPops) {
    CChunkQueue queue;
    const std::uint8_t byte = 1;
    EXPECT_EQ(queue.Push(&byte, 0), 0);
    std::uint8_t out[4];
    // A value no Pop could give for a 4-byte buffer, to show that a failed Pop leaves the length
    // alone.
    std::uint32_t length = 99;
    EXPECT_EQ(queue.Pop(out, sizeof out, length), 0);
    EXPECT_EQ(length, 99u);
    EXPECT_EQ(queue.ReadIndex(), 0);
    EXPECT_EQ(queue.WriteIndex(), 0);
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST(CChunkQueue, ResetEmptiesTheQueue) {
    CChunkQueue queue;
    const auto chunk = Chunk(3, 16);
    for (int i = 0; i < 5; ++i)
        queue.Push(chunk.data(), 16);
    // The five pushes moved the write index to 5, so its return to 0 is the work of Reset.
    queue.Reset();
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(queue.ReadIndex(), 0);
    EXPECT_EQ(queue.WriteIndex(), 0);
    std::uint8_t out[16];
    std::uint32_t length = 0;
    EXPECT_EQ(queue.Pop(out, sizeof out, length), 0);
    EXPECT_EQ(queue.Push(chunk.data(), 16), 1);
}

TEST(CChunkQueue, TwoQueuesMayLiveAtOnce) {
    // The lock they share outlives either of them.
    auto first = std::make_unique<CChunkQueue>();
    CChunkQueue second;
    const auto chunk = Chunk(9, 4);
    first->Push(chunk.data(), 4);
    // Destroyed while the second queue is still in use, whose Push needs the shared lock right
    // afterwards.
    first.reset();
    EXPECT_EQ(second.Push(chunk.data(), 4), 1);
    EXPECT_EQ(second.GetCount(), 1);
}
