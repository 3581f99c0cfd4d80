/*
 * Parses the bytes of a wave file once, at construction, and keeps an audio device fed with the
 * samples in a circle. Loop opens the device and queues the first buffers; after that the device's
 * notices call WriteNext, which queues the next piece in the buffer they name. Stop drops the
 * device, whose presence is what marks the sound as playing.
 */
#include "media/audio/alarm_sound.h"

#include <algorithm>
#include <cstring>

namespace media {

namespace {

constexpr std::size_t kBufferBytes = 4096;
constexpr int kBuffersInFlight = 2;

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

std::optional<WaveSound> ParseWave(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::optional<platform::AudioFormat> format;
    std::size_t offset = 12;
    // The subtraction is unsigned, so offset must not pass size here; the check at the end of the
    // loop sees to that.
    while (size - offset >= 8) {
        const std::uint8_t* chunk = data + offset;
        const std::size_t length = Le32(chunk + 4);
        if (length > size - offset - 8)
            return std::nullopt;  // a chunk that claims more than the file holds
        const std::uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16) {
            if (Le16(body) != 1 || Le16(body + 14) != 16 || Le16(body + 2) < 1 || Le16(body + 2) > 2)
                return std::nullopt;  // only 16-bit PCM, mono or stereo
            format = platform::AudioFormat{static_cast<int>(Le32(body + 4)), Le16(body + 2), 16};
            if (format->sampleRate <= 0 || format->sampleRate > 192000)
                return std::nullopt;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The format has to come first: a data chunk met before a valid fmt chunk is refused,
            // and so is an empty one, which would give WriteNext nothing to queue.
            if (!format || length == 0)
                return std::nullopt;
            return WaveSound{*format, std::vector<std::uint8_t>(body, body + length)};
        }
        // RIFF pads chunks to an even length, so a 5-byte body moves offset by 8 + 5 + 1 = 14.
        offset += 8 + length + (length & 1);
        if (offset > size)
            break;
    }
    return std::nullopt;
}

AlarmSound::AlarmSound(DeviceFactory factory, QByteArray wave)
    : factory_(std::move(factory)), sound_(ParseWave(wave)) {
    if (!factory_)
        factory_ = [] { return platform::CreateDefaultAudioOut(); };
}

AlarmSound::~AlarmSound() { Stop(); }

bool AlarmSound::Loop() {
    if (device_)
        return true;
    if (!sound_)
        return false;
    auto device = factory_();
    if (!device || !device->Open(sound_->format, [this](int index) { WriteNext(index); }))
        return false;
    // Set before the first writes, because WriteNext does nothing while device_ is null.
    device_ = std::move(device);
    position_ = 0;
    for (int index = 0; index < kBuffersInFlight; ++index)
        WriteNext(index);
    return true;
}

void AlarmSound::Stop() {
    if (!device_)
        return;
    device_->Reset();
    device_->Close();  // no notice runs after this
    device_.reset();
}

void AlarmSound::WriteNext(int bufferIndex) {
    std::lock_guard lock(mutex_);
    if (!device_ || !sound_)
        return;
    const auto& samples = sound_->samples;
    if (position_ >= samples.size())
        position_ = 0;  // from the start again
    // With 10000 bytes of samples the writes are 4096, 4096 and 1808 bytes, then begin again at 0.
    const std::size_t length = std::min(kBufferBytes, samples.size() - position_);
    device_->Write(bufferIndex, samples.data() + position_, length);
    position_ += length;
}

}  // namespace media
