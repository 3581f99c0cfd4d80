/*
 * Translates between the DVR's packet bytes and the types the client works with. A receiver parses
 * the six bytes after a start marker, then classifies the packet by type and length, which tells
 * it whether the payload is a status code, an information record or media. AppendStreamPacket goes
 * the other way and frames a payload. All of it is stateless, so finding markers and gathering
 * split reads is up to the caller.
 */
#include "dvr/stream_format.h"

#include <algorithm>
#include <limits>

namespace dvr {

std::optional<StreamPacketHeader> ParseStreamPacketHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 6) {
        return std::nullopt;
    }
    return StreamPacketHeader{bytes[0], bytes[1], ReadBigEndian32(bytes.data() + 2)};
}

bool AppendStreamPacket(std::vector<std::uint8_t>& out, std::uint8_t connectionId, std::uint8_t type,
                        std::span<const std::uint8_t> payload) {
    if (payload.size() > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    const auto length = static_cast<std::uint32_t>(payload.size());
    out.insert(out.end(), kStartMarker.begin(), kStartMarker.end());
    out.push_back(connectionId);
    out.push_back(type);
    // Highest byte first: a length of 2072 (0x818) goes out as 00 00 08 18.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(length >> shift));
    }
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), kEndMarker.begin(), kEndMarker.end());
    return true;
}

PacketKind ClassifyPacket(std::uint8_t type, std::uint32_t payloadLength) {
    if (type == kStatusPacketType && payloadLength == 1) {
        return PacketKind::Status;
    }
    if (type == kInfoPacketType) {
        return payloadLength == kDvrInfoRecordSize ? PacketKind::DvrInfo : PacketKind::WrongDevice;
    }
    return PacketKind::Media;
}

std::optional<int> StatusMessageId(std::uint8_t code) {
    if (code >= 1 && code <= 8) {
        return 2035 + code;
    }
    return std::nullopt;
}

std::string DvrInfoRecord::ChannelTitle(int channel) const {
    if (channel < 0 || channel >= kChannelCount) {
        return {};
    }
    // Channel 2 starts at 2 + 2 x 8 = 18, and channel 3 ends at byte 33, the record's last.
    const auto* field = bytes.data() + 2 + static_cast<std::size_t>(channel) * kChannelTitleSize;
    std::size_t length = 0;
    // The length test must come first: a full 8-byte title has no NUL, and for channel 3 the next
    // byte lies outside the record.
    while (length < kChannelTitleSize && field[length] != 0) {
        ++length;
    }
    return std::string(reinterpret_cast<const char*>(field), length);
}

std::optional<DvrInfoRecord> ParseDvrInfoRecord(std::span<const std::uint8_t> payload) {
    if (payload.size() != kDvrInfoRecordSize) {
        return std::nullopt;
    }
    DvrInfoRecord record;
    std::copy(payload.begin(), payload.end(), record.bytes.begin());
    return record;
}

}  // namespace dvr
