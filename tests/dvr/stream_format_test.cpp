/*
 * Checks the basic rules of the stream: how a packet's kind follows from type and length, what
 * status codes mean, and how packet headers and information records are laid out in bytes. Parsers
 * return an empty result when the input is too short, so a caller has to test it before use. The
 * packet header handled here starts behind the start marker, while the function that appends a
 * packet writes both markers itself.
 */
#include "dvr/stream_format.h"

#include <gtest/gtest.h>

#include <vector>

using namespace dvr;

TEST(StreamFormat, ClassifiesByTypeThenLength) {
    struct Case {
        std::uint8_t type;
        std::uint32_t length;
        PacketKind kind;
    };
    // The type decides first and the length only within it: length 1 is a status for type 1, but a
    // wrong device for type 20 and media for type 0. Type 20 needs exactly 34 bytes.
    const Case cases[] = {
        {1, 1, PacketKind::Status},       {1, 2, PacketKind::Media},        {1, 0, PacketKind::Media},
        {20, 34, PacketKind::DvrInfo},    {20, 33, PacketKind::WrongDevice}, {20, 35, PacketKind::WrongDevice},
        {20, 1, PacketKind::WrongDevice}, {2, 34, PacketKind::Media},       {0, 1, PacketKind::Media},
        {255, 2072, PacketKind::Media},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyPacket(c.type, c.length), c.kind) << "type " << int{c.type} << " length " << c.length;
    }
}

TEST(StreamFormat, StatusCodesAndTheirMessages) {
    for (int code = 1; code <= 8; ++code) {
        // The message ids follow the codes without a gap, from 2036 for code 1 to 2043 for code 8.
        EXPECT_EQ(StatusMessageId(static_cast<std::uint8_t>(code)), 2035 + code);
    }
    // 10 ends a playback with a literal text; the undefined codes end without a message.
    for (int code : {0, 9, 10, 11, 255}) {
        EXPECT_FALSE(StatusMessageId(static_cast<std::uint8_t>(code)).has_value()) << code;
    }
    EXPECT_TRUE(IsEndOfFile(10));
    EXPECT_FALSE(IsEndOfFile(2));
}

TEST(StreamFormat, PacketHeaderLengthIsBigEndian) {
    const std::uint8_t bytes[] = {0x07, 0x02, 0x01, 0x02, 0x03, 0x04};
    // The four length bytes all differ, so any other byte order gives another number.
    const auto header = ParseStreamPacketHeader(bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->connectionId, 7);
    EXPECT_EQ(header->type, 2);
    EXPECT_EQ(header->payloadLength, 0x01020304u);
    // Five bytes cut off the last length byte, and no header is returned.
    EXPECT_FALSE(ParseStreamPacketHeader(std::span(bytes, 5)));
}

TEST(StreamFormat, AppendedPacketIsFramedAsOnTheWire) {
    std::vector<std::uint8_t> out;
    const std::uint8_t payload[] = {0xAA, 0xBB};
    // Two payload bytes make a packet of 4 + 6 + 2 + 4 = 16 bytes.
    ASSERT_TRUE(AppendStreamPacket(out, 9, 3, payload));
    const std::vector<std::uint8_t> expected = {0xFB, 0xFB, 0xFB, 0xFC, 9,    3,    0,    0,
                                                0,    2,    0xAA, 0xBB, 0xFB, 0xFB, 0xFB, 0xFD};
    EXPECT_EQ(out, expected);
}

TEST(DvrInfoRecord, TitlesStopAtNulOrAfterEightBytes) {
    // Two unread bytes, then four 8-byte titles; "Entrance" fills its field with no NUL.
    const std::uint8_t payload[34] = {0x12, 0x34,                                //
                                      'C', 'A', 'M', '1', 0, 'x', 'x', 'x',      //
                                      'E', 'n', 't', 'r', 'a', 'n', 'c', 'e',    //
                                      0,   'h', 'i', 'd', 'd', 'e', 'n', 0,      //
                                      'Y', 'a', 'r', 'd', 0,   0,   0,   0};
    const auto record = ParseDvrInfoRecord(payload);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ChannelTitle(0), "CAM1");
    EXPECT_EQ(record->ChannelTitle(1), "Entrance");
    // The field begins with a NUL, so the title is empty and the letters behind it must not show.
    EXPECT_EQ(record->ChannelTitle(2), "");
    EXPECT_EQ(record->ChannelTitle(3), "Yard");
    // An index outside 0 to 3 gives an empty title and reads nothing beyond the record.
    EXPECT_EQ(record->ChannelTitle(4), "");
    EXPECT_EQ(record->ChannelTitle(-1), "");
    // The record is 2 + 4 x 8 = 34 bytes; one less is refused whole, not read in part.
    EXPECT_FALSE(ParseDvrInfoRecord(std::span(payload, 33)));
}
