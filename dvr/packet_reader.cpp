/*
 * Cuts a byte stream into packets across reads of any size. Feed first completes a packet already
 * being collected, then has Scan search the rest, with any leftover bytes put in front. Scan
 * either delivers a packet straight from the buffer, starts collecting one that is cut off, or
 * saves a tail too short to judge. Deliver makes the last checks and calls the handler, whose wish
 * to stop travels back to Feed, which then drops all held bytes.
 */
#include "dvr/packet_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dvr {
namespace {

bool IsMarker(const std::uint8_t* p, const std::array<std::uint8_t, 4>& marker) {
    return std::memcmp(p, marker.data(), marker.size()) == 0;
}

}  // namespace

StreamPacketReader::StreamPacketReader(PacketHandler handler, std::uint32_t maxPayloadLength)
    : handler_(std::move(handler)), maxPayloadLength_(std::min(maxPayloadLength, kMaxMediaPayloadLength)) {}

ReaderAction StreamPacketReader::Feed(std::span<const std::uint8_t> bytes) {
    stopped_ = false;
    if (inProgress_) {
        // With 1004 bytes expected and 600 collected, 404 are missing; a smaller read is only
        // appended.
        const std::size_t missing = expected_ - collected_.size();
        if (bytes.size() < missing) {
            collected_.insert(collected_.end(), bytes.begin(), bytes.end());
            return ReaderAction::Continue;
        }
        collected_.insert(collected_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(missing));
        // Cleared before the rest of the read is scanned, since Scan may set it again for the next
        // packet.
        inProgress_ = false;
        const std::size_t length = expected_ - kEndMarkerSize;
        const bool go = Deliver(collectingKind_, collectingHeader_, {collected_.data(), length},
                                collected_.data() + length);
        // Only now, because the handler's payload pointed into this buffer.
        collected_.clear();
        if (!go) {
            Forget();
            return ReaderAction::Stop;
        }
        // Whatever the end marker said, the packet's bytes are behind us: the rest of this
        // read is scanned now, so no packet that follows it is lost.
        bytes = bytes.subspan(missing);
    }
    if (bytes.empty()) {
        return ReaderAction::Continue;
    }
    if (leftover_.empty()) {
        Scan(bytes.data(), bytes.size());
    } else {
        // Joined in a separate buffer because a header may straddle two reads, and because Scan
        // writes leftover_ while still reading its input.
        work_.assign(leftover_.begin(), leftover_.end());
        work_.insert(work_.end(), bytes.begin(), bytes.end());
        leftover_.clear();
        Scan(work_.data(), work_.size());
    }
    if (stopped_) {
        Forget();
        return ReaderAction::Stop;
    }
    return ReaderAction::Continue;
}

void StreamPacketReader::Scan(const std::uint8_t* data, std::size_t size) {
    std::size_t pos = 0;
    // A packet is looked at once its header and first payload byte are there; anything
    // shorter waits for the next read.
    while (size - pos > kPacketHeaderSize) {
        // A start marker in the last kPacketHeaderSize bytes would lack its first payload byte, so
        // they are not searched. The loop condition keeps limit above pos.
        const std::size_t limit = size - kPacketHeaderSize;
        const void* hit = std::memchr(data + pos, kStartMarker[0], limit - pos);
        if (hit == nullptr) {
            stats_.skippedBytes += limit - pos;
            pos = limit;
            break;
        }
        const auto at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
        stats_.skippedBytes += at - pos;
        pos = at;
        if (!IsMarker(data + pos, kStartMarker)) {
            // Only one byte is skipped, as the real marker may begin at the very next one.
            ++stats_.skippedBytes;
            ++pos;
            continue;
        }
        const StreamPacketHeader header = *ParseStreamPacketHeader({data + pos + 4, 6});
        const PacketKind kind = ClassifyPacket(header.type, header.payloadLength);
        if (kind == PacketKind::Media && header.payloadLength > maxPayloadLength_) {
            // No frame is this long: the length is garbage. Look for the next start marker
            // (none can begin inside this one).
            ++stats_.framingErrors;
            stats_.skippedBytes += kStartMarker.size();
            pos += kStartMarker.size();
            continue;
        }
        // Set before delivery, so the handler already sees this header in LastHeader; a media
        // packet dropped later for its end marker also leaves its header here.
        lastHeader_ = header;
        const std::size_t payloadStart = pos + kPacketHeaderSize;
        std::size_t next = payloadStart;
        bool go = true;
        switch (kind) {
            case PacketKind::Status:
                go = Deliver(kind, header, {data + payloadStart, 1}, nullptr);
                next = payloadStart + 1;
                // Its end marker is not checked, but one that is there is no garbage.
                if (size - next >= kEndMarkerSize && IsMarker(data + next, kEndMarker)) {
                    next += kEndMarkerSize;
                }
                break;
            case PacketKind::WrongDevice:
                go = Deliver(kind, header, {}, nullptr);
                // Scanning resumes right after the header, whatever payload length it declares.
                break;
            case PacketKind::DvrInfo:
            case PacketKind::Media: {
                const std::size_t length = header.payloadLength;
                const std::size_t needed = length + kEndMarkerSize;
                const std::size_t available = size - payloadStart;
                if (available < needed) {
                    // For a payload of 1000 bytes with 600 at hand, 1004 are reserved and 600
                    // copied; Feed adds the other 404. Reserving once avoids reallocation as reads
                    // arrive.
                    collected_.reserve(needed);
                    collected_.assign(data + payloadStart, data + size);
                    expected_ = needed;
                    collectingKind_ = kind;
                    collectingHeader_ = header;
                    inProgress_ = true;
                    return;
                }
                go = Deliver(kind, header, {data + payloadStart, length}, data + payloadStart + length);
                next = payloadStart + needed;
                break;
            }
        }
        if (!go) {
            // Scan returns nothing, so this flag tells Feed to forget the held bytes and report
            // Stop.
            stopped_ = true;
            return;
        }
        pos = next;
    }
    // The loop ends with at most kPacketHeaderSize bytes left, so this copy stays small.
    leftover_.assign(data + pos, data + size);
}

// Only media packets have their end marker and minimum size checked here, so the other kinds may
// pass a null or unverified marker. A dropped packet also returns true: the stream goes on.
bool StreamPacketReader::Deliver(PacketKind kind, const StreamPacketHeader& header,
                                 std::span<const std::uint8_t> payload, const std::uint8_t* endMarker) {
    if (kind == PacketKind::Media) {
        if (!IsMarker(endMarker, kEndMarker)) {
            ++stats_.badEndMarkers;
            return true;
        }
        if (payload.size() < kMediaFrameHeaderSize) {
            ++stats_.shortMediaPayloads;
            return true;
        }
    }
    ++stats_.packets;
    return handler_(StreamPacket{kind, header, payload}) == ReaderAction::Continue;
}

// Keeps the buffers' capacity, the last header and the statistics, so these can still be read
// after a stop.
void StreamPacketReader::Forget() {
    leftover_.clear();
    work_.clear();
    collected_.clear();
    inProgress_ = false;
    expected_ = 0;
}

void StreamPacketReader::Reset() {
    // The buffers must be emptied first, since shrink_to_fit can only give up unused capacity. The
    // handler and the length limit stay, so the reader can be fed again.
    Forget();
    leftover_.shrink_to_fit();
    work_.shrink_to_fit();
    collected_.shrink_to_fit();
    lastHeader_.reset();
    stats_ = {};
}

}  // namespace dvr
