#pragma once
// The monitoring client's connection to one DVR: the live stream (or the playback of a file
// recorded on the DVR) read by the connection core, its frames decoded and shown in the four
// channel windows with their captions and status pictures, motion, sensor, video-loss and
// connection events reported to the owner, the sound started with the first frame, the DVR's
// commands and searches, and the local recordings of the stream.
//
// The session lives on the GUI thread and reports through its signals. The receive, audio
// and worker threads emit them, so a receiver on the GUI thread gets them queued; only the
// GUI thread ever touches a widget (captions are set there; pictures reach the windows
// through their video surfaces). Commands are made from the GUI thread, which waits for each
// (up to the request wait) as the DVR's clients always have; a search is read on a worker
// and its reply comes later.
#include "dvr/media_file_name.h"
#include "dvr/media_frame.h"
#include "dvr/request_body.h"
#include "dvr/stream_format.h"
#include "media/audio/audio_session.h"
#include "media/display/video_manager.h"
#include "media/session/dvr_connection.h"
#include "media/session/request_worker.h"
#include "media/session/session_recorder.h"
#include "monitor/session/session_options.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QPainter;
class QWidget;

namespace monitor {

// What a channel window shows while it has no video.
enum class StatusPicture {
    Idle = 1,
    Connecting = 2,
    ConnectionFailed = 3,
    VideoLoss = 4,
};

// The picture resource of each kind.
int StatusPictureId(StatusPicture kind);

class CDvrSession : public QObject, private media::DvrConnection::Handler {
    Q_OBJECT

public:
    static constexpr int kChannels = 4;
    static constexpr int kLiveMode = 1;
    static constexpr int kPlaybackMode = 2;
    static constexpr int kQuadChannel = 255;

    explicit CDvrSession(SessionOptions options = {}, QObject* parent = nullptr);
    // Closes a connection quietly (nothing is sent to the DVR) and closes every recording.
    ~CDvrSession() override;
    CDvrSession(const CDvrSession&) = delete;
    CDvrSession& operator=(const CDvrSession&) = delete;

    // --- Connection (GUI thread) ---

    // Logs in to the live stream and starts receiving. `loginMode` is kept for the owner. A
    // connection still open is closed quietly first. False when nothing could be started: a
    // user id or password that would change the login's fields (message 2062), or no
    // thread (message 2045).
    bool Open(int loginMode, const QString& dvrName, const QString& address, std::uint16_t port,
              const QString& userId, const QString& password);
    // Plays `remoteFile`, a recording on the DVR, with the address and account of the last
    // Open (or SetServer). False as for Open (an unsafe file name gives message 2062).
    bool OpenPlayback(const QString& remoteFile);
    // Ends the connection. Unless `quiet`: the owner is told (StreamStarted(0)), the captions
    // are cleared, and a connection that has not reached the end of its file logs out (OP 5)
    // and closes its sound (OP 14). Then the receive thread, the sound and the display stop.
    // Recordings go on until the owner stops them.
    void Close(bool quiet);
    // The DVR to send commands to, for a session that never streams (firmware notices).
    void SetServer(const QString& address, std::uint16_t port);
    // Hands the bytes of a live stream read elsewhere (the fuzzer's) to the packet handling,
    // as a connection's reads are, on the calling thread and without sound. Not while a
    // connection runs. False when the stream asked to end.
    bool FeedStream(std::span<const std::uint8_t> bytes);

    // --- Display (GUI thread) ---

    // The owner's four video windows and four caption labels; each window shows the idle
    // picture.
    void BindChannelWindows(const std::array<QWidget*, kChannels>& videoWindows,
                            const std::array<QLabel*, kChannels>& captions);
    // Any thread.
    void ShowStatusPicture(int channel, StatusPicture kind);
    void RedrawChannel(int channel);
    // The header of the channel's last key frame (the quad picture's while the stream is quad).
    dvr::MediaFrameHeader GetLastKeyFrameHeader(int channel) const;
    media::BitmapInfoHeader GrabPicture(int channel, QPainter& target);
    int GetPictureWidth() const;
    int GetPictureHeight() const;
    const std::uint8_t* GetChannelPicture(int channel) const;
    void FreeChannelBuffers();

    // Values the owner's window keeps in the session.
    void SetSelectedChannel(int channel);
    int SelectedChannel() const { return selectedChannel_; }
    void SetZoom(const media::ZoomParams& zoom);
    // A paused playback may stay silent without being reported lost.
    void SetPlaybackPaused(bool paused) { connection_.SetQuietAllowed(paused); }
    // The user stops the played file: the end the DVR reports in answer is no news to show
    // ("The end!!" and the result list come from the stop itself).
    void ExpectPlaybackStop() { playbackStopExpected_ = true; }
    void SetChannelOn(int channel, bool on);
    bool ChannelOn(int channel) const;
    // The session's side of turning a channel off: its decoding starts again at a key frame,
    // its events are reported afresh, it is no longer lost or suspended, its caption is
    // empty and its window shows the idle picture.
    void ResetChannel(int channel);

    // --- Sound (GUI thread) ---
    void SetAudioVolume(int level);
    void SetAudioMute(int channel, bool muted);
    void PauseAudio();
    void ResumeAudio();
    bool IsAudioReady() const;

    // --- Commands and searches (GUI thread; each waits for its worker) ---

    // Sends a MODE 5 command with the stream's CID. 1 when it reached the DVR and was
    // answered within the request wait; 0 when it could not be made or sent, or the wait
    // ended first. Except for the firmware notices (OP 12, 13) a session that is not
    // connected shows "Check Connection!!" and sends nothing. OP 3 with REQ 0 also makes the
    // channel's next motion and sensor bits be reported afresh.
    int SendCommand(dvr::CommandOp op, std::uint8_t channel = 0, std::uint8_t req = 0,
                    std::string_view remotePath = {}, std::uint64_t size = 0);
    // Searches the DVR's recordings; the reply text comes later with SearchReply (empty when
    // the DVR did not answer in time, sent nothing, or had not sent it all by the search
    // deadline). Not connected: "Check Connection!!" and no reply. A new search replaces one
    // still running.
    void RequestSearch(const dvr::SearchRequest& request);

    // --- Local recording ---

    // Starts or stops the recording of channel 0-3, or of all channels (255), into `file`.
    // False when the file could not be created (the user is told; nothing records).
    bool SetRecording(int channel, bool on, const std::filesystem::path& file);
    // Slot 0-3 (0 for all channels) continues in a new file from its next key frame.
    void SetRollOver(int slot, bool on);
    void SetRecordingRequested(int channel, bool on);
    void SetQuadRecordingRequested(bool on);
    void ClearRecordingSuspended(int channel);
    void ClearQuadRecordingSuspended() { quadRecordingSuspended_ = false; }
    const media::SessionRecorder& Recorder() const { return recorder_; }
    // The full path of a new recording (kind Recording, in the data folder's "Record") or
    // capture (kind Capture, in "CapturePath") of channel 0-3 or 255 (all channels), named
    // with the DVR's name, the time and `keyword`. A recording's later files are named as
    // its first. The folder is created. Empty when no valid name can be made.
    std::filesystem::path MakeFileName(int channel, dvr::MediaFileKind kind, const QString& keyword);

    // --- State ---
    bool IsConnected() const { return connection_.Connected(); }
    bool IsReceiving() const { return connection_.Running(); }
    bool AtEndOfFile() const { return endOfFile_; }
    int Mode() const { return mode_; }
    int LoginMode() const { return loginMode_; }
    bool IsQuadStream() const { return connection_.IsQuad(); }
    bool HasVideo(int channel) const;
    bool VideoLost(int channel) const;
    bool RecordingSuspended(int channel) const;
    bool QuadRecordingSuspended() const { return quadRecordingSuspended_; }
    // The CID of the last packet of the stream: what commands carry.
    std::uint8_t ConnectionId() const { return connection_.ConnectionId(); }
    QString ChannelTitle(int channel) const;
    QString DvrName() const;

signals:
    // The reply of RequestSearch, from the search's worker.
    void SearchReply(const QByteArray& reply);
    // The played file has ended (after "The end!!").
    void ShowLastResult();
    // The first data of a connection arrived: 1 live, 2 playback; 0 from Close.
    void StreamStarted(int mode);
    void MotionEvent(int channel, bool on);
    void SensorEvent(int channel, bool on);
    // A channel (0-3), or the channels of a quad stream (255), delivered its first frame.
    void ChannelStatusReset(int channel);
    // The connection failed or was lost; the receive thread has ended. Once per failure.
    void ConnectionLost();
    // Recordings are to be stopped: of channel 0-3 (its video was lost, or its file
    // failed), or all of them (255: the disk is full, all video was lost, the played file
    // ended). `diskFull` when the disk has no more room.
    void RecordStop(int channel, bool diskFull = false);
    // Video returned to a channel (or to the quad picture, 255) whose recording was stopped.
    void RecordResume(int channel);
    // The sound output is open at this volume level (0-16).
    void AudioReady(int volumeLevel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ClientSize {
        std::atomic<int> width{0};
        std::atomic<int> height{0};
    };

    bool StartReceiving();
    // A new connection's display and per-connection state.
    void PrepareStream();
    void StartAudio(std::uint8_t connectionId);
    void StopAudio();
    void SetAudioTarget(int channel, dvr::RecordingFile* file, bool on);

    // The stream, as the connection core hands it on (receive thread).
    void OnConnecting() override;
    void OnFirstData() override;
    void OnStreamBegins() override;
    void OnConnectionLost() override;
    dvr::ReaderAction OnStatus(std::uint8_t code) override;
    dvr::ReaderAction OnWrongDevice() override;
    void OnMediaPacket(std::uint8_t connectionId) override;
    bool OnPictureFormat(int format) override;
    void OnStreamKindChanged() override;
    void OnFrame(const dvr::MediaFrame& frame, std::span<const std::uint8_t> payload, bool streamWasQuad) override;
    void OnReceiveEnded() override;
    void HandleQuadFrame(const dvr::MediaFrameHeader& header, std::span<const std::uint8_t> payload,
                         std::span<const std::uint8_t> data, bool streamWasQuad);
    void HandleChannelFrame(const dvr::MediaFrameHeader& header, std::span<const std::uint8_t> payload,
                            std::span<const std::uint8_t> data);
    void MarkChannelLost(int channel);
    void ReportEvents(int channel, bool motion, bool sensor);
    void UpdateRecordMark(int slot, bool mark, bool allChannels);
    void ShowStatusPictures(StatusPicture kind);

    void SetCaption(int channel, const QString& text);
    void ApplyCaption(int channel);
    media::ZoomParams Zoom() const;
    static bool ValidChannel(int channel) { return channel >= 0 && channel < kChannels; }

    SessionOptions options_;

    // Connection: written by the GUI thread while no receive thread runs.
    std::string dvrName_;
    std::atomic<int> mode_{kLiveMode};
    int loginMode_ = 0;
    std::atomic<bool> endOfFile_{false};
    std::atomic<bool> audioPending_{false};
    std::atomic<bool> playbackStopExpected_{false};
    media::DvrConnection connection_;
    media::ReplyFetch search_;

    // Display.
    std::unique_ptr<media::CVideoManager> videoManager_;  // replaced by the GUI thread only
    // Bound while no connection runs; the owner keeps them alive as long as the session.
    std::array<QWidget*, kChannels> videoWindows_{};
    std::array<QPointer<QLabel>, kChannels> captions_;
    std::array<ClientSize, kChannels> clientSizes_;
    // Replacing a status picture and drawing into a window, from any thread.
    mutable std::mutex displayMutex_;
    std::array<QImage, kChannels> statusPictures_;
    std::array<std::atomic<bool>, kChannels> hasVideo_{};
    std::mutex captionMutex_;
    std::array<QString, kChannels> captionTexts_;
    std::atomic<int> selectedChannel_{kQuadChannel};
    mutable std::mutex zoomMutex_;
    media::ZoomParams zoom_;

    // Per channel.
    std::array<std::atomic<bool>, kChannels> channelOn_{};
    std::array<std::atomic<bool>, kChannels> channelStarted_{};
    std::array<std::atomic<bool>, kChannels> decodeStarted_{};  // [0] serves quad frames too
    std::array<std::atomic<bool>, kChannels> videoLost_{};
    std::array<std::atomic<bool>, kChannels> recordingSuspended_{};
    std::atomic<bool> quadRecordingSuspended_{false};
    std::array<std::atomic<bool>, kChannels> motion_{};
    std::array<std::atomic<bool>, kChannels> sensor_{};
    std::array<bool, kChannels> recordMark_{};  // receive thread

    // Sound: created by the receive thread, used by the GUI thread. Declared before
    // the recorder, which switches the sound's target as it closes its files.
    mutable std::mutex audioMutex_;
    std::unique_ptr<media::CAudioSession> audio_;

    // Recording.
    media::SessionRecorder recorder_;
};

}  // namespace monitor
