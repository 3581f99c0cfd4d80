#pragma once
// The sound output of the viewing programs: a device that plays a ring of PCM buffers and
// tells its user, buffer by buffer, when one has been played.
//
// Three devices stand behind the one interface: the sound card (Qt Multimedia), a null
// device for machines without sound, which fails to open the way a missing card does, and
// a capture device that keeps every byte it is given (tests, demonstrations).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

struct AudioFormat {
    int sampleRate = 8000;
    int channels = 1;
    int bitsPerSample = 16;  // signed, little-endian
};

// A volume word: left level in the low 16 bits, right level in the high 16 bits.
constexpr std::uint32_t kFullVolume = 0xFFFFFFFFu;

class AudioOut {
public:
    // Called with the index a buffer was written under, once that buffer has been played.
    // Notices arrive on the device's own notice thread, never inside the device's locks,
    // so the receiver may write the next buffer from it. It must not Close the device.
    using BufferDone = std::function<void(int bufferIndex)>;

    virtual ~AudioOut() = default;

    // Opens the device for the format. False when there is no device to play on (nothing
    // is ever delivered then, and the other calls do nothing).
    virtual bool Open(const AudioFormat& format, BufferDone onDone) = 0;
    // Queues one buffer; the bytes are copied. Buffers play in the order written.
    virtual bool Write(int bufferIndex, const std::uint8_t* data, std::size_t length) = 0;
    virtual void Pause() = 0;
    virtual void Restart() = 0;
    // Drops every queued buffer unplayed, without notices.
    virtual void Reset() = 0;
    virtual void SetVolume(std::uint32_t volumeWord) = 0;
    virtual std::uint32_t Volume() const = 0;
    // Stops playing; when it returns no notice is running or will be delivered.
    virtual void Close() = 0;
};

// The first sound output of the machine, or a NullAudioOut when there is none. Both this
// and SoundOutputAvailable live in ktr_platform_audio_qt and need a Qt application object.
std::unique_ptr<AudioOut> CreateDefaultAudioOut();
bool SoundOutputAvailable();

class AudioCapture;

// Stands a capture device in for the machine's sound output while it lives (tests, and
// demonstrations on machines without sound): CreateDefaultAudioOut then makes devices that
// report to `capture`, and SoundOutputAvailable is true. One at a time; in
// ktr_platform_audio_qt.
class SoundOutputStandIn {
public:
    explicit SoundOutputStandIn(std::shared_ptr<AudioCapture> capture);
    ~SoundOutputStandIn();
    SoundOutputStandIn(const SoundOutputStandIn&) = delete;
    SoundOutputStandIn& operator=(const SoundOutputStandIn&) = delete;
};

// A machine without sound: Open fails.
class NullAudioOut : public AudioOut {
public:
    bool Open(const AudioFormat&, BufferDone) override { return false; }
    bool Write(int, const std::uint8_t*, std::size_t) override { return false; }
    void Pause() override {}
    void Restart() override {}
    void Reset() override {}
    void SetVolume(std::uint32_t) override {}
    std::uint32_t Volume() const override { return 0; }
    void Close() override {}
};

// Delivers buffer-done notices on a thread of its own, in order, outside the device's locks.
class AudioNoticeThread {
public:
    explicit AudioNoticeThread(AudioOut::BufferDone onDone);
    ~AudioNoticeThread();  // Stop()
    void Post(int bufferIndex);
    // Waits for a notice being delivered; drops the ones not yet delivered.
    void Stop();

private:
    void Run();

    AudioOut::BufferDone onDone_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<int> pending_;
    bool stopping_ = false;
    std::thread thread_;
};

// What a capture device was given and asked to do. Shared between the device (owned by
// whoever plays) and the test that watches it; every member is safe from any thread.
// Made with std::make_shared.
class AudioCapture : public std::enable_shared_from_this<AudioCapture> {
public:
    struct Options {
        bool failOpen = false;             // behave like a machine without sound
        bool autoComplete = false;         // every buffer counts as played at once
        std::uint32_t initialVolume = kFullVolume;
    };

    AudioCapture() : AudioCapture(Options{}) {}
    explicit AudioCapture(Options options);

    // A device that reports here (and keeps this alive). More than one may be made.
    std::unique_ptr<AudioOut> MakeDevice();

    // Plays the oldest queued buffer: its notice is delivered. False when none is queued
    // or the device is paused.
    bool CompleteOne();

    bool Opened() const;
    bool Closed() const;
    bool Paused() const;
    int OpenCount() const;
    AudioFormat Format() const;
    // Every byte written, in order, and the buffer indices they were written under.
    std::vector<std::uint8_t> Written() const;
    std::vector<int> WrittenIndices() const;
    int WriteCount() const;
    int QueuedCount() const;
    int PauseCount() const;
    int RestartCount() const;
    int ResetCount() const;
    std::uint32_t VolumeWord() const;
    std::vector<std::uint32_t> VolumeWordsSet() const;

    // Waits until `predicate` holds, for at most `timeout`; it is tried again on every
    // change of the device and every few milliseconds.
    bool WaitFor(const std::function<bool(const AudioCapture&)>& predicate,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    friend class CaptureAudioOut;
    struct Buffer {
        int index;
        std::size_t length;
    };

    void Changed();

    const Options options_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::uint64_t version_ = 0;  // counts changes, so a waiter misses none
    bool opened_ = false;
    bool closed_ = false;
    bool paused_ = false;
    int openCount_ = 0;
    AudioFormat format_;
    std::vector<std::uint8_t> written_;
    std::vector<int> writtenIndices_;
    std::deque<Buffer> queued_;
    int pauseCount_ = 0;
    int restartCount_ = 0;
    int resetCount_ = 0;
    std::uint32_t volume_;
    std::vector<std::uint32_t> volumesSet_;
    std::shared_ptr<AudioNoticeThread> notices_;
};

}  // namespace platform
