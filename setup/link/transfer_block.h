#pragma once
// The 8192-byte image of the record that travels to and from the DVR, cut into data
// packets of at most 16 bytes.
//
// The block has eight slots of 1024 bytes; slot k (0-6) holds part k of the record from
// its first byte, in the layout in use when packing or unpacking. Slot 7 and the bytes of
// each slot behind its part are never sent and never read. A whole transfer is 113 data
// packets in the old layout and 122 in the new.
#include "setup/link/settings_record.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

inline constexpr std::size_t kTransferBlockSize = 8192;
inline constexpr std::size_t kTransferSlotSize = 1024;
inline constexpr std::size_t kMaxChunkSize = 16;

// Data packets of a whole transfer: 113 (old) or 122 (new).
int PacketTotal(SettingsLayout layout);

class TransferBlock {
public:
    // Copies the record's parts (layout in use) into their slots and starts the chunking
    // over at the camera part. Leaves `AllPartsSent` as it is.
    void Pack(const SettingsRecord& record);

    // The next chunk as the tail of a data packet frame: block offset (4 hex digits),
    // length (2), the bytes (2 each) and the frame's checksum (2), which covers the
    // frame's command code and `packetNumber` too. Empty when every part has been taken;
    // the cursor then stays as it is.
    std::string BuildDataChunk(int packetNumber);

    // Set once the system part's last chunk has been taken; the serial sender clears it
    // when a write starts.
    bool AllPartsSent() const { return allPartsSent_; }
    void ClearAllPartsSent() { allPartsSent_ = false; }

    // All bytes zero (a serial read starts from an empty block).
    void Clear() { bytes_.fill(0); }

    // Writes `data` at `offset`; bytes that would lie past the block are dropped.
    void Write(std::size_t offset, std::span<const std::uint8_t> data);
    // Copies every part from its slot into the record (event and network into the copies
    // of the record's layout).
    void CopyInto(SettingsRecord& record) const;

    std::span<const std::uint8_t, kTransferBlockSize> Bytes() const { return bytes_; }

private:
    std::array<std::uint8_t, kTransferBlockSize> bytes_{};
    std::array<std::int16_t, kPartCount> partRemaining_{};
    std::array<std::int16_t, kPartCount> partChunkIndex_{};
    bool allPartsSent_ = false;
};

// The data packets received during one read, by packet number, in the table of the
// layout the DVR announced. Each entry is the DVR's frame without its "X" and "Y", so it
// begins with the command code "15".
//
// A read starts by clearing them: a packet the DVR did not send in this read must not be
// filled from an earlier one. Every packet received is remembered, also one numbered
// outside the table and one received twice, so that the unpacking can refuse them.
class StoredPackets {
public:
    // Forgets every entry (start of a read).
    void Reset();
    // Keeps a received packet; false when its number is outside the layout's table
    // (such a packet is still remembered, and refuses the unpacking).
    bool Store(SettingsLayout layout, int number, std::string_view entry);

    const std::string& Entry(SettingsLayout layout, int number) const;
    int TimesReceived(SettingsLayout layout, int number) const;
    // The first packet number outside the table that arrived in this read.
    std::optional<int> OutOfRangeNumber() const { return outOfRange_; }

private:
    struct Table {
        std::vector<std::string> entries;
        std::vector<int> received;
    };
    Table& TableOf(SettingsLayout layout) { return layout == SettingsLayout::New ? newTable_ : oldTable_; }
    const Table& TableOf(SettingsLayout layout) const {
        return layout == SettingsLayout::New ? newTable_ : oldTable_;
    }

    Table oldTable_{std::vector<std::string>(113), std::vector<int>(113)};
    Table newTable_{std::vector<std::string>(122), std::vector<int>(122)};
    std::optional<int> outOfRange_;
};

// A stored data packet, decoded: its block offset and bytes.
struct StoredPacketData {
    std::uint16_t offset = 0;
    std::vector<std::uint8_t> data;
};

// Decodes one stored entry ("15" + number + offset + length + data + checksum). Nothing
// when the entry is empty, has a character that is not a hex digit, is not exactly as
// long as its length field says, or its checksum is wrong.
std::optional<StoredPacketData> CheckStoredPacket(std::string_view entry);

enum class UnpackProblem {
    None,
    Missing,      // the DVR sent no packet with this number
    Duplicated,   // the DVR sent this number more than once
    Damaged,      // malformed, or its checksum is wrong
    OutOfRange,   // a number outside the table, or data reaching past the block
};

struct UnpackResult {
    UnpackProblem problem = UnpackProblem::None;
    int packetNumber = -1;  // the packet of the problem
    bool ok() const { return problem == UnpackProblem::None; }
};

// Checks every stored packet of the record's layout (113 or 122) and, only when all are
// sound, writes their bytes into the block and copies the block into the record. On a
// problem neither the block nor the record changes; the caller reports the packet.
UnpackResult UnpackSettingsBlock(TransferBlock& block, const StoredPackets& packets, SettingsRecord& record);

}  // namespace setup
