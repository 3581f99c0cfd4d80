// Local recording from the main window: all channels into one file (706) or one file per
// channel (733-736), each with its end rule, cut into a new file every ten minutes, and the
// reactions to the session's stop and resume reports. The session's writers do the file
// work; every decision is taken here, on the GUI thread.
#include "monitor/window/monitor_dlg.h"

#include "media/app/record_set_dlg.h"
#include "monitor/window/monitor_layout.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QTimer>

namespace monitor {

namespace L = layout;

namespace {

constexpr int kCheckConnection = 2000;
constexpr int kQuadRecording = 2026;
constexpr int kDiskFull = 2051;
// Counted in ticks of the minute timer, so a shorter recordMinute in the options shortens the time
// between cuts as well.
constexpr int kRollOverMinutes = 10;

void Message(int id) { platform::ShowMessage(platform::LoadString(id)); }

}  // namespace

// --- Minute timers -------------------------------------------------------------------------

int CMonitorDlg::StartMinuteTimer() {
    // Ids begin at 1 and no id is handed out twice, which leaves 0 free to mean that no timer
    // runs.
    const int id = nextTimerId_++;
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] { OnRecordTick(id); });
    timer->start(options_.timings.recordMinute);
    minuteTimers_[id] = timer;
    return id;
}

// Takes the slot's own field by reference and zeroes it, so a second call, or a call for a timer
// that was not started, does nothing.
void CMonitorDlg::KillMinuteTimer(int& id) {
    if (id == 0)
        return;
    if (auto found = minuteTimers_.find(id); found != minuteTimers_.end()) {
        found->second->stop();
        // The timer may be the one whose timeout is being handled right now, as when OnRecordTick
        // stops a recording at its duration. Deleting it directly would destroy the sender inside
        // its own signal.
        found->second->deleteLater();
        minuteTimers_.erase(found);
    }
    id = 0;
}

// The all-channels slot answers 0 here even while it records, because its file cuts are timed by
// slot 0.
int CMonitorDlg::RecordTimerId(int slot) const {
    return slot >= 0 && slot < kChannels ? slots_[static_cast<std::size_t>(slot)].recordTimer : 0;
}

int CMonitorDlg::DurationTimerId(int slot) const {
    return slot >= 0 && slot <= kAllSlot ? slots_[static_cast<std::size_t>(slot)].durationTimer : 0;
}

// --- Stopping ------------------------------------------------------------------------------

bool CMonitorDlg::AnyChannelRecordingRequested() const {
    for (int ch = 0; ch < kChannels; ++ch)
        if (session_->Recorder().Requested(ch))
            return true;
    return false;
}

// Undoes StartChannelRecording but keeps the slot's rule and keyword, which OnRecordResume needs
// to start the channel again.
void CMonitorDlg::StopChannelSlot(int channel) {
    RecordingSlot& slot = slots_[static_cast<std::size_t>(channel)];
    SetRowLook(L::kRecordChannel + channel);
    session_->SetRecording(channel, false, {});
    session_->SetRollOver(channel, false);
    KillMinuteTimer(slot.recordTimer);
    slot.rollOverCount = 0;
    KillMinuteTimer(slot.durationTimer);
    slot.elapsedMinutes = 0;
    session_->SetRecordingRequested(channel, false);
    // Asked after this channel's request is withdrawn, or the channel would count itself. With
    // channels 0 and 2 recording, stopping 0 leaves the window active because of 2.
    if (!AnyChannelRecordingRequested())
        recordingActive_ = false;
}

// The state of an all-channels recording is spread over two slots: the cut timer and its count in
// slot 0, the duration in slot 4. Both have to be reset.
void CMonitorDlg::StopAllChannelsSlot() {
    RecordingSlot& first = slots_[0];
    RecordingSlot& all = slots_[kAllSlot];
    SetRowLook(L::kRecordAll);
    session_->SetRecording(kQuad, false, {});
    session_->SetRollOver(0, false);
    KillMinuteTimer(first.recordTimer);
    first.rollOverCount = 0;
    KillMinuteTimer(all.durationTimer);
    all.elapsedMinutes = 0;
    session_->SetQuadRecordingRequested(false);
    // Can be cleared without asking the channels, because the two kinds of recording exclude each
    // other: the channel buttons are disabled meanwhile and OnRecordResume refuses to mix them.
    recordingActive_ = false;
    for (int ch = 0; ch < kChannels; ++ch)
        if (auto* button = Button(L::kRecordChannel + ch))
            button->setEnabled(true);
}

void CMonitorDlg::StopAllRecordings() {
    if (!recordingActive_)
        return;
    for (int ch = 0; ch < kChannels; ++ch)
        if (session_->Recorder().Requested(ch))
            StopChannelSlot(ch);
    if (session_->Recorder().QuadRequested())
        StopAllChannelsSlot();
    recordingActive_ = false;
}

// --- Starting ------------------------------------------------------------------------------

int CMonitorDlg::AllRecordingFileChannel(bool live) const {
    // In playback the channel comes from the remote path, whatever channels are switched on.
    if (!live)
        return ChannelOfRemotePath();
    int onChannel = kQuad;
    int count = 0;
    for (int ch = 0; ch < kChannels; ++ch) {
        if (session_->ChannelOn(ch)) {
            onChannel = ch;
            ++count;
        }
    }
    // The file is named after a channel when that is the one channel switched on: only channel 2
    // on gives 2, while channels 0 and 2, or none, give kQuad.
    return count == 1 ? onChannel : kQuad;
}

// The session is asked first. Looks, timers and flags change after it agrees, so a refusal leaves
// nothing to undo.
bool CMonitorDlg::StartAllChannelsRecording(const QString& keyword, int fileChannel) {
    const auto file = session_->MakeFileName(fileChannel, dvr::MediaFileKind::Recording, keyword);
    if (!session_->SetRecording(kQuad, true, file))
        return false;  // the session has told the user; nothing records
    SetLook(L::kRecordAll, 381, 382, 381);
    slots_[0].recordTimer = StartMinuteTimer();
    slots_[0].rollOverCount = 0;
    recordingActive_ = true;
    // Besides blocking single recordings, the disabled state tells OnRecord which kind of
    // recording is running.
    for (int ch = 0; ch < kChannels; ++ch)
        if (auto* button = Button(L::kRecordChannel + ch))
            button->setEnabled(false);
    session_->SetQuadRecordingRequested(true);
    RecordingSlot& all = slots_[kAllSlot];
    all.elapsedMinutes = 0;
    // Only a duration needs its own timer. An end time is polled by CheckRecordEndTimes, and a
    // continuous recording has neither.
    if (all.rule.endType == media::RecordingEndType::Duration)
        all.durationTimer = StartMinuteTimer();
    return true;
}

// Shared by the button and by OnRecordResume, so it relies on the rule and keyword already stored
// for the channel. The duration is counted from zero at each start, a resume included.
bool CMonitorDlg::StartChannelRecording(int channel) {
    RecordingSlot& slot = slots_[static_cast<std::size_t>(channel)];
    const auto file = session_->MakeFileName(channel, dvr::MediaFileKind::Recording, keywords_[channel]);
    if (!session_->SetRecording(channel, true, file))
        return false;
    SetLook(L::kRecordChannel + channel, 380, 379, 380);
    slot.recordTimer = StartMinuteTimer();
    slot.rollOverCount = 0;
    recordingActive_ = true;
    slot.elapsedMinutes = 0;
    if (slot.rule.endType == media::RecordingEndType::Duration)
        slot.durationTimer = StartMinuteTimer();
    session_->SetRecordingRequested(channel, true);
    return true;
}

// One button both starts and stops. The flags separate three cases: no channel on gives a message,
// while channels on without video, or video lost on all four, end the command silently.
void CMonitorDlg::OnRecord() {
    bool anyOn = false;
    bool anyVideo = false;
    bool allLost = true;
    for (int ch = 0; ch < kChannels; ++ch) {
        anyOn = anyOn || session_->ChannelOn(ch);
        anyVideo = anyVideo || (session_->ChannelOn(ch) && session_->HasVideo(ch));
        allLost = allLost && session_->VideoLost(ch);
    }
    if (!session_->IsConnected() || !anyOn) {
        Message(kCheckConnection);
        return;
    }
    if (!anyVideo)
        return;
    if (recordingActive_) {
        // A disabled first channel button means the all-channels recording is running; otherwise
        // the active recordings are single ones and each requested channel is stopped.
        auto* first = Button(L::kRecordChannel);
        if (first && !first->isEnabled()) {
            StopAllChannelsSlot();
            // Done here and not in StopAllChannelsSlot, which also serves the end rules and the
            // session's stop reports.
            session_->ClearQuadRecordingSuspended();
        } else {
            for (int ch = 0; ch < kChannels; ++ch)
                if (session_->Recorder().Requested(ch))
                    StopChannelSlot(ch);
        }
        return;
    }
    // Checked after the stop branch, so a full disk cannot keep the user from stopping a
    // recording.
    if (!options_.hasFreeSpace()) {
        Message(kDiskFull);
        return;
    }
    if (allLost)
        return;
    media::CRecordSetDlg settings(this, options_.clock);
    settings.SetTargetChannel(false, media::kQuadTarget, true);
    if (RunModal(settings) != QDialog::Accepted)
        return;
    // Kept in members, not passed along once, because a later resume starts the recording again
    // without showing the dialog.
    keywords_[kAllSlot] = settings.Keyword();
    slots_[kAllSlot].rule = settings.Entry(media::kQuadEntry);
    const bool live = session_->Mode() == CDvrSession::kLiveMode;
    StartAllChannelsRecording(keywords_[kAllSlot], AllRecordingFileChannel(live));
}

void CMonitorDlg::OnRecordChannel(int channel) {
    if (channel < 0 || channel >= kChannels)
        return;
    if (!session_->IsConnected() || !session_->ChannelOn(channel)) {
        Message(kCheckConnection);
        return;
    }
    if (session_->IsQuadStream()) {
        Message(kQuadRecording);
        return;
    }
    // A second press stops the channel, and it comes before the disk and video checks so that
    // neither can block the stop.
    if (session_->Recorder().Requested(channel)) {
        StopChannelSlot(channel);
        return;
    }
    if (!options_.hasFreeSpace()) {
        Message(kDiskFull);
        return;
    }
    if (session_->VideoLost(channel))
        return;
    media::CRecordSetDlg settings(this, options_.clock);
    settings.SetTargetChannel(false, channel, true);
    if (RunModal(settings) != QDialog::Accepted)
        return;
    keywords_[channel] = settings.Keyword();
    slots_[static_cast<std::size_t>(channel)].rule = settings.Entry(channel);
    StartChannelRecording(channel);
}

// --- Timers --------------------------------------------------------------------------------

void CMonitorDlg::OnRecordTick(int timerId) {
    // Idle slots hold 0 in their timer fields, so a zero id would match the first idle slot.
    if (timerId == 0)
        return;
    for (int k = 0; k <= kAllSlot; ++k) {
        RecordingSlot& slot = slots_[static_cast<std::size_t>(k)];
        if (slot.durationTimer == timerId) {
            // A duration of 30 stops on the 30th tick; a duration of 0 would stop on the first.
            if (++slot.elapsedMinutes >= slot.rule.durationMinutes) {
                // Duration reached.
                if (k == kAllSlot)
                    StopAllChannelsSlot();
                else
                    StopChannelSlot(k);
                // Stopping keeps the rule, so the spent one is replaced here. A later resume then
                // runs without an end until the dialog stores a new rule.
                slot.rule.endType = media::RecordingEndType::Continuous;
            }
            return;
        }
        if (k < kChannels && slot.recordTimer == timerId) {
            if (++slot.rollOverCount >= kRollOverMinutes) {
                slot.rollOverCount = 0;
                // A recording whose duration ends with this minute gets no last, nearly empty file:
                // the two minute timers may fire in either order.
                // (The all-channel recording rolls over on channel 1's timer.)
                const auto endsNow = [](const RecordingSlot& s) {
                    // With a duration of 20, the 20th cut tick may find 19 elapsed minutes: 19 + 1
                    // reaches 20, so no cut. At the 10th tick the sum is at most 11 and the file
                    // is cut. If the duration tick comes first, the stop has already killed the
                    // cut timer.
                    return s.durationTimer != 0 && s.elapsedMinutes + 1 >= s.rule.durationMinutes;
                };
                // Both slots are asked because slot 0 may be timing the all-channels recording,
                // whose duration is in slot 4. The slot without a duration timer answers false.
                if (!endsNow(slot) && !endsNow(slots_[kAllSlot]))
                    session_->SetRollOver(k, true);  // the next file from the next key frame
            }
            return;
        }
    }
}

void CMonitorDlg::CheckRecordEndTimes() {
    if (!recordingActive_)
        return;
    const QDateTime now = options_.clock();
    // An invalid end time is not due, so such a recording runs on. The test is "at or after",
    // since a poll seldom hits the exact moment; the recording ends at the first call past it.
    auto due = [&](const RecordingSlot& slot) {
        return slot.rule.endType == media::RecordingEndType::EndTime && slot.rule.endTime.isValid() &&
               now >= slot.rule.endTime;
    };
    for (int ch = 0; ch < kChannels; ++ch) {
        RecordingSlot& slot = slots_[static_cast<std::size_t>(ch)];
        if (session_->Recorder().Requested(ch) && due(slot)) {
            StopChannelSlot(ch);
            // Without this the past end time would stay in the rule, and a resumed recording would
            // be stopped again at the next check.
            slot.rule.endType = media::RecordingEndType::Continuous;
        }
    }
    RecordingSlot& all = slots_[kAllSlot];
    if (session_->Recorder().QuadRequested() && due(all)) {
        StopAllChannelsSlot();
        all.rule.endType = media::RecordingEndType::Continuous;
    }
}

// --- Session reports -----------------------------------------------------------------------

void CMonitorDlg::OnRecordStop(int channel, bool diskFull) {
    // Every writer that meets the full disk reports it: only the report that stops the
    // recordings tells the user.
    if (!recordingActive_)
        return;
    bool stopped = false;
    for (int ch = 0; ch < kChannels; ++ch) {
        // A report for kQuad stops every recording channel, one for a single channel only that
        // channel.
        if (session_->Recorder().Requested(ch) && (channel == kQuad || channel == ch)) {
            StopChannelSlot(ch);
            stopped = true;
        }
    }
    // Only a running all-channels recording is stopped for another channel's report:
    // stopping it blindly would mark the window idle while a channel still records.
    if (!stopped && session_->Recorder().QuadRequested()) {
        StopAllChannelsSlot();
        stopped = true;
    }
    if (stopped && diskFull)
        Message(kDiskFull);
}

// Starts again with the last stored keyword and rule. Reports for something already recording, or
// for the other kind of recording, are dropped, which keeps the two kinds apart and avoids a
// second set of timers.
void CMonitorDlg::OnRecordResume(int channel) {
    if (channel == kQuad) {
        if (session_->Recorder().QuadRequested() || AnyChannelRecordingRequested())
            return;
        if (!options_.hasFreeSpace()) {
            Message(kDiskFull);
            return;
        }
        // Passes true for live, so the file's channel follows from the channels switched on now,
        // not from a remote path.
        StartAllChannelsRecording(keywords_[kAllSlot], AllRecordingFileChannel(true));
        return;
    }
    if (channel < 0 || channel >= kChannels)
        return;
    if (session_->Recorder().QuadRequested() || session_->Recorder().Requested(channel))
        return;
    if (!options_.hasFreeSpace()) {
        Message(kDiskFull);
        return;
    }
    StartChannelRecording(channel);
}

}  // namespace monitor
