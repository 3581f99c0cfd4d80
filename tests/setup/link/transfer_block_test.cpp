#include "setup/link/transfer_block.h"

#include "setup/link/command_frames.h"
#include "tests/setup/link/record_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace setup;
using setup_test::PatternedRecord;

namespace {

// Every chunk of a packed record, numbered from 0, until the block is used up.
std::vector<std::string> AllChunks(TransferBlock& block) {
    std::vector<std::string> chunks;
    for (int number = 0; number < 200; ++number) {
        std::string chunk = block.BuildDataChunk(number);
        if (chunk.empty())
            break;
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

// The data packets of a write, as the DVR would send them back in a read.
std::vector<std::string> DataFrames(const SettingsRecord& record) {
    TransferBlock block;
    block.Pack(record);
    std::vector<std::string> frames;
    const auto chunks = AllChunks(block);
    for (std::size_t i = 0; i < chunks.size(); ++i)
        frames.push_back(BuildDataPacketFrame(static_cast<int>(i), chunks[i]));
    return frames;
}

// Stores a frame the way the read does: by the number it carries, without "X" and "Y".
void Receive(StoredPackets& packets, SettingsLayout layout, const std::string& frame) {
    const Reply reply = ParseReply(frame);
    const auto* packet = std::get_if<DataPacketReply>(&reply.fields);
    ASSERT_NE(packet, nullptr) << frame;
    packets.Store(layout, packet->number, std::string_view(frame).substr(1, frame.size() - 2));
}

std::string Chunk(const std::string& offset, const std::string& length) { return offset + length; }

}  // namespace

// Where each part's chunks start and end, and how many there are, in both layouts.
TEST(TransferBlock, ChunksFollowThePartsInOrder) {
    struct Case {
        SettingsLayout layout;
        std::size_t total;
        std::size_t lastEvent;
        const char* lastEventHead;
        std::size_t lastNetwork;
        const char* lastNetworkHead;
    };
    for (const Case& c : {Case{SettingsLayout::Old, 113, 99, "0A4002", 108, "146010"},
                          Case{SettingsLayout::New, 122, 103, "0A8002", 117, "14B004"}}) {
        TransferBlock block;
        block.Pack(PatternedRecord(c.layout));
        const auto chunks = AllChunks(block);
        ASSERT_EQ(chunks.size(), c.total);
        EXPECT_EQ(static_cast<int>(c.total), PacketTotal(c.layout));
        EXPECT_EQ(chunks[0].substr(0, 6), Chunk("0000", "10"));
        EXPECT_EQ(chunks[0].size(), 40u);
        EXPECT_EQ(chunks[7].substr(0, 6), Chunk("0070", "04"));
        EXPECT_EQ(chunks[8].substr(0, 6), Chunk("0400", "10")) << "the record part starts its slot";
        EXPECT_EQ(chunks[62].substr(0, 6), Chunk("0760", "05"));
        EXPECT_EQ(chunks[c.lastEvent].substr(0, 6), c.lastEventHead);
        EXPECT_EQ(chunks[c.lastEvent + 1].substr(0, 6), Chunk("0C00", "04"));
        EXPECT_EQ(chunks[c.lastEvent + 2].substr(0, 6), Chunk("1000", "08"));
        EXPECT_EQ(chunks[c.lastNetwork].substr(0, 6), c.lastNetworkHead);
        EXPECT_EQ(chunks.back().substr(0, 6), Chunk("1830", "10"));
        EXPECT_TRUE(block.AllPartsSent());
        EXPECT_EQ(block.BuildDataChunk(500), "") << "used up: nothing more, the cursor stays";
    }
}

// The worked example: packet 104 of a new-layout write carries the playback part.
TEST(TransferBlock, PlaybackPacketOfTheNewLayout) {
    SettingsRecord record = PatternedRecord(SettingsLayout::New);
    record.playback = {0x00, 0x01, 0x01, 0x00};
    TransferBlock block;
    block.Pack(record);
    for (int n = 0; n < 104; ++n)
        block.BuildDataChunk(n);
    const std::string chunk = block.BuildDataChunk(104);
    EXPECT_EQ(chunk, "0C0004000101008F");
    EXPECT_EQ(BuildDataPacketFrame(104, chunk), "X1500680C0004000101008FY");
}

TEST(TransferBlock, PackingAgainStartsOverAndKeepsAllPartsSent) {
    TransferBlock block;
    block.Pack(PatternedRecord(SettingsLayout::Old));
    const std::string first = block.BuildDataChunk(0);
    for (int n = 1; n < 50; ++n)
        block.BuildDataChunk(n);
    block.Pack(PatternedRecord(SettingsLayout::Old));
    EXPECT_EQ(block.BuildDataChunk(0), first);

    AllChunks(block);
    ASSERT_TRUE(block.AllPartsSent());
    block.Pack(PatternedRecord(SettingsLayout::Old));
    EXPECT_TRUE(block.AllPartsSent()) << "only the sender clears it when a write starts";
    block.ClearAllPartsSent();
    EXPECT_FALSE(block.AllPartsSent());
}

// What a write sends, received by a read, gives the same record back byte for byte,
// reserved bytes included, in both layouts.
TEST(TransferBlock, PackChunkUnpackRoundTrip) {
    for (SettingsLayout layout : {SettingsLayout::Old, SettingsLayout::New}) {
        const SettingsRecord sent = PatternedRecord(layout, 11);
        StoredPackets packets;
        for (const std::string& frame : DataFrames(sent))
            Receive(packets, layout, frame);

        SettingsRecord received = PatternedRecord(layout, 99);
        const SettingsRecord before = received;
        TransferBlock block;
        const UnpackResult result = UnpackSettingsBlock(block, packets, received);
        ASSERT_TRUE(result.ok()) << "problem " << int(result.problem) << " at " << result.packetNumber;
        for (int k = 0; k < kPartCount; ++k) {
            const ConstPartBytes want = sent.Part(static_cast<PartId>(k));
            const ConstPartBytes got = received.Part(static_cast<PartId>(k));
            EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin(), got.end())) << "part " << k;
        }
        const SettingsLayout other = layout == SettingsLayout::New ? SettingsLayout::Old : SettingsLayout::New;
        const ConstPartBytes was = before.Part(PartId::Event, other);
        const ConstPartBytes now = received.Part(PartId::Event, other);
        EXPECT_TRUE(std::equal(was.begin(), was.end(), now.begin())) << "the other layout's copy stays";
    }
}

// A read whose packets are not all there exactly once, sound and inside the block is
// refused with the packet at fault; the record and the block keep every byte.
TEST(TransferBlock, UnpackRefusesAnIncompleteOrDamagedRead) {
    const SettingsLayout layout = SettingsLayout::New;
    const auto frames = DataFrames(PatternedRecord(layout, 21));
    ASSERT_EQ(frames.size(), 122u);

    // A sound packet whose data run past the end of the block.
    std::string pastTheEnd = "X15003A1FF810";
    {
        unsigned sum = 0x15 + 0x00 + 0x3A + 0x1F + 0xF8 + 0x10;
        for (int i = 0; i < 16; ++i) {
            pastTheEnd += "AB";
            sum += 0xAB;
        }
        const char* digits = "0123456789ABCDEF";
        pastTheEnd += digits[(sum >> 4) & 0xF];
        pastTheEnd += digits[sum & 0xF];
        pastTheEnd += 'Y';
        ASSERT_TRUE(ParseReply(pastTheEnd).intact());
    }
    std::string badChecksum = frames[57];
    badChecksum[badChecksum.size() - 2] = badChecksum[badChecksum.size() - 2] == '0' ? '1' : '0';

    struct Case {
        const char* name;
        std::vector<std::string> frames;
        UnpackProblem problem;
        int number;
    };
    auto without = [&](int skip) {
        std::vector<std::string> out;
        for (int i = 0; i < 122; ++i)
            if (i != skip)
                out.push_back(frames[i]);
        return out;
    };
    auto replaced = [&](int at, std::string frame) {
        auto out = frames;
        out[at] = std::move(frame);
        return out;
    };
    auto withDuplicate = [&] {
        auto out = without(58);
        out.push_back(frames[57]);
        return out;
    };
    auto withStray = [&] {
        auto out = frames;
        out.push_back("X15007A0C0001009CY");
        return out;
    };
    const Case cases[] = {
        {"missing 57", without(57), UnpackProblem::Missing, 57},
        {"duplicated 57", withDuplicate(), UnpackProblem::Duplicated, 57},
        {"bad checksum in 57", replaced(57, badChecksum), UnpackProblem::Damaged, 57},
        {"number 122 in the new layout", withStray(), UnpackProblem::OutOfRange, 122},
        {"data past the block", replaced(58, pastTheEnd), UnpackProblem::OutOfRange, 58},
    };
    for (const Case& c : cases) {
        StoredPackets packets;
        for (const std::string& frame : c.frames) {
            const Reply reply = ParseReply(frame);
            if (const auto* packet = std::get_if<DataPacketReply>(&reply.fields))
                packets.Store(layout, packet->number, std::string_view(frame).substr(1, frame.size() - 2));
        }
        SettingsRecord record = PatternedRecord(layout, 42);
        const SettingsRecord before = record;
        TransferBlock block;
        block.Pack(before);
        const auto blockBefore = std::vector<std::uint8_t>(block.Bytes().begin(), block.Bytes().end());
        const UnpackResult result = UnpackSettingsBlock(block, packets, record);
        EXPECT_EQ(result.problem, c.problem) << c.name;
        EXPECT_EQ(result.packetNumber, c.number) << c.name;
        EXPECT_EQ(record, before) << c.name;
        EXPECT_TRUE(std::equal(blockBefore.begin(), blockBefore.end(), block.Bytes().begin())) << c.name;
    }
}

// A stored entry is checked whole: length, digits and checksum.
TEST(TransferBlock, CheckStoredPacket) {
    EXPECT_TRUE(CheckStoredPacket("1500680C0004000101008F").has_value());
    EXPECT_TRUE(CheckStoredPacket("1500680c0004000101008f").has_value()) << "either letter case";
    const char* refused[] = {
        "",                          // nothing received
        "1500680C0004000101008",     // one digit short
        "1500680C0004000101008F0",   // one digit long
        "1500680C0004000101009F",    // wrong checksum
        "1500680C00040001G1008F",    // not a hex digit
        "1600680C0004000101008F",    // not a data packet
        "1500680C00",                // too short for its length field
    };
    for (const char* entry : refused)
        EXPECT_FALSE(CheckStoredPacket(entry).has_value()) << '"' << entry << '"';
}

// Packets of an earlier read never fill in for ones this read did not get.
TEST(TransferBlock, ResetForgetsTheEarlierRead) {
    const SettingsLayout layout = SettingsLayout::Old;
    StoredPackets packets;
    for (const std::string& frame : DataFrames(PatternedRecord(layout)))
        Receive(packets, layout, frame);
    packets.Store(layout, 500, "15");
    packets.Reset();
    EXPECT_EQ(packets.TimesReceived(layout, 0), 0);
    EXPECT_EQ(packets.Entry(layout, 0), "");
    EXPECT_FALSE(packets.OutOfRangeNumber().has_value());

    SettingsRecord record;
    record.layout = layout;
    TransferBlock block;
    EXPECT_EQ(UnpackSettingsBlock(block, packets, record).problem, UnpackProblem::Missing);
}
