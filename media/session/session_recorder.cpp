/*
 * Writes a session's video frames into up to four recording files and decides when a file is
 * opened, replaced or given up. A frame goes from OnVideoFrame to WriteVideo, which picks the
 * file, waits for a key frame, replaces the file if that is due, checks the free space and
 * appends. File work happens under g_fileWriteMutex; failures and stops are gathered in a Reports
 * object meanwhile and passed to Send after the mutex is released. Slot 0 serves both channel 0
 * and the all-channels recording, and quadRecording_ tells which of the two it is.
 */
#include "media/session/session_recorder.h"

#include "dvr/media_file_name.h"
#include "media/audio/lock.h"

#include <mutex>

namespace media {

namespace {

// How far a name's time moves on to find a name not yet taken.
constexpr int kNameAttempts = 60;

}  // namespace

std::filesystem::path NextRecordingPath(const std::filesystem::path& current,
                                        std::chrono::system_clock::time_point now) {
    const auto name = dvr::ParseMediaFileName(current.filename().string());
    if (!name || name->extension != dvr::kRecordingExtension)
        return {};
    const auto channel = dvr::ChannelFromText(name->channel);
    if (!channel)
        return {};
    // If the names for 10:00:05 and 10:00:06 are taken, the third attempt yields 10:00:07. After
    // 60 attempts the result is empty, which OpenSlot treats as a failure.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const dvr::MediaFilePath next =
            dvr::BuildMediaFilePath(current.parent_path(), name->dvrName,
                                    dvr::LocalFileNameTime(now + std::chrono::seconds(attempt)), *channel,
                                    name->keyword, dvr::MediaFileKind::Recording);
        if (!next.ok())
            return {};
        std::error_code error;
        // The current name is skipped even if its file has been deleted. An error from exists also
        // returns false, so it is checked separately and the name is not used.
        if (next.path != current && !std::filesystem::exists(next.path, error) && !error)
            return next.path;
    }
    return {};
}

SessionRecorder::SessionRecorder(Hooks hooks) : hooks_(std::move(hooks)) {}

// Closing may still call setAudioTarget to switch the sound off, so whatever the hooks refer to
// must outlive the recorder.
SessionRecorder::~SessionRecorder() {
    std::lock_guard lock(g_fileWriteMutex);
    for (int slot = 0; slot < kChannels; ++slot)
        CloseSlot(slot);
}

// The answer for slot 0 changes with quadRecording_: 255 while it is set, otherwise 0. Callers
// that clear the recording flags must therefore ask first.
int SessionRecorder::SlotChannel(int slot) const { return slot == 0 && quadRecording_ ? kAllChannels : slot; }

// Call this without the file-write mutex: a hook may then call SetRecording, which takes that
// mutex itself.
void SessionRecorder::Send(const Reports& reports) const {
    if (reports.failure && hooks_.reportFailure)
        hooks_.reportFailure();
    if (hooks_.recordStop)
        for (const Stop& stop : reports.stops)
            hooks_.recordStop(stop.channel, stop.diskFull);
}

bool SessionRecorder::OpenSlot(int slot, int channel, const std::filesystem::path& file) {
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    CloseSlot(slot);
    // Stored before the file is created, so FilePath also names a file that could not be made.
    s.path = file;
    s.holdsVideo = false;
    s.newStream = false;
    if (file.empty() || !s.file.Create(file))
        return false;
    if (hooks_.setAudioTarget)
        hooks_.setAudioTarget(channel, &s.file, true);
    // There is one sound target for all slots, and the file opened last gets it. If channel 1
    // starts while channel 0 records, the sound moves to channel 1's file, and closing channel 0's
    // file later leaves it there.
    audioFile_ = &s.file;
    audioChannel_ = channel;
    return true;
}

// True when the slot had no open file or its file closed without error, so closing an idle slot is
// harmless.
bool SessionRecorder::CloseSlot(int slot) {
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    // The sound leaves the file before it closes; a sound target that is another
    // recording's file stays where it is.
    if (audioFile_ == &s.file) {
        if (hooks_.setAudioTarget)
            hooks_.setAudioTarget(audioChannel_, &s.file, false);
        audioFile_ = nullptr;
    }
    return !s.file.IsOpen() || s.file.Close();
}

void SessionRecorder::SetRecordingFlags(int channel, bool on) {
    if (channel == kAllChannels) {
        for (auto& flag : recording_)
            flag = on;
        quadRecording_ = on;
    } else {
        recording_[static_cast<std::size_t>(channel)] = on;
        quadRecording_ = false;
    }
}

// Clears the gate of all four channels, so other running recordings also skip frames until their
// next key frame.
void SessionRecorder::ClearKeyFrames() {
    for (auto& flag : keyFrameStarted_)
        flag = false;
}

void SessionRecorder::Fail(int slot, Reports& reports) {
    // Read before SetRecordingFlags clears quadRecording_; afterwards a failed all-channels
    // recording would be reported as channel 0 instead of 255.
    const int channel = SlotChannel(slot);
    CloseSlot(slot);
    SetRecordingFlags(channel, false);
    reports.failure = true;
    reports.stops.push_back({channel, false});
}

void SessionRecorder::StopForFullDisk(int slot, Reports& reports) {
    // The disk is full for every recording: the owner stops them all.
    const int channel = SlotChannel(slot);
    CloseSlot(slot);
    SetRecordingFlags(channel, false);
    // Only this slot is closed here; the stop for 255 leaves the others to the owner. The failure
    // flag is not set, so reportFailure is not called for a full disk.
    reports.stops.push_back({kAllChannels, true});
}

// An invalid channel returns false without a report. Stopping returns true even if the close
// fails; that is passed on through reportFailure alone.
bool SessionRecorder::SetRecording(int channel, bool on, const std::filesystem::path& file) {
    const bool all = channel == kAllChannels;
    if (!all && !ValidSlot(channel))
        return false;
    const int slot = all ? 0 : channel;
    Reports reports;
    bool ok = true;
    {
        std::lock_guard lock(g_fileWriteMutex);
        SetRecordingFlags(channel, on);
        if (on) {
            // A roll-over still pending from an earlier recording would otherwise replace the new
            // file at its first frame.
            rollOver_[static_cast<std::size_t>(slot)] = false;
            if (!OpenSlot(slot, channel, file)) {
                SetRecordingFlags(channel, false);  // nothing may claim to record while nothing is written
                reports.failure = true;
                reports.stops.push_back({channel, false});
                ok = false;
            }
        } else {
            if (!CloseSlot(slot))
                reports.failure = true;  // the end of the file may not have reached the disk
            ClearKeyFrames();
        }
    }
    Send(reports);
    return ok;
}

// Only leaves a request behind; WriteVideo carries it out when a frame for this slot gets past the
// key-frame gate.
void SessionRecorder::SetRollOver(int slot, bool on) {
    if (ValidSlot(slot))
        rollOver_[static_cast<std::size_t>(slot)] = on;
}

void SessionRecorder::SetRequested(int channel, bool on) {
    if (ValidSlot(channel))
        requested_[static_cast<std::size_t>(channel)] = on;
}

void SessionRecorder::SetQuadRequested(bool on) { quadRequested_ = on; }

bool SessionRecorder::Requested(int channel) const {
    return ValidSlot(channel) && requested_[static_cast<std::size_t>(channel)];
}

bool SessionRecorder::QuadRequested() const { return quadRequested_; }

bool SessionRecorder::Recording(int channel) const {
    return ValidSlot(channel) && recording_[static_cast<std::size_t>(channel)];
}

bool SessionRecorder::QuadRecording() const { return quadRecording_; }

bool SessionRecorder::AnyRecording() const {
    for (const auto& flag : recording_)
        if (flag)
            return true;
    return false;
}

std::filesystem::path SessionRecorder::FilePath(int slot) const {
    if (!ValidSlot(slot))
        return {};
    // The path is replaced by the writing thread during a roll-over, so it is copied under the
    // mutex. It stays set after the recording stops.
    std::lock_guard lock(g_fileWriteMutex);
    return slots_[static_cast<std::size_t>(slot)].path;
}

void SessionRecorder::OnVideoFrame(const dvr::MediaFrameHeader& header, std::span<const std::uint8_t> payload,
                                   bool decodeStarted) {
    // The channel becomes an array index in WriteVideo, so an invalid one is dropped here. A quad
    // frame uses index 0 whatever its channel says.
    if (!header.IsQuad() && !ValidSlot(header.channel))
        return;
    Reports reports;
    {
        std::lock_guard lock(g_fileWriteMutex);
        WriteVideo(header, payload, decodeStarted, reports);
    }
    Send(reports);
}

void SessionRecorder::WriteVideo(const dvr::MediaFrameHeader& header, std::span<const std::uint8_t> payload,
                                 bool decodeStarted, Reports& reports) {
    const bool quad = header.IsQuad();
    // The gate belongs to the frame's channel, the file to the recording: in an all-channels
    // recording a frame of channel 2 checks gate 2 but is written to slot 0.
    const int keySlot = quad ? 0 : header.channel;
    int fileSlot = 0;
    if (quad) {
        if (!recording_[0])
            return;
    } else {
        if (!decodeStarted || !recording_[static_cast<std::size_t>(keySlot)])
            return;
        if (!quadRecording_ && requested_[static_cast<std::size_t>(keySlot)])
            fileSlot = keySlot;
        else if (quadRecording_ && quadRequested_)
            fileSlot = 0;  // the all-channels file takes every channel's frames
        else
            return;
    }
    // The key frame opens the gate for itself too, so it becomes the first frame written.
    if (header.IsKeyFrame())
        keyFrameStarted_[static_cast<std::size_t>(keySlot)] = true;
    if (!keyFrameStarted_[static_cast<std::size_t>(keySlot)])
        return;
    Slot& slot = slots_[static_cast<std::size_t>(fileSlot)];
    if (!slot.file.IsOpen())
        return;
    // Reached with a key frame, since OnNewStream closed the gates. Tested before the roll-over
    // because ReplaceFile clears both requests, so one new file serves both.
    if (slot.newStream) {
        // The new stream's first key frame begins the recording's next file.
        if (!ReplaceFile(fileSlot, reports))
            return;
        // ReplaceFile closed all gates; reopening this one lets the current key frame start the
        // new file, while other channels wait for their own.
        keyFrameStarted_[static_cast<std::size_t>(keySlot)] = true;
    } else if (rollOver_[static_cast<std::size_t>(fileSlot)]) {
        ReplaceFile(fileSlot, reports);  // this frame goes to neither file
        return;
    }
    // A missing hook counts as no space, so nothing is recorded without one.
    if (!hooks_.hasFreeSpace || !hooks_.hasFreeSpace(slot.path.parent_path())) {
        StopForFullDisk(fileSlot, reports);
        return;
    }
    const dvr::RecordWriteResult result = slot.file.Append(payload);
    // Only frames for which IsVideo holds set holdsVideo; a file without any is kept when a new
    // stream begins.
    if (result == dvr::RecordWriteResult::Written)
        slot.holdsVideo = slot.holdsVideo || header.IsVideo();
    else if (result == dvr::RecordWriteResult::Failed || result == dvr::RecordWriteResult::NotOpen)
        Fail(fileSlot, reports);
    // A payload whose length disagrees with its header is not written: it would make every
    // reader lose its place in the file.
}

bool SessionRecorder::ReplaceFile(int slot, Reports& reports) {
    const int channel = SlotChannel(slot);
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    const std::filesystem::path current = s.path;
    const bool closed = CloseSlot(slot);
    ClearKeyFrames();
    rollOver_[static_cast<std::size_t>(slot)] = false;
    s.newStream = false;
    // A file that did not close properly may lack its end, so the recording stops here instead of
    // going on in another file.
    if (!closed) {
        Fail(slot, reports);
        return false;
    }
    if (!hooks_.hasFreeSpace || !hooks_.hasFreeSpace(current.parent_path())) {
        StopForFullDisk(slot, reports);
        return false;
    }
    // A folder deleted meanwhile is made again, as a new recording's name makes it.
    std::error_code error;
    // Makes the last folder of the path only. If its parent is gone too, OpenSlot fails below and
    // the recording is stopped and reported.
    std::filesystem::create_directory(current.parent_path(), error);  // a failure shows when the file is made
    const auto now = hooks_.clock ? hooks_.clock() : std::chrono::system_clock::now();
    if (!OpenSlot(slot, channel, NextRecordingPath(current, now))) {
        Fail(slot, reports);
        return false;
    }
    return true;
}

// A late report is ignored. If channel 0's sound fails after an all-channels recording took over
// slot 0, SlotChannel gives 255, which does not match 0, and the new recording goes on.
void SessionRecorder::OnAudioWriteFailed(int channel) {
    const int slot = channel == kAllChannels ? 0 : channel;
    if (!ValidSlot(slot))
        return;
    Reports reports;
    {
        std::lock_guard lock(g_fileWriteMutex);
        // Only the recording the sound was written to; it may have been stopped meanwhile.
        if (SlotChannel(slot) == channel && slots_[static_cast<std::size_t>(slot)].file.IsOpen())
            Fail(slot, reports);
    }
    Send(reports);
}

// audioFile_ points into the fixed slots_ array and is reset by CloseSlot, so a non-null value
// refers to a file that is still in use.
void SessionRecorder::AttachAudio() {
    std::lock_guard lock(g_fileWriteMutex);
    if (audioFile_ != nullptr && hooks_.setAudioTarget)
        hooks_.setAudioTarget(audioChannel_, audioFile_, true);
}

void SessionRecorder::OnNewStream() {
    std::lock_guard lock(g_fileWriteMutex);
    // With the gates closed, frames before a channel's next key frame are dropped. A second login
    // before that key frame marks the same files again, because holdsVideo stays set until the
    // file is replaced.
    ClearKeyFrames();
    // A file that has no video yet simply begins with the new stream.
    for (Slot& slot : slots_)
        slot.newStream = slot.file.IsOpen() && slot.holdsVideo;
}

}  // namespace media
