#pragma once
// The local recordings of one DVR session: one ".xvr" file of all channels (slot 0) or one
// per channel (slots 0-3), fed with the video frames of the stream from a key frame on, free
// space checked before every write, rolled over into a new file on request and after every
// new login (whose stream starts its time stamps again), so that each file holds one run of
// time. Every file of a recording is named as its first was, with the time it was opened.
// The sound is written by the audio session into the file last handed to it.
//
// The GUI thread starts and stops recordings and sets the flags; the receive thread writes
// video; the audio thread writes sound. Every creation, write and close of a file, and every
// change of which file is written, happens under the process-wide file-write mutex, so a file
// is never closed under a writer.
//
// A file that cannot be created or written stops its recording at once and is reported (the
// user is told, and the owner gets a stop report); a disk that runs out of room stops the
// recording before anything is written and asks the owner to stop every recording, saying
// that the disk is full. What was written before stays a readable recording: a failed write
// is cut back to its last whole record.
#include "dvr/media_frame.h"
#include "dvr/recording_file.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace media {

// The file a recording continues in after `current`: the same folder, DVR name, channel and
// keyword, with the time `now`. A name already taken (a file opened within the same second)
// moves on a second at a time, so no file is ever replaced. Empty when `current` is not
// named in the recordings' layout.
std::filesystem::path NextRecordingPath(const std::filesystem::path& current,
                                        std::chrono::system_clock::time_point now);

class SessionRecorder {
public:
    static constexpr int kChannels = 4;
    static constexpr int kAllChannels = 255;  // the quad (all-channels) recording, in slot 0

    struct Hooks {
        // Room for another write into a file of `folder`.
        std::function<bool(const std::filesystem::path& folder)> hasFreeSpace;
        // The local time the name of a recording's next file carries.
        std::function<std::chrono::system_clock::time_point()> clock;
        // Switches the sound to `file` of `channel` (0-3 or 255), or off. Called with the
        // file-write mutex held.
        std::function<void(int channel, dvr::RecordingFile* file, bool on)> setAudioTarget;
        // Asks the owner to stop the recording of `channel` (0-3), or all of them (255);
        // `diskFull` when the disk has no more room.
        std::function<void(int channel, bool diskFull)> recordStop;
        // A file could not be created or written: the user is to be told.
        std::function<void()> reportFailure;
    };

    explicit SessionRecorder(Hooks hooks);
    ~SessionRecorder();  // closes every file
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Starts (creating `file` anew) or stops the recording of channel 0-3, or of all
    // channels (255). False when the file could not be created: the failure is reported and
    // nothing records.
    bool SetRecording(int channel, bool on, const std::filesystem::path& file);
    // The slot (0-3; 0 for all channels) closes its file at its next frame and goes on in a
    // new one from the next key frame.
    void SetRollOver(int slot, bool on);

    // Written by the owner: which recordings it has asked for.
    void SetRequested(int channel, bool on);
    void SetQuadRequested(bool on);
    bool Requested(int channel) const;
    bool QuadRequested() const;

    // The recording flag of channel 0-3 (all four are set by an all-channels recording).
    bool Recording(int channel) const;
    // An all-channels recording runs.
    bool QuadRecording() const;
    bool AnyRecording() const;
    // The file of slot 0-3, as far as it has been written (for the owner and the tests).
    std::filesystem::path FilePath(int slot) const;

    // Receive thread: a video frame of the stream; `decodeStarted` tells whether its channel
    // (slot 0 for a quad frame) has had a key frame.
    void OnVideoFrame(const dvr::MediaFrameHeader& header, std::span<const std::uint8_t> payload,
                      bool decodeStarted);
    // Audio thread: the sound could not be written into the recording of `channel`.
    void OnAudioWriteFailed(int channel);
    // Hands the current sound target to a new audio session (through setAudioTarget).
    void AttachAudio();
    // Receive thread: a login was accepted and its stream begins, with time stamps that
    // start again. Each file already holding video continues in a new file from the new
    // stream's first key frame; nothing of the new stream is written before its key frames.
    void OnNewStream();

private:
    struct Slot {
        dvr::RecordingFile file;
        std::filesystem::path path;
        bool holdsVideo = false;  // a video frame has been written into this file
        bool newStream = false;   // the stream changed since: the next key frame opens a new file
    };

    // Reports gathered under the mutex and made once it is released: a message box on the
    // GUI thread must never hold up the writers.
    struct Stop {
        int channel;
        bool diskFull;
    };
    struct Reports {
        bool failure = false;
        std::vector<Stop> stops;
    };

    static bool ValidSlot(int slot) { return slot >= 0 && slot < kChannels; }
    int SlotChannel(int slot) const;  // 255 for slot 0 of an all-channels recording
    void Send(const Reports& reports) const;
    // These expect the file-write mutex to be held.
    bool OpenSlot(int slot, int channel, const std::filesystem::path& file);
    bool CloseSlot(int slot);
    // What SetRecording sets: all four and the all-channels flag for 255, else the channel's
    // alone (an all-channels recording no longer runs then).
    void SetRecordingFlags(int channel, bool on);
    void ClearKeyFrames();
    void WriteVideo(const dvr::MediaFrameHeader& header, std::span<const std::uint8_t> payload, bool decodeStarted,
                    Reports& reports);
    void Fail(int slot, Reports& reports);
    void StopForFullDisk(int slot, Reports& reports);
    // Closes the slot's file and opens its next one; false when the recording had to stop.
    bool ReplaceFile(int slot, Reports& reports);

    Hooks hooks_;
    std::array<Slot, kChannels> slots_;
    std::array<std::atomic<bool>, kChannels> recording_{};
    std::array<std::atomic<bool>, kChannels> requested_{};
    std::atomic<bool> quadRequested_{false};
    std::atomic<bool> quadRecording_{false};
    std::array<std::atomic<bool>, kChannels> keyFrameStarted_{};
    std::array<std::atomic<bool>, kChannels> rollOver_{};
    // The file last handed to the sound, and its channel.
    dvr::RecordingFile* audioFile_ = nullptr;
    int audioChannel_ = -1;
};

}  // namespace media
