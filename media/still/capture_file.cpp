/*
 * Writes and reads a JPEG picture with a short binary trailer behind it that names its channels
 * and their recording times. Saving and parsing both depend on one marker walk that finds the byte
 * after EOI, since the trailer has no signature or length and its position is known only from
 * there. Saving checks picture and trailer first, then writes a temporary file and renames it over
 * the target. Parsing returns a view into the caller's bytes plus decoded records, whose number
 * comes from the channel mask. Nothing is shared between calls except a counter for temporary
 * names.
 */
#include "media/still/capture_file.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace media {
namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kTem = 0x01;

bool IsRestart(std::uint8_t code) { return code >= 0xD0 && code <= 0xD7; }

// `end` means something only when `error` is None; the failing returns leave it 0.
struct JpegEnd {
    CaptureError error = CaptureError::None;
    std::size_t end = 0;  // one past the EOI marker
};

// Skips the entropy-coded data after a start-of-scan header: up to the next marker that is
// neither a stuffed 0xFF nor a restart marker. Returns the marker's position, or the size.
std::size_t SkipEntropyData(std::span<const std::uint8_t> file, std::size_t pos) {
    // Two bytes are needed to judge a 0xFF, so a lone one at the very end is no marker. The
    // function then returns the size, which the caller reports as TruncatedJpeg.
    while (pos + 1 < file.size()) {
        if (file[pos] == kMarker) {
            const std::uint8_t next = file[pos + 1];
            if (next != 0x00 && next != kMarker && !IsRestart(next)) {
                return pos;
            }
            // After FF FF only one byte is skipped, because the second FF may itself begin a
            // marker: in FF FF D9 the next round finds FF D9. A stuffed FF 00 or a restart marker
            // is passed whole.
            pos += next == kMarker ? 1 : 2;
        } else {
            ++pos;
        }
    }
    return file.size();
}

// Hops from segment to segment by their length fields, so an FF D9 inside a segment, such as an
// embedded thumbnail's, does not end the picture. At the top of each round `pos` must stand on a
// marker's 0xFF.
JpegEnd FindJpegEnd(std::span<const std::uint8_t> file) {
    if (file.size() < 2 || file[0] != kMarker || file[1] != kSoi) {
        return {CaptureError::NotJpeg};
    }
    std::size_t pos = 2;
    for (;;) {
        if (pos >= file.size()) {
            return {CaptureError::TruncatedJpeg};
        }
        if (file[pos] != kMarker) {
            return {CaptureError::NotJpeg};
        }
        while (pos < file.size() && file[pos] == kMarker) {  // fill bytes before a marker
            ++pos;
        }
        if (pos >= file.size()) {
            return {CaptureError::TruncatedJpeg};
        }
        const std::uint8_t code = file[pos++];
        if (code == kEoi) {
            return {CaptureError::None, pos};
        }
        // These markers stand alone; reading a length after them would misplace the walk.
        if (IsRestart(code) || code == kTem) {
            continue;
        }
        if (code == kSoi || code == 0x00) {
            return {CaptureError::NotJpeg};
        }
        if (file.size() - pos < 2) {
            return {CaptureError::TruncatedJpeg};
        }
        // The length is big-endian and counts its own two bytes, so 00 10 moves `pos` 16 bytes
        // from the length field, and anything below 2 is malformed.
        const std::size_t length = (std::size_t{file[pos]} << 8) | file[pos + 1];
        if (length < 2) {
            return {CaptureError::NotJpeg};
        }
        if (file.size() - pos < length) {
            return {CaptureError::TruncatedJpeg};
        }
        pos += length;
        // Only a scan header is followed by data without a length. The walk resumes at the marker
        // after it, which may open another scan.
        if (code == kSos) {
            pos = SkipEntropyData(file, pos);
        }
    }
}

// Repeats because write() may take only part of the data. A signal before anything was written is
// retried; a result of 0 counts as failure, so the loop can't spin.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A new file beside `path` that no one else uses; -1 when none can be made.
int CreateTemporaryBeside(const std::filesystem::path& path, std::filesystem::path& temporary) {
    // Makes names differ between calls in this process, while the process id separates processes,
    // as in "a.jpg.part812-0". O_EXCL refuses a name that exists, and only that error is worth
    // another attempt. Being beside the target keeps the later rename within one directory.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path;
        temporary += ".part" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

}  // namespace

std::string CaptureTimeRecord::FormatDateTime() const {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", int{year}, int{month}, int{day}, int{hour},
                  int{minute}, int{second});
    return text;
}

// The header counts years from 1900 and months from 0: bytes 124 and 0 become 2024 and 1. Bytes 8
// and 11 are not used, and the values are not range-checked.
std::optional<CaptureTimeRecord> CaptureTimeFromFrameHeader(std::span<const std::uint8_t> header) {
    if (header.size() < 24) {
        return std::nullopt;
    }
    CaptureTimeRecord record;
    record.channel = header[0];
    record.year = static_cast<std::uint16_t>(header[6] + 1900);
    record.month = static_cast<std::uint8_t>(header[7] + 1);
    record.day = header[9];
    record.hour = header[10];
    record.minute = header[12];
    record.second = header[13];
    return record;
}

// The year goes out low byte first: 2024 is 0x07E8, stored as E8 07. ParseCaptureTimeRecord relies
// on this same order.
std::array<std::uint8_t, kCaptureTimeRecordSize> SerializeCaptureTimeRecord(const CaptureTimeRecord& r) {
    return {r.channel,   r.reserved, static_cast<std::uint8_t>(r.year & 0xFF), static_cast<std::uint8_t>(r.year >> 8),
            r.month,     r.day,      r.hour,
            r.minute,    r.second};
}

CaptureTimeRecord ParseCaptureTimeRecord(std::span<const std::uint8_t, kCaptureTimeRecordSize> b) {
    return {b[0], b[1], static_cast<std::uint16_t>(b[2] | (b[3] << 8)), b[4], b[5], b[6], b[7], b[8]};
}

int CaptureRecordCount(std::uint8_t channelMask) { return std::popcount(static_cast<unsigned>(channelMask & 0x0F)); }

const CaptureTimeRecord* CaptureTrailer::RecordOfChannel(int channel) const {
    if (channel < 0 || channel >= kCaptureChannels || ((channelMask >> channel) & 1) == 0) {
        return nullptr;
    }
    // Records exist only for set bits, so the index is the number of set bits below the channel.
    // With mask 1010 and channel 3, 1010 & 0111 leaves one bit, hence records[1]. The pointer
    // lasts only while the vector is unchanged.
    const auto index = static_cast<std::size_t>(CaptureRecordCount(channelMask & ((1u << channel) - 1)));
    return index < records.size() ? &records[index] : nullptr;
}

// Appends to `out`, and checks before the first push, so a refused trailer leaves `out` as it was.
CaptureError SerializeCaptureTrailer(const CaptureTrailer& trailer, std::vector<std::uint8_t>& out) {
    if ((trailer.channelMask & 0xF0) != 0 ||
        trailer.records.size() != static_cast<std::size_t>(CaptureRecordCount(trailer.channelMask))) {
        return CaptureError::BadTrailer;
    }
    out.push_back(trailer.reserved);
    out.push_back(trailer.channelMask);
    for (const CaptureTimeRecord& record : trailer.records) {
        const auto bytes = SerializeCaptureTimeRecord(record);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return CaptureError::None;
}

CaptureSaveResult SaveCaptureFile(const std::filesystem::path& path, std::span<const std::uint8_t> jpeg,
                                  const CaptureTrailer& trailer) {
    const JpegEnd end = FindJpegEnd(jpeg);
    std::vector<std::uint8_t> tail;
    // The trailer must follow the EOI directly, or readers would not find it.
    if (end.error != CaptureError::None || end.end != jpeg.size() ||
        SerializeCaptureTrailer(trailer, tail) != CaptureError::None) {
        return CaptureSaveResult::BadInput;
    }
    std::filesystem::path temporary;
    const int fd = CreateTemporaryBeside(path, temporary);
    if (fd < 0) {
        return CaptureSaveResult::WriteFailed;
    }
    // The data is forced to disk before the rename, so the final name is not given to contents
    // still waiting to be written.
    bool written = WriteAll(fd, jpeg) && WriteAll(fd, tail) && ::fsync(fd) == 0;
    // close() stands first in the expression so that it runs even after a failed write; its own
    // error also fails the save.
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return CaptureSaveResult::WriteFailed;
    }
    return CaptureSaveResult::Saved;
}

CaptureFile ParseCaptureFile(std::span<const std::uint8_t> file) {
    CaptureFile capture;
    const JpegEnd end = FindJpegEnd(file);
    if (end.error != CaptureError::None) {
        capture.error = end.error;
        return capture;
    }
    // A view, not a copy: the caller's bytes must outlive the returned capture.
    capture.jpeg = file.first(end.end);
    const auto tail = file.subspan(end.end);
    if (tail.size() < kCaptureTrailerHeadSize) {
        capture.error = CaptureError::NoTrailer;
        return capture;
    }
    capture.trailer.reserved = tail[0];
    capture.trailer.channelMask = tail[1];
    const auto count = static_cast<std::size_t>(CaptureRecordCount(tail[1]));
    // Mask 0x05 names two channels, so 2 + 2 * 9 = 20 bytes must follow the picture. With fewer,
    // no record is read, though the head is already filled in. Bytes beyond the last record are
    // ignored.
    if (tail.size() - kCaptureTrailerHeadSize < count * kCaptureTimeRecordSize) {
        capture.error = CaptureError::TruncatedTrailer;
        return capture;
    }
    for (std::size_t k = 0; k < count; ++k) {
        const auto bytes = tail.subspan(kCaptureTrailerHeadSize + k * kCaptureTimeRecordSize);
        capture.trailer.records.push_back(ParseCaptureTimeRecord(bytes.first<kCaptureTimeRecordSize>()));
    }
    return capture;
}

}  // namespace media
