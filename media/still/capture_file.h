#pragma once
// The ".jpg" capture: a complete baseline JPEG followed by the capture trailer, which says
// which channels the picture holds and when each was recorded. The trailer follows the EOI
// marker directly, so any JPEG reader shows the file as an ordinary picture.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace media {

inline constexpr std::size_t kCaptureTimeRecordSize = 9;
inline constexpr std::size_t kCaptureTrailerHeadSize = 2;
inline constexpr int kCaptureChannels = 4;

// When a channel's picture was recorded, from its last key frame's header.
struct CaptureTimeRecord {
    std::uint8_t channel = 0;  // header byte 0: 0-3, or 255 for a quad picture
    std::uint8_t reserved = 0;
    std::uint16_t year = 0;  // little-endian in the file
    std::uint8_t month = 0;  // 1-12
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;

    // "YYYY-MM-DD hh:mm:ss" as the player's captions show it.
    std::string FormatDateTime() const;
    friend bool operator==(const CaptureTimeRecord&, const CaptureTimeRecord&) = default;
};

// Fills a record from the 24 bytes of a media frame header; nullopt when fewer are given.
std::optional<CaptureTimeRecord> CaptureTimeFromFrameHeader(std::span<const std::uint8_t> header);

std::array<std::uint8_t, kCaptureTimeRecordSize> SerializeCaptureTimeRecord(const CaptureTimeRecord& record);
CaptureTimeRecord ParseCaptureTimeRecord(std::span<const std::uint8_t, kCaptureTimeRecordSize> bytes);

struct CaptureTrailer {
    std::uint8_t reserved = 0;
    std::uint8_t channelMask = 0;  // bit n: channel n is in the picture; bits 4-7 are 0
    // One record per set bit of the mask, in ascending channel order.
    std::vector<CaptureTimeRecord> records;

    // The record of channel 0-3, when the mask names it and the record is there.
    const CaptureTimeRecord* RecordOfChannel(int channel) const;
    friend bool operator==(const CaptureTrailer&, const CaptureTrailer&) = default;
};

// The number of records a mask calls for (bits 0-3 only).
int CaptureRecordCount(std::uint8_t channelMask);

enum class CaptureError {
    None,
    NotJpeg,           // does not begin with SOI, or is not built of JPEG segments
    TruncatedJpeg,     // ends before the EOI marker
    NoTrailer,         // a plain JPEG: nothing follows the EOI marker
    TruncatedTrailer,  // fewer records follow than the mask names
    BadTrailer,        // (writing) a mask with bits 4-7, or records that do not match it
};

// The trailer's bytes; BadTrailer when the mask has bits 4-7 set or the number of records
// differs from the set bits.
CaptureError SerializeCaptureTrailer(const CaptureTrailer& trailer, std::vector<std::uint8_t>& out);

enum class CaptureSaveResult {
    Saved,
    BadInput,     // the picture does not run from SOI to EOI, or the trailer is bad
    WriteFailed,  // nothing was replaced
};

// Writes picture and trailer to a temporary file beside `path` and renames it over `path`,
// so a failed save never leaves a half-written capture or harms an older file.
CaptureSaveResult SaveCaptureFile(const std::filesystem::path& path, std::span<const std::uint8_t> jpeg,
                                  const CaptureTrailer& trailer);

struct CaptureFile {
    CaptureError error = CaptureError::None;
    // The picture from SOI through EOI, when its end was found (also with NoTrailer and
    // TruncatedTrailer, so the picture can still be shown).
    std::span<const std::uint8_t> jpeg;
    CaptureTrailer trailer;  // complete only when error is None
};

// Reads a capture held in memory. The JPEG is walked segment by segment rather than
// searched for its end marker, so bytes inside its segments are never taken for one.
CaptureFile ParseCaptureFile(std::span<const std::uint8_t> file);

}  // namespace media
