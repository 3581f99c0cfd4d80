/*
 * Keeps byte chunks in a ring of slots, each chunk a heap copy that Push makes and Pop frees. The
 * two indices are equal both when the ring is empty and when it is full, so count_ tells these
 * cases apart. Pushes, pops, resets and reads all hold the process-wide CLock, which lets the
 * audio and playback threads share a queue.
 */
#include "media/audio/chunk_queue.h"

#include "media/audio/lock.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace media {

CChunkQueue::CChunkQueue() {
    CLock::Create();
    Reset();
}

CChunkQueue::~CChunkQueue() {
    Reset();
    CLock::Delete();
}

int CChunkQueue::Push(const std::uint8_t* data, std::uint32_t length) {
    CLock::Guard guard;
    if (count_ == kSlots || length == 0 || data == nullptr)
        return 0;
    // Running out of memory loses this chunk and returns 0, just as a full queue does.
    std::unique_ptr<std::uint8_t[]> chunk(new (std::nothrow) std::uint8_t[length]);
    if (!chunk)
        return 0;
    std::memcpy(chunk.get(), data, length);
    chunks_[writeIndex_] = std::move(chunk);
    lengths_[writeIndex_] = length;
    writeIndex_ = NextIndex(writeIndex_);
    ++count_;
    return 1;
}

int CChunkQueue::Pop(std::uint8_t* destination, std::uint32_t capacity, std::uint32_t& outLength) {
    CLock::Guard guard;
    if (count_ == 0)
        return 0;
    // A null destination discards the oldest chunk: outLength becomes 0 and the result is still 1.
    const std::uint32_t n = destination ? std::min(lengths_[readIndex_], capacity) : 0;
    if (n > 0)
        std::memcpy(destination, chunks_[readIndex_].get(), n);
    outLength = n;
    chunks_[readIndex_].reset();
    lengths_[readIndex_] = 0;
    readIndex_ = NextIndex(readIndex_);
    --count_;
    return 1;
}

int CChunkQueue::GetCount() const {
    CLock::Guard guard;
    return count_;
}

void CChunkQueue::Reset() {
    CLock::Guard guard;
    for (int i = 0; i < kSlots; ++i) {
        chunks_[i].reset();
        lengths_[i] = 0;
    }
    writeIndex_ = readIndex_ = count_ = 0;
}

int CChunkQueue::WriteIndex() const {
    CLock::Guard guard;
    return writeIndex_;
}

int CChunkQueue::ReadIndex() const {
    CLock::Guard guard;
    return readIndex_;
}

}  // namespace media
