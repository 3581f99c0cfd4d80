#pragma once
// Packet framing of the DVR's response streams: markers, the packet header, how a packet
// is classified, the status codes and the DVR information record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dvr {

inline constexpr std::array<std::uint8_t, 4> kStartMarker{0xFB, 0xFB, 0xFB, 0xFC};
inline constexpr std::array<std::uint8_t, 4> kEndMarker{0xFB, 0xFB, 0xFB, 0xFD};

// Start marker, connection id, type and the 4-byte length.
inline constexpr std::size_t kPacketHeaderSize = 10;
inline constexpr std::size_t kEndMarkerSize = 4;
// Header and end marker around a payload.
inline constexpr std::size_t kPacketOverhead = kPacketHeaderSize + kEndMarkerSize;

inline constexpr std::uint8_t kStatusPacketType = 1;
inline constexpr std::uint8_t kInfoPacketType = 20;

// The 6 bytes after the start marker; the length is big-endian on the wire.
struct StreamPacketHeader {
    std::uint8_t connectionId = 0;  // the CID that commands and the audio login carry
    std::uint8_t type = 0;
    std::uint32_t payloadLength = 0;

    friend bool operator==(const StreamPacketHeader&, const StreamPacketHeader&) = default;
};

// Reads the 6 header bytes that follow a start marker; nullopt when fewer are given.
std::optional<StreamPacketHeader> ParseStreamPacketHeader(std::span<const std::uint8_t> bytes);

// Appends one whole packet (markers, header with the payload's length, payload) to `out`;
// what the DVR simulator and the benchmarks send. False, appending nothing, when the
// payload is longer than a 32-bit length can say.
bool AppendStreamPacket(std::vector<std::uint8_t>& out, std::uint8_t connectionId, std::uint8_t type,
                        std::span<const std::uint8_t> payload);

enum class PacketKind {
    Status,       // type 1, length 1: the payload byte is a status code
    DvrInfo,      // type 20, length 34: a DvrInfoRecord
    WrongDevice,  // type 20, any other length: not a KTR-204
    Media,        // everything else: a MediaFrameHeader and frame data
};

// The first matching row wins: a type-1 packet of another length is media, and so is a
// packet of another type that happens to be 34 bytes long.
PacketKind ClassifyPacket(std::uint8_t type, std::uint32_t payloadLength);

// Status codes: the single payload byte of a status packet.
enum class StreamStatusCode : std::uint8_t {
    UnknownUser = 1,
    WrongPassword = 2,
    ProtocolVersion = 3,
    ClientLimit = 4,
    SuperUserExists = 5,
    NoVideoData = 6,
    NoVideoChannel = 7,
    OtherError = 8,
    EndOfFile = 10,  // a played file ended; every other code ends the stream as a failure
};

// Code 10 ends a playback normally; every other code ends the stream with an error.
constexpr bool IsEndOfFile(std::uint8_t code) { return code == static_cast<std::uint8_t>(StreamStatusCode::EndOfFile); }

// The client's string id of the message for a code (2036-2043 for codes 1-8); nullopt for
// the codes that end the stream without a message (0, 9, 11-255) and for 10, whose text
// is not a string resource (kEndOfFileText).
std::optional<int> StatusMessageId(std::uint8_t code);

inline constexpr const char* kEndOfFileText = "The end!!";
inline constexpr const char* kWrongDeviceText = "The DVR is not KTR-204!!";

// The 34-byte payload of the information packet: 2 unread bytes, then four 8-byte titles.
inline constexpr std::size_t kDvrInfoRecordSize = 34;
inline constexpr std::size_t kChannelTitleSize = 8;
inline constexpr int kChannelCount = 4;

struct DvrInfoRecord {
    std::array<std::uint8_t, kDvrInfoRecordSize> bytes{};

    // The title of channel 0-3: up to its first NUL, never more than its 8 bytes. Empty
    // for a channel outside 0-3.
    std::string ChannelTitle(int channel) const;
};

// nullopt unless exactly 34 bytes are given.
std::optional<DvrInfoRecord> ParseDvrInfoRecord(std::span<const std::uint8_t> payload);

// Big-endian helpers shared by the formats of this library.
constexpr std::uint16_t ReadBigEndian16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
constexpr std::uint32_t ReadBigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

}  // namespace dvr
