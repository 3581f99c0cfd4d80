#pragma once
// The sound of the open recording: its 2048-byte A-law blocks expanded to 16-bit PCM and
// played through a ring of eight 256 ms buffers, refilled as the device finishes each one.
// It also gives playback its audio clock, read from the next block to convert and the ring
// position.
//
// The refills follow the device's buffer-done notices, which arrive on the device's notice
// thread; the window thread only asks for resynchronisation and switches the sound. The
// clock is read by the playback thread without a lock.
#include "player/core/playback_host.h"
#include "player/core/xvr_index.h"
#include "platform/audio_out.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace player {

class CPlayerAudio {
public:
    static constexpr int kBuffers = 8;
    static constexpr std::size_t kBufferBytes = 2 * kAudioBlockBytes;
    static constexpr int kMaxVolumeLevel = 16;

    using DeviceFactory = std::function<std::unique_ptr<platform::AudioOut>()>;

    // `stopRequested` (the engine's) ends the refills once set.
    CPlayerAudio(const CXvrIndex& index, PlaybackHost& host, DeviceFactory factory,
                 const std::atomic<int>& stopRequested);
    ~CPlayerAudio();
    CPlayerAudio(const CPlayerAudio&) = delete;
    CPlayerAudio& operator=(const CPlayerAudio&) = delete;

    // Fills the eight buffers from the first blocks of the recording (the last block again
    // when there are fewer than eight) and opens the device. Nothing without audio blocks.
    void Preload();
    // Opens the device and queues the eight buffers; false when there is no device.
    bool OpenAudio();
    // Pause and Restart give the Sound button its "off" and "on" look.
    void Pause();
    void Restart();
    // Closes the device (the Sound button "off" look); nothing when it is not open.
    void Close();

    enum class SoundResult {
        SwitchedOff,
        SwitchedOn,
        NoDevice,  // nothing to switch: the window shows "Audio playback failed..."
    };
    // The Sound button.
    SoundResult OnSound(int playPosition);
    // Switches the sound off when the recording closes.
    void ClearSoundOn() { soundOn_ = 0; }

    // Volume 0-16: p x 0x0FFF for each half of the device's volume word.
    void SetVolume(int level);
    // The device's volume as a level 0-16 (left half / 4095); -1 without a device.
    int ShowVolume();

    // The refills replace the queued sound with the blocks from the frame before
    // `position` on. A ring that has run dry is refilled at once.
    void RequestResync(int position);
    // Moves the next block back while it lies after the frame before `position` (used
    // before a resync after reverse play or a slider drag).
    void MoveBackBefore(int position);
    // The next block to convert goes back to the first (start of each playback thread).
    void RewindIndex() { audioIndex_ = 0; }

    // The time of the block being heard: that of block (next block - ring position).
    std::int64_t Clock() const;
    // The next block to convert is the recording's last one.
    bool AtLastBlock() const;
    bool IsOpen() const { return audioOpen_ != 0; }
    bool SoundOn() const { return soundOn_ != 0; }
    int AudioIndex() const { return audioIndex_; }
    int RingPosition() const { return ringPosition_; }

private:
    void OnBufferDone(int buffer);
    void FeedAudio();  // under mutex_
    void Resync();     // under mutex_
    void Expand(int block, int buffer);
    bool Queue(int buffer);
    int LastBlock() const { return index_.AudioCount() - 1; }
    int FrameOffsetBefore(int position) const;

    const CXvrIndex& index_;
    PlaybackHost& host_;
    DeviceFactory factory_;
    const std::atomic<int>& stopRequested_;

    // Serialises the refills with resync requests from the window thread.
    std::mutex mutex_;
    std::unique_ptr<platform::AudioOut> device_;
    std::array<std::array<std::uint8_t, kBufferBytes>, kBuffers> buffers_{};
    std::atomic<int> ringPosition_{0};
    std::atomic<int> audioIndex_{0};
    std::atomic<int> soundOn_{0};
    std::atomic<int> audioOpen_{0};
    std::atomic<int> resyncRequested_{0};
    std::atomic<int> resyncPosition_{0};
    int queued_ = 0;  // buffers on the device (a ring that ran dry has none)
};

}  // namespace player
