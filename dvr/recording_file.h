#pragma once
// The ".xvr" recording: no file header, index or trailer, only media payloads exactly as the
// DVR sent them, back to back. Readers find each record by its header's length, so a record
// whose length disagrees with its header must never be written.
#include "dvr/media_frame.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace dvr {

inline constexpr const char* kRecordingExtension = ".xvr";

// The size a record with this header occupies in a file: header and 32 x units for video
// (kinds 0-2), 2072 bytes for everything else, which readers take as audio.
std::uint32_t RecordSize(const MediaFrameHeader& header);

enum class RecordCheck {
    Ok,
    TooShort,        // no room for a frame header
    LengthMismatch,  // the payload's length is not what its header declares
    UnknownKind,     // neither video nor audio: the file's readers disagree on its length
};

// Whether a media payload can be appended to a recording without making readers lose their
// place.
RecordCheck CheckRecordPayload(std::span<const std::uint8_t> payload);

struct RecordingRecord {
    std::size_t offset = 0;  // of the header in the file
    MediaFrameHeader header;
    std::span<const std::uint8_t> bytes;  // header and frame data
};

enum class RecordingReadStatus {
    Record,
    End,        // the previous record ended exactly at the end of the file
    Truncated,  // a record's header or data runs past the end of the file
};

// Walks the records of a recording held in memory (a mapping or a buffer).
class RecordingReader {
public:
    explicit RecordingReader(std::span<const std::uint8_t> file) : file_(file) {}

    // The next record; after End or Truncated the reader stays where it stopped.
    RecordingReadStatus Next(RecordingRecord& record);
    std::size_t Offset() const { return offset_; }

private:
    std::span<const std::uint8_t> file_;
    std::size_t offset_ = 0;
};

enum class RecordWriteResult {
    Written,
    Refused,  // the payload failed CheckRecordPayload; the file is unchanged
    // The disk refused; the file is cut back to its last whole record. Should even that
    // fail, every later write fails too rather than leave a record out of step.
    Failed,
    NotOpen,
};

// One recording being written. Not thread-safe: the recorders serialise every create, write
// and close with the file-write mutex.
class RecordingFile {
public:
    RecordingFile() = default;
    ~RecordingFile();
    RecordingFile(RecordingFile&& other) noexcept;
    RecordingFile& operator=(RecordingFile&& other) noexcept;
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Creates the file anew (an existing file of that name is replaced) for writing only.
    // Closes any file this object held first. False when it cannot be created.
    bool Create(const std::filesystem::path& path);
    RecordWriteResult Append(std::span<const std::uint8_t> payload);
    // False when the final close reported an error (the data may not have reached the disk).
    bool Close();

    bool IsOpen() const { return fd_ >= 0; }
    std::uint64_t Size() const { return size_; }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;  // bytes of whole records written
    bool damaged_ = false;    // a failed write could not be cut off
};

}  // namespace dvr
