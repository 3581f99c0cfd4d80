/*
 * Checks how the 24-byte header of a media frame is decoded and written back, how a payload is
 * split into header and data, and how a frame's picture format index turns into the size in force.
 * The input is hand-written bytes, so the expected values do not lean on the serializer. A frame
 * with channel byte 255 carries event bits for several channels, while a frame of a single channel
 * speaks for itself alone. The last test passes each result into the next call, so the order of
 * its steps matters.
 */
#include "dvr/media_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace dvr;

namespace {

// A quad key frame of 2006-11-05 09:30:00 with one 32-byte unit of data: picture format 1,
// sensor on channel 0 and motion on channel 1 (byte 15 = 0x06), video lost on channel 3.
constexpr std::array<std::uint8_t, 24> kQuadHeader = {
    0xFF, 0x00, 0x00, 0x02, 0x00, 0x01, 106,  10,   0x00, 5,    9,    0x00,
    30,   0,    0x00, 0x06, 0x12, 0x34, 0x00, 0x08, 0x56, 0x78, 0xEE, 0xEF,
};

// Everything except byte 0 and byte 3 stays zero, so what a test then sees can only come from the
// channel or the flags.
std::array<std::uint8_t, 24> HeaderWithFlags(std::uint8_t channel, std::uint8_t flags) {
    std::array<std::uint8_t, 24> h{};
    h[0] = channel;
    h[3] = flags;
    return h;
}

}  // namespace

TEST(MediaFrameHeader, ReadsEveryFieldOfAQuadFrame) {
    const auto h = ParseMediaFrameHeader(kQuadHeader);
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->IsQuad());
    EXPECT_TRUE(h->IsKeyFrame());
    EXPECT_EQ(h->PictureFormatIndex(), 1);
    EXPECT_EQ(h->DataLength(), 32u);
    // The year is counted from 1900 and the month from 0: bytes 106, 10, 5 give 2006-11-05.
    EXPECT_EQ(h->FormatDateTime(), "2006-11-05 09:30:00");
    // The stamp is stored in two halves, 0x1234 at bytes 16 and 17 and 0x5678 at bytes 20 and 21,
    // with the video loss bits between them.
    EXPECT_EQ(h->TimeStamp(), 0x12345678u);
    EXPECT_TRUE(h->SensorOn(0));
    EXPECT_FALSE(h->MotionOn(0));
    EXPECT_TRUE(h->MotionOn(1));
    EXPECT_FALSE(h->SensorOn(1));
    EXPECT_FALSE(h->MotionOn(2));
    EXPECT_TRUE(h->VideoLost(3));
    EXPECT_FALSE(h->VideoLost(0));
    EXPECT_TRUE(h->HasUniformReserved());
}

TEST(MediaFrameHeader, SerializeGivesBackEveryByteIncludingReservedOnes) {
    std::array<std::uint8_t, 24> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The values run from 0xA0 to 0xB7 without a repeat, so a byte that is lost or swapped
        // shows up in the comparison.
        bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    const auto h = ParseMediaFrameHeader(bytes);
    ASSERT_TRUE(h);
    EXPECT_EQ(SerializeMediaFrameHeader(*h), bytes);
    EXPECT_FALSE(h->HasUniformReserved());
}

TEST(MediaFrameHeader, PictureFormatIndexFromBitsOneTwoAndSix) {
    struct Case {
        std::uint8_t flags;
        int index;
    };
    // Bits 0, 3, 4, 5 and 7 do not take part.
    const Case cases[] = {{0x00, 0}, {0x02, 1}, {0x04, 2}, {0x06, 3}, {0x42, 3}, {0x40, 2},
                          {0x44, 4}, {0x46, 5}, {0xB9, 0}, {0xBB, 1}};
    // Bit 1 adds 1, bits 2 and 6 add 2 each: 0x46 gives 1 + 2 + 2 = 5.
    for (const Case& c : cases) {
        const auto h = ParseMediaFrameHeader(HeaderWithFlags(0, c.flags));
        EXPECT_EQ(h->PictureFormatIndex(), c.index) << "flags " << int{c.flags};
    }
}

TEST(MediaFrameHeader, ChannelFrameEventsComeFromItsFlagsForItsOwnChannel) {
    const auto h = *ParseMediaFrameHeader(HeaderWithFlags(2, 0x08 | 0x10 | 0x20));
    EXPECT_TRUE(h.MotionOn(2));
    EXPECT_TRUE(h.SensorOn(2));
    EXPECT_TRUE(h.RecordMark());
    EXPECT_FALSE(h.MotionOn(1));
    EXPECT_FALSE(h.SensorOn(3));
    // Byte 15 belongs to quad frames only.
    auto bytes = HeaderWithFlags(2, 0);
    bytes[15] = 0xFF;
    EXPECT_FALSE(ParseMediaFrameHeader(bytes)->MotionOn(2));
}

TEST(MediaFrame, PayloadsWithoutAHeaderOrWithAStrayChannelAreRefused) {
    std::vector<std::uint8_t> payload(kQuadHeader.begin(), kQuadHeader.end());
    payload.resize(24 + 32, 0x11);
    const MediaFrame quad = ParseMediaFrame(payload);
    EXPECT_EQ(quad.error, MediaFrameError::None);
    EXPECT_EQ(quad.data.size(), 32u);
    // The data is a view into the payload, not a copy, so the payload must outlive the frame.
    EXPECT_EQ(quad.data.data(), payload.data() + 24);

    EXPECT_EQ(ParseMediaFrame(std::span(payload.data(), 23)).error, MediaFrameError::TooShort);
    EXPECT_EQ(ParseMediaFrame({}).error, MediaFrameError::TooShort);
    for (std::uint8_t channel : {0, 3}) {
        payload[0] = channel;
        EXPECT_EQ(ParseMediaFrame(payload).error, MediaFrameError::None) << int{channel};
    }
    for (std::uint8_t channel : {4, 100, 254}) {
        payload[0] = channel;
        EXPECT_EQ(ParseMediaFrame(payload).error, MediaFrameError::BadChannel) << int{channel};
    }
}

TEST(MediaFrame, FramesWithoutASizeWaitForOneThatHasIt) {
    auto format = [](std::uint8_t flags) { return *ParseMediaFrameHeader(HeaderWithFlags(0, flags)); };
    std::optional<int> current;
    // A first frame with index 4 or 5 cannot be shown: nothing is in force yet.
    current = ResolvePictureFormat(current, format(0x44));
    EXPECT_FALSE(current.has_value());
    current = ResolvePictureFormat(current, format(0x46));
    EXPECT_FALSE(current.has_value());
    current = ResolvePictureFormat(current, format(0x42));
    EXPECT_EQ(current, 3);
    // Later, 4 and 5 keep the size in force.
    current = ResolvePictureFormat(current, format(0x44));
    // Index 4 leaves the 3 from the step before; the 0x02 below then replaces it with 1.
    EXPECT_EQ(current, 3);
    current = ResolvePictureFormat(current, format(0x02));
    EXPECT_EQ(current, 1);
}
