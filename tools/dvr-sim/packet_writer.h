#pragma once
// Writes the packets of one response stream to its connection, and shows the stream faults
// it was given on the way: junk between packets, wrong end markers, huge declared lengths,
// tiny pieces, a cut or a silence after so many bytes, a trickle after so many frames.
#include "tools/dvr-sim/config.h"
#include "tools/dvr-sim/connection.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace dvrsim {

// The length a "huge" media packet declares: far beyond the largest frame a header allows.
inline constexpr std::uint32_t kHugeDeclaredLength = 0xFFFFFFF0u;

class PacketWriter {
public:
    PacketWriter(Connection& connection, const Faults& faults);

    // The HTTP response head; it does not count as stream bytes.
    bool SendHead(std::string_view head);

    // One packet. Media packets are the ones the per-packet faults hit. False once the stream
    // has ended: the peer went away, the connection is closing, it was cut, or it fell silent
    // (then only after the peer closed).
    bool Send(std::uint8_t connectionId, std::uint8_t type, std::span<const std::uint8_t> payload, bool media);

    std::uint64_t StreamBytes() const { return streamBytes_; }

private:
    bool Write(std::span<const std::uint8_t> bytes);
    // Waits `gap` unless the connection closes first; false when it closed.
    bool Pause(Clock::duration gap);
    void AppendGarbage();

    Connection& connection_;
    Faults faults_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t streamBytes_ = 0;
    std::uint64_t mediaPackets_ = 0;
    std::uint32_t noise_ = 0x12345678;  // the junk's generator state
    bool ended_ = false;
};

}  // namespace dvrsim
