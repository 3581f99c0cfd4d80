/*
 * Keeps one packet stream from a DVR alive on a receive worker and turns its bytes into handler
 * calls. ReceiveLoop logs in, waits, reads and feeds the reader, which calls OnPacket for a packet
 * and, for media, HandleMedia. An absent stream_ is what sends the loop back to log in, and Lose
 * decides whether it may. SetTarget comes before Start, because the worker reads the target
 * without a lock. Key frame headers and the information record pass to other threads under mutex_,
 * while commands travel on requests of their own under requestMutex_.
 */
#include "media/session/dvr_connection.h"

#include "media/app/disk_space.h"
#include "media/app/program_paths.h"
#include "media/app/registry_setting.h"
#include "media/session/request_worker.h"

#include <QFile>

#include <algorithm>
#include <utility>

namespace media {

namespace {

using Clock = std::chrono::steady_clock;

// How often a quiet stream looks at its watchdog: its precision, not its period.
constexpr std::chrono::milliseconds kWatchdogSlice = 1000ms;

void Wipe(std::string& secret) { std::fill(secret.begin(), secret.end(), '\0'); }

}  // namespace

FreeSpaceCheck FreeSpaceCheckOrDefault(FreeSpaceCheck check) {
    if (check)
        return check;
    return [](const std::filesystem::path& folder) { return HasFreeDiskSpaceAt(QFile::decodeName(folder.c_str())); };
}

WallClock WallClockOrDefault(WallClock clock) {
    if (clock)
        return clock;
    return [] { return std::chrono::system_clock::now(); };
}

// The channel is narrowed to a byte, so -1 arrives as 255, the value for no single camera.
std::filesystem::path NewMediaFilePath(const std::string& name, int channel, dvr::MediaFileKind kind,
                                       const std::string& keyword, std::chrono::system_clock::time_point now) {
    const QString folder = kind == dvr::MediaFileKind::Capture ? CapturePath() : DataFolder(QStringLiteral("Record"));
    const std::filesystem::path directory(QFile::encodeName(folder).toStdString());
    std::error_code error;
    std::filesystem::create_directories(directory, error);  // a failure shows when the file is made
    const dvr::MediaFilePath path = dvr::BuildMediaFilePath(directory, name, dvr::LocalFileNameTime(now),
                                                            static_cast<std::uint8_t>(channel), keyword, kind);
    return path.ok() ? path.path : std::filesystem::path{};
}

// The reader's callback holds `this`, so the object must stay where it was built. The handler must
// outlive it, since the destructor may still be waiting for a worker that calls the handler. One
// cancel object is shared by every stream request, which lets Stop reach whichever is current.
DvrConnection::DvrConnection(Handler& handler, const ConnectionTimings& timings)
    : handler_(handler),
      timings_(timings),
      cancel_(std::make_shared<platform::HttpCancel>()),
      reader_([this](const dvr::StreamPacket& packet) { return OnPacket(packet); }) {}

DvrConnection::~DvrConnection() {
    Stop();
    Wipe(target_.password);
}

void DvrConnection::SetTarget(StreamTarget target) {
    // The old password is overwritten before the assignment lets go of its characters.
    Wipe(target_.password);
    target_ = std::move(target);
}

bool DvrConnection::Start() {
    if (thread_.Running())
        return false;
    // All of this is set before the worker exists, so it needs no lock. The cancel object may
    // still be cancelled from the last Stop and would end the new logins at once.
    feeding_ = false;
    acceptKindChange_ = true;
    pictureFormat_.reset();
    cancel_->Reset();
    return thread_.Start([this] { ReceiveLoop(); });
}

void DvrConnection::Stop() {
    // The worker has to be gone before the lines below touch the stream and the reader, which it
    // uses without a lock. The information record and the key frame headers stay readable
    // afterwards.
    thread_.Stop(timings_.stopGrace, [this] { cancel_->Cancel(); });
    CloseStream();
    reader_.Reset();
    pictureFormat_.reset();
    connected_ = false;
    feeding_ = false;
}

dvr::ReaderAction DvrConnection::Feed(std::span<const std::uint8_t> bytes) {
    if (!feeding_) {
        // An old stop request is cleared on the first call alone. A RequestStop made while feeding
        // therefore holds, and OnPacket keeps answering Stop until Stop() resets feeding_.
        if (!thread_.ClearStop())
            return dvr::ReaderAction::Stop;
        feeding_ = true;
        acceptKindChange_ = true;
        pictureFormat_.reset();
    }
    return reader_.Feed(bytes);
}

// Both locals live as long as the worker, so failed reads add up across logins and OnFirstData
// comes once, not once per stream.
void DvrConnection::ReceiveLoop() {
    int failedReads = 0;
    bool firstData = true;
    while (!thread_.StopRequested()) {
        if (!stream_) {
            handler_.OnConnecting();
            failedLogins_ = 0;
            // A refused first login is a loss straight away; the repeated logins of LoginAgain are
            // for a stream that had been opened.
            if (!Login()) {
                if (Lose(Loss::Retry))
                    break;
                continue;
            }
        }
        std::size_t available = 0;
        platform::HttpResult result = WaitForData(available);
        // The stop is checked before the result is judged, because a stop can surface as a failed
        // wait and must not be reported as a loss.
        if (thread_.StopRequested() || result == platform::HttpResult::Cancelled)
            break;
        if (result == platform::HttpResult::TimedOut) {
            Lose(Loss::Final);  // the watchdog: nothing whole came for too long
            break;
        }
        if (result != platform::HttpResult::Ok) {
            // The stream ran dry or broke.
            if (LoginAgain())
                continue;
            if (Lose(Loss::Retry))
                break;
            continue;
        }
        buffer_.resize(available);
        std::size_t got = 0;
        result = stream_->Read(buffer_.data(), buffer_.size(), got);
        if (thread_.StopRequested() || result == platform::HttpResult::Cancelled)
            break;
        if (result != platform::HttpResult::Ok || got == 0) {
            // The stream stays open and is waited on again. The pause precedes the count, so with
            // a limit of 4 and 1000 ms the fourth failure ends the connection after four pauses.
            if (thread_.SleepUnlessStopped(timings_.readRetryWait))
                break;
            if (++failedReads >= timings_.failedReadLimit) {
                Lose(Loss::Final);
                break;
            }
            continue;
        }
        if (timings_.failedReadsInARow)
            failedReads = 0;
        if (std::exchange(firstData, false))
            handler_.OnFirstData();
        connected_ = true;
        const dvr::ReaderAction action = reader_.Feed({buffer_.data(), got});
        if (thread_.StopRequested())
            break;  // a stop, or the end of the stream: no loss to report
        // Bytes that never make a whole packet keep no connection alive.
        if (action == dvr::ReaderAction::Stop || WatchdogExpired()) {
            Lose(Loss::Final);
            break;
        }
    }
    // Every way out of the loop meets here, so OnReceiveEnded is the worker's last call to the
    // handler, after the stream is closed.
    CloseStream();
    connected_ = false;
    handler_.OnReceiveEnded();
}

bool DvrConnection::Login() {
    CloseStream();
    reader_.Reset();  // nothing of an old stream reaches the new one
    packetSinceLogin_ = false;
    // The watchdog period starts with the login, so the time the DVR takes to answer counts
    // against it.
    lastPacketAt_ = Clock::now();
    // A remote file wins over a channel; with neither, the login asks for every camera.
    dvr::RequestBody body =
        !target_.remoteFile.empty() ? dvr::PlaybackLoginBody(target_.remoteFile, target_.userId, target_.password)
        : target_.channel >= 0      ? dvr::LiveLoginBody(target_.userId, target_.password, target_.channel)
                                    : dvr::LiveLoginBody(target_.userId, target_.password);
    if (!body.ok())
        return false;
    platform::HttpTimeouts timeouts = timings_.http;
    // The idle limit makes a silent wait return in time to check the watchdog: a 30 s watchdog is
    // looked at every second, a 500 ms one every 500 ms.
    timeouts.idle = timings_.watchdog > 0ms ? std::min(timings_.watchdog, kWatchdogSlice) : 0ms;
    stream_ = std::make_unique<platform::HttpRequest>(platform::kAgentStream, timeouts, cancel_);
    const platform::HttpResult result = stream_->Post(target_.address, target_.port, platform::kDvrRequestPath, body.text);
    // The body carries the password, so it is overwritten whether or not the login succeeded.
    Wipe(body.text);
    if (result != platform::HttpResult::Ok || stream_->StatusCode() != 200) {
        CloseStream();
        return false;
    }
    handler_.OnStreamBegins();
    return true;
}

bool DvrConnection::LoginAgain() {
    // A stream that ended before its first whole packet was a failed login too: a DVR that
    // answers and hangs up at once is not asked again and again.
    failedLogins_ = packetSinceLogin_ ? 0 : failedLogins_ + 1;
    CloseStream();
    // With 3 attempts, a stream that ended without a packet counts 1, and two refused logins bring
    // it to 3: lost. After a stream that did bring a packet the count starts at 0, leaving three
    // logins.
    while (failedLogins_ < timings_.loginAttempts) {
        if (thread_.StopRequested())
            return false;
        if (Login())
            return true;
        ++failedLogins_;
    }
    return false;
}

platform::HttpResult DvrConnection::WaitForData(std::size_t& available) {
    return WaitForDataWhile(*stream_, available, [this] { return thread_.StopRequested() || WatchdogExpired(); });
}

bool DvrConnection::WatchdogExpired() {
    if (timings_.watchdog <= 0ms)
        return false;
    const auto now = Clock::now();
    // Moving the time along during a pause gives a resumed playback the whole period again, not
    // what was left of it.
    if (quietAllowed_) {
        lastPacketAt_ = now;  // a paused playback sends nothing, for as long as the user likes
        return false;
    }
    return now - lastPacketAt_ >= timings_.watchdog;
}

// May be called with no stream open, so the failure paths need not track whether someone closed it
// already.
void DvrConnection::CloseStream() {
    if (stream_) {
        stream_->Close();
        stream_.reset();
    }
}

// Returns false, meaning log in again, for a Retry loss whose configured pause ran to its end. A
// requested stop ends the worker without reporting a loss.
bool DvrConnection::Lose(Loss loss) {
    CloseStream();
    if (thread_.StopRequested())
        return true;
    connected_ = false;
    acceptKindChange_ = true;
    handler_.OnConnectionLost();
    if (!timings_.reconnectPause || thread_.SleepUnlessStopped(*timings_.reconnectPause))
        return true;
    return loss == Loss::Final;
}

// Runs inside reader_.Feed. A whole packet of any kind, not just media, restarts the watchdog and
// clears the stream of being a failed login.
dvr::ReaderAction DvrConnection::OnPacket(const dvr::StreamPacket& packet) {
    if (thread_.StopRequested())
        return dvr::ReaderAction::Stop;
    connectionId_ = packet.header.connectionId;
    packetSinceLogin_ = true;
    lastPacketAt_ = Clock::now();
    switch (packet.kind) {
    case dvr::PacketKind::Status:
        return handler_.OnStatus(packet.StatusCode());
    case dvr::PacketKind::DvrInfo: {
        std::lock_guard lock(mutex_);
        dvrInfo_ = dvr::ParseDvrInfoRecord(packet.payload);
        return dvr::ReaderAction::Continue;
    }
    case dvr::PacketKind::WrongDevice:
        return handler_.OnWrongDevice();
    case dvr::PacketKind::Media:
        break;
    }
    handler_.OnMediaPacket(packet.header.connectionId);
    return HandleMedia(packet.payload) ? dvr::ReaderAction::Continue : dvr::ReaderAction::Stop;
}

// False ends the connection; a frame that is merely unusable is dropped with true.
bool DvrConnection::HandleMedia(std::span<const std::uint8_t> payload) {
    const dvr::MediaFrame frame = dvr::ParseMediaFrame(payload);
    if (frame.error != dvr::MediaFrameError::None)
        return true;  // no channel it could belong to: dropped
    const dvr::MediaFrameHeader& header = frame.header;

    const std::optional<int> format = dvr::ResolvePictureFormat(pictureFormat_, header);
    if (!format)
        return true;  // no picture size is known yet: nothing to show it in
    // The format survives a new login, so after a reconnection the handler hears of it again only
    // if it differs.
    if (format != pictureFormat_) {
        pictureFormat_ = format;
        if (!handler_.OnPictureFormat(*format))
            return false;
    }

    // A stream is quad or single from its first accepted frame on; a switch means the DVR's
    // set-up changed under the connection.
    const bool quad = header.IsQuad();
    // After a single picture was accepted, quadStream_ and acceptKindChange_ are both false, so a
    // quad frame is refused. Before the first frame acceptKindChange_ is true and either kind
    // passes.
    const bool accepted = quad ? (quadStream_ || acceptKindChange_) : (!quadStream_ || acceptKindChange_);
    if (!accepted) {
        acceptKindChange_ = true;
        handler_.OnStreamKindChanged();
        return false;
    }
    acceptKindChange_ = false;

    // Stored before OnFrame, so the handler already finds this header. The lock ends with the
    // block: LastKeyFrameHeader takes the same mutex and would deadlock if OnFrame called it under
    // the lock. Quad pictures share slot 0 with camera 0.
    if (header.IsKeyFrame()) {
        std::lock_guard lock(mutex_);
        lastKeyFrameHeader_[quad ? 0 : header.channel] = header;
        latestKeyFrameHeader_ = header;
    }
    const bool wasQuad = quadStream_.exchange(quad);
    handler_.OnFrame(frame, payload, wasQuad);
    return true;
}

std::string DvrConnection::ChannelTitle(int channel) const {
    std::lock_guard lock(mutex_);
    return dvrInfo_ ? dvrInfo_->ChannelTitle(channel) : std::string();
}

// A slot outside 0-3, or one without a key frame so far, gives a default header.
dvr::MediaFrameHeader DvrConnection::LastKeyFrameHeader(int slot) const {
    std::lock_guard lock(mutex_);
    return slot >= 0 && slot < kChannels ? lastKeyFrameHeader_[slot] : dvr::MediaFrameHeader{};
}

dvr::MediaFrameHeader DvrConnection::LatestKeyFrameHeader() const {
    std::lock_guard lock(mutex_);
    return latestKeyFrameHeader_;
}

int DvrConnection::PostCommand(dvr::RequestBody body) {
    if (!body.ok())
        return 0;
    // Held for the whole wait, so a second caller first sits out the command before it. It is not
    // mutex_, so a slow command does not hold up the receive worker.
    std::lock_guard lock(requestMutex_);
    const WorkerOutcome outcome = PostOnWorker(platform::kAgentCommand, target_.address, target_.port,
                                               std::move(body.text), timings_.http, timings_.requestWait, false);
    return outcome.Delivered() ? 1 : 0;
}

}  // namespace media
