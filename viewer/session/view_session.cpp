/*
 * Turns one camera's stream into a drawn, captioned and recorded picture for one view. Start hands
 * the login target to connection_, whose worker then calls the On... handlers; OnFrame sorts quad
 * from single-channel frames, and both kinds go through the loss check, the recorder and Draw.
 * Drawing and the status picture share g_decodeMutex, zoom and caption text have a mutex each, and
 * the worker reads widget sizes from atomics that the event filter keeps. Bind and SetVideoManager
 * come before Start, or there is nothing to draw on.
 */
#include "viewer/session/view_session.h"

#include "media/display/status_picture.h"
#include "platform/message_box.h"
#include "platform/video_surface.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace viewer {

namespace {

// Captions narrower than this show the camera name alone.
constexpr int kCaptionTimeMinWidth = 100;

}  // namespace

// The ids do not follow the enum's order: Connecting (2) is 382 but Disconnected (3) is 381, so
// they cannot be computed from the value. NoVideo takes the default, 441.
int ViewPictureId(ViewPicture kind) {
    switch (kind) {
    case ViewPicture::Idle: return 380;
    case ViewPicture::Connecting: return 382;
    case ViewPicture::Disconnected: return 381;
    default: return 441;
    }
}

// Members are built in the class's order, options_ first, so the connection and the recorder can
// already read the completed options.
CViewSession::CViewSession(ViewSessionOptions options, QObject* parent)
    : QObject(parent),
      options_(media::WithRecordingDefaults(std::move(options))),
      connection_(*this, options_.timings),
      recorder_(media::SessionRecorder::Hooks{
          options_.hasFreeSpace,
          options_.clock,
          {},  // the viewer records no sound
          [this](int, bool diskFull) {
              // Posted, so that the window never stops a recording inside the call that
              // started it.
              QMetaObject::invokeMethod(
                  this, [this, diskFull] { emit RecordStop(view_, diskFull); }, Qt::QueuedConnection);
          },
          [this] { emit ViewMessage(view_, view_messages::kRecordFailed); },
      }) {}

// The worker calls back into this object, so it is stopped here, while all members still exist.
// Passing true skips both the logout and the clearing of the caption.
CViewSession::~CViewSession() {
    Stop(true);
    if (videoWindow_ != nullptr)
        videoWindow_->removeEventFilter(this);
}

void CViewSession::Bind(int view, QWidget* videoWindow, QLabel* caption) {
    view_ = view;
    if (videoWindow_ != nullptr)
        videoWindow_->removeEventFilter(this);
    videoWindow_ = videoWindow;
    caption_ = caption;
    if (videoWindow_ != nullptr) {
        videoWindow_->installEventFilter(this);
        // The filter reports later resizes only, so the present size is read here; without it the
        // first picture would be drawn for a window of 0 x 0.
        windowWidth_ = videoWindow_->width();
        windowHeight_ = videoWindow_->height();
    }
    if (caption != nullptr) {
        caption->installEventFilter(this);
        captionWidth_ = caption->width();
    }
    ShowResourceImage(ViewPicture::Idle);
}

// Qt sends a resize event after the new size is set, so width() and height() are already the new
// ones. The event is passed on, never consumed.
bool CViewSession::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        // The worker sizes its drawings and captions by these without touching a widget.
        if (watched == videoWindow_) {
            windowWidth_ = videoWindow_->width();
            windowHeight_ = videoWindow_->height();
        } else if (caption_ != nullptr && watched == caption_.data()) {
            captionWidth_ = caption_->width();
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- Connection ---

bool CViewSession::Start(int view, const QString& cameraName, const QString& address, std::uint16_t port, int channel,
                         const QString& userId, const QString& password) {
    // Tested before anything is written: the fields below are read by a running worker without a
    // lock.
    if (connection_.Running() || channel < 0 || channel > 3)
        return false;
    const std::string id = userId.toStdString();
    const std::string pw = password.toStdString();
    // The DVR reads the values as they are: one that would add a field is never sent.
    if (!dvr::IsSafeFormValue(id) || !dvr::IsSafeFormValue(pw)) {
        // Sent with the argument, as view_ is set further down and may still hold an earlier view.
        emit ViewMessage(view, view_messages::kUnsafeLogin);
        return false;
    }
    view_ = view;
    cameraName_ = cameraName.toStdString();
    channel_ = channel;
    connection_.SetTarget({address.toStdString(), port, id, pw, {}, channel});
    // With these left set from an earlier stream, the first good frame would emit RecordResume for
    // a recording that stream had.
    videoLost_ = false;
    recordingSuspended_ = false;
    return connection_.Start();
}

// The order matters: the logout carries the connection's id, so it is sent before
// connection_.Stop(). motion_ and sensor_ are plain bools written by the worker, so they are reset
// after that call.
void CViewSession::Stop(bool keepCaption) {
    if (!keepCaption) {
        SetCaption({});
        if (connection_.Connected()) {
            // The logout ends the DVR's stream: the worker must not log in again meanwhile.
            connection_.RequestStop();
            SendCommand(dvr::CommandOp::Logout, 0, 0);
        }
    }
    connection_.Stop();
    // Makes the next stream wait for its own key frame before anything is decoded.
    decodeStarted_ = false;
    frameReceived_ = false;
    motion_ = false;
    sensor_ = false;
}

bool CViewSession::FeedStream(std::span<const std::uint8_t> bytes) {
    return connection_.Feed(bytes) == dvr::ReaderAction::Continue;
}

// --- The stream (worker) ---

void CViewSession::OnConnecting() { ShowResourceImage(ViewPicture::Connecting); }

void CViewSession::OnStreamBegins() { recorder_.OnNewStream(); }

// ShowResourceImage also clears hasVideo_, so a later RedrawView paints this picture and not the
// last frame of the lost stream.
void CViewSession::OnConnectionLost() {
    ShowResourceImage(ViewPicture::Disconnected);
    emit ConnectionLost(view_);
}

dvr::ReaderAction CViewSession::OnStatus(std::uint8_t code) {
    if (dvr::IsEndOfFile(code)) {
        // The DVR ended the stream: the worker ends quietly and the last picture stays.
        connection_.RequestStop();
        return dvr::ReaderAction::Continue;
    }
    // Status 3, for example, shows text 1096 + 3 = 1099. A code outside 1-8 ends the stream
    // without a message.
    if (code >= 1 && code <= 8)
        emit ViewMessage(view_, view_messages::kStatusBase + code);
    return dvr::ReaderAction::Stop;
}

dvr::ReaderAction CViewSession::OnWrongDevice() {
    // No device check here; the reader does not keep such a packet's bytes.
    return dvr::ReaderAction::Continue;
}

// Answers true even without a manager; the format is then just not passed on. The mutex is needed
// because another view's worker may be decoding.
bool CViewSession::OnPictureFormat(int format) {
    std::lock_guard lock(g_decodeMutex);
    if (videoManager_ != nullptr)
        videoManager_->SetPictureFormat(view_, format);
    return true;
}

void CViewSession::OnStreamKindChanged() { emit ViewMessage(view_, view_messages::kSettingChanged); }

// A quad frame carries all cameras, so the event bits are looked up by the view's own channel_, in
// a single-channel frame by the channel it names. The recorder is given the payload, the decoder
// the frame's data.
void CViewSession::OnFrame(const dvr::MediaFrame& frame, std::span<const std::uint8_t> payload, bool) {
    const dvr::MediaFrameHeader& header = frame.header;
    const bool quad = header.IsQuad();
    const int eventChannel = quad ? channel_ : header.channel;
    ReportEvents(header.MotionOn(eventChannel), header.SensorOn(eventChannel));
    if (quad)
        HandleQuadFrame(header, payload, frame.data);
    else
        HandleChannelFrame(header, payload, frame.data);
}

// Signals changes, not states: frames with motion on, on, off emit two signals.
void CViewSession::ReportEvents(bool motion, bool sensor) {
    if (motion != motion_) {
        motion_ = motion;
        emit MotionEvent(view_, motion);
    }
    if (sensor != sensor_) {
        sensor_ = sensor;
        emit SensorEvent(view_, sensor);
    }
}

// The first lost frame changes the picture, motion state and caption; later ones are just dropped.
// RecordStop, however, is emitted for each lost frame as long as recordingFlag_ is still set.
bool CViewSession::CheckVideoLoss(bool lost) {
    if (lost) {
        if (!videoLost_) {
            ShowResourceImage(ViewPicture::NoVideo);
            motion_ = false;
            emit MotionEvent(view_, false);
            SetCaption({});
            videoLost_ = true;
        }
        if (recordingFlag_) {
            // Set before the signal, so a receiver that asks RecordingSuspended() finds it true.
            recordingSuspended_ = true;
            emit RecordStop(view_);
        }
        return true;
    }
    if (videoLost_) {
        videoLost_ = false;
        // Reads and clears in one step: a loss that interrupted a recording brings one
        // RecordResume, a loss without a recording none.
        if (recordingSuspended_.exchange(false))
            emit RecordResume(view_);
    }
    return false;
}

void CViewSession::HandleQuadFrame(const dvr::MediaFrameHeader& header, std::span<const std::uint8_t> payload,
                                   std::span<const std::uint8_t> data) {
    frameReceived_ = true;
    if (CheckVideoLoss(header.VideoLost(channel_)))
        return;
    // The recorder is offered each quad frame that passed the loss check; waiting for a key frame
    // concerns the drawing below.
    if (recordingFlag_)
        recorder_.OnVideoFrame(header, payload, true);
    // Pictures between key frames build on earlier ones, so decoding starts at a key frame. The
    // caption's time also moves on at key frames only.
    if (header.IsKeyFrame()) {
        decodeStarted_ = true;
        WriteCaption(header);
    }
    if (decodeStarted_ && header.IsVideo())
        Draw(CMultiVideoManager::kLayoutQuad, channel_, data);
}

void CViewSession::HandleChannelFrame(const dvr::MediaFrameHeader& header, std::span<const std::uint8_t> payload,
                                      std::span<const std::uint8_t> data) {
    frameReceived_ = true;
    if (CheckVideoLoss(header.VideoLost(header.channel)))
        return;
    if (header.IsKeyFrame()) {
        decodeStarted_ = true;
        WriteCaption(header);
    }
    // Frames ahead of the first key frame, and frames that are not video, reach neither the
    // recorder nor the decoder.
    if (!decodeStarted_ || !header.IsVideo())
        return;
    if (recordingFlag_)
        recorder_.OnVideoFrame(header, payload, true);
    Draw(CMultiVideoManager::kLayoutSingle, channel_, data);
}

// Zoom() takes zoomMutex_ while g_decodeMutex is held, so no code may take the two in the opposite
// order. hasVideo_ changes under the same mutex as in ShowResourceImage, which keeps it in step
// with what the window shows.
void CViewSession::Draw(int layout, int channel, std::span<const std::uint8_t> data) {
    std::lock_guard lock(g_decodeMutex);
    if (videoManager_ == nullptr)
        return;
    videoManager_->SetViewSize(view_, windowWidth_, windowHeight_);
    hasVideo_ = true;
    videoManager_->DecodeAndShow(layout, channel, view_, data.data(), static_cast<int>(data.size()), Zoom());
}

void CViewSession::WriteCaption(const dvr::MediaFrameHeader& header) {
    const QString name = QString::fromStdString(cameraName_);
    // A caption 100 pixels wide gets time and name, one of 99 the name alone.
    if (captionWidth_ < kCaptionTimeMinWidth)
        SetCaption(name);
    else
        SetCaption(QString::fromStdString(header.FormatDateTime()) + QLatin1Char(' ') + name);
}

// The lock ends before ApplyCaption runs, because that takes captionMutex_ again through
// CaptionText and would block itself. From the worker an unchanged text posts nothing.
void CViewSession::SetCaption(const QString& text) {
    bool changed = false;
    {
        std::lock_guard lock(captionMutex_);
        changed = captionText_ != text;
        captionText_ = text;
    }
    if (platform::OnGuiThread())
        ApplyCaption();
    else if (changed)
        QMetaObject::invokeMethod(this, [this] { ApplyCaption(); }, Qt::QueuedConnection);
}

void CViewSession::ApplyCaption() {
    // The latest text: a caption cleared since an update was posted stays cleared.
    const QString text = CaptionText();
    if (QLabel* caption = caption_)
        caption->setText(text);
}

QString CViewSession::CaptionText() const {
    std::lock_guard lock(captionMutex_);
    return captionText_;
}

// --- Display ---

void CViewSession::ShowResourceImage(ViewPicture kind) {
    // Loaded before the mutex is taken, so the other views' decoding does not wait for it.
    const QImage picture = media::LoadStatusPicture(ViewPictureId(kind));
    std::lock_guard lock(g_decodeMutex);
    statusPicture_ = picture;
    hasVideo_ = false;
    platform::ShowWindowPicture(videoWindow_, picture);
}

void CViewSession::RedrawView() {
    std::lock_guard lock(g_decodeMutex);
    if (!hasVideo_) {
        platform::ShowWindowPicture(videoWindow_, statusPicture_);
        return;
    }
    if (videoManager_ == nullptr)
        return;  // the window keeps the last picture it was given
    videoManager_->SetViewSize(view_, windowWidth_, windowHeight_);
    // channel_ picks the quarter of a quad picture. A single-channel picture has no quarter to
    // pick.
    videoManager_->Redraw(connection_.IsQuad() ? channel_ : view_, view_, Zoom());
}

void CViewSession::SetZoom(bool on, const media::PixelRect& rect) {
    std::lock_guard lock(zoomMutex_);
    zoomOn_ = on;
    zoomRect_ = rect;
}

bool CViewSession::ZoomOn() const {
    std::lock_guard lock(zoomMutex_);
    return zoomOn_;
}

// Flag and rectangle are copied under one lock, so a drawing never pairs a new flag with an old
// rectangle.
media::ZoomParams CViewSession::Zoom() const {
    std::lock_guard lock(zoomMutex_);
    return {view_, zoomOn_ ? 1 : 0, zoomRect_};
}

// --- Commands ---

int CViewSession::SendCommand(dvr::CommandOp op, int channel, int req) {
    // Any operation but logout and camera control returns 0 with nothing sent.
    if (!connection_.Connected()) {
        emit ViewMessage(view_, view_messages::kCheckConnection);
        return 0;
    }
    if (op != dvr::CommandOp::Logout && op != dvr::CommandOp::CameraControl)
        return 0;
    return connection_.PostCommand(dvr::CommandBody(op, connection_.ConnectionId(),
                                                    static_cast<std::uint8_t>(channel & 0xFF),
                                                    static_cast<std::uint8_t>(req & 0xFF)));
}

// --- Recording ---

bool CViewSession::SetRecording(bool on, const std::filesystem::path& file) {
    if (on) {
        // The stream's kind is read at the start and kept, so the later close reaches the same
        // recorder channel even if the stream has changed between quad and single meanwhile.
        recordingChannel_ = connection_.IsQuad() ? kQuadChannel : channel_;
        if (recordingChannel_ == kQuadChannel)
            recorder_.SetQuadRequested(true);
        else
            recorder_.SetRequested(recordingChannel_, true);
        return recorder_.SetRecording(recordingChannel_, true, file);
    }
    const bool closed = recorder_.SetRecording(recordingChannel_, false, {});
    recorder_.SetQuadRequested(false);
    // Withdraws the requests of all channels, not just the one that was recorded.
    for (int ch = 0; ch < media::SessionRecorder::kChannels; ++ch)
        recorder_.SetRequested(ch, false);
    return closed;
}

void CViewSession::SetRollOver(bool on) {
    // 255 is no index for these recorder calls: a quad recording is addressed through channel 0,
    // here and in RecordingPath.
    recorder_.SetRollOver(recordingChannel_ == kQuadChannel ? 0 : recordingChannel_, on);
}

bool CViewSession::FileOpen() const {
    return recordingChannel_ == kQuadChannel ? recorder_.QuadRecording() : recorder_.Recording(recordingChannel_);
}

std::filesystem::path CViewSession::RecordingPath() const {
    return recorder_.FilePath(recordingChannel_ == kQuadChannel ? 0 : recordingChannel_);
}

std::filesystem::path CViewSession::MakeFileName(int channel, dvr::MediaFileKind kind, const QString& keyword) {
    if ((channel < 0 || channel > 3) && channel != kQuadChannel)
        return {};
    return media::NewMediaFilePath(cameraName_, channel, kind, keyword.toStdString(), options_.clock());
}

// --- Capture ---

dvr::MediaFrameHeader CViewSession::GetLastKeyFrameHeader() const { return connection_.LatestKeyFrameHeader(); }

platform::BitmapInfoHeader CViewSession::GrabPicture(QImage& target) {
    std::lock_guard lock(g_decodeMutex);
    if (videoManager_ == nullptr)
        return {};
    return videoManager_->GetViewBitmap(connection_.IsQuad() ? channel_ : view_, view_, target);
}

int CViewSession::GetPictureWidth() const {
    std::lock_guard lock(g_decodeMutex);
    return videoManager_ != nullptr ? videoManager_->Width(view_) : 0;
}

int CViewSession::GetPictureHeight() const {
    std::lock_guard lock(g_decodeMutex);
    return videoManager_ != nullptr ? videoManager_->Height(view_) : 0;
}

// Returns a copy made under the lock, so the caller can work on it while the workers decode on. It
// belongs to the last GrabPicture, not to the newest frame.
std::vector<std::uint8_t> CViewSession::GetPictureBits() const {
    std::lock_guard lock(g_decodeMutex);
    return videoManager_ != nullptr ? videoManager_->RgbPicture(view_) : std::vector<std::uint8_t>{};
}

}  // namespace viewer
