#pragma once
// The connection core under the client's session and the multi-viewer's views: one stream
// login to a DVR and the receive worker that reads its endless packet stream, logs in again
// when the stream runs dry, reports a lost connection once, and hands each accepted media
// frame to its session. It also sends the DVR's commands for the session.
//
// What it holds against a broken or hostile DVR:
// - a login whose stream ends before its first complete packet counts as failed, so a DVR
//   that answers and hangs up at once gets a few logins, then the loss and the pause;
// - with a watchdog, a stream that brings no complete packet for the watchdog period is lost
//   however many stray bytes it trickles (a paused playback excepted);
// - one receive worker serves every connection of the session, so memory stays flat however
//   often the connection is lost and made again.
//
// What each session makes of the frames (windows, captions, events, recordings, sound) is
// its own: it implements Handler.
#include "dvr/media_file_name.h"
#include "dvr/media_frame.h"
#include "dvr/packet_reader.h"
#include "dvr/request_body.h"
#include "dvr/stream_format.h"
#include "media/session/session_thread.h"
#include "platform/http.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace media {

using namespace std::chrono_literals;

// Every wait, retry and limit of a connection, injectable so that tests run the same code in
// milliseconds. Each program starts from its own defaults.
struct ConnectionTimings {
    // No complete packet for this long is a lost connection (a paused playback excepted);
    // zero: no watchdog, the stream may stay silent for ever.
    std::chrono::milliseconds watchdog = 0ms;
    // After a lost connection, the pause before the worker logs in again; none: the worker
    // ends with the loss and its owner decides when to connect again.
    std::optional<std::chrono::milliseconds> reconnectPause;
    // A failed read is retried after this pause; the `failedReadLimit`-th failed read ends
    // the connection, counted in a row or over the worker's whole life.
    std::chrono::milliseconds readRetryWait = 1000ms;
    int failedReadLimit = 4;
    bool failedReadsInARow = false;
    // Logins in a row that bring no complete packet (refused, or a stream that ends at once)
    // before the connection counts as lost.
    int loginAttempts = 3;
    // A stopping worker gets this long to end by itself before its network wait is cancelled.
    std::chrono::milliseconds stopGrace = 100ms;
    // How long the caller waits for a command's (or a search's answer's head).
    std::chrono::milliseconds requestWait = 7000ms;
    // Connecting and the answer's head of every request (the stream's pauses are the
    // watchdog's).
    platform::HttpTimeouts http{15000ms, 30000ms, 0ms};
    // A search reply: the longest pause between two of its parts, and the whole of it from
    // the request on; a reply not complete by then counts as none.
    std::chrono::milliseconds searchReadIdle = 7000ms;
    std::chrono::milliseconds searchDeadline = 60000ms;
};

// Room for another recording write in `folder`; by default the programs' rule (more than
// 50 MiB the user can write).
using FreeSpaceCheck = std::function<bool(const std::filesystem::path& folder)>;
FreeSpaceCheck FreeSpaceCheckOrDefault(FreeSpaceCheck check);
// The local time that recording and capture names carry; by default the system's.
using WallClock = std::function<std::chrono::system_clock::time_point()>;
WallClock WallClockOrDefault(WallClock clock);
// A session's options with the free-space check and the clock it left empty filled in.
template <typename Options>
Options WithRecordingDefaults(Options options) {
    options.hasFreeSpace = FreeSpaceCheckOrDefault(std::move(options.hasFreeSpace));
    options.clock = WallClockOrDefault(std::move(options.clock));
    return options;
}

// The full path of a new recording (in the data folder's "Record") or capture (in
// "CapturePath") of channel 0-3 or 255, named with `name` (the DVR's or the camera's), the
// time and `keyword`. The folder is made. Empty when no valid name can be made.
std::filesystem::path NewMediaFilePath(const std::string& name, int channel, dvr::MediaFileKind kind,
                                       const std::string& keyword, std::chrono::system_clock::time_point now);

// What a connection logs in to.
struct StreamTarget {
    std::string address;  // host name or dotted address, as typed
    std::uint16_t port = 0;
    std::string userId;
    std::string password;  // for the logins of the stream and its sound, nothing else
    std::string remoteFile;  // the recording on the DVR to play; empty: live view
    int channel = -1;        // live view of camera 0-3 alone; -1: every camera
};

class DvrConnection {
public:
    static constexpr int kChannels = 4;

    // The session's side of its stream; called on the receive worker.
    class Handler {
    public:
        virtual ~Handler() = default;
        // Before the first login of each attempt to connect.
        virtual void OnConnecting() = 0;
        // The first bytes since Start.
        virtual void OnFirstData() {}
        // A login was accepted: a new stream begins, its time stamps from their start.
        virtual void OnStreamBegins() {}
        // The connection failed or was lost; once per loss.
        virtual void OnConnectionLost() = 0;
        // A status packet; Stop ends the connection as lost unless a stop was asked for.
        virtual dvr::ReaderAction OnStatus(std::uint8_t code) = 0;
        // An information packet of another length than the DVR's: another model.
        virtual dvr::ReaderAction OnWrongDevice() = 0;
        // A media packet is about to be handled.
        virtual void OnMediaPacket(std::uint8_t /*connectionId*/) {}
        // The stream's picture format (0-3) is new; false when it cannot be shown, which ends
        // the connection.
        virtual bool OnPictureFormat(int format) = 0;
        // The stream switched between quad and single pictures: its set-up changed, and the
        // connection ends.
        virtual void OnStreamKindChanged() = 0;
        // An accepted media frame; IsQuad() already tells its kind, `streamWasQuad` the kind
        // of the frames before it.
        virtual void OnFrame(const dvr::MediaFrame& frame, std::span<const std::uint8_t> payload,
                             bool streamWasQuad) = 0;
        // The worker is about to end.
        virtual void OnReceiveEnded() {}
    };

    DvrConnection(Handler& handler, const ConnectionTimings& timings);
    ~DvrConnection();  // stops quietly
    DvrConnection(const DvrConnection&) = delete;
    DvrConnection& operator=(const DvrConnection&) = delete;

    // Set while no worker runs.
    void SetTarget(StreamTarget target);
    const StreamTarget& Target() const { return target_; }

    // Starts the worker on the target; a new stream accepts either kind of picture. False
    // when a worker still runs or none could be made.
    bool Start();
    // Stops the worker (releasing a blocked network wait) and forgets the stream: its
    // reassembly, picture format and connection. Never from the worker.
    void Stop();
    // Asks the worker to end at its next step, without waiting (also from the worker).
    void RequestStop() { thread_.RequestStop(); }
    bool StopRequested() const { return thread_.StopRequested(); }
    bool Running() const { return thread_.Running(); }
    bool Connected() const { return connected_; }

    // While set, silence is no loss (a paused playback).
    void SetQuietAllowed(bool allowed) { quietAllowed_ = allowed; }

    // The CID of the last packet: what commands carry.
    std::uint8_t ConnectionId() const { return connectionId_; }
    // The channel's title from the DVR's information record; empty before one came.
    std::string ChannelTitle(int channel) const;
    // The stream delivers quad pictures.
    bool IsQuad() const { return quadStream_; }
    void ForgetStreamKind() { quadStream_ = false; }
    // The header of the last key frame of slot 0-3 (slot 0 holds the quad picture's), or of
    // any slot.
    dvr::MediaFrameHeader LastKeyFrameHeader(int slot) const;
    dvr::MediaFrameHeader LatestKeyFrameHeader() const;

    // A MODE 5 command on a worker that the caller waits for (at most the request wait), one
    // at a time. 1 when it reached the DVR and was answered in time, else 0.
    int PostCommand(dvr::RequestBody body);

    // The stream's packet handling without a worker, on the calling thread: the bytes of a
    // stream read elsewhere (the fuzzer's), handled as if a connection had read them. The
    // first call after Start or Stop begins a new stream. Stop when the stream asked to end,
    // or a worker runs.
    dvr::ReaderAction Feed(std::span<const std::uint8_t> bytes);

private:
    enum class Loss { Retry, Final };

    void ReceiveLoop();
    bool Login();
    // Logs in again after the stream ran dry, within the login limit.
    bool LoginAgain();
    platform::HttpResult WaitForData(std::size_t& available);
    bool WatchdogExpired();
    void CloseStream();
    // Reports a loss and pauses when the worker reconnects by itself; true when the worker
    // is to end.
    bool Lose(Loss loss);
    dvr::ReaderAction OnPacket(const dvr::StreamPacket& packet);
    bool HandleMedia(std::span<const std::uint8_t> payload);

    Handler& handler_;
    const ConnectionTimings timings_;
    StreamTarget target_;
    SessionThread thread_;
    std::shared_ptr<platform::HttpCancel> cancel_;
    std::unique_ptr<platform::HttpRequest> stream_;  // the worker's while it runs
    std::vector<std::uint8_t> buffer_;               // the worker's reads, kept from one to the next
    std::atomic<bool> connected_{false};
    std::atomic<bool> quietAllowed_{false};

    // Receive worker.
    dvr::StreamPacketReader reader_;
    int failedLogins_ = 0;
    bool packetSinceLogin_ = false;
    std::chrono::steady_clock::time_point lastPacketAt_;
    std::optional<int> pictureFormat_;
    bool acceptKindChange_ = true;
    bool feeding_ = false;  // Feed has begun a stream

    std::atomic<std::uint8_t> connectionId_{0};
    std::atomic<bool> quadStream_{false};
    mutable std::mutex mutex_;  // the information record and the headers
    std::optional<dvr::DvrInfoRecord> dvrInfo_;
    std::array<dvr::MediaFrameHeader, kChannels> lastKeyFrameHeader_{};
    dvr::MediaFrameHeader latestKeyFrameHeader_{};

    std::mutex requestMutex_;  // commands: one at a time
};

}  // namespace media
