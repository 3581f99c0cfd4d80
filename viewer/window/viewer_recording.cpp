// The main window's per-view Record and Capture commands: recording files through the
// view's session, split every 10 minutes, ended by duration, end time, video loss, a full
// disk or a lost connection; captures through the capture dialog.
#include "viewer/window/viewer_dlg.h"

#include "media/skin/skin_manager.h"
#include "platform/resource_bundle.h"

#include <QFile>
#include <QLabel>
#include <QImage>

namespace viewer {

namespace {

// Compared with a count of roll-over timer ticks, so it means seconds only while that timer fires
// once a second.
constexpr int kRollOverSeconds = 600;
constexpr media::skin::SkinLook kRecordingLook{328, 327, 328};
constexpr media::skin::SkinLook kNotRecordingLook{245, 246, 244};

}  // namespace

// The view must be the index of an existing session: at() throws when it is out of range, and the
// pointer is used without a null test.
bool CViewerDlg::IsRecording(int view) const {
    return sessions_.at(static_cast<std::size_t>(view))->RecordingFlag();
}

// Decides whether the timers shared by the views may stop. A stopping view must have its own flag
// cleared first, or it would count itself and keep them running.
bool CViewerDlg::AnyRecording() const {
    for (const auto& session : sessions_)
        if (session && session->RecordingFlag())
            return true;
    return false;
}

bool CViewerDlg::RecordTimerRunning(RecordTimer timer) const {
    return (timer == RecordTimer::Duration ? durationTimer_ : rollOverTimer_).isActive();
}

void CViewerDlg::StartRecordTimer(RecordTimer timer) {
    QTimer& t = timer == RecordTimer::Duration ? durationTimer_ : rollOverTimer_;
    // Starting an active QTimer restarts its interval, which would delay the next tick for views
    // that are already recording.
    if (!t.isActive())
        t.start();
}

void CViewerDlg::KillRecordTimer(RecordTimer timer) {
    (timer == RecordTimer::Duration ? durationTimer_ : rollOverTimer_).stop();
}

void CViewerDlg::SetRecordLook(int view, bool recording) {
    if (!closing_)
        Skin()->SetButtonBitmaps(layout_rows::ViewButtonRow(2, view), recording ? kRecordingLook : kNotRecordingLook);
}

// Shows the message itself on failure, so callers just return.
bool CViewerDlg::CanRecordOrCapture(int view) {
    CViewSession& session = Session(view);
    if (!session.IsConnected() || !session.FrameReceived()) {
        ShowViewMessage(view, platform::LoadString(viewer_messages::kCheckConnection));
        return false;
    }
    return true;
}

// Reads the keyword from recordings_, so the caller must store it beforehand. Success is known
// only from FileOpen() afterwards, and the recording flag is left for the caller to set.
void CViewerDlg::OpenRecordingFile(int view) {
    CViewSession& session = Session(view);
    const int channel = session.IsQuadStream() ? CViewSession::kQuadChannel : connections_[view].channel;
    session.SetRecording(true, session.MakeFileName(channel, dvr::MediaFileKind::Recording,
                                                    recordings_[view].keyword));
}

// Clears the recording flag, so AnyRecording() then tells about the other views only. Timers and
// the counters in recordings_ stay with the caller, because each way of stopping keeps or resets
// different ones.
void CViewerDlg::CloseRecordingFile(int view) {
    CViewSession& session = Session(view);
    session.SetRecording(false, {});
    session.SetRollOver(false);
    session.SetRecordingFlag(false);
}

// Works as a toggle: the recording flag decides between stopping and starting. The checks ahead of
// it apply to both directions.
void CViewerDlg::OnRecord(int view) {
    CViewSession& session = Session(view);
    if (session.VideoLost())
        return;
    if (!CanRecordOrCapture(view))
        return;
    ViewRecording& entry = recordings_[view];
    if (session.RecordingFlag()) {
        SetRecordLook(view, false);
        CloseRecordingFile(view);
        if (!AnyRecording())
            KillRecordTimer(RecordTimer::RollOver);
        entry.durationMinutes = 0;
        if (entry.endType == media::RecordingEndType::Duration && !AnyRecording())
            KillRecordTimer(RecordTimer::Duration);
        entry.elapsedSeconds = 0;
        entry.rollOverSeconds = 0;
        return;
    }
    if (!options_.hasFreeSpace()) {
        ShowViewMessage(view, platform::LoadString(viewer_messages::kHddFull));
        return;
    }
    if (!options_.askRecording)
        return;  // no way to ask how the recording ends
    const std::optional<media::RecordingEntry> chosen = options_.askRecording(this, view);
    if (!chosen)
        return;
    // The session may have lost its connection while the dialog was open.
    if (!session.IsConnected())
        return;
    // Must precede OpenRecordingFile(), which builds the file name from it.
    entry.keyword = chosen->keyword;
    OpenRecordingFile(view);
    if (!session.FileOpen())
        return;  // the file could not be made: the panel says so
    SetRecordLook(view, true);
    StartRecordTimer(RecordTimer::RollOver);
    entry.endType = chosen->endType;
    entry.durationMinutes = chosen->durationMinutes;
    entry.endTime = chosen->endTime;
    entry.elapsedSeconds = 0;
    entry.rollOverSeconds = 0;
    if (entry.endType == media::RecordingEndType::Duration)
        StartRecordTimer(RecordTimer::Duration);
    // Set only once the file is open and the entry is filled in, since the timer ticks, the end
    // time check and OnRecordStop() act only on views with this flag.
    session.SetRecordingFlag(true);
}

void CViewerDlg::OnRecordTimer(RecordTimer timer) {
    for (int view = 0; view < kViews; ++view) {
        CViewSession& session = Session(view);
        if (!session.RecordingFlag())
            continue;
        ViewRecording& entry = recordings_[view];
        if (timer == RecordTimer::Duration) {
            // Without the test for zero minutes, the first tick would give 1 >= 0 and end the
            // recording at once.
            if (entry.endType != media::RecordingEndType::Duration || entry.durationMinutes <= 0)
                continue;
            // Counts ticks while recording: with 5 minutes the limit is 300, so the 300th tick
            // ends it.
            if (++entry.elapsedSeconds >= entry.durationMinutes * 60)
                EndTimedRecording(view);
        } else if (++entry.rollOverSeconds >= kRollOverSeconds) {
            entry.rollOverSeconds = 0;
            // Only raises the session's roll-over flag; no file is opened or closed here. The
            // count restarts at 0, so the next request comes 600 ticks later.
            session.SetRollOver(true);
        }
    }
}

// The end type is tested before it is reset to Continuous; resetting it earlier would leave the
// duration timer running after the last recording.
void CViewerDlg::EndTimedRecording(int view) {
    ViewRecording& entry = recordings_[view];
    SetRecordLook(view, false);
    CloseRecordingFile(view);
    if (entry.endType == media::RecordingEndType::Duration && !AnyRecording())
        KillRecordTimer(RecordTimer::Duration);
    entry.elapsedSeconds = 0;
    if (!AnyRecording())
        KillRecordTimer(RecordTimer::RollOver);
    entry.endType = media::RecordingEndType::Continuous;
    entry.durationMinutes = 0;
    entry.rollOverSeconds = 0;
}

void CViewerDlg::CheckRecordingEndTimes() {
    // Read once, so that all views are compared with the same moment. An end time equal to it
    // already counts as reached.
    const QDateTime now = options_.clock();
    for (int view = 0; view < kViews; ++view) {
        ViewRecording& entry = recordings_[view];
        if (!Session(view).RecordingFlag() || entry.endType != media::RecordingEndType::EndTime ||
            entry.endTime > now)
            continue;
        SetRecordLook(view, false);
        CloseRecordingFile(view);
        entry.rollOverSeconds = 0;
        entry.endType = media::RecordingEndType::Continuous;
    }
    // Runs even if no recording ended in this pass; stopping an idle timer does nothing.
    if (!AnyRecording())
        KillRecordTimer(RecordTimer::RollOver);
}

// Keeps the keyword, end type and end time too, because OnRecordRestart() takes them from the
// entry. A 10 minute recording stopped at 240 seconds runs 360 more after the restart.
void CViewerDlg::OnRecordStop(int view, bool diskFull) {
    if (view < 0 || view >= kViews || !Session(view).RecordingFlag())
        return;  // the session reports every lost frame; only the first counts
    ViewRecording& entry = recordings_[view];
    SetRecordLook(view, false);
    CloseRecordingFile(view);
    if (!AnyRecording())
        KillRecordTimer(RecordTimer::RollOver);
    // A recording stopped by its video's loss resumes for the rest of its duration: the
    // elapsed seconds are kept (and the duration, which the recording still ends at).
    if (entry.endType == media::RecordingEndType::Duration && !AnyRecording())
        KillRecordTimer(RecordTimer::Duration);
    entry.rollOverSeconds = 0;
    if (diskFull)
        ShowViewMessage(view, platform::LoadString(viewer_messages::kHddFull));
}

// Resumes without asking the user, in a newly opened file. If an end time passed during the break,
// the next CheckRecordingEndTimes() ends the recording again.
void CViewerDlg::OnRecordRestart(int view) {
    if (view < 0 || view >= kViews)
        return;
    CViewSession& session = Session(view);
    if (session.RecordingFlag())
        return;
    if (!options_.hasFreeSpace()) {
        ShowViewMessage(view, platform::LoadString(viewer_messages::kHddFull));
        return;
    }
    OpenRecordingFile(view);
    if (!session.FileOpen())
        return;
    SetRecordLook(view, true);
    StartRecordTimer(RecordTimer::RollOver);
    if (recordings_[view].endType == media::RecordingEndType::Duration)
        StartRecordTimer(RecordTimer::Duration);
    session.SetRecordingFlag(true);
}

// Needs neither a connection nor a picture, unlike stopping through OnRecord(), and shows no
// message.
void CViewerDlg::StopViewRecording(int view) {
    CViewSession& session = Session(view);
    if (!session.RecordingFlag())
        return;
    ViewRecording& entry = recordings_[view];
    SetRecordLook(view, false);
    CloseRecordingFile(view);
    if (!AnyRecording()) {
        KillRecordTimer(RecordTimer::RollOver);
        if (entry.endType == media::RecordingEndType::Duration)
            KillRecordTimer(RecordTimer::Duration);
    }
    entry.elapsedSeconds = 0;
}

void CViewerDlg::OnCapture(int view) {
    CViewSession& session = Session(view);
    if (session.VideoLost())
        return;
    if (!CanRecordOrCapture(view))
        return;
    const int width = session.GetPictureWidth();
    const int height = session.GetPictureHeight();
    // A QImage with a zero side is a null image that cannot be filled, hence at least 1 by 1. The
    // dialog still gets the unclamped width and height.
    QImage picture(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    picture.fill(Qt::black);
    const platform::BitmapInfoHeader header = session.GrabPicture(picture);
    const std::vector<std::uint8_t> bits = session.GetPictureBits();

    const int channel = connections_[view].channel;
    const dvr::MediaFrameHeader keyHeader = session.GetLastKeyFrameHeader();
    const auto keyBytes = dvr::SerializeMediaFrameHeader(keyHeader);
    const std::filesystem::path defaultPath = session.MakeFileName(channel, dvr::MediaFileKind::Capture, {});

    media::CCaptureDlg dialog(media::CaptureDialogVariant::Viewer(), nullptr, options_.captureServices);
    dialog.SetFrameInfo(session.IsQuadStream(), QFile::decodeName(defaultPath.c_str()), keyBytes);
    dialog.SetImageInfo(header);
    dialog.SetImageBits(bits);
    // The source is passed as a bit mask: channel 3 gives 8. The channel must be from 0 to 31 for
    // the shift to be defined.
    dialog.SetCaptureSource(1u << channel, picture, width, height);
    dialog.SetCaption(0, Caption(view)->text());
    dialog.SetDvrAddress(connections_[view].address);
    dialog.SetDvrName(connections_[view].cameraName);
    // The dialog lives on this stack frame, so the callback must be finished with it when it
    // returns.
    options_.runCapture(dialog);
}

}  // namespace viewer
