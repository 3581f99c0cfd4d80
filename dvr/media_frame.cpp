/*
 * Converts the frame header between its 24 wire bytes and the struct, and reads event bits, date
 * and picture format from it. ParseMediaFrame is the entry for a whole payload: it parses the
 * header, rejects a bad channel and then exposes the rest as a view, so the payload must outlive
 * the frame. Header parsing itself accepts any field values.
 */
#include "dvr/media_frame.h"

#include "dvr/stream_format.h"

#include <cstdio>

namespace dvr {

// The range test comes before the shift, which would be undefined for a negative count. In a quad
// frame channel 2 uses bit 4, mask 0x10.
bool MediaFrameHeader::MotionOn(int ch) const {
    if (ch < 0 || ch >= 4) {
        return false;
    }
    if (IsQuad()) {
        return ((quadEvents >> (2 * ch)) & 1) != 0;
    }
    return ch == channel && (flags & 0x08) != 0;
}

// Works like MotionOn, one bit higher in a quad frame: channel 2 uses bit 5, mask 0x20.
bool MediaFrameHeader::SensorOn(int ch) const {
    if (ch < 0 || ch >= 4) {
        return false;
    }
    if (IsQuad()) {
        return ((quadEvents >> (2 * ch + 1)) & 1) != 0;
    }
    return ch == channel && (flags & 0x10) != 0;
}

std::string MediaFrameHeader::FormatDateTime() const {
    char text[64];
    // The fields are printed unchecked, so a month byte of 255 shows as 256; even such values fit
    // the buffer.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", Year(), Month(), int{day}, int{hour},
                  int{minute}, int{second});
    return text;
}

bool MediaFrameHeader::HasUniformReserved() const {
    const std::uint8_t bytes[] = {reserved2, reserved8, reserved11, reserved14, reserved18};
    for (std::uint8_t b : bytes) {
        // Comparing with the first byte rejects a mix of 0x00 and 0xFF; the final test rejects
        // other uniform values.
        if (b != bytes[0]) {
            return false;
        }
    }
    return bytes[0] == 0x00 || bytes[0] == 0xFF;
}

std::optional<MediaFrameHeader> ParseMediaFrameHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMediaFrameHeaderSize) {
        return std::nullopt;
    }
    const std::uint8_t* b = bytes.data();
    MediaFrameHeader h;
    h.channel = b[0];
    h.kind = b[1];
    h.reserved2 = b[2];
    h.flags = b[3];
    h.dataUnits = ReadBigEndian16(b + 4);
    h.yearSince1900 = b[6];
    h.monthSince0 = b[7];
    h.reserved8 = b[8];
    h.day = b[9];
    h.hour = b[10];
    h.reserved11 = b[11];
    h.minute = b[12];
    h.second = b[13];
    h.reserved14 = b[14];
    h.quadEvents = b[15];
    // The time stamp's halves are apart, with bytes 18 and 19 between them. High 1 and low 2
    // combine to 65538 in TimeStamp.
    h.timeStampHigh = ReadBigEndian16(b + 16);
    h.reserved18 = b[18];
    h.videoLoss = b[19];
    h.timeStampLow = ReadBigEndian16(b + 20);
    h.tail = {b[22], b[23]};
    return h;
}

// The order of this list is the wire layout and must match the offsets in ParseMediaFrameHeader,
// or copied headers would change.
std::array<std::uint8_t, kMediaFrameHeaderSize> SerializeMediaFrameHeader(const MediaFrameHeader& h) {
    auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
    return {h.channel,   h.kind,       h.reserved2, h.flags,  hi(h.dataUnits),     lo(h.dataUnits),
            h.yearSince1900, h.monthSince0, h.reserved8, h.day, h.hour,             h.reserved11,
            h.minute,    h.second,     h.reserved14, h.quadEvents, hi(h.timeStampHigh), lo(h.timeStampHigh),
            h.reserved18, h.videoLoss, hi(h.timeStampLow), lo(h.timeStampLow), h.tail[0], h.tail[1]};
}

MediaFrame ParseMediaFrame(std::span<const std::uint8_t> payload) {
    MediaFrame frame;
    const auto header = ParseMediaFrameHeader(payload);
    if (!header) {
        frame.error = MediaFrameError::TooShort;
        return frame;
    }
    // Stored before the channel check, so a BadChannel result still carries the header, but no
    // data.
    frame.header = *header;
    if (header->channel >= kChannelCount && !header->IsQuad()) {
        frame.error = MediaFrameError::BadChannel;
        return frame;
    }
    frame.data = payload.subspan(kMediaFrameHeaderSize);
    return frame;
}

std::optional<int> ResolvePictureFormat(std::optional<int> current, const MediaFrameHeader& header) {
    const int index = header.PictureFormatIndex();
    // Flags 0x40 give index 2, a new size; flags 0x44 give 2 + 2 = 4 and keep the current one.
    if (index <= 3) {
        return index;
    }
    return current;
}

}  // namespace dvr
