#include "tools/dvr-sim/packet_writer.h"

#include "dvr/stream_format.h"

#include <algorithm>
#include <optional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace dvrsim {

PacketWriter::PacketWriter(Connection& connection, const Faults& faults) : connection_(connection), faults_(faults) {
    if (faults_.tinyWriteBytes > 0 || faults_.trickleAfterFrames > 0) {
        // Each piece its own segment, so the reader's reads are as small as the writes.
        const int on = 1;
        ::setsockopt(connection_.Fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
}

bool PacketWriter::SendHead(std::string_view head) { return !ended_ && connection_.SendAll(head); }

bool PacketWriter::Send(std::uint8_t connectionId, std::uint8_t type, std::span<const std::uint8_t> payload,
                        bool media) {
    if (ended_) {
        return false;
    }
    buffer_.clear();
    if (!dvr::AppendStreamPacket(buffer_, connectionId, type, payload)) {
        return false;
    }
    if (media) {
        ++mediaPackets_;
        if (faults_.hugeLengthEvery > 0 && mediaPackets_ % faults_.hugeLengthEvery == 0) {
            for (int i = 0; i < 4; ++i) {
                buffer_[6 + i] = static_cast<std::uint8_t>(kHugeDeclaredLength >> (24 - 8 * i));
            }
        }
        if (faults_.badEndMarkerEvery > 0 && mediaPackets_ % faults_.badEndMarkerEvery == 0) {
            buffer_.back() = 0xFE;
        }
    }
    AppendGarbage();
    return Write(buffer_);
}

bool PacketWriter::Pause(Clock::duration gap) {
    if (gap <= Clock::duration::zero()) {
        return !connection_.Closing();
    }
    // Commands wake the wait early: sleep on until the pause is over.
    const auto until = Clock::now() + gap;
    while (Clock::now() < until) {
        if (!connection_.WaitUntil(until, connection_.Control().changes)) {
            return false;
        }
    }
    return true;
}

void PacketWriter::AppendGarbage() {
    for (std::size_t i = 0; i < faults_.garbageBytes; ++i) {
        noise_ = noise_ * 1103515245u + 12345u;
        const std::uint32_t r = noise_ >> 16;
        // Often the marker byte, so the reader meets near misses of the start marker.
        auto byte = static_cast<std::uint8_t>(r % 4 == 0 ? 0xFB : r >> 8);
        const std::size_t n = buffer_.size();
        // Never a whole start marker: that would be a packet, not junk.
        if (byte == 0xFC && n >= 3 && buffer_[n - 1] == 0xFB && buffer_[n - 2] == 0xFB && buffer_[n - 3] == 0xFB) {
            byte = 0x00;
        }
        buffer_.push_back(byte);
    }
}

bool PacketWriter::Write(std::span<const std::uint8_t> bytes) {
    // The byte count at which a cut or a silence sets in, if it falls in these bytes.
    std::optional<std::uint64_t> limit;
    if (faults_.cutAfterBytes) {
        limit = *faults_.cutAfterBytes;
    }
    if (faults_.silentAfterBytes) {
        limit = std::min(limit.value_or(UINT64_MAX), *faults_.silentAfterBytes);
    }
    std::size_t allowed = bytes.size();
    if (limit) {
        allowed =
            static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), *limit - std::min(*limit, streamBytes_)));
    }

    // After so many frames a trickling stream sends a byte at a time, each after its pause.
    const bool trickling = faults_.trickleAfterFrames > 0 && mediaPackets_ > faults_.trickleAfterFrames;
    const std::size_t piece = trickling ? 1 : faults_.tinyWriteBytes > 0 ? faults_.tinyWriteBytes : allowed;
    const Clock::duration gap = trickling ? Clock::duration(faults_.trickleGap) : faults_.tinyWriteGap;
    for (std::size_t sent = 0; sent < allowed; sent += piece) {
        const std::size_t n = std::min(piece, allowed - sent);
        if (trickling && !Pause(gap)) {
            ended_ = true;
            return false;
        }
        if (!connection_.SendAll(bytes.subspan(sent, n))) {
            ended_ = true;
            return false;
        }
        streamBytes_ += n;
        if (!trickling && faults_.tinyWriteBytes > 0 && sent + n < allowed) {
            if (!Pause(gap)) {
                ended_ = true;
                return false;
            }
        }
    }
    if (allowed == bytes.size()) {
        return true;
    }
    ended_ = true;
    if (faults_.cutAfterBytes && streamBytes_ >= *faults_.cutAfterBytes) {
        connection_.Close();
    } else {
        connection_.HoldUntilPeerCloses();
    }
    return false;
}

}  // namespace dvrsim
