/*
 * Runs one DVR connection from login to shutdown. Open or OpenPlayback sets the target and the
 * mode, StartReceiving builds the display, and the connection core then calls the handlers on its
 * receive thread. OnFrame sends a frame down the quad or the single-channel path, which settles
 * loss, captions and recording before it decodes into the windows. The GUI and receive threads
 * share per-channel atomics, with separate mutexes for sound, drawing, captions and zoom. Close
 * has to end the receive thread before it takes down the sound and the video manager, because the
 * handlers use both.
 */
#include "monitor/session/dvr_session.h"

#include "media/display/status_picture.h"
#include "monitor/session/session_messages.h"
#include "platform/message_box.h"
#include "platform/video_surface.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace monitor {

namespace {

// The layout given to DecodeAndShow: one picture for all four windows, decoded in slot 0, or a
// picture for a single channel in that channel's own slot.
constexpr int kQuadLayout = 2;
constexpr int kSingleLayout = 1;
// Nobody's search reply is this long (a day of every camera is a few kilobytes); a DVR that
// sends more is cut off here.
constexpr std::size_t kMaxSearchReply = 4u << 20;

std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

// VideoLoss has no case of its own: it shares 416 with any value outside the enum.
int StatusPictureId(StatusPicture kind) {
    switch (kind) {
    case StatusPicture::Idle: return 344;
    case StatusPicture::Connecting: return 333;
    case StatusPicture::ConnectionFailed: return 334;
    default: return 416;
    }
}

// Members are initialised in the order the class declares them, not the order written here.
// options_ comes first, so it is complete when connection_ and recorder_ read from it; moving it
// below them would hand them unset values.
CDvrSession::CDvrSession(SessionOptions options, QObject* parent)
    : QObject(parent),
      options_(media::WithRecordingDefaults(std::move(options))),
      connection_(*this, options_.timings),
      recorder_(media::SessionRecorder::Hooks{
          options_.hasFreeSpace,
          options_.clock,
          [this](int channel, dvr::RecordingFile* file, bool on) { SetAudioTarget(channel, file, on); },
          [this](int channel, bool diskFull) {
              // Posted like every other report: an owner that stops its recordings in answer
              // must not do so inside the call that started them.
              if (platform::OnGuiThread())
                  QMetaObject::invokeMethod(
                      this, [this, channel, diskFull] { emit RecordStop(channel, diskFull); }, Qt::QueuedConnection);
              else
                  emit RecordStop(channel, diskFull);
          },
          [] { ShowSessionMessage(kMsgRecordFailed); },
      }) {}

CDvrSession::~CDvrSession() {
    // The search's callback emits a signal of this object, so the search is cancelled before
    // anything else goes. Closing in the body, and not leaving it to the members' destructors,
    // ends the receive thread while all the state its handlers touch still exists.
    search_.Cancel();
    Close(true);
    for (QWidget* window : videoWindows_)
        if (window != nullptr)
            window->removeEventFilter(this);
}

// --- Connection ---

bool CDvrSession::Open(int loginMode, const QString& dvrName, const QString& address, std::uint16_t port,
                       const QString& userId, const QString& password) {
    // A video manager can exist without a running connection, after a lost connection or after
    // FeedStream. Close has to run then too, since it alone resets the started, on and decode
    // flags together.
    if (connection_.Running() || videoManager_)
        Close(true);
    const std::string id = Utf8(userId);
    const std::string pw = Utf8(password);
    // The DVR reads the values as they are: one that would add a field is never sent.
    if (!dvr::IsSafeFormValue(id) || !dvr::IsSafeFormValue(pw)) {
        // The previous connection is closed by now, so a refused value leaves the session
        // disconnected, with its former target and mode unchanged.
        ShowSessionMessage(kMsgUnsafeValue);
        return false;
    }
    loginMode_ = loginMode;
    dvrName_ = Utf8(dvrName);
    // The whole target is replaced, so no file name from an earlier playback stays in it.
    connection_.SetTarget({Utf8(address), port, id, pw, {}, -1});
    mode_ = kLiveMode;
    return StartReceiving();
}

bool CDvrSession::OpenPlayback(const QString& remoteFile) {
    if (connection_.Running() || videoManager_)
        Close(true);
    const std::string file = Utf8(remoteFile);
    if (!dvr::IsSafeFormValue(file)) {
        ShowSessionMessage(kMsgUnsafeValue);
        return false;
    }
    media::StreamTarget target = connection_.Target();
    target.remoteFile = file;
    connection_.SetTarget(std::move(target));
    mode_ = kPlaybackMode;
    return StartReceiving();
}

// Changes only the host and port; the account and any remote file already in the target stay.
void CDvrSession::SetServer(const QString& address, std::uint16_t port) {
    media::StreamTarget target = connection_.Target();
    target.address = Utf8(address);
    target.port = port;
    connection_.SetTarget(std::move(target));
}

bool CDvrSession::StartReceiving() {
    // The display has to be ready before the thread starts: a format or frame can arrive at once,
    // and the handlers use videoManager_ without testing it. If the thread cannot start, the new
    // manager stays until the next Open or Close.
    PrepareStream();
    if (!connection_.Start()) {
        ShowSessionMessage(kMsgBeginThreadFailed);
        return false;
    }
    return true;
}

// Clears what must not carry over from one stream to the next. The started, on and decode flags
// are not reset here but in Close, which the callers run first when an old stream is left.
void CDvrSession::PrepareStream() {
    for (int ch = 0; ch < kChannels; ++ch) {
        recordingSuspended_[ch] = false;
        videoLost_[ch] = false;
    }
    quadRecordingSuspended_ = false;
    // Has the first media packet start the sound, because the sound session needs the connection
    // id that the packet brings.
    audioPending_ = true;
    if (videoManager_) {
        videoManager_->Shutdown();
        videoManager_.reset();
    }
    videoManager_ = std::make_unique<media::CVideoManager>();
    for (int ch = 0; ch < kChannels; ++ch)
        videoManager_->SetChannelWindow(ch, videoWindows_[ch]);
    for (auto& flag : hasVideo_)
        flag = false;  // a new connection draws nothing before its first key frame
    endOfFile_ = false;
    playbackStopExpected_ = false;
}

bool CDvrSession::FeedStream(std::span<const std::uint8_t> bytes) {
    // Only the first call builds the display. Later calls keep it, so a stream can be fed in
    // pieces without losing its decoder or its channel state.
    if (!videoManager_) {
        PrepareStream();
        audioPending_ = false;  // no DVR to ask for the sound
    }
    return connection_.Feed(bytes) == dvr::ReaderAction::Continue;
}

void CDvrSession::Close(bool quiet) {
    if (!quiet) {
        emit StreamStarted(0);
        for (int ch = 0; ch < kChannels; ++ch)
            SetCaption(ch, {});
        if (connection_.Connected() && !endOfFile_) {
            // The logout ends the DVR's stream: the receive thread must not log in again
            // meanwhile, and both commands name the connection being closed.
            const std::uint8_t cid = connection_.ConnectionId();
            connection_.RequestStop();
            connection_.PostCommand(dvr::CommandBody(dvr::CommandOp::Logout, cid));
            connection_.PostCommand(dvr::CommandBody(dvr::CommandOp::CloseAudio, cid));
        }
    }
    // The receive thread must be finished before the next steps, which destroy what its handlers
    // use. That thread may already have stopped the sound through OnReceiveEnded; StopAudio then
    // finds nothing to do.
    connection_.Stop();
    StopAudio();
    if (videoManager_) {
        videoManager_->Shutdown();
        videoManager_.reset();
    }
    connection_.ForgetStreamKind();
    // With channelStarted_ and channelOn_ both cleared, the first frame of the next stream turns
    // its channel on again and announces it with ChannelStatusReset.
    for (int ch = 0; ch < kChannels; ++ch) {
        channelStarted_[ch] = false;
        decodeStarted_[ch] = false;
        motion_[ch] = false;
        sensor_[ch] = false;
        recordMark_[ch] = false;
        channelOn_[ch] = false;
    }
    endOfFile_ = false;
}

// --- Sound ---

void CDvrSession::StartAudio(std::uint8_t connectionId) {
    // Cleared before the attempt, so that a sound session that fails to start is not tried again
    // with every packet.
    audioPending_ = false;
    media::AudioSessionOptions options = options_.audio;
    options.timeouts = options_.timings.http;
    options.onRecordFailed = [this](int channel) { recorder_.OnAudioWriteFailed(channel); };
    const media::StreamTarget& target = connection_.Target();
    auto audio = std::make_unique<media::CAudioSession>([this](int level) { emit AudioReady(level); },
                                                        target.address, target.port, target.userId,
                                                        target.password, mode_, connectionId, std::move(options));
    if (!audio->Start())
        return;  // the connection runs without sound
    {
        // The sound is published only once it has started, so the GUI thread never reaches one
        // that is not running. The lock ends with this block because AttachAudio leads back to
        // SetAudioTarget, which takes the same mutex and would deadlock.
        std::lock_guard lock(audioMutex_);
        audio_ = std::move(audio);
    }
    recorder_.AttachAudio();  // a recording that already runs gets the sound too
}

void CDvrSession::StopAudio() {
    std::unique_ptr<media::CAudioSession> audio;
    {
        // Both the GUI thread and the receive thread can come here. Moving the pointer out under
        // the lock lets exactly one of them stop the sound; the other gets null.
        std::lock_guard lock(audioMutex_);
        audio = std::move(audio_);
    }
    // Outside the lock: the audio thread may be reporting a failed write, which switches
    // the sound's target under it.
    if (audio) {
        audio->RequestStop();
        audio->Stop();
    }
}

// The recorder calls this through its hook. While there is no sound the call has no effect, and
// AttachAudio makes up for it when the sound starts later.
void CDvrSession::SetAudioTarget(int channel, dvr::RecordingFile* file, bool on) {
    std::lock_guard lock(audioMutex_);
    if (audio_)
        audio_->SetRecordFile(channel, file, on);
}

// A level set while no sound runs is not remembered: the next sound session starts from
// options_.audio. The same goes for mute, pause and resume below.
void CDvrSession::SetAudioVolume(int level) {
    std::lock_guard lock(audioMutex_);
    if (audio_)
        audio_->SetVolume(level);
}

void CDvrSession::SetAudioMute(int channel, bool muted) {
    std::lock_guard lock(audioMutex_);
    if (audio_)
        audio_->SetChannelMute(channel, muted);
}

void CDvrSession::PauseAudio() {
    std::lock_guard lock(audioMutex_);
    if (audio_)
        audio_->Pause();
}

void CDvrSession::ResumeAudio() {
    std::lock_guard lock(audioMutex_);
    if (audio_)
        audio_->Resume();
}

bool CDvrSession::IsAudioReady() const {
    std::lock_guard lock(audioMutex_);
    return audio_ && audio_->IsOutputOpen();
}

// --- The stream (receive thread) ---

void CDvrSession::OnConnecting() {
    if (mode_ == kLiveMode)
        ShowStatusPictures(StatusPicture::Connecting);
}

void CDvrSession::OnFirstData() { emit StreamStarted(mode_); }

void CDvrSession::OnStreamBegins() { recorder_.OnNewStream(); }

void CDvrSession::OnConnectionLost() {
    // This also clears hasVideo_, so a later redraw shows the failure picture and not the last
    // decoded frame.
    ShowStatusPictures(StatusPicture::ConnectionFailed);
    emit ConnectionLost();
}

// Called on the receive thread, so a stream that ends by itself does not leave the sound running
// until the owner calls Close.
void CDvrSession::OnReceiveEnded() { StopAudio(); }

// Any status code ends the stream, since Stop is returned for each. The end of a played file also
// sets endOfFile_, which makes Close skip the logout, and asks the connection to stop so that it
// does not log in again.
dvr::ReaderAction CDvrSession::OnStatus(std::uint8_t code) {
    const bool endOfFile = dvr::IsEndOfFile(code);
    const bool stoppedByUser = endOfFile && playbackStopExpected_;
    if (!stoppedByUser)
        ShowStatusMessage(code);
    if (endOfFile) {
        endOfFile_ = true;
        connection_.RequestStop();
        if (!stoppedByUser)
            emit ShowLastResult();
        // Every recording ends with the file, not only the first channel's.
        if (recorder_.AnyRecording())
            emit RecordStop(kQuadChannel);
    }
    return dvr::ReaderAction::Stop;
}

dvr::ReaderAction CDvrSession::OnWrongDevice() {
    ShowSessionText(dvr::kWrongDeviceText);
    return dvr::ReaderAction::Stop;
}

void CDvrSession::OnMediaPacket(std::uint8_t connectionId) {
    if (audioPending_)
        StartAudio(connectionId);
}

void CDvrSession::OnStreamKindChanged() { ShowSessionMessage(kMsgSettingChanged); }

bool CDvrSession::OnPictureFormat(int format) {
    // The format comes first because the surfaces are created for its size. The decoder is opened
    // only when all four channels have theirs; one failure returns with the decoder not opened.
    videoManager_->SetPictureFormat(format);
    for (int ch = 0; ch < kChannels; ++ch)
        if (!videoManager_->CreateChannelSurfaces(ch))
            return false;  // no surfaces for the new size: the stream cannot be shown
    videoManager_->InitDecoder();
    videoManager_->OpenDecoder();
    return true;
}

// Two views of the same frame travel on from here: `payload` goes to the recorder and `frame.data`
// to the decoder. A quad header answers for all four channels, so its record mark is kept in slot
// 0 and its event bits are read for each channel.
void CDvrSession::OnFrame(const dvr::MediaFrame& frame, std::span<const std::uint8_t> payload, bool streamWasQuad) {
    const dvr::MediaFrameHeader& header = frame.header;
    const bool live = mode_ == kLiveMode;
    if (header.IsQuad()) {
        HandleQuadFrame(header, payload, frame.data, streamWasQuad);
        if (live)
            UpdateRecordMark(0, header.RecordMark(), true);
        for (int ch = 0; ch < kChannels; ++ch)
            ReportEvents(ch, header.MotionOn(ch), header.SensorOn(ch));
        return;
    }
    const int channel = header.channel;
    HandleChannelFrame(header, payload, frame.data);
    if (live)
        UpdateRecordMark(channel, header.RecordMark(), false);
    // HandleChannelFrame has just cleared the events of a channel that is off; reporting them here
    // would bring them back.
    if (channelOn_[channel])
        ReportEvents(channel, header.MotionOn(channel), header.SensorOn(channel));
}

// exchange returns the former value, so a signal goes out only on a change: the bits 0, 1, 1, 0
// give one "on" and one "off". Clearing a flag elsewhere makes a bit that is still set count as
// new with the next frame.
void CDvrSession::ReportEvents(int channel, bool motion, bool sensor) {
    if (motion_[channel].exchange(motion) != motion)
        emit MotionEvent(channel, motion);
    if (sensor_[channel].exchange(sensor) != sensor)
        emit SensorEvent(channel, sensor);
}

// Passes a mark to the display only when it changes. Slot 0 serves both channel 0 and the quad
// picture; `allChannels` decides whether one window or all four get it.
void CDvrSession::UpdateRecordMark(int slot, bool mark, bool allChannels) {
    if (recordMark_[slot] == mark)
        return;
    recordMark_[slot] = mark;
    if (allChannels) {
        for (int ch = 0; ch < kChannels; ++ch)
            videoManager_->SetRecordMark(ch, mark ? 1 : 0);
    } else {
        videoManager_->SetRecordMark(slot, mark ? 1 : 0);
    }
}

// Callers test videoLost_ first, so a channel that stays dark for a hundred frames gets its
// picture and its motion-off signal once.
void CDvrSession::MarkChannelLost(int channel) {
    ShowStatusPicture(channel, StatusPicture::VideoLoss);
    motion_[channel] = false;
    emit MotionEvent(channel, false);
    SetCaption(channel, {});
    videoLost_[channel] = true;
}

void CDvrSession::HandleQuadFrame(const dvr::MediaFrameHeader& header, std::span<const std::uint8_t> payload,
                                  std::span<const std::uint8_t> data, bool streamWasQuad) {
    // Reached when the stream was not quad before this frame. Only channels that have not started
    // are turned on; one that already delivered frames and was turned off by the user stays off.
    if (!streamWasQuad) {
        bool any = false;
        for (int ch = 0; ch < kChannels; ++ch) {
            if (!channelStarted_[ch]) {
                channelStarted_[ch] = true;
                channelOn_[ch] = true;
                any = true;
            }
        }
        if (any)
            emit ChannelStatusReset(kQuadChannel);
    }

    // One channel with video is enough to go on: losses of true, true, false, true end as false,
    // and the frame is recorded and shown.
    bool allLost = true;
    for (int ch = 0; ch < kChannels; ++ch) {
        const bool lost = header.VideoLost(ch);
        if (lost && !videoLost_[ch])
            MarkChannelLost(ch);
        else if (!lost)
            videoLost_[ch] = false;
        allLost = allLost && lost;
        videoManager_->SetChannelVisible(ch, channelOn_[ch] && !lost ? 1 : 0);
    }

    if (allLost) {
        // A recording of all channels occupies slot 0. The flag remembers that loss stopped it, so
        // the first frame with video can ask for it to resume. The signal repeats with each dark
        // frame until the owner has stopped the recording.
        if (recorder_.Recording(0)) {
            quadRecordingSuspended_ = true;
            emit RecordStop(kQuadChannel);
        }
        return;  // nothing to record or show
    }
    // Reading and clearing in one step sends the resume once, even if the GUI thread clears the
    // flag at the same moment.
    if (quadRecordingSuspended_.exchange(false))
        emit RecordResume(kQuadChannel);

    recorder_.OnVideoFrame(header, payload, decodeStarted_[0]);

    if (header.IsKeyFrame()) {
        decodeStarted_[0] = true;
        const QString time = QString::fromStdString(header.FormatDateTime());
        for (int ch = 0; ch < kChannels; ++ch)
            SetCaption(ch, channelOn_[ch] && !videoLost_[ch] ? time : QString());
    }
    // Later frames build on a key frame, so nothing is drawn until one has arrived.
    if (decodeStarted_[0] && header.IsVideo()) {
        // Keeps ShowStatusPicture out between setting hasVideo_ and drawing, so flag and window
        // content agree. The sizes are passed again with each frame because the GUI thread may
        // have resized a window since the last one.
        std::lock_guard lock(displayMutex_);
        for (int ch = 0; ch < kChannels; ++ch) {
            if (channelOn_[ch] && !videoLost_[ch]) {
                videoManager_->SetChannelSize(ch, clientSizes_[ch].width, clientSizes_[ch].height);
                hasVideo_[ch] = true;
            }
        }
        videoManager_->DecodeAndShow(kQuadLayout, 0, data.data(), static_cast<int>(data.size()), Zoom());
    }
}

void CDvrSession::HandleChannelFrame(const dvr::MediaFrameHeader& header, std::span<const std::uint8_t> payload,
                                     std::span<const std::uint8_t> data) {
    const int k = header.channel;
    // Only the first frame of a stream turns the channel on. After that channelOn_ follows the
    // user's choice.
    if (!channelStarted_[k]) {
        channelStarted_[k] = true;
        channelOn_[k] = true;
        emit ChannelStatusReset(k);
    }
    // Frames of a channel that is off go no further: they are not decoded, not recorded, and do
    // not change its loss state. The event flags are cleared without a signal, so motion still
    // present when the channel is turned on again is reported.
    if (!channelOn_[k]) {
        motion_[k] = false;
        sensor_[k] = false;
        SetCaption(k, {});
        videoManager_->SetChannelVisible(k, 0);
        return;
    }

    if (header.VideoLost(k)) {
        if (!videoLost_[k])
            MarkChannelLost(k);
        // While a recording of all channels runs, a single loss stops nothing. Otherwise the
        // channel's own requested recording is stopped and marked for resuming.
        if (!recorder_.QuadRecording() && recorder_.Requested(k)) {
            recordingSuspended_[k] = true;
            emit RecordStop(k);
        }
        // MarkChannelLost has already set this channel's flag. With channels 0, 1 and 2 lost and 3
        // going dark now, all four are true and the recording of all channels stops with this very
        // frame.
        bool allLost = true;
        for (int ch = 0; ch < kChannels; ++ch)
            allLost = allLost && videoLost_[ch];
        if (allLost && recorder_.QuadRecording() && recorder_.QuadRequested()) {
            quadRecordingSuspended_ = true;
            emit RecordStop(kQuadChannel);
        }
        return;
    }
    // The first frame with video after a loss. One returning channel is enough to resume a
    // recording of all channels, just as it takes the loss of all four to suspend it.
    if (videoLost_[k]) {
        videoLost_[k] = false;
        if (recordingSuspended_[k].exchange(false))
            emit RecordResume(k);
        if (quadRecordingSuspended_.exchange(false))
            emit RecordResume(kQuadChannel);
    }

    if (header.IsKeyFrame()) {
        decodeStarted_[k] = true;
        // Only key frames carry the clock forward in the caption; the frames between them leave it
        // as it is.
        SetCaption(k, QString::fromStdString(header.FormatDateTime()) + QLatin1Char(' ') + ChannelTitle(k));
    }
    // ResetChannel clears this flag, so a channel turned back on waits here for its next key frame
    // before anything is recorded or drawn.
    if (!decodeStarted_[k])
        return;
    recorder_.OnVideoFrame(header, payload, true);
    if (header.IsVideo()) {
        // Taken before channelOn_ is tested again, because ShowStatusPicture holds the same mutex:
        // the idle picture cannot slip in between the test and the drawing.
        std::lock_guard lock(displayMutex_);
        // Turned off meanwhile: the idle picture it shows now stays.
        if (!channelOn_[k])
            return;
        videoManager_->SetChannelSize(k, clientSizes_[k].width, clientSizes_[k].height);
        hasVideo_[k] = true;
        videoManager_->DecodeAndShow(kSingleLayout, k, data.data(), static_cast<int>(data.size()), Zoom());
    }
}

// --- Display ---

void CDvrSession::BindChannelWindows(const std::array<QWidget*, kChannels>& videoWindows,
                                     const std::array<QLabel*, kChannels>& captions) {
    for (int ch = 0; ch < kChannels; ++ch) {
        if (videoWindows_[ch] != nullptr)
            videoWindows_[ch]->removeEventFilter(this);
        videoWindows_[ch] = videoWindows[ch];
        captions_[ch] = captions[ch];
        if (QWidget* window = videoWindows_[ch]) {
            window->installEventFilter(this);
            // Read now because a window that already has its final size may never send a resize
            // event, and the drawing would keep a size of 0 by 0.
            clientSizes_[ch].width = window->width();
            clientSizes_[ch].height = window->height();
        }
        ShowStatusPicture(ch, StatusPicture::Idle);
    }
}

bool CDvrSession::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        for (int ch = 0; ch < kChannels; ++ch) {
            if (watched == videoWindows_[ch]) {
                const auto* window = static_cast<QWidget*>(watched);
                // The receive thread sizes each drawing by it without touching the widget.
                clientSizes_[ch].width = window->width();
                clientSizes_[ch].height = window->height();
            }
        }
    }
    // The base class returns false, so the window still gets its own resize event.
    return QObject::eventFilter(watched, event);
}

void CDvrSession::ShowStatusPicture(int channel, StatusPicture kind) {
    if (!ValidChannel(channel))
        return;
    // Loaded before the lock is taken, so that loading does not hold up the receive thread's
    // drawing.
    const QImage picture = media::LoadStatusPicture(StatusPictureId(kind));
    std::lock_guard lock(displayMutex_);
    statusPictures_[channel] = picture;
    // Sends RedrawChannel to the stored picture until a decoded frame sets the flag again.
    hasVideo_[channel] = false;
    platform::ShowWindowPicture(videoWindows_[channel], picture);
}

void CDvrSession::ShowStatusPictures(StatusPicture kind) {
    for (int ch = 0; ch < kChannels; ++ch)
        ShowStatusPicture(ch, kind);
}

void CDvrSession::RedrawChannel(int channel) {
    if (!ValidChannel(channel))
        return;
    std::lock_guard lock(displayMutex_);
    if (!hasVideo_[channel]) {
        platform::ShowWindowPicture(videoWindows_[channel], statusPictures_[channel]);
        return;
    }
    if (!videoManager_)
        return;  // the window keeps the last picture it was given
    videoManager_->SetChannelSize(channel, clientSizes_[channel].width, clientSizes_[channel].height);
    // A quad stream is decoded in slot 0, whichever window is to be redrawn. GetChannelPicture
    // picks its slot the same way.
    videoManager_->Redraw(connection_.IsQuad() ? 0 : channel, Zoom());
}

dvr::MediaFrameHeader CDvrSession::GetLastKeyFrameHeader(int channel) const {
    if (!ValidChannel(channel))
        return {};
    // Slot 0 holds the header of the quad picture or of channel 0, and IsQuad tells which. Channel
    // 2 of a quad stream therefore gets slot 0's header, otherwise its own.
    const dvr::MediaFrameHeader quad = connection_.LastKeyFrameHeader(0);
    return quad.IsQuad() ? quad : connection_.LastKeyFrameHeader(channel);
}

media::BitmapInfoHeader CDvrSession::GrabPicture(int channel, QPainter& target) {
    // There is no video manager before the first connection and after Close; the caller then gets
    // an empty header and nothing is painted.
    if (!videoManager_)
        return {};
    return videoManager_->GetChannelBitmap(channel, target);
}

int CDvrSession::GetPictureWidth() const { return videoManager_ ? videoManager_->GetPictureWidth() : 0; }

int CDvrSession::GetPictureHeight() const { return videoManager_ ? videoManager_->GetPictureHeight() : 0; }

// Null without a video manager. The pointer must not be kept past Close or the start of another
// connection, since both destroy the manager it came from.
const std::uint8_t* CDvrSession::GetChannelPicture(int channel) const {
    if (!videoManager_)
        return nullptr;
    return videoManager_->GetRgbPicture(connection_.IsQuad() ? 0 : channel);
}

void CDvrSession::FreeChannelBuffers() {
    if (videoManager_)
        videoManager_->FreeChannelBuffers();
}

void CDvrSession::SetSelectedChannel(int channel) { selectedChannel_ = channel; }

void CDvrSession::SetZoom(const media::ZoomParams& zoom) {
    std::lock_guard lock(zoomMutex_);
    zoom_ = zoom;
}

media::ZoomParams CDvrSession::Zoom() const {
    // Returns a copy made under the lock, so a drawing on the receive thread never uses half of a
    // new zoom.
    std::lock_guard lock(zoomMutex_);
    return zoom_;
}

// Sets the flag and nothing else. To turn a channel off, call this before ResetChannel: the
// receive thread tests the flag before it draws or sets a caption, and with the flag still on, a
// frame could replace the idle picture.
void CDvrSession::SetChannelOn(int channel, bool on) {
    if (ValidChannel(channel))
        channelOn_[channel] = on;
}

bool CDvrSession::ChannelOn(int channel) const { return ValidChannel(channel) && channelOn_[channel]; }

void CDvrSession::ResetChannel(int channel) {
    if (!ValidChannel(channel))
        return;
    // Element 0 also gates the quad picture, so resetting channel 0 in a quad stream holds back
    // all four windows until the next key frame.
    decodeStarted_[channel] = false;
    motion_[channel] = false;
    sensor_[channel] = false;
    recordingSuspended_[channel] = false;
    videoLost_[channel] = false;
    SetCaption(channel, {});
    ShowStatusPicture(channel, StatusPicture::Idle);
}

void CDvrSession::SetCaption(int channel, const QString& text) {
    bool changed = false;
    {
        std::lock_guard lock(captionMutex_);
        // A channel the user turned off shows no caption, even from a frame that was being
        // handled while it was turned off.
        if (!text.isEmpty() && !channelOn_[channel])
            return;
        changed = captionTexts_[channel] != text;
        captionTexts_[channel] = text;
    }
    // The lock is released by now, as ApplyCaption takes it again. On the GUI thread the text is
    // applied even if unchanged, because a queued update may not have reached the label yet. Other
    // threads post only a change: the same time twice posts once.
    if (platform::OnGuiThread())
        ApplyCaption(channel);
    else if (changed)
        QMetaObject::invokeMethod(this, [this, channel] { ApplyCaption(channel); }, Qt::QueuedConnection);
}

void CDvrSession::ApplyCaption(int channel) {
    // The latest text, not the one of the moment the update was posted: a caption cleared on
    // the GUI thread is not overwritten by an older update still in the queue.
    QString text;
    {
        std::lock_guard lock(captionMutex_);
        text = captionTexts_[channel];
    }
    // The label is held by a QPointer, so one that was deleted meanwhile reads as null and is
    // skipped.
    if (QLabel* caption = captions_[channel])
        caption->setText(text);
}

bool CDvrSession::HasVideo(int channel) const { return ValidChannel(channel) && hasVideo_[channel]; }

bool CDvrSession::VideoLost(int channel) const { return ValidChannel(channel) && videoLost_[channel]; }

bool CDvrSession::RecordingSuspended(int channel) const {
    return ValidChannel(channel) && recordingSuspended_[channel];
}

QString CDvrSession::ChannelTitle(int channel) const {
    return QString::fromLatin1(connection_.ChannelTitle(channel));
}

QString CDvrSession::DvrName() const { return QString::fromStdString(dvrName_); }

// --- Commands and searches ---

int CDvrSession::SendCommand(dvr::CommandOp op, std::uint8_t channel, std::uint8_t req, std::string_view remotePath,
                             std::uint64_t size) {
    const bool firmwareNotice = op == dvr::CommandOp::RamdiskUploaded || op == dvr::CommandOp::KernelUploaded;
    if (!firmwareNotice && !connection_.Connected()) {
        ShowSessionMessage(kMsgCheckConnection);
        return 0;
    }
    dvr::RequestBody body = dvr::CommandBody(op, connection_.ConnectionId(), channel, req, remotePath, size);
    // Cleared before the command is posted, because the receive thread can handle further frames
    // while this thread waits for the answer. A body that could not be made leaves the flags
    // alone.
    if (op == dvr::CommandOp::ChannelSwitch && req == 0 && ValidChannel(channel) && body.ok()) {
        motion_[channel] = false;
        sensor_[channel] = false;
    }
    return connection_.PostCommand(std::move(body));
}

void CDvrSession::RequestSearch(const dvr::SearchRequest& request) {
    if (!connection_.Connected()) {
        ShowSessionMessage(kMsgCheckConnection);
        return;
    }
    dvr::RequestBody body = dvr::SearchBody(request);
    // A request that cannot be made, like a worker that does not start, is answered with an empty
    // reply from inside this call. The owner must therefore be ready for SearchReply before it
    // calls RequestSearch.
    if (!body.ok()) {
        emit SearchReply({});
        return;
    }
    const SessionTimings& timings = options_.timings;
    media::ReplyFetch::Request fetch;
    fetch.agent = platform::kAgentSearch;
    fetch.host = connection_.Target().address;
    fetch.port = connection_.Target().port;
    fetch.body = std::move(body.text);
    fetch.timeouts = timings.http;
    // Replaces one value of the general HTTP timeouts copied above; the others apply to a search
    // as they stand.
    fetch.timeouts.idle = timings.searchReadIdle;
    fetch.headWait = timings.requestWait;
    fetch.deadline = timings.searchDeadline;
    fetch.maxBytes = kMaxSearchReply;
    // The reply is read off the GUI thread: a DVR that dribbles it holds no window up.
    const bool started = search_.Start(std::move(fetch), [this](std::string reply) {
        emit SearchReply(QByteArray::fromStdString(reply));
    });
    if (!started)
        emit SearchReply({});
}

// --- Recording ---

bool CDvrSession::SetRecording(int channel, bool on, const std::filesystem::path& file) {
    return recorder_.SetRecording(channel, on, file);
}

void CDvrSession::SetRollOver(int slot, bool on) { recorder_.SetRollOver(slot, on); }

void CDvrSession::SetRecordingRequested(int channel, bool on) { recorder_.SetRequested(channel, on); }

void CDvrSession::SetQuadRecordingRequested(bool on) { recorder_.SetQuadRequested(on); }

// Without the flag, returning video sends no RecordResume for this channel, so a recording given
// up during the loss is not started again.
void CDvrSession::ClearRecordingSuspended(int channel) {
    if (ValidChannel(channel))
        recordingSuspended_[channel] = false;
}

std::filesystem::path CDvrSession::MakeFileName(int channel, dvr::MediaFileKind kind, const QString& keyword) {
    if (!ValidChannel(channel) && channel != kQuadChannel)
        return {};
    // Uses the clock that the recorder was also given, so a recording's first file and its later
    // ones take their times from the same source.
    return media::NewMediaFilePath(dvrName_, channel, kind, Utf8(keyword), options_.clock());
}

}  // namespace monitor
