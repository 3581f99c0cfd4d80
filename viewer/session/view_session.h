#pragma once
// The live connection of one view of the multi-viewer to one camera channel of one DVR: a
// login for that channel on the connection core, which reads the endless stream and logs in
// again by itself after a loss; the view's picture decoded and drawn through the one shared
// CMultiVideoManager, its caption, status pictures and recording file; and the DVR's logout
// and camera-control commands.
//
// It reports to the main window through its signals, emitted on the worker and so received
// queued; only the GUI thread touches a widget.
#include "dvr/media_file_name.h"
#include "dvr/media_frame.h"
#include "dvr/request_body.h"
#include "media/session/dvr_connection.h"
#include "media/session/session_recorder.h"
#include "platform/dib.h"
#include "viewer/session/multi_video_manager.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QWidget;

namespace viewer {

using namespace std::chrono_literals;

using ViewSessionTimings = media::ConnectionTimings;

// A view's timings: no watchdog (a quiet stream stays connected), a pause of a minute after
// each lost connection before the worker logs in again, and the fourth failed read of the
// worker's life ends it.
inline ViewSessionTimings ViewTimings() {
    ViewSessionTimings timings;
    timings.reconnectPause = 60000ms;
    return timings;
}

struct ViewSessionOptions {
    ViewSessionTimings timings = ViewTimings();
    media::FreeSpaceCheck hasFreeSpace;  // default: the programs' rule
    media::WallClock clock;              // the local time of recording and capture names
};

// What a view shows while it has no video, and its picture resource.
enum class ViewPicture { Idle = 1, Connecting = 2, Disconnected = 3, NoVideo = 4 };
int ViewPictureId(ViewPicture kind);

// Texts a session shows in its view's message panel.
namespace view_messages {
constexpr int kCheckConnection = 1005;
constexpr int kSettingChanged = 1086;
constexpr int kStatusBase = 1096;  // + status 1-8
constexpr int kRecordFailed = 1194;
constexpr int kUnsafeLogin = 1195;
}  // namespace view_messages

class CViewSession : public QObject, private media::DvrConnection::Handler {
    Q_OBJECT
public:
    static constexpr int kQuadChannel = 255;

    explicit CViewSession(ViewSessionOptions options = {}, QObject* parent = nullptr);
    // Stops a worker that still runs (nothing is sent to the DVR) and closes the recording.
    ~CViewSession() override;
    CViewSession(const CViewSession&) = delete;
    CViewSession& operator=(const CViewSession&) = delete;

    // The view's index, video window and caption; the window shows the idle picture. Call
    // while no worker runs; the widgets must outlive the session's workers.
    void Bind(int view, QWidget* videoWindow, QLabel* caption);
    // The shared display; set before every start.
    void SetVideoManager(CMultiVideoManager* manager) { videoManager_ = manager; }

    // Logs in for DVR channel 0-3 and starts the worker. False when a worker still runs,
    // none could be made, or the user id or password would change the login's fields (the
    // panel then says so and nothing is sent).
    bool Start(int view, const QString& cameraName, const QString& address, std::uint16_t port, int channel,
               const QString& userId, const QString& password);
    // Ends the connection. Unless `keepCaption`: the caption is cleared and a connected
    // session logs out first.
    void Stop(bool keepCaption);
    // Hands the bytes of a stream read elsewhere (the fuzzer's) to the packet handling, as a
    // connection's reads are, on the calling thread. Not while a worker runs. False when the
    // stream asked to end.
    bool FeedStream(std::span<const std::uint8_t> bytes);
    // OP 5 (logout) or OP 7 (camera control) with the stream's CID; 1 when the DVR answered
    // within the request wait. Not connected: "Check Connection!!" in the panel, 0.
    int SendCommand(dvr::CommandOp op, int channel, int req);

    // Any thread.
    void ShowResourceImage(ViewPicture kind);
    void RedrawView();

    // --- Recording (GUI thread) ---
    // Opens (a new file) or closes the view's recording file. False when it could not be
    // made (the panel says so and a stop is reported).
    bool SetRecording(bool on, const std::filesystem::path& file);
    void SetRollOver(bool on);
    // The window's recording flag: frames are written while it is set.
    void SetRecordingFlag(bool on) { recordingFlag_ = on; }
    bool RecordingFlag() const { return recordingFlag_; }
    bool FileOpen() const;
    std::filesystem::path RecordingPath() const;
    // A new recording (kind Recording, "Record" folder) or capture (kind Capture,
    // "CapturePath") name of channel 0-3 or 255, with the camera name, the time and the
    // keyword. A recording's later files are named as its first. Empty when none can be made.
    std::filesystem::path MakeFileName(int channel, dvr::MediaFileKind kind, const QString& keyword);

    // --- Capture (GUI thread) ---
    dvr::MediaFrameHeader GetLastKeyFrameHeader() const;
    // The view's picture less its border at its picture size into `target`; the header of
    // the whole 24-bit copy that GetPictureBits then returns.
    platform::BitmapInfoHeader GrabPicture(QImage& target);
    int GetPictureWidth() const;
    int GetPictureHeight() const;
    std::vector<std::uint8_t> GetPictureBits() const;

    // --- State ---
    int View() const { return view_; }
    int DvrChannel() const { return channel_; }
    QString CameraName() const { return QString::fromStdString(cameraName_); }
    QString Address() const { return QString::fromStdString(connection_.Target().address); }
    bool IsConnected() const { return connection_.Connected(); }
    bool IsRunning() const { return connection_.Running(); }
    bool IsQuadStream() const { return connection_.IsQuad(); }
    bool FrameReceived() const { return frameReceived_; }
    bool HasVideo() const { return hasVideo_; }
    bool VideoLost() const { return videoLost_; }
    void ClearVideoLost() { videoLost_ = false; }
    bool RecordingSuspended() const { return recordingSuspended_; }
    std::uint8_t ConnectionId() const { return connection_.ConnectionId(); }
    // The digital zoom of the view (rectangle in the video window's coordinates).
    void SetZoom(bool on, const media::PixelRect& rect);
    bool ZoomOn() const;
    QString CaptionText() const;

signals:
    void ConnectionLost(int view);
    void MotionEvent(int view, bool on);
    void SensorEvent(int view, bool on);
    void ViewMessage(int view, int stringId);
    // The view's recording is to stop (its video was lost, the disk is full, its file failed);
    // `diskFull` when the disk has no more room.
    void RecordStop(int view, bool diskFull = false);
    // Video came back to a view whose recording was stopped for its loss.
    void RecordResume(int view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The stream, as the connection core hands it on (worker).
    void OnConnecting() override;
    void OnStreamBegins() override;
    void OnConnectionLost() override;
    dvr::ReaderAction OnStatus(std::uint8_t code) override;
    dvr::ReaderAction OnWrongDevice() override;
    bool OnPictureFormat(int format) override;
    void OnStreamKindChanged() override;
    void OnFrame(const dvr::MediaFrame& frame, std::span<const std::uint8_t> payload, bool streamWasQuad) override;
    void HandleQuadFrame(const dvr::MediaFrameHeader& header, std::span<const std::uint8_t> payload,
                         std::span<const std::uint8_t> data);
    void HandleChannelFrame(const dvr::MediaFrameHeader& header, std::span<const std::uint8_t> payload,
                            std::span<const std::uint8_t> data);
    // The view's channel lost its video: true when the frame is to be dropped.
    bool CheckVideoLoss(bool lost);
    void ReportEvents(bool motion, bool sensor);
    void Draw(int layout, int channel, std::span<const std::uint8_t> data);
    void WriteCaption(const dvr::MediaFrameHeader& header);
    void SetCaption(const QString& text);
    void ApplyCaption();
    media::ZoomParams Zoom() const;

    ViewSessionOptions options_;
    int view_ = 0;
    QWidget* videoWindow_ = nullptr;
    QPointer<QLabel> caption_;
    std::atomic<int> windowWidth_{0}, windowHeight_{0}, captionWidth_{0};
    CMultiVideoManager* videoManager_ = nullptr;

    // Connection: written by the GUI thread while no worker runs.
    std::string cameraName_;
    int channel_ = 0;
    media::DvrConnection connection_;

    // Frames (worker thread, some read by the GUI thread).
    std::atomic<bool> frameReceived_{false};
    std::atomic<bool> decodeStarted_{false};
    std::atomic<bool> videoLost_{false};
    std::atomic<bool> hasVideo_{false};
    bool motion_ = false, sensor_ = false;
    QImage statusPicture_;  // under g_decodeMutex
    mutable std::mutex zoomMutex_;
    bool zoomOn_ = false;
    media::PixelRect zoomRect_;
    mutable std::mutex captionMutex_;
    QString captionText_;

    // Recording.
    media::SessionRecorder recorder_;
    std::atomic<bool> recordingFlag_{false};
    std::atomic<bool> recordingSuspended_{false};
    int recordingChannel_ = 0;  // the recorder's channel: the DVR channel, or 255
};

}  // namespace viewer
