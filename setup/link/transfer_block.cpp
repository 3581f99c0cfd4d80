/*
 * Turns a settings record into numbered, checksummed packets and back. To send, `Pack` lays the
 * parts out in the block and `BuildDataChunk` then hands them out one chunk per call, advancing a
 * cursor kept per part, so `Pack` has to come first. To receive, `StoredPackets` only files the
 * raw entries by number. `UnpackSettingsBlock` later decodes them all with `CheckStoredPacket`
 * before it changes a byte of the block, and the record is filled from the block last.
 */
#include "setup/link/transfer_block.h"

#include "setup/link/hex_text.h"

#include <algorithm>

namespace setup {

namespace {

constexpr std::uint8_t kDataPacketCode = 0x15;

// Rounds up: 16 bytes take one packet, 17 take two. Applied per part, because a packet never spans
// two parts.
constexpr int PacketsOf(std::size_t bytes) { return static_cast<int>((bytes + kMaxChunkSize - 1) / kMaxChunkSize); }

constexpr int CountPackets(SettingsLayout layout) {
    int total = 0;
    for (int k = 0; k < kPartCount; ++k)
        total += PacketsOf(PartSize(static_cast<PartId>(k), layout));
    return total;
}
// The tables in `StoredPackets` are sized with these same two numbers. If a part size changes, the
// build stops here; otherwise packets past the table's end would count as missing and no read
// could succeed.
static_assert(CountPackets(SettingsLayout::Old) == 113);
static_assert(CountPackets(SettingsLayout::New) == 122);

std::size_t SlotOffset(int k) { return static_cast<std::size_t>(k) * kTransferSlotSize; }

}  // namespace

int PacketTotal(SettingsLayout layout) { return CountPackets(layout); }

void TransferBlock::Pack(const SettingsRecord& record) {
    for (int k = 0; k < kPartCount; ++k) {
        // The layout in use decides the size. A part must fit its slot, since the copy below would
        // otherwise run into the next one.
        const ConstPartBytes part = record.Part(static_cast<PartId>(k));
        partRemaining_[k] = static_cast<std::int16_t>(part.size());
        partChunkIndex_[k] = 0;
        std::copy(part.begin(), part.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(SlotOffset(k)));
    }
}

std::string TransferBlock::BuildDataChunk(int packetNumber) {
    // Parts go out in order, because a finished part has 0 left and is skipped. Before the first
    // `Pack` all counts are 0, so the result is empty.
    const auto slot = std::find_if(partRemaining_.begin(), partRemaining_.end(), [](std::int16_t n) { return n > 0; });
    if (slot == partRemaining_.end())
        return {};
    const int k = static_cast<int>(slot - partRemaining_.begin());
    // For part 1 with three chunks already taken this is 1024 + 3 * 16 = 1072, sent as 0430.
    const std::size_t position = SlotOffset(k) + static_cast<std::size_t>(partChunkIndex_[k]) * kMaxChunkSize;
    std::size_t length = kMaxChunkSize;
    // Exactly 16 bytes left belong to the other branch, so no empty chunk follows. A 40-byte part
    // goes out as 16, 16 and 8.
    if (partRemaining_[k] > static_cast<std::int16_t>(kMaxChunkSize)) {
        partRemaining_[k] = static_cast<std::int16_t>(partRemaining_[k] - kMaxChunkSize);
        ++partChunkIndex_[k];
    } else {
        // The part's last 1 to 16 bytes.
        length = static_cast<std::size_t>(partRemaining_[k]);
        partRemaining_[k] = 0;
        if (k == kPartCount - 1)
            allPartsSent_ = true;
    }

    hex::FieldWriter chunk;
    // These two enter the checksum but not the returned text, so the frame built around the chunk
    // must carry the same `packetNumber`.
    chunk.CountByte(kDataPacketCode).CountWord(static_cast<std::uint16_t>(packetNumber));
    chunk.Word(static_cast<std::uint16_t>(position)).Byte(static_cast<std::uint8_t>(length));
    for (std::size_t i = 0; i < length; ++i)
        chunk.Byte(bytes_[position + i]);
    return chunk.FinishWithChecksum();
}

void TransferBlock::Write(std::size_t offset, std::span<const std::uint8_t> data) {
    // Also keeps the subtraction below from wrapping. At offset 8190, 16 bytes are cut to 2.
    if (offset >= bytes_.size())
        return;
    const std::size_t count = std::min(data.size(), bytes_.size() - offset);
    std::copy_n(data.begin(), count, bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void TransferBlock::CopyInto(SettingsRecord& record) const {
    for (int k = 0; k < kPartCount; ++k) {
        // The size follows `record.layout`, so the layout must be set before the copy.
        PartBytes part = record.Part(static_cast<PartId>(k));
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(SlotOffset(k)), part.size(), part.begin());
    }
}

void StoredPackets::Reset() {
    for (Table* table : {&oldTable_, &newTable_}) {
        // Entries are emptied, not removed: the table's length is what `Store` checks numbers
        // against.
        for (std::string& entry : table->entries)
            entry.clear();
        std::fill(table->received.begin(), table->received.end(), 0);
    }
    outOfRange_.reset();
}

bool StoredPackets::Store(SettingsLayout layout, int number, std::string_view entry) {
    Table& table = TableOf(layout);
    if (number < 0 || number >= static_cast<int>(table.entries.size())) {
        // Only the first stray number is kept. The engine passes -1 for a packet whose number
        // can't be read, which lands here too.
        if (!outOfRange_)
            outOfRange_ = number;
        return false;
    }
    // A repeat replaces the text, but the count goes to 2 and the unpacking refuses it.
    table.entries[static_cast<std::size_t>(number)] = std::string(entry);
    ++table.received[static_cast<std::size_t>(number)];
    return true;
}

const std::string& StoredPackets::Entry(SettingsLayout layout, int number) const {
    // `at` throws for a number outside the table, so check with `TimesReceived` first.
    return TableOf(layout).entries.at(static_cast<std::size_t>(number));
}

int StoredPackets::TimesReceived(SettingsLayout layout, int number) const {
    const Table& table = TableOf(layout);
    if (number < 0 || number >= static_cast<int>(table.received.size()))
        return 0;
    return table.received[static_cast<std::size_t>(number)];
}

std::optional<StoredPacketData> CheckStoredPacket(std::string_view entry) {
    // "15", number (4), offset (4), length (2), data (2 per byte), checksum (2).
    constexpr std::size_t kHeader = 12;
    const auto length = hex::ReadField(entry, 10, 2);
    // A length of 16 needs 12 + 32 + 2 = 46 characters. The digit check makes the unchecked
    // dereferences below valid.
    if (!length || entry.size() != kHeader + 2 * *length + 2 || !hex::AllDigits(entry))
        return std::nullopt;
    if (hex::ReadField(entry, 0, 2) != kDataPacketCode)
        return std::nullopt;
    unsigned sum = 0;
    for (std::size_t pos = 0; pos < entry.size() - 2; pos += 2)
        sum += *hex::ReadField(entry, pos, 2);
    // The low byte of the sum of all bytes before the checksum. In "150000000001FF15", 15 + 01 +
    // FF is 115 in hex, so the checksum is 15.
    if ((sum & 0xFF) != *hex::ReadField(entry, entry.size() - 2, 2))
        return std::nullopt;
    StoredPacketData packet;
    packet.offset = static_cast<std::uint16_t>(*hex::ReadField(entry, 6, 4));
    packet.data.reserve(*length);
    for (std::size_t j = 0; j < *length; ++j)
        packet.data.push_back(static_cast<std::uint8_t>(*hex::ReadField(entry, kHeader + 2 * j, 2)));
    return packet;
}

UnpackResult UnpackSettingsBlock(TransferBlock& block, const StoredPackets& packets, SettingsRecord& record) {
    if (const auto stray = packets.OutOfRangeNumber())
        return {UnpackProblem::OutOfRange, *stray};
    const SettingsLayout layout = record.layout;
    const int total = PacketTotal(layout);
    // Decoded packets wait here, so a bad one at the end of the table still leaves the block
    // untouched.
    std::vector<StoredPacketData> decoded;
    decoded.reserve(static_cast<std::size_t>(total));
    for (int index = 0; index < total; ++index) {
        const int received = packets.TimesReceived(layout, index);
        if (received == 0)
            return {UnpackProblem::Missing, index};
        if (received > 1)
            return {UnpackProblem::Duplicated, index};
        const std::string& entry = packets.Entry(layout, index);
        auto packet = CheckStoredPacket(entry);
        // The number inside the entry must also match the place it was stored under.
        if (!packet || hex::ReadField(entry, 2, 4) != static_cast<std::uint32_t>(index))
            return {UnpackProblem::Damaged, index};
        // Offset 8190 with 16 bytes ends at 8206 and is refused; `Write` alone would silently drop
        // the excess.
        if (packet->offset + packet->data.size() > kTransferBlockSize)
            return {UnpackProblem::OutOfRange, index};
        decoded.push_back(std::move(*packet));
    }
    // Where the bytes go is decided by each packet's offset, not its number; with two
    // packets for the same offset the later number wins.
    for (const StoredPacketData& packet : decoded)
        block.Write(packet.offset, packet.data);
    // Part bytes that no packet covered come from the block's earlier contents, which is why a
    // read clears the block at its start.
    block.CopyInto(record);
    return {};
}

}  // namespace setup
