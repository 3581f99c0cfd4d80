#pragma once
// Finds the packets of a DVR response stream in network reads of any size. A read may hold
// several packets, a packet may span several reads and a read may end inside a header; the
// reader keeps what is incomplete for the next read and hands each whole packet, classified,
// to its handler. The client's session, its audio connection and the multi-viewer's views
// each own one reader per connection.
#include "dvr/media_frame.h"
#include "dvr/stream_format.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace dvr {

struct StreamPacket {
    PacketKind kind = PacketKind::Media;
    StreamPacketHeader header;
    // Status: the code byte; DvrInfo: the 34-byte record; Media: header and frame data;
    // WrongDevice: empty (the packet is reported as soon as its header is seen). The bytes
    // belong to the reader and are valid only during the handler's call.
    std::span<const std::uint8_t> payload;

    std::uint8_t StatusCode() const { return payload.empty() ? 0 : payload[0]; }
};

enum class ReaderAction {
    Continue,
    Stop,  // from the handler: the stream ends here; from Feed: the handler asked to stop
};

// Called once per whole packet, in stream order, on the thread that calls Feed. It must not
// call Feed or Reset of the same reader.
using PacketHandler = std::function<ReaderAction(const StreamPacket&)>;

// What the reader dropped, for diagnostics and tests.
struct PacketReaderStats {
    std::uint64_t packets = 0;           // handed to the handler
    std::uint64_t badEndMarkers = 0;     // media packets dropped for a wrong end marker
    std::uint64_t framingErrors = 0;     // headers declaring more than the largest frame
    std::uint64_t shortMediaPayloads = 0;  // media payloads with no room for a frame header
    std::uint64_t skippedBytes = 0;      // bytes outside any packet
};

class StreamPacketReader {
public:
    // A media packet longer than `maxPayloadLength` is a framing error: it is dropped and
    // the reader resynchronises at the next start marker. The limit never exceeds the
    // largest frame a header can declare.
    explicit StreamPacketReader(PacketHandler handler, std::uint32_t maxPayloadLength = kMaxMediaPayloadLength);

    // Takes the bytes of one read. Returns Stop when the handler asked to stop; the reader
    // has then forgotten everything it held, as after Reset.
    ReaderAction Feed(std::span<const std::uint8_t> bytes);

    // Forgets the leftover bytes and the packet in progress, and releases their memory;
    // called before each new login so nothing of an old stream reaches a new one.
    void Reset();

    // The header of the most recent packet found; its connection id is the CID that
    // commands and the audio login carry.
    const std::optional<StreamPacketHeader>& LastHeader() const { return lastHeader_; }
    const PacketReaderStats& Stats() const { return stats_; }
    // Bytes held for the next read (a partial header or a packet in progress).
    std::size_t PendingBytes() const { return leftover_.size() + collected_.size(); }

private:
    void Scan(const std::uint8_t* data, std::size_t size);
    ReaderAction FinishCollected(std::span<const std::uint8_t> bytes, std::size_t& used);
    // Hands a whole packet on (or drops it); false when the handler asked to stop.
    bool Deliver(PacketKind kind, const StreamPacketHeader& header, std::span<const std::uint8_t> payload,
                 const std::uint8_t* endMarker);
    void Forget();

    PacketHandler handler_;
    std::uint32_t maxPayloadLength_;

    std::vector<std::uint8_t> leftover_;   // at most a partial header, put in front of the next read
    std::vector<std::uint8_t> work_;       // leftover followed by a read
    std::vector<std::uint8_t> collected_;  // payload and end marker of the packet in progress
    bool inProgress_ = false;
    std::size_t expected_ = 0;  // payload length + end marker
    PacketKind collectingKind_ = PacketKind::Media;
    StreamPacketHeader collectingHeader_;
    bool stopped_ = false;

    std::optional<StreamPacketHeader> lastHeader_;
    PacketReaderStats stats_;
};

}  // namespace dvr
