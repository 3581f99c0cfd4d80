/*
 * Plays queued PCM chunks on an audio-out device whose completion notices drive the refill. Open
 * queues the first chunks; after that a notice enters OnBufferDone, which steps ringIndex_ and has
 * FillAndQueue pop the next chunk into that buffer. When the queue is empty, underrun_ is set and
 * playback of that buffer waits for a call to RefillAfterUnderrun. The device pointer and ring
 * state are shared with the notices under CLock.
 */
#include "media/audio/wave_out_ring.h"

#include "media/audio/lock.h"

#include <algorithm>

namespace media {

namespace {
constexpr std::uint32_t kLevelStep = 0x0FFF;  // one of the 16 volume steps
constexpr int kMaxLevel = 16;
}  // namespace

// The full half-word 0xFFFF (65535) divided by 4095 gives 16, the top level; 0x7FFF gives 8, and
// values below 4095 give 0.
int VolumeLevelFromWord(std::uint32_t volumeWord) {
    return std::min(kMaxLevel, static_cast<int>((volumeWord & 0xFFFFu) / kLevelStep));
}

// Level 16 becomes 0xFFF0 in both halves, which VolumeLevelFromWord reads back as 16.
std::uint32_t VolumeWordFromLevel(int level) {
    const auto half = static_cast<std::uint32_t>(std::clamp(level, 0, kMaxLevel)) * kLevelStep;
    return half | (half << 16);
}

WaveOutRing::WaveOutRing(CChunkQueue& queue, DeviceFactory factory, const std::atomic<bool>& stopRequested)
    : queue_(queue), factory_(std::move(factory)), stopRequested_(stopRequested) {}

WaveOutRing::~WaveOutRing() { Close(); }

bool WaveOutRing::Open(const std::function<void(int level)>& onOpened) {
    std::unique_ptr<platform::AudioOut> device = factory_ ? factory_() : nullptr;
    if (!device)
        return false;
    {
        CLock::Guard guard;
        if (closed_ || device_)
            return false;
    }
    // Opened outside the lock: a notice can only follow a write, which needs the lock.
    if (!device->Open(platform::AudioFormat{8000, 1, 16}, [this](int index) { OnBufferDone(index); }))
        return false;
    // Called without the lock and before device_ is set, so a callback that calls SetVolume here
    // changes nothing.
    if (onOpened)
        onOpened(VolumeLevelFromWord(device->Volume()));

    CLock::Guard guard;
    if (closed_) {  // closed while opening: nothing may play now
        device->Close();
        return false;
    }
    device_ = std::move(device);
    ringIndex_ = 0;
    underrun_ = false;
    // With five chunks waiting, ringIndex_ ends at 4 and the first notice fills buffer 5.
    for (int i = 0; i < kStartChunks; ++i)
        if (FillAndQueue(i))
            ringIndex_ = i;
    return true;
}

bool WaveOutRing::FillAndQueue(int bufferIndex) {
    std::uint32_t length = 0;
    if (!queue_.Pop(buffers_[bufferIndex].data(), kBufferBytes, length))
        return false;
    device_->Write(bufferIndex, buffers_[bufferIndex].data(), length);
    return true;
}

void WaveOutRing::OnBufferDone(int /*bufferIndex*/) {
    CLock::Guard guard;
    if (!device_ || stopRequested_)
        return;
    // Buffer 7 is followed by 0. The index moves even when no chunk is ready, so it names the
    // buffer RefillAfterUnderrun has to fill.
    ringIndex_ = (ringIndex_ + 1) % kBuffers;
    if (!FillAndQueue(ringIndex_))
        underrun_ = true;  // this buffer waits for the next chunk
}

void WaveOutRing::RefillAfterUnderrun() {
    CLock::Guard guard;
    if (!device_ || !underrun_)
        return;
    if (FillAndQueue(ringIndex_))
        underrun_ = false;
}

void WaveOutRing::Close() {
    std::unique_ptr<platform::AudioOut> device;
    {
        CLock::Guard guard;
        // Never cleared again: an Open still in progress sees it and gives up, and this object
        // cannot be reopened.
        closed_ = true;
        device = std::move(device_);
    }
    // Outside the lock: closing waits for a notice in progress, which may need the lock.
    if (device) {
        device->Pause();
        device->Reset();
        device->Close();
    }
}

void WaveOutRing::Pause() {
    CLock::Guard guard;
    if (device_)
        device_->Pause();
}

void WaveOutRing::Restart() {
    CLock::Guard guard;
    if (device_)
        device_->Restart();
}

void WaveOutRing::SetVolume(std::uint32_t volumeWord) {
    CLock::Guard guard;
    if (device_)
        device_->SetVolume(volumeWord);
}

bool WaveOutRing::IsOpen() const {
    CLock::Guard guard;
    return device_ != nullptr;
}

int WaveOutRing::RingIndex() const {
    CLock::Guard guard;
    return ringIndex_;
}

bool WaveOutRing::Underrun() const {
    CLock::Guard guard;
    return underrun_;
}

}  // namespace media
