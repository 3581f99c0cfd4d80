/*
 * Writes recordings and walks them again, where one record follows another with nothing between
 * them, so a record's own header is the guide to where the next one begins. RecordSize turns a
 * header into that length and both sides rely on it: Append accepts a payload when its size equals
 * it, and Next steps forward by it. RecordingFile owns one descriptor, and size_ marks the end of
 * the last whole record, the point a failed write is cut back to.
 */
#include "dvr/recording_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace dvr {

std::uint32_t RecordSize(const MediaFrameHeader& header) {
    return header.IsVideo() ? static_cast<std::uint32_t>(kMediaFrameHeaderSize) + header.DataLength()
                            : static_cast<std::uint32_t>(kAudioPayloadSize);
}

RecordCheck CheckRecordPayload(std::span<const std::uint8_t> payload) {
    const auto header = ParseMediaFrameHeader(payload);
    if (!header) {
        return RecordCheck::TooShort;
    }
    if (!header->IsVideo() && !header->IsAudio()) {
        return RecordCheck::UnknownKind;
    }
    return payload.size() == RecordSize(*header) ? RecordCheck::Ok : RecordCheck::LengthMismatch;
}

RecordingReadStatus RecordingReader::Next(RecordingRecord& record) {
    // Cannot wrap below zero: offset_ grows only by sizes already checked against what remains.
    const std::size_t remaining = file_.size() - offset_;
    if (remaining == 0) {
        return RecordingReadStatus::End;
    }
    const auto header = ParseMediaFrameHeader(file_.subspan(offset_));
    // Returns before offset_ or the record is touched, so another call gives the same answer.
    if (!header || RecordSize(*header) > remaining) {
        return RecordingReadStatus::Truncated;
    }
    const std::size_t size = RecordSize(*header);
    record.offset = offset_;
    record.header = *header;
    // A view into the caller's memory, not a copy, so that memory must outlive the record.
    record.bytes = file_.subspan(offset_, size);
    offset_ += size;
    return RecordingReadStatus::Record;
}

RecordingFile::~RecordingFile() { Close(); }

// Leaving -1 behind makes the source's destructor a no-op, so the descriptor is closed once.
RecordingFile::RecordingFile(RecordingFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(std::exchange(other.size_, 0)),
      damaged_(std::exchange(other.damaged_, false)) {}

RecordingFile& RecordingFile::operator=(RecordingFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
        damaged_ = std::exchange(other.damaged_, false);
    }
    return *this;
}

bool RecordingFile::Create(const std::filesystem::path& path) {
    Close();
    do {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
    size_ = 0;
    damaged_ = false;
    return fd_ >= 0;
}

RecordWriteResult RecordingFile::Append(std::span<const std::uint8_t> payload) {
    if (fd_ < 0) {
        return RecordWriteResult::NotOpen;
    }
    if (CheckRecordPayload(payload) != RecordCheck::Ok) {
        return RecordWriteResult::Refused;
    }
    if (damaged_) {
        return RecordWriteResult::Failed;
    }
    std::size_t done = 0;
    while (done < payload.size()) {
        // A write may take fewer bytes than asked: if 2000 of a 2072-byte audio record go out, the
        // next pass asks for the remaining 72.
        const ssize_t n = ::write(fd_, payload.data() + done, payload.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A part of a record would make every later record unreadable: cut it off, so
            // the file ends with its last whole record and stays in step if writing resumes.
            const auto good = static_cast<off_t>(size_);
            // Truncating does not move the file position. Without the seek, the next write would
            // land beyond the new end and leave a gap of zeros that readers would take for a
            // record.
            damaged_ = ::ftruncate(fd_, good) != 0 || ::lseek(fd_, good, SEEK_SET) != good;
            return RecordWriteResult::Failed;
        }
        done += static_cast<std::size_t>(n);
    }
    size_ += payload.size();
    return RecordWriteResult::Written;
}

bool RecordingFile::Close() {
    if (fd_ < 0) {
        return true;
    }
    // The member is cleared before closing, so a close that reports an error is not repeated on a
    // number the system may have given to another file.
    const int fd = std::exchange(fd_, -1);
    size_ = 0;
    damaged_ = false;
    return ::close(fd) == 0;
}

}  // namespace dvr
