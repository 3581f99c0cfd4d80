#include "media/audio/audio_session.h"

#include "media/audio/alaw.h"
#include "media/audio/lock.h"
#include "dvr/media_frame.h"
#include "dvr/recording_file.h"
#include "dvr/request_body.h"

#include <algorithm>

namespace media {

namespace {

constexpr std::size_t kPcmChunkBytes = 2 * dvr::kAudioSamplesPerFrame;  // 4096: 256 ms
static_assert(kPcmChunkBytes == WaveOutRing::kBufferBytes);

WaveOutRing::DeviceFactory DeviceFactoryOf(const CAudioSession::Options& options) {
    if (options.deviceFactory)
        return options.deviceFactory;
    return [] { return platform::CreateDefaultAudioOut(); };
}

}  // namespace

CAudioSession::CAudioSession(AudioReadyHandler onAudioReady, std::string address, std::uint16_t port,
                             std::string userId, std::string password, int mode, std::uint8_t connectionId,
                             Options options)
    : connectionId_(connectionId),
      mode_(mode),
      onAudioReady_(std::move(onAudioReady)),
      password_(std::move(password)),
      userId_(std::move(userId)),
      reader_([this](const dvr::StreamPacket& packet) { return OnPacket(packet); }),
      pcm_(kPcmChunkBytes),
      port_(port),
      address_(std::move(address)),
      options_(std::move(options)),
      cancel_(std::make_shared<platform::HttpCancel>()),
      ring_(queue_, DeviceFactoryOf(options_), stopRequested_) {}

CAudioSession::~CAudioSession() {
    Stop();
    CloseConnection();
}

int CAudioSession::Start() {
    std::lock_guard lock(threadMutex_);
    if (running_)
        return 0;
    if (thread_.joinable())
        thread_.join();  // a thread that ended by itself
    queue_.Reset();
    stopRequested_ = false;
    cancel_->Reset();
    running_ = true;
    try {
        thread_ = std::thread([this] { ReceiveLoop(); });
    } catch (const std::system_error&) {
        running_ = false;
        return 0;
    }
    return 1;
}

void CAudioSession::RequestStop() { stopRequested_ = true; }

int CAudioSession::Stop() {
    std::lock_guard lock(threadMutex_);
    if (!thread_.joinable())
        return 0;
    const bool wasRunning = running_;
    stopRequested_ = true;
    ring_.Close();
    // The audio thread's network call returns at once; the thread closes its connection
    // itself on the way out, so nothing is closed under it.
    cancel_->Cancel();
    thread_.join();
    return wasRunning ? 1 : 0;
}

void CAudioSession::ReceiveLoop() {
    // Connections in a row whose stream brought no whole packet: a DVR that answers and hangs
    // up at once is asked a few times, not for ever.
    int failedConnects = 0;
    if (Connect()) {
        for (;;) {
            std::size_t available = 0;
            const platform::HttpResult result = request_->WaitForData(available);
            if (stopRequested_)
                break;
            if (result == platform::HttpResult::Ok) {
                readBuffer_.resize(available);
                std::size_t got = 0;
                if (request_->Read(readBuffer_.data(), readBuffer_.size(), got) == platform::HttpResult::Ok &&
                    got > 0) {
                    // Every byte goes to the reader, however small the read: a packet's
                    // bytes may arrive a few at a time.
                    const bool goOn = ParseStream(readBuffer_.data(), got) != 0;
                    bytesReceived_ += got;
                    if (!goOn) {
                        CloseConnection();
                        break;
                    }
                }
            } else {
                if (result == platform::HttpResult::Cancelled)
                    break;
                failedConnects = streamStarted_ ? 0 : failedConnects + 1;
                if (!Reconnect(failedConnects))
                    break;
            }
            if (stopRequested_)
                break;
        }
    }
    ring_.Close();
    CloseConnection();
    readBuffer_.clear();
    readBuffer_.shrink_to_fit();
    running_ = false;
}

bool CAudioSession::Connect() {
    CloseConnection();
    reader_.Reset();  // nothing of an old connection reaches the new one
    streamStarted_ = false;
    const bool playback = mode_ != kLiveMode;
    dvr::RequestBody body = dvr::AudioLoginBody(playback, userId_, password_, connectionId_);
    if (!body.ok())
        return false;  // a user id or password that would change the body is not sent
    const dvr::RequestMode requestMode = playback ? dvr::RequestMode::PlaybackAudio : dvr::RequestMode::LiveAudio;
    request_ = std::make_unique<platform::HttpRequest>(dvr::AgentName(requestMode), options_.timeouts, cancel_);
    const platform::HttpResult result = request_->Post(address_, port_, dvr::kRequestPath, body.text);
    std::fill(body.text.begin(), body.text.end(), '\0');
    if (result != platform::HttpResult::Ok || request_->StatusCode() != 200) {
        CloseConnection();
        return false;
    }
    return true;
}

bool CAudioSession::Reconnect(int& failedConnects) {
    CloseConnection();
    while (failedConnects < options_.reconnectAttempts) {
        if (stopRequested_)
            return false;
        if (Connect())
            return true;
        ++failedConnects;
    }
    return false;
}

void CAudioSession::CloseConnection() {
    if (request_) {
        request_->Close();
        request_.reset();
    }
}

int CAudioSession::ParseStream(const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0)
        return stopRequested_ ? 0 : 1;
    if (reader_.Feed({bytes, size}) == dvr::ReaderAction::Stop)
        return 0;
    return stopRequested_ ? 0 : 1;
}

dvr::ReaderAction CAudioSession::OnPacket(const dvr::StreamPacket& packet) {
    if (stopRequested_)
        return dvr::ReaderAction::Stop;
    streamStarted_ = true;
    switch (packet.kind) {
    case dvr::PacketKind::Status:
        return dvr::ReaderAction::Stop;  // the sound ends here, without a message
    case dvr::PacketKind::DvrInfo:
        std::copy_n(packet.payload.begin(), dvrInfo_.size(), dvrInfo_.begin());
        return dvr::ReaderAction::Continue;
    case dvr::PacketKind::WrongDevice:
        return dvr::ReaderAction::Continue;  // no audio in it
    case dvr::PacketKind::Media:
        HandleAudioFrame(packet.payload);
        break;
    }
    return stopRequested_ ? dvr::ReaderAction::Stop : dvr::ReaderAction::Continue;
}

void CAudioSession::HandleAudioFrame(std::span<const std::uint8_t> payload) {
    // The reader hands on no media payload shorter than its header.
    const std::uint8_t channel = payload[0];
    bool writeFailed = false;
    int failedChannel = -1;
    {
        std::lock_guard lock(g_fileWriteMutex);
        if (recordOn_ && recordFile_ != nullptr &&
            (recordChannel_ == dvr::kQuadChannel || recordChannel_ == channel)) {
            // A payload that is no audio record (a wrong length) is refused and the file
            // stays as it was; a write the disk refuses is the session's to handle.
            const dvr::RecordWriteResult result = recordFile_->Append(payload);
            if (result == dvr::RecordWriteResult::Failed || result == dvr::RecordWriteResult::NotOpen) {
                writeFailed = true;
                failedChannel = recordChannel_;
                recordOn_ = false;
            }
        }
    }
    if (writeFailed && options_.onRecordFailed)
        options_.onRecordFailed(failedChannel);

    // Muting is for the speakers only: the recording above holds what the DVR sent.
    const bool muted =
        (channel == dvr::kQuadChannel && muted_[0]) || (channel < muted_.size() && muted_[channel]);
    if (muted) {
        ring_.Pause();
        return;
    }
    if (payload.size() < dvr::kAudioPayloadSize)
        return;  // not a whole audio frame: nothing to play
    ExpandALaw(payload.data() + dvr::kMediaFrameHeaderSize, dvr::kAudioSamplesPerFrame, pcm_.data());
    queue_.Push(pcm_.data(), static_cast<std::uint32_t>(pcm_.size()));  // dropped when full

    if (firstStart_ && queue_.GetCount() == WaveOutRing::kStartChunks) {
        firstStart_ = false;  // one attempt: without a device the session stays silent
        OpenOutput();
    }
    ring_.RefillAfterUnderrun();
}

void CAudioSession::OpenOutput() {
    // The level is reported before the first buffer plays, so a volume set in answer to it
    // is never overwritten by the reading.
    const bool opened = ring_.Open([this](int level) {
        volumeLevel_ = level;
        volumeWord_ = VolumeWordFromLevel(level);
        outputOpen_ = true;
        if (onAudioReady_)
            onAudioReady_(level);
    });
    if (!opened)
        outputOpen_ = false;
}

void CAudioSession::SetRecordFile(int channel, dvr::RecordingFile* file, bool on) {
    std::lock_guard lock(g_fileWriteMutex);
    recordChannel_ = channel;
    recordFile_ = file;
    recordOn_ = on;
}

void CAudioSession::SetVolume(int level) {
    level = std::clamp(level, 0, 16);
    volumeLevel_ = level;
    volumeWord_ = VolumeWordFromLevel(level);
    ring_.SetVolume(volumeWord_);
}

void CAudioSession::SetChannelMute(int channel, bool muted) {
    if (channel < 0 || channel >= static_cast<int>(muted_.size()))
        return;
    muted_[channel] = muted;
    if (!muted)
        ring_.Restart();
}

void CAudioSession::Pause() { ring_.Pause(); }
void CAudioSession::Resume() { ring_.Restart(); }

}  // namespace media
