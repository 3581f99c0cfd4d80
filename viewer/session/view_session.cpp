#include "viewer/session/view_session.h"

#include "media/app/disk_space.h"
#include "media/app/program_paths.h"
#include "media/app/registry_setting.h"
#include "media/display/status_picture.h"
#include "media/session/request_worker.h"
#include "platform/message_box.h"
#include "platform/video_surface.h"

#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace viewer {

namespace {

// Captions narrower than this show the camera name alone.
constexpr int kCaptionTimeMinWidth = 100;

ViewSessionOptions WithDefaults(ViewSessionOptions options) {
    if (!options.hasFreeSpace)
        options.hasFreeSpace = [](const std::filesystem::path& folder) {
            return media::HasFreeDiskSpaceAt(QFile::decodeName(folder.c_str()));
        };
    if (!options.clock)
        options.clock = [] { return std::chrono::system_clock::now(); };
    return options;
}

}  // namespace

int ViewPictureId(ViewPicture kind) {
    switch (kind) {
    case ViewPicture::Idle: return 380;
    case ViewPicture::Connecting: return 382;
    case ViewPicture::Disconnected: return 381;
    default: return 441;
    }
}

CViewSession::CViewSession(ViewSessionOptions options, QObject* parent)
    : QObject(parent),
      options_(WithDefaults(std::move(options))),
      streamCancel_(std::make_shared<platform::HttpCancel>()),
      reader_([this](const dvr::StreamPacket& packet) { return OnPacket(packet); }),
      recorder_(media::SessionRecorder::Hooks{
          options_.hasFreeSpace,
          [this](int channel) {
              std::string word;
              {
                  std::lock_guard lock(keywordMutex_);
                  word = keyword_;
              }
              return BuildFileName(channel, dvr::MediaFileKind::Recording, word);
          },
          {},  // the viewer records no sound
          [this](int) {
              // Posted, so that the window never stops a recording inside the call that
              // started it.
              QMetaObject::invokeMethod(this, [this] { emit RecordStop(view_); }, Qt::QueuedConnection);
          },
          [this] { emit ViewMessage(view_, view_messages::kRecordFailed); },
      }) {}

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
        windowWidth_ = videoWindow_->width();
        windowHeight_ = videoWindow_->height();
    }
    if (caption != nullptr) {
        caption->installEventFilter(this);
        captionWidth_ = caption->width();
    }
    ShowResourceImage(ViewPicture::Idle);
}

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
    if (thread_.Running() || channel < 0 || channel > 3)
        return false;
    const std::string id = userId.toStdString();
    const std::string pw = password.toStdString();
    // The DVR reads the values as they are: one that would add or change a field is never sent.
    if (!dvr::IsSafeFormValue(id) || !dvr::IsSafeFormValue(pw)) {
        emit ViewMessage(view, view_messages::kUnsafeLogin);
        return false;
    }
    view_ = view;
    cameraName_ = cameraName.toStdString();
    address_ = address.toStdString();
    port_ = port;
    channel_ = channel;
    userId_ = id;
    password_ = pw;
    acceptKindChange_ = true;
    videoLost_ = false;
    recordingSuspended_ = false;
    streamCancel_->Reset();
    return thread_.Start([this] { ReceiveLoop(); });
}

void CViewSession::Stop(bool keepCaption) {
    if (!keepCaption) {
        SetCaption({});
        if (connected_) {
            // The logout ends the DVR's stream: the worker must not log in again meanwhile.
            thread_.RequestStop();
            SendCommand(dvr::CommandOp::Logout, 0, 0);
        }
    }
    thread_.Stop(options_.timings.stopGrace, [this] { streamCancel_->Cancel(); });
    CloseStream();
    reader_.Reset();
    decodeStarted_ = false;
    frameReceived_ = false;
    motion_ = false;
    sensor_ = false;
    pictureFormat_.reset();
    connected_ = false;
}

void CViewSession::ReceiveLoop() {
    const ViewSessionTimings& timings = options_.timings;
    int failedReads = 0;  // over the worker's whole life
    std::vector<std::uint8_t> buffer;
    while (!thread_.StopRequested()) {
        if (!stream_) {
            ShowResourceImage(ViewPicture::Connecting);
            if (!Connect()) {
                if (thread_.StopRequested() || OnConnectionLost())
                    break;
                continue;  // once a minute, for as long as the view is on
            }
        }
        std::size_t available = 0;
        platform::HttpResult result = stream_->WaitForData(available);
        if (thread_.StopRequested() || result == platform::HttpResult::Cancelled)
            break;
        if (result != platform::HttpResult::Ok || available == 0) {
            if (Relogin())
                continue;
            if (thread_.StopRequested() || OnConnectionLost())
                break;
            continue;
        }
        buffer.resize(available);
        std::size_t got = 0;
        result = stream_->Read(buffer.data(), buffer.size(), got);
        if (thread_.StopRequested() || result == platform::HttpResult::Cancelled)
            break;
        if (result != platform::HttpResult::Ok || got == 0) {
            if (thread_.SleepUnlessStopped(timings.readRetryWait))
                break;
            if (++failedReads >= timings.failedReadLimit) {
                CloseStream();
                OnConnectionLost();
                break;
            }
            continue;
        }
        connected_ = true;
        const dvr::ReaderAction action = reader_.Feed({buffer.data(), got});
        if (thread_.StopRequested())
            break;  // a stop, or the end of the stream: no loss to report
        if (action == dvr::ReaderAction::Stop) {
            CloseStream();
            OnConnectionLost();
            break;
        }
    }
    CloseStream();
    connected_ = false;
}

bool CViewSession::Connect() {
    CloseStream();
    reader_.Reset();  // nothing of an old stream reaches the new one
    dvr::RequestBody body = dvr::LiveLoginBody(userId_, password_, channel_);
    if (!body.ok())
        return false;
    stream_ = std::make_unique<platform::HttpRequest>(platform::kAgentStream, options_.timings.http, streamCancel_);
    const platform::HttpResult result = stream_->Post(address_, port_, platform::kDvrRequestPath, body.text);
    std::fill(body.text.begin(), body.text.end(), '\0');
    if (result != platform::HttpResult::Ok || stream_->StatusCode() != 200) {
        CloseStream();
        return false;
    }
    return true;
}

bool CViewSession::Relogin() {
    CloseStream();
    for (int attempt = 0; attempt < options_.timings.loginAttempts; ++attempt) {
        if (thread_.StopRequested())
            return false;
        if (Connect())
            return true;
    }
    return false;
}

void CViewSession::CloseStream() {
    if (stream_) {
        stream_->Close();
        stream_.reset();
    }
}

bool CViewSession::OnConnectionLost() {
    acceptKindChange_ = true;
    connected_ = false;
    ShowResourceImage(ViewPicture::Disconnected);
    emit ConnectionLost(view_);
    return thread_.SleepUnlessStopped(options_.timings.reconnectPause);
}

// --- The stream ---

dvr::ReaderAction CViewSession::OnPacket(const dvr::StreamPacket& packet) {
    connectionId_ = packet.header.connectionId;
    switch (packet.kind) {
    case dvr::PacketKind::Status: {
        const std::uint8_t code = packet.StatusCode();
        if (dvr::IsEndOfFile(code)) {
            // The DVR ended the stream: the worker ends quietly and the last picture stays.
            thread_.RequestStop();
            return dvr::ReaderAction::Continue;
        }
        if (code >= 1 && code <= 8)
            emit ViewMessage(view_, view_messages::kStatusBase + code);
        return dvr::ReaderAction::Stop;
    }
    case dvr::PacketKind::DvrInfo:
        dvrInfo_ = dvr::ParseDvrInfoRecord(packet.payload);
        return dvr::ReaderAction::Continue;
    case dvr::PacketKind::WrongDevice:
        // No device check here; the reader does not keep such a packet's bytes.
        return dvr::ReaderAction::Continue;
    case dvr::PacketKind::Media:
        break;
    }
    return OnFrame(packet.payload) ? dvr::ReaderAction::Continue : dvr::ReaderAction::Stop;
}

bool CViewSession::OnFrame(std::span<const std::uint8_t> payload) {
    const dvr::MediaFrame frame = dvr::ParseMediaFrame(payload);
    if (frame.error != dvr::MediaFrameError::None)
        return true;  // no channel it could belong to: dropped
    const dvr::MediaFrameHeader& header = frame.header;

    const std::optional<int> format = dvr::ResolvePictureFormat(pictureFormat_, header);
    if (!format)
        return true;  // no picture size known yet: nothing to show it in
    if (format != pictureFormat_) {
        pictureFormat_ = format;
        std::lock_guard lock(g_decodeMutex);
        if (videoManager_ != nullptr)
            videoManager_->SetPictureFormat(view_, *format);
    }

    // A stream is quad or single from its first accepted frame on; a switch means the DVR's
    // set-up changed under the connection.
    const bool quad = header.IsQuad();
    const bool accepted = quad ? (quadStream_ || acceptKindChange_) : (!quadStream_ || acceptKindChange_);
    if (!accepted) {
        acceptKindChange_ = true;
        emit ViewMessage(view_, view_messages::kSettingChanged);
        return false;
    }
    acceptKindChange_ = false;

    const int eventChannel = quad ? channel_ : header.channel;
    ReportEvents(header.MotionOn(eventChannel), header.SensorOn(eventChannel));
    {
        std::lock_guard lock(headerMutex_);
        if (header.IsKeyFrame())
            lastKeyFrameHeader_ = header;
        lastHeader_ = header;
    }
    if (quad)
        HandleQuadFrame(header, payload, frame.data);
    else
        HandleChannelFrame(header, payload, frame.data);
    return true;
}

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
            recordingSuspended_ = true;
            emit RecordStop(view_);
        }
        return true;
    }
    if (videoLost_) {
        videoLost_ = false;
        if (recordingSuspended_.exchange(false))
            emit RecordResume(view_);
    }
    return false;
}

void CViewSession::HandleQuadFrame(const dvr::MediaFrameHeader& header, std::span<const std::uint8_t> payload,
                                   std::span<const std::uint8_t> data) {
    frameReceived_ = true;
    quadStream_ = true;
    if (CheckVideoLoss(header.VideoLost(channel_)))
        return;
    if (recordingFlag_)
        recorder_.OnVideoFrame(header, payload, true);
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
    quadStream_ = false;
    if (CheckVideoLoss(header.VideoLost(header.channel)))
        return;
    if (header.IsKeyFrame()) {
        decodeStarted_ = true;
        WriteCaption(header);
    }
    if (!decodeStarted_ || !header.IsVideo())
        return;
    if (recordingFlag_)
        recorder_.OnVideoFrame(header, payload, true);
    Draw(CMultiVideoManager::kLayoutSingle, channel_, data);
}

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
    if (captionWidth_ < kCaptionTimeMinWidth)
        SetCaption(name);
    else
        SetCaption(QString::fromStdString(header.FormatDateTime()) + QLatin1Char(' ') + name);
}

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
    videoManager_->Redraw(quadStream_ ? channel_ : view_, view_, Zoom());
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

media::ZoomParams CViewSession::Zoom() const {
    std::lock_guard lock(zoomMutex_);
    return {view_, zoomOn_ ? 1 : 0, zoomRect_};
}

// --- Commands ---

int CViewSession::SendCommand(dvr::CommandOp op, int channel, int req) {
    if (!connected_) {
        emit ViewMessage(view_, view_messages::kCheckConnection);
        return 0;
    }
    if (op != dvr::CommandOp::Logout && op != dvr::CommandOp::CameraControl)
        return 0;
    dvr::RequestBody body = dvr::CommandBody(op, connectionId_, static_cast<std::uint8_t>(channel & 0xFF),
                                             static_cast<std::uint8_t>(req & 0xFF));
    if (!body.ok())
        return 0;
    const media::WorkerOutcome outcome =
        media::PostOnWorker(platform::kAgentCommand, address_, port_, std::move(body.text), options_.timings.http,
                              options_.timings.requestWait, false);
    return outcome.Delivered() ? 1 : 0;
}

// --- Recording ---

bool CViewSession::SetRecording(bool on, const std::filesystem::path& file) {
    if (on) {
        recordingChannel_ = quadStream_ ? kQuadChannel : channel_;
        if (recordingChannel_ == kQuadChannel)
            recorder_.SetQuadRequested(true);
        else
            recorder_.SetRequested(recordingChannel_, true);
        return recorder_.SetRecording(recordingChannel_, true, file);
    }
    const bool closed = recorder_.SetRecording(recordingChannel_, false, {});
    recorder_.SetQuadRequested(false);
    for (int ch = 0; ch < media::SessionRecorder::kChannels; ++ch)
        recorder_.SetRequested(ch, false);
    return closed;
}

void CViewSession::SetRollOver(bool on) {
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
    const std::string word = keyword.toStdString();
    if (kind == dvr::MediaFileKind::Recording) {
        std::lock_guard lock(keywordMutex_);
        keyword_ = word;
    }
    return BuildFileName(channel, kind, word);
}

std::filesystem::path CViewSession::BuildFileName(int channel, dvr::MediaFileKind kind,
                                                  const std::string& keyword) const {
    const QString folder =
        kind == dvr::MediaFileKind::Capture ? media::CapturePath() : media::DataFolder(QStringLiteral("Record"));
    const std::filesystem::path directory(QFile::encodeName(folder).toStdString());
    std::error_code error;
    std::filesystem::create_directories(directory, error);  // a failure shows when the file is made
    const dvr::MediaFilePath path = dvr::BuildMediaFilePath(directory, cameraName_, dvr::LocalFileNameTime(options_.clock()),
                                                            static_cast<std::uint8_t>(channel), keyword, kind);
    return path.ok() ? path.path : std::filesystem::path{};
}

// --- Capture ---

dvr::MediaFrameHeader CViewSession::GetLastKeyFrameHeader() const {
    std::lock_guard lock(headerMutex_);
    return lastKeyFrameHeader_;
}

platform::BitmapInfoHeader CViewSession::GrabPicture(QImage& target) {
    std::lock_guard lock(g_decodeMutex);
    if (videoManager_ == nullptr)
        return {};
    return videoManager_->GetViewBitmap(quadStream_ ? channel_ : view_, view_, target);
}

int CViewSession::GetPictureWidth() const {
    std::lock_guard lock(g_decodeMutex);
    return videoManager_ != nullptr ? videoManager_->Width(view_) : 0;
}

int CViewSession::GetPictureHeight() const {
    std::lock_guard lock(g_decodeMutex);
    return videoManager_ != nullptr ? videoManager_->Height(view_) : 0;
}

std::vector<std::uint8_t> CViewSession::GetPictureBits() const {
    std::lock_guard lock(g_decodeMutex);
    return videoManager_ != nullptr ? videoManager_->RgbPicture(view_) : std::vector<std::uint8_t>{};
}

}  // namespace viewer
