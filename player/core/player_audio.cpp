/*
 * Plays a recording's A-law sound through a ring of buffers that the output device hands back one
 * by one. Preload fills the ring and opens the device; from then on each finished buffer brings a
 * notice to OnBufferDone, and FeedAudio refills it with the next block. Seeking leaves a resync
 * request, which the next feed serves by replacing the queued sound. The mutex guards the device
 * pointer, the block index and the ring state between the commands and the notice thread.
 */
#include "player/core/player_audio.h"

#include "media/audio/alaw.h"
#include "media/audio/wave_out_ring.h"

#include <algorithm>

namespace player {

CPlayerAudio::CPlayerAudio(const CXvrIndex& index, PlaybackHost& host, DeviceFactory factory,
                           const std::atomic<int>& stopRequested)
    : index_(index), host_(host), factory_(std::move(factory)), stopRequested_(stopRequested) {}

CPlayerAudio::~CPlayerAudio() { Close(); }

void CPlayerAudio::Expand(int block, int buffer) {
    const std::span<const std::uint8_t> codes = index_.AudioBlock(block);
    auto& target = buffers_[static_cast<std::size_t>(buffer)];
    // A block of another size becomes silence, so the buffer still plays for its normal time and
    // the ring keeps turning.
    if (codes.size() != kAudioBlockBytes) {
        target.fill(0);
        return;
    }
    media::ExpandALaw(codes.data(), codes.size(), target.data());
}

bool CPlayerAudio::Queue(int buffer) {
    if (!device_)
        return false;
    const auto& bytes = buffers_[static_cast<std::size_t>(buffer)];
    if (!device_->Write(buffer, bytes.data(), bytes.size()))
        return false;
    ++queued_;
    return true;
}

void CPlayerAudio::Preload() {
    if (index_.AudioCount() <= 0)
        return;
    std::unique_lock lock(mutex_);
    audioIndex_ = 0;
    for (int buffer = 0; buffer < kBuffers; ++buffer) {
        Expand(audioIndex_, buffer);
        // A short recording repeats its last block: with 3 blocks the buffers get 0, 1, 2, 2, 2
        // and so on.
        if (audioIndex_ < LastBlock())
            ++audioIndex_;
    }
    // OpenAudio takes the mutex itself.
    lock.unlock();
    OpenAudio();
}

// Queues the buffers as they stand, so they must have been filled before. On failure no device is
// left.
bool CPlayerAudio::OpenAudio() {
    std::unique_ptr<platform::AudioOut> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(device_);
    }
    if (old)
        old->Close();  // outside the lock: a notice being delivered may be waiting for it
    std::unique_lock lock(mutex_);
    ringPosition_ = 0;
    std::unique_ptr<platform::AudioOut> device = factory_ ? factory_() : nullptr;
    const platform::AudioFormat format{8000, 1, 16};
    if (!device || !device->Open(format, [this](int buffer) { OnBufferDone(buffer); })) {
        audioOpen_ = 0;
        return false;
    }
    device_ = std::move(device);
    queued_ = 0;
    const int level = media::VolumeLevelFromWord(device_->Volume());
    soundOn_ = 1;
    // Still under the lock, so an early notice waits until the whole ring is queued.
    for (int buffer = 0; buffer < kBuffers; ++buffer)
        Queue(buffer);
    audioOpen_ = 1;
    lock.unlock();
    host_.ShowVolumeSlider(true, level);
    host_.ShowSoundLook(true);
    return true;
}

void CPlayerAudio::Pause() {
    {
        std::lock_guard lock(mutex_);
        if (!device_)
            return;
        device_->Pause();
    }
    host_.ShowSoundLook(false);
}

void CPlayerAudio::Restart() {
    {
        std::lock_guard lock(mutex_);
        if (!device_)
            return;
        device_->Restart();
    }
    host_.ShowSoundLook(true);
}

void CPlayerAudio::Close() {
    std::unique_ptr<platform::AudioOut> device;
    {
        std::lock_guard lock(mutex_);
        // With the pointer taken, a late notice finds no device and returns, and a second Close
        // does nothing.
        device = std::move(device_);
        audioOpen_ = 0;
        queued_ = 0;
    }
    if (!device)
        return;
    // Outside the lock: a notice being delivered may be waiting for it.
    device->Pause();
    device->Close();
    host_.ShowSoundLook(false);
}

CPlayerAudio::SoundResult CPlayerAudio::OnSound(int playPosition) {
    if (soundOn_) {
        soundOn_ = 0;
        if (audioOpen_)
            Pause();
        host_.ShowVolumeSlider(false, -1);
        return SoundResult::SwitchedOff;
    }
    if (!audioOpen_)
        return SoundResult::NoDevice;
    Restart();
    soundOn_ = 1;
    // The ring resumes where it was paused while the picture may have moved on, so the sound must
    // catch up.
    RequestResync(playPosition);
    host_.ShowVolumeSlider(true, -1);
    return SoundResult::SwitchedOn;
}

void CPlayerAudio::SetVolume(int level) {
    level = std::clamp(level, 0, kMaxVolumeLevel);
    std::lock_guard lock(mutex_);
    // Puts the same level in both 16-bit halves without a carry: level 16 gives 0xFFF0FFF0.
    if (device_)
        device_->SetVolume(static_cast<std::uint32_t>(level) * 0x0FFF0FFFu);
}

int CPlayerAudio::ShowVolume() {
    int level = -1;
    {
        std::lock_guard lock(mutex_);
        if (device_)
            level = std::min<int>(static_cast<int>((device_->Volume() & 0xFFFFu) / 0x0FFFu), kMaxVolumeLevel);
    }
    if (level >= 0)
        host_.ShowVolumeSlider(soundOn_ != 0, level);
    return level;
}

int CPlayerAudio::FrameOffsetBefore(int position) const {
    const int frame = std::clamp(position - 1, 0, std::max(index_.FrameCount() - 1, 0));
    return index_.FrameCount() > 0 ? static_cast<int>(index_.FrameOffset(frame)) : 0;
}

// Only ever moves back, to a block starting no later than the frame before the position; Resync
// does the forward search. Sound already queued stays until a resync.
void CPlayerAudio::MoveBackBefore(int position) {
    std::lock_guard lock(mutex_);
    if (index_.AudioCount() <= 0)
        return;
    if (position <= 0) {
        audioIndex_ = 0;
        return;
    }
    const auto limit = static_cast<std::uint32_t>(FrameOffsetBefore(position));
    int block = std::clamp<int>(audioIndex_, 0, LastBlock());
    while (block > 0 && index_.AudioOffset(block) > limit)
        --block;
    audioIndex_ = block;
}

void CPlayerAudio::RequestResync(int position) {
    // The position is stored before the flag, so a notice that takes the flag finds the new
    // position.
    resyncPosition_ = position;
    resyncRequested_ = 1;
    std::lock_guard lock(mutex_);
    // A ring that ran dry gets no more notices: refill it here.
    if (device_ && queued_ == 0 && !stopRequested_)
        FeedAudio();
}

void CPlayerAudio::OnBufferDone(int) {
    std::lock_guard lock(mutex_);
    // A notice can arrive after the count was cleared, so it must not drop below zero.
    if (queued_ > 0)
        --queued_;
    if (stopRequested_ || !device_)
        return;
    FeedAudio();
}

void CPlayerAudio::Resync() {
    const int last = LastBlock();
    int block = std::clamp<int>(audioIndex_, 0, std::max(last, 0));
    const int position = resyncPosition_;
    if (position > 0) {
        const auto limit = static_cast<std::uint32_t>(FrameOffsetBefore(position));
        // Stops at the first block not before the frame: for offsets 1000, 5000, 9000 and limit
        // 6000, the third.
        while (block < last && index_.AudioOffset(block) < limit)
            ++block;
    }
    // The sound still queued is replaced by the next eight blocks, in playing order from
    // the buffer that completes next. The state is settled before the device hears of it.
    std::array<int, kBuffers> blocks{};
    for (int& next : blocks) {
        next = block;
        if (block < last)
            ++block;
    }
    audioIndex_ = block;
    device_->Reset();
    queued_ = 0;
    for (int i = 0; i < kBuffers; ++i) {
        // From ring position 3 the order is 3 to 7, then 0 to 2, so the position stays right for
        // the next notice.
        const int buffer = (ringPosition_ + i) % kBuffers;
        Expand(blocks[static_cast<std::size_t>(i)], buffer);
        Queue(buffer);
    }
}

// The caller holds the mutex and has checked the device, which Resync uses unchecked.
void CPlayerAudio::FeedAudio() {
    if (index_.AudioCount() <= 0)
        return;
    if (resyncRequested_.exchange(0)) {
        Resync();
        return;
    }
    const int block = std::clamp<int>(audioIndex_, 0, LastBlock());
    Expand(block, ringPosition_);
    if (block == LastBlock())
        return;  // the last block is expanded but not played; the ring runs dry
    const int buffer = ringPosition_;
    audioIndex_ = block + 1;
    ringPosition_ = (buffer + 1) % kBuffers;
    Queue(buffer);
}

// Moves in steps of a whole ring: index and ring position rise together, so 8-0 to 15-7 all give
// block 8, then 16-0 gives 16.
std::int64_t CPlayerAudio::Clock() const {
    const int count = index_.AudioCount();
    if (count <= 0)
        return 0;
    const int block = std::clamp(audioIndex_ - ringPosition_, 0, count - 1);
    return index_.AudioTime(block);
}

// Tells what is fed next, not what is heard: earlier blocks may still be sounding.
bool CPlayerAudio::AtLastBlock() const { return audioIndex_ == LastBlock(); }

}  // namespace player
