#pragma once
// The playback side of the audio session: eight PCM buffers of 4096 bytes played in a
// ring on the audio-out device, refilled from the chunk queue as the device finishes each.
#include "media/audio/chunk_queue.h"
#include "platform/audio_out.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace media {

// 0-16 from a device volume word (its left half), and back.
int VolumeLevelFromWord(std::uint32_t volumeWord);
std::uint32_t VolumeWordFromLevel(int level);

class WaveOutRing {
public:
    static constexpr int kBuffers = 8;
    static constexpr std::uint32_t kBufferBytes = 4096;
    // Chunks queued before the device opens, and buffers queued when it does.
    static constexpr int kStartChunks = 5;

    using DeviceFactory = std::function<std::unique_ptr<platform::AudioOut>()>;

    // `stopRequested` (owned by the session) stops the refill once set.
    WaveOutRing(CChunkQueue& queue, DeviceFactory factory, const std::atomic<bool>& stopRequested);
    ~WaveOutRing();
    WaveOutRing(const WaveOutRing&) = delete;
    WaveOutRing& operator=(const WaveOutRing&) = delete;

    // Opens the device (8000 Hz, 16-bit, mono), tells `onOpened` the device's volume level
    // (0-16), then queues five chunks from the queue into buffers 0 to 4. False when there
    // is no device to play on.
    bool Open(const std::function<void(int level)>& onOpened = {});
    // A buffer left unqueued by an underrun is filled from the queue and played.
    void RefillAfterUnderrun();
    // Pauses, drops the queued buffers and closes the device, once; later calls do nothing.
    void Close();

    void Pause();
    void Restart();
    void SetVolume(std::uint32_t volumeWord);

    bool IsOpen() const;
    int RingIndex() const;
    bool Underrun() const;

private:
    void OnBufferDone(int bufferIndex);
    bool FillAndQueue(int bufferIndex);  // under CLock

    CChunkQueue& queue_;
    DeviceFactory factory_;
    const std::atomic<bool>& stopRequested_;
    // The device and the ring state below are guarded by CLock.
    std::unique_ptr<platform::AudioOut> device_;
    bool closed_ = false;
    int ringIndex_ = 0;
    bool underrun_ = false;
    std::array<std::array<std::uint8_t, kBufferBytes>, kBuffers> buffers_{};
};

}  // namespace media
