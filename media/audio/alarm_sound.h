#pragma once
// The event alarm: a short sound played over and over until it is stopped.
#include "platform/audio_out.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace media {

// The PCM samples of a ".wav" file and their format.
struct WaveSound {
    platform::AudioFormat format;
    std::vector<std::uint8_t> samples;
};
// Nothing unless the bytes are a RIFF/WAVE file of 16-bit PCM whose data lie inside it.
std::optional<WaveSound> ParseWave(const QByteArray& bytes);

class AlarmSound {
public:
    using DeviceFactory = std::function<std::unique_ptr<platform::AudioOut>()>;

    // Without a factory the sound card is used.
    AlarmSound(DeviceFactory factory, QByteArray wave);
    ~AlarmSound();
    AlarmSound(const AlarmSound&) = delete;
    AlarmSound& operator=(const AlarmSound&) = delete;

    // Starts looping; false (and nothing plays) without a usable sound or device.
    bool Loop();
    void Stop();
    bool IsPlaying() const { return device_ != nullptr; }

private:
    void WriteNext(int bufferIndex);

    DeviceFactory factory_;
    std::optional<WaveSound> sound_;
    std::unique_ptr<platform::AudioOut> device_;
    std::mutex mutex_;
    std::size_t position_ = 0;  // next byte of the samples to queue
};

}  // namespace media
