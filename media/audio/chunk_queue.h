#pragma once
// A bounded first-in first-out queue of byte chunks: decoded audio on its way from the
// audio receive thread to the playback.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace media {

class CChunkQueue {
public:
    static constexpr int kSlots = 30;

    CChunkQueue();
    virtual ~CChunkQueue();
    CChunkQueue(const CChunkQueue&) = delete;
    CChunkQueue& operator=(const CChunkQueue&) = delete;

    // Copies `length` bytes into the next slot. 0 when the queue is full (the chunk is
    // not taken) or the chunk is empty; 1 otherwise.
    int Push(const std::uint8_t* data, std::uint32_t length);
    // Moves the oldest chunk out: min(its length, capacity) bytes go to `destination`
    // and their number to `outLength`; bytes beyond the capacity are lost with the chunk.
    // 0 when the queue is empty (nothing changes), 1 otherwise.
    int Pop(std::uint8_t* destination, std::uint32_t capacity, std::uint32_t& outLength);
    int GetCount() const;
    // Empties the queue.
    void Reset();

    // The slot the next Push fills and the one the next Pop empties (for the tests).
    int WriteIndex() const;
    int ReadIndex() const;

    static int NextIndex(int index) { return index + 1 == kSlots ? 0 : index + 1; }

private:
    std::array<std::unique_ptr<std::uint8_t[]>, kSlots> chunks_;
    std::array<std::uint32_t, kSlots> lengths_{};
    int writeIndex_ = 0;
    int readIndex_ = 0;
    int count_ = 0;
};

}  // namespace media
