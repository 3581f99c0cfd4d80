#pragma once
// The 24-byte header in front of every video and audio frame, on the stream and in
// recording files, and the checks a payload passes before anything indexes by it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dvr {

inline constexpr std::size_t kMediaFrameHeaderSize = 24;
inline constexpr std::uint8_t kQuadChannel = 255;
// Frame data is counted in 32-byte units by a 16-bit field, so no frame is larger than this.
inline constexpr std::uint32_t kFrameDataUnit = 32;
inline constexpr std::uint32_t kMaxMediaPayloadLength = kMediaFrameHeaderSize + kFrameDataUnit * 65535u;

// Audio frames: 2048 A-law samples (256 ms at 8000 Hz) after the header.
inline constexpr std::uint8_t kAudioFrameKind = 3;
inline constexpr std::size_t kAudioSamplesPerFrame = 2048;
inline constexpr std::size_t kAudioPayloadSize = kMediaFrameHeaderSize + kAudioSamplesPerFrame;

// Every byte has a name so that a header copied through this struct comes out unchanged;
// the DVR's reserved bytes are stored in recordings as received.
struct MediaFrameHeader {
    std::uint8_t channel = 0;  // 0-3, or 255 for a quad picture (audio: the channel of the sound)
    std::uint8_t kind = 0;     // 0 key frame, 1 and 2 other video frames, 3 audio
    std::uint8_t reserved2 = 0;
    std::uint8_t flags = 0;        // picture format, motion, sensor, record mark
    std::uint16_t dataUnits = 0;   // frame data length / 32
    std::uint8_t yearSince1900 = 0;
    std::uint8_t monthSince0 = 0;  // 0 = January
    std::uint8_t reserved8 = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t reserved11 = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint8_t reserved14 = 0;
    std::uint8_t quadEvents = 0;  // quad frame: bit 2n motion, bit 2n+1 sensor of channel n
    std::uint16_t timeStampHigh = 0;
    std::uint8_t reserved18 = 0;
    std::uint8_t videoLoss = 0;  // bit n: channel n has no camera signal
    std::uint16_t timeStampLow = 0;
    std::array<std::uint8_t, 2> tail{};  // not used by any program

    bool IsQuad() const { return channel == kQuadChannel; }
    bool IsVideo() const { return kind <= 2; }
    bool IsKeyFrame() const { return kind == 0; }
    bool IsAudio() const { return kind == kAudioFrameKind; }

    // 0 = 720 x 480, 1 = 352 x 240, 2 = 720 x 576, 3 = 352 x 288; 4 and 5 give no size.
    int PictureFormatIndex() const { return ((flags >> 1) & 3) + 2 * ((flags >> 6) & 1); }
    // Motion and sensor of channel 0-3: from byte 15 in a quad frame, from the flags in the
    // frame of that channel; false for any other channel.
    bool MotionOn(int ch) const;
    bool SensorOn(int ch) const;
    // The DVR records this channel (the red mark in the live view).
    bool RecordMark() const { return (flags & 0x20) != 0; }
    bool VideoLost(int ch) const { return ch >= 0 && ch < 4 && ((videoLoss >> ch) & 1) != 0; }

    std::uint32_t DataLength() const { return kFrameDataUnit * dataUnits; }
    std::uint32_t TimeStamp() const { return (std::uint32_t{timeStampHigh} << 16) | timeStampLow; }
    int Year() const { return 1900 + yearSince1900; }
    int Month() const { return monthSince0 + 1; }
    // "YYYY-MM-DD hh:mm:ss" as the captions show it.
    std::string FormatDateTime() const;
    // The five reserved bytes are all 0x00 or all 0xFF, as the player's validity test wants.
    bool HasUniformReserved() const;

    friend bool operator==(const MediaFrameHeader&, const MediaFrameHeader&) = default;
};

// nullopt when fewer than 24 bytes are given.
std::optional<MediaFrameHeader> ParseMediaFrameHeader(std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, kMediaFrameHeaderSize> SerializeMediaFrameHeader(const MediaFrameHeader& header);

enum class MediaFrameError {
    None,
    TooShort,    // fewer than 24 bytes: there is no header to read
    BadChannel,  // channel byte 4-254: names no channel and must never index one
};

struct MediaFrame {
    MediaFrameError error = MediaFrameError::None;
    MediaFrameHeader header;
    std::span<const std::uint8_t> data;  // the bytes after the header, inside the payload
};

// Splits a media payload into header and frame data; a payload that fails carries its error
// and is to be dropped.
MediaFrame ParseMediaFrame(std::span<const std::uint8_t> payload);

// The picture format in force after a frame: the frame's own index when it gives a size
// (0-3), else the one in force before (4 and 5 keep the size). nullopt while no frame has
// given a size yet: such a frame cannot be shown and is dropped.
std::optional<int> ResolvePictureFormat(std::optional<int> current, const MediaFrameHeader& header);

}  // namespace dvr
