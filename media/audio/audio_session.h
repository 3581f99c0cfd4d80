#pragma once
// The sound of one DVR connection: its own HTTP connection to the DVR (live sound, or the
// sound of a recorded file being played back), the packet stream read on a thread of its
// own, each A-law frame written to the recording when its channel is recorded (muted or
// not: muting is for the speakers), expanded to PCM and played through the audio-out device
// in a ring of eight buffers.
#include "media/audio/chunk_queue.h"
#include "media/audio/wave_out_ring.h"
#include "dvr/packet_reader.h"
#include "dvr/stream_format.h"
#include "platform/http.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace dvr {
class RecordingFile;
}

namespace media {

// A recording write failed (the disk is full or the file is gone): the channel 0-3 or
// 255 it was recording. Audio is not written to that file again until the next
// SetRecordFile. Called on the audio thread: the receiver hands it on to its own thread.
using RecordFailedHandler = std::function<void(int recordChannel)>;

struct AudioSessionOptions {
    platform::HttpTimeouts timeouts{};
    // The sound card by default; tests give a capture device.
    WaveOutRing::DeviceFactory deviceFactory;
    int reconnectAttempts = 3;
    RecordFailedHandler onRecordFailed;
};

class CAudioSession {
public:
    // The device is open; its volume level (0-16). Called on the audio thread: the receiver
    // hands it on to its own thread and must not stop the session from inside it.
    using AudioReadyHandler = std::function<void(int volumeLevel)>;
    using Options = AudioSessionOptions;

    static constexpr int kLiveMode = 1;

    // `mode` 1 is live sound (MODE 1), anything else the sound of a played file (MODE 3);
    // `connectionId` is the video stream's CID (the login carries it + 100).
    CAudioSession(AudioReadyHandler onAudioReady, std::string address, std::uint16_t port, std::string userId,
                  std::string password, int mode, std::uint8_t connectionId, Options options = {});
    virtual ~CAudioSession();  // stops first
    CAudioSession(const CAudioSession&) = delete;
    CAudioSession& operator=(const CAudioSession&) = delete;

    // Empties the queue and starts the audio thread. 1 when it started, 0 when it could not
    // or one is running.
    int Start();
    // Stops the thread and closes the device. 0 when no thread was running, else 1.
    int Stop();
    // Asks the thread to end at its next step, without waiting.
    void RequestStop();

    // Switches the recording target: channel 0-3 or 255 (the quad recording, which takes the
    // sound of every channel), the file (borrowed; it must stay open until switched away or
    // off), and whether to record. Safe while a frame is being written.
    void SetRecordFile(int channel, dvr::RecordingFile* file, bool on);
    void SetVolume(int level);  // 0-16
    void SetChannelMute(int channel, bool muted);
    void Pause();
    void Resume();
    int IsOutputOpen() const { return outputOpen_ ? 1 : 0; }

    int VolumeLevel() const { return volumeLevel_; }
    std::uint32_t VolumeWord() const { return volumeWord_; }
    bool IsRunning() const { return running_; }
    // Body bytes read from the DVR so far, and PCM chunks waiting for the device.
    std::uint64_t BytesReceived() const { return bytesReceived_; }
    int QueuedChunks() const { return queue_.GetCount(); }

    // Takes one network read of the audio stream. 1 to go on, 0 when the stream ends (a
    // status packet, or a stop request).
    int ParseStream(const std::uint8_t* bytes, std::size_t size);

private:
    void ReceiveLoop();
    bool Connect();
    // Connects again after the stream ended, until `failedConnects` (connections in a row
    // without a whole packet) reaches the limit.
    bool Reconnect(int& failedConnects);
    void CloseConnection();
    dvr::ReaderAction OnPacket(const dvr::StreamPacket& packet);
    void HandleAudioFrame(std::span<const std::uint8_t> payload);
    void OpenOutput();

    // Fields the Part lists, in their roles.
    CChunkQueue queue_;
    std::atomic<bool> stopRequested_{false};
    const std::uint8_t connectionId_;
    std::array<std::atomic<bool>, 4> muted_{};
    const int mode_;
    AudioReadyHandler onAudioReady_;
    std::atomic<int> volumeLevel_{0};
    std::atomic<std::uint32_t> volumeWord_{0};

    // Recording target, guarded by g_fileWriteMutex.
    bool recordOn_ = false;
    dvr::RecordingFile* recordFile_ = nullptr;
    int recordChannel_ = -1;

    bool streamStarted_ = false;  // a whole packet came on this connection (audio thread only)
    const std::string password_;
    const std::string userId_;
    bool firstStart_ = true;  // audio thread only
    std::atomic<bool> outputOpen_{false};

    dvr::StreamPacketReader reader_;
    std::array<std::uint8_t, dvr::kDvrInfoRecordSize> dvrInfo_{};  // kept as received
    std::vector<std::uint8_t> readBuffer_;
    std::vector<std::uint8_t> pcm_;

    const std::uint16_t port_;
    const std::string address_;
    Options options_;
    std::shared_ptr<platform::HttpCancel> cancel_;
    std::unique_ptr<platform::HttpRequest> request_;  // owned by the audio thread while it runs

    WaveOutRing ring_;
    std::mutex threadMutex_;  // Start and Stop
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> bytesReceived_{0};
};

}  // namespace media
