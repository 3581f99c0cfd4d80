// Feeds the packet reader a stream cut into reads at places the input chooses, and checks
// that the packets found do not depend on where the reads were cut.
#include "dvr/packet_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Holds its own copy of the payload, so packets can be compared after the reader that delivered
// them is gone.
struct Seen {
    dvr::PacketKind kind;
    dvr::StreamPacketHeader header;
    std::vector<std::uint8_t> payload;
    bool operator==(const Seen&) const = default;
};

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// Runs one reader over the whole input and returns its packets in order. The cuts must ascend and
// stay within size, because each read's length is an unsigned difference; an empty list feeds
// everything at once.
std::vector<Seen> Read(const std::uint8_t* data, std::size_t size, const std::vector<std::size_t>& cuts) {
    std::vector<Seen> seen;
    dvr::StreamPacketReader reader([&](const dvr::StreamPacket& p) {
        switch (p.kind) {
            case dvr::PacketKind::Status:
                Check(p.payload.size() == 1);
                break;
            case dvr::PacketKind::DvrInfo: {
                const auto info = dvr::ParseDvrInfoRecord(p.payload);
                Check(info.has_value());
                for (int ch = 0; ch < 4; ++ch) {
                    Check(info->ChannelTitle(ch).size() <= 8);
                }
                break;
            }
            case dvr::PacketKind::WrongDevice:
                // The payload is expected to be empty here whatever length the header declares.
                Check(p.payload.empty());
                break;
            case dvr::PacketKind::Media: {
                Check(p.payload.size() >= dvr::kMediaFrameHeaderSize);
                Check(p.payload.size() <= dvr::kMaxMediaPayloadLength);
                const dvr::MediaFrame frame = dvr::ParseMediaFrame(p.payload);
                // A media payload that does not parse as a frame is no failure; its size limits
                // were checked above.
                if (frame.error == dvr::MediaFrameError::None) {
                    Check(frame.data.size() == p.payload.size() - dvr::kMediaFrameHeaderSize);
                    (void)frame.header.FormatDateTime();
                }
                break;
            }
        }
        seen.push_back({p.kind, p.header, {p.payload.begin(), p.payload.end()}});
        return dvr::ReaderAction::Continue;
    });
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        reader.Feed({data + from, cut - from});
        from = cut;
    }
    // Delivers what follows the last cut, or the whole stream when there are no cuts.
    reader.Feed({data + from, size - from});
    Check(reader.PendingBytes() <= size);
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first two bytes choose the read size; the rest is the stream.
    const std::size_t step = 1 + ((std::size_t{data[0]} << 8) | data[1]) % 512;
    data += 2;
    size -= 2;
    std::vector<std::size_t> cuts;
    // Bytes 01 02 give a step of 1 + 258 % 512 = 259, so a 600-byte stream is cut at 259 and 518
    // and the last read has 82 bytes.
    for (std::size_t at = step; at < size; at += step) {
        cuts.push_back(at);
    }
    // The uncut run is the reference: a differing kind, header, payload byte or number of packets
    // aborts.
    Check(Read(data, size, cuts) == Read(data, size, {}));
    return 0;
}
