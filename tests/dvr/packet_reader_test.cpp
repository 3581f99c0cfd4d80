/*
 * Feeds hand-written byte streams to the packet reader in reads of different sizes and compares
 * what reaches the handler. A packet is a four-byte start marker, a connection id, a type, a
 * big-endian length, the payload and an end marker. The Recorder turns each packet into a line of
 * text, so a whole run is compared as one list of strings. Further tests cover damaged packets,
 * where the reader must find the next good one, and the ways its state is cleared: a handler that
 * answers Stop, and a call to Reset.
 */
#include "dvr/packet_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace dvr;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins the parts in the order given, with nothing between them, so garbage or a cut packet can be
// placed at an exact position.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Packets written out byte by byte from the stream's tables, not by the code under test.
const Bytes kStatusWrongPassword = {0xFB, 0xFB, 0xFB, 0xFC, 0x07, 0x01, 0x00, 0x00,
                                    0x00, 0x01, 0x02, 0xFB, 0xFB, 0xFB, 0xFD};

const Bytes kInfo = {
    0xFB, 0xFB, 0xFB, 0xFC, 0x07, 0x14, 0x00, 0x00, 0x00, 0x22,  // type 20, 34 bytes
    0x00, 0x00,                                                  // unread
    'C',  'A',  'M',  '1',  0x00, 0x00, 0x00, 0x00,              //
    'E',  'n',  't',  'r',  'a',  'n',  'c',  'e',               // 8 characters, no NUL
    'B',  'a',  'c',  'k',  0x00, 0x00, 0x00, 0x00,              //
    'Y',  'a',  'r',  'd',  0x00, 0x00, 0x00, 0x00,              //
    0xFB, 0xFB, 0xFB, 0xFD,
};

// A quad key frame with one 32-byte unit of data. The data holds what looks like a whole
// status packet: a reader that scanned inside payloads would stop the stream on it.
const Bytes kQuadFrame = {
    0xFB, 0xFB, 0xFB, 0xFC, 0x07, 0x02, 0x00, 0x00, 0x00, 0x38,  // 56-byte payload
    0xFF, 0x00, 0x00, 0x02, 0x00, 0x01, 106,  10,   0x00, 5,    9,    0x00,
    30,   0,    0x00, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,  // header
    0xFB, 0xFB, 0xFB, 0xFC, 0x07, 0x01, 0x00, 0x00, 0x00, 0x01, 0x02, 0xFB,
    0xFB, 0xFB, 0xFD, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
    0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0xFB,  // data
    0xFB, 0xFB, 0xFB, 0xFD,
};

// A channel-3 (index 2) frame with no data: the header alone.
const Bytes kChannelFrame = {
    0xFB, 0xFB, 0xFB, 0xFC, 0x07, 0x02, 0x00, 0x00, 0x00, 0x18,  // 24-byte payload
    0x02, 0x01, 0x00, 0x48, 0x00, 0x00, 106,  10,   0x00, 5,    9,    0x00,
    30,   1,    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,  //
    0xFB, 0xFB, 0xFB, 0xFD,
};

// Type 20 with 33 bytes: another kind of device.
Bytes WrongModel() {
    Bytes p = {0xFB, 0xFB, 0xFB, 0xFC, 0x07, 0x14, 0x00, 0x00, 0x00, 0x21};
    // The 33 bytes match the length field, 0x21, so the packet is well framed and only its size
    // differs from the 34 of a real information record.
    p.resize(p.size() + 33, 0x41);
    return Cat({p, {0xFB, 0xFB, 0xFB, 0xFD}});
}

// Bytes between packets, with near misses of the start marker.
const Bytes kGarbage = {0x00, 0xFB, 0xFB, 0xFB, 0x11, 0xFB, 0xFB, 0x22, 0xFB,
                        0xFD, 0xFB, 0xFB, 0xFB, 0xFD, 0x33, 0xFB, 0xFB, 0xFB};

// Records what reaches the handler as text, so sequences compare at a glance.
struct Recorder {
    std::vector<std::string> seen;
    ReaderAction onStatus = ReaderAction::Continue;

    // The returned handler holds a pointer to this Recorder, so the Recorder must outlive the
    // reader and must not be moved. It builds its text during the call and keeps nothing of the
    // packet itself.
    PacketHandler Handler() {
        return [this](const StreamPacket& p) {
            std::string line;
            switch (p.kind) {
                case PacketKind::Status:
                    line = "status " + std::to_string(p.StatusCode());
                    break;
                case PacketKind::DvrInfo: {
                    // The result is used unchecked below: a type 20 packet is only classed as
                    // DvrInfo when it has the 34 bytes the parser needs.
                    const auto info = ParseDvrInfoRecord(p.payload);
                    line = "info";
                    for (int ch = 0; ch < 4; ++ch) {
                        line += " " + info->ChannelTitle(ch);
                    }
                    break;
                }
                case PacketKind::WrongDevice:
                    line = "wrong device " + std::to_string(p.header.payloadLength);
                    break;
                case PacketKind::Media: {
                    const MediaFrame frame = ParseMediaFrame(p.payload);
                    line = "media ch" + std::to_string(frame.header.channel) + " " +
                           std::to_string(p.payload.size()) + " bytes";
                    break;
                }
            }
            seen.push_back(line + " cid " + std::to_string(p.header.connectionId));
            // Only a status packet can stop the reader here; the other kinds always let it go on.
            return p.kind == PacketKind::Status ? onStatus : ReaderAction::Continue;
        };
    }
};

// Six pieces go in and five lines come out, since the garbage leaves none. The status packet
// imitated inside the quad frames must leave none either, so "status 2" appears once, at the end.
const std::vector<std::string> kStreamSeen = {
    "info CAM1 Entrance Back Yard cid 7", "media ch255 56 bytes cid 7", "media ch2 24 bytes cid 7",
    "media ch255 56 bytes cid 7",         "status 2 cid 7",
};

// The garbage ends in three 0xFB and the channel frame begins with three more before its 0xFC. A
// search that started over after a failed match, without keeping the last three 0xFB, would miss
// that frame.
Bytes Stream() { return Cat({kInfo, kQuadFrame, kGarbage, kChannelFrame, kQuadFrame, kStatusWrongPassword}); }

// Cuts are offsets from the start of the stream, in rising order and within its size; a smaller
// one after a larger would make the unsigned difference wrap. The last read takes whatever is
// left, so an empty list means one single read.
std::vector<std::string> FeedInReads(const Bytes& stream, std::initializer_list<std::size_t> cuts) {
    Recorder recorder;
    StreamPacketReader reader(recorder.Handler());
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        reader.Feed(std::span(stream).subspan(from, cut - from));
        from = cut;
    }
    reader.Feed(std::span(stream).subspan(from));
    return recorder.seen;
}

}  // namespace

TEST(StreamPacketReader, FindsEveryPacketOfOneRead) {
    EXPECT_EQ(FeedInReads(Stream(), {}), kStreamSeen);
}

TEST(StreamPacketReader, SameResultWhereverTheStreamIsSplit) {
    const Bytes stream = Stream();
    // Cuts at 0 and at the full size are included on purpose: they add an empty read before or
    // after the stream, which must change nothing.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        ASSERT_EQ(FeedInReads(stream, {cut}), kStreamSeen) << "split at " << cut;
    }
    // Three reads: the second cut falls in the same header, the same payload or the next packet.
    for (std::size_t first = 1; first < stream.size(); ++first) {
        for (std::size_t gap : {1, 5, 11, 37, 90}) {
            // Close to the end the gap would pass the stream, so the second cut is held at its
            // size and the last read is empty. With first 50 and gap 5, both cuts fall in the ten
            // bytes before the first quad frame's payload, at 48 to 57.
            const std::size_t second = std::min(first + gap, stream.size());
            ASSERT_EQ(FeedInReads(stream, {first, second}), kStreamSeen) << "split at " << first << ", " << second;
        }
    }
}

TEST(StreamPacketReader, ByteByByte) {
    const Bytes stream = Stream();
    Recorder recorder;
    StreamPacketReader reader(recorder.Handler());
    for (std::uint8_t byte : stream) {
        // The span points at a loop variable that is gone after the iteration, so the reader has
        // to keep its own copy of any byte it still needs.
        reader.Feed(std::span(&byte, 1));
    }
    EXPECT_EQ(recorder.seen, kStreamSeen);
}

TEST(StreamPacketReader, PacketIsHandledOnlyWhenItsLastByteArrives) {
    Recorder recorder;
    StreamPacketReader reader(recorder.Handler());
    const std::span<const std::uint8_t> frame(kQuadFrame);
    reader.Feed(frame.first(7));  // inside the header
    reader.Feed(frame.subspan(7, 20));
    // The three reads give 7 + 20 + 42 = 69 of the 70 bytes, holding back only the last byte of
    // the end marker.
    reader.Feed(frame.subspan(27, frame.size() - 28));
    EXPECT_TRUE(recorder.seen.empty());
    // The ten bytes of marker and header are not counted as pending: 70 - 10 - 1 = 59, which is
    // the 56-byte payload and three bytes of the end marker.
    EXPECT_EQ(reader.PendingBytes(), frame.size() - 10 - 1);
    reader.Feed(frame.last(1));
    EXPECT_EQ(recorder.seen, std::vector<std::string>{"media ch255 56 bytes cid 7"});
    EXPECT_EQ(reader.PendingBytes(), 0u);
}

TEST(StreamPacketReader, LengthBeyondAnyFrameIsAFramingErrorAndTheStreamResynchronises) {
    // Lengths a header can carry but no frame can have; the good packets right after must
    // not be swallowed as their payload.
    for (std::uint32_t length : {kMaxMediaPayloadLength + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        // Only the ten bytes up to the length are sent. The lengths are the first one past the
        // limit and the largest signed and unsigned 32-bit values, where adding the end marker's
        // size in 32 bits would overflow.
        const Bytes huge = {0xFB,
                            0xFB,
                            0xFB,
                            0xFC,
                            0x07,
                            0x02,
                            static_cast<std::uint8_t>(length >> 24),
                            static_cast<std::uint8_t>(length >> 16),
                            static_cast<std::uint8_t>(length >> 8),
                            static_cast<std::uint8_t>(length)};
        Recorder recorder;
        StreamPacketReader reader(recorder.Handler());
        reader.Feed(Cat({huge, kQuadFrame, kChannelFrame}));
        EXPECT_EQ(recorder.seen, (std::vector<std::string>{"media ch255 56 bytes cid 7", "media ch2 24 bytes cid 7"}))
            << length;
        // One bad length counts once, however many bytes are passed over before the next start
        // marker.
        EXPECT_EQ(reader.Stats().framingErrors, 1u);
    }
}

TEST(StreamPacketReader, LargestFrameAHeaderCanDeclareIsAccepted) {
    const std::uint32_t length = kMaxMediaPayloadLength;  // 24 + 32 x 65535
    Bytes packet = {0xFB, 0xFB, 0xFB, 0xFC, 0x07, 0x02, 0x00, 0x1F, 0xFF, 0xF8, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF};
    // Ties the length bytes written by hand above, 00 1F FF F8, to the constant, so a changed
    // limit fails here and not in a confusing way further on.
    ASSERT_EQ(length, 0x1FFFF8u);
    // The six payload bytes already in the list count towards the length; the last two of them,
    // 0xFFFF, are the header's number of data units.
    packet.resize(10 + length, 0x5A);
    packet.insert(packet.end(), {0xFB, 0xFB, 0xFB, 0xFD});
    Recorder recorder;
    StreamPacketReader reader(recorder.Handler());
    // In reads of 64 KiB, as a socket delivers them.
    for (std::size_t at = 0; at < packet.size(); at += 65536) {
        // The packet is 2097158 bytes long, so it takes 33 reads, and the last brings just six
        // bytes: two of the payload and the end marker.
        reader.Feed(std::span(packet).subspan(at, std::min<std::size_t>(65536, packet.size() - at)));
    }
    EXPECT_EQ(recorder.seen, std::vector<std::string>{"media ch0 2097144 bytes cid 7"});
}

TEST(StreamPacketReader, WrongEndMarkerDropsOnlyThatPacket) {
    Bytes bad = kQuadFrame;
    bad.at(bad.size() - 1) = 0xFE;
    const Bytes stream = Cat({bad, kChannelFrame});
    // Whole in one read, and completed across reads: in both the next packet of the same
    // read is handled.
    for (std::size_t cut : {std::size_t{0}, std::size_t{30}, bad.size() - 1}) {
        Recorder recorder;
        StreamPacketReader reader(recorder.Handler());
        if (cut > 0) {
            reader.Feed(std::span(stream).first(cut));
        }
        reader.Feed(std::span(stream).subspan(cut));
        // The dropped frame holds an imitated status packet in its data. It must not appear here,
        // so the search has to go on behind the bad packet and not inside its payload.
        EXPECT_EQ(recorder.seen, std::vector<std::string>{"media ch2 24 bytes cid 7"}) << "split at " << cut;
        EXPECT_EQ(reader.Stats().badEndMarkers, 1u);
    }
}

TEST(StreamPacketReader, MediaPayloadWithoutRoomForAHeaderIsDropped) {
    // 23 bytes of payload, then a good frame.
    Bytes shortPacket = {0xFB, 0xFB, 0xFB, 0xFC, 0x07, 0x02, 0x00, 0x00, 0x00, 0x17};
    shortPacket.resize(shortPacket.size() + 23, 0x01);
    shortPacket.insert(shortPacket.end(), {0xFB, 0xFB, 0xFB, 0xFD});
    const Bytes empty = {0xFB, 0xFB, 0xFB, 0xFC, 0x07, 0x02, 0x00, 0x00, 0x00, 0x00, 0xFB, 0xFB, 0xFB, 0xFD};
    Recorder recorder;
    StreamPacketReader reader(recorder.Handler());
    reader.Feed(Cat({shortPacket, empty, kChannelFrame}));
    EXPECT_EQ(recorder.seen, std::vector<std::string>{"media ch2 24 bytes cid 7"});
    // Both packets have correct markers and lengths; they count because 23 and 0 bytes cannot hold
    // the 24-byte header.
    EXPECT_EQ(reader.Stats().shortMediaPayloads, 2u);
}

TEST(StreamPacketReader, StatusAndInformationAreClassifiedByTypeAndLength) {
    // Type 1 with two bytes is a media frame whatever its first byte says.
    Bytes typeOneLong = {0xFB, 0xFB, 0xFB, 0xFC, 0x09, 0x01, 0x00, 0x00, 0x00, 0x18, 0x0A};
    // Brings the payload to 24 bytes. Its first byte, 10, would be the end-of-file code in a
    // status packet but is read as a channel here; the reader passes it on, as refusing a stray
    // channel is left to ParseMediaFrame.
    typeOneLong.resize(typeOneLong.size() + 23, 0x00);
    typeOneLong.insert(typeOneLong.end(), {0xFB, 0xFB, 0xFB, 0xFD});
    // There is no end marker after the code, yet the status is expected below: it is handed on
    // without waiting for one.
    const Bytes endOfFile = {0xFB, 0xFB, 0xFB, 0xFC, 0x09, 0x01, 0x00, 0x00, 0x00, 0x01, 0x0A};
    Recorder recorder;
    StreamPacketReader reader(recorder.Handler());
    reader.Feed(Cat({typeOneLong, kInfo, WrongModel(), endOfFile}));
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"media ch10 24 bytes cid 9", "info CAM1 Entrance Back Yard cid 7",
                                                       "wrong device 33 cid 7", "status 10 cid 9"}));
    EXPECT_EQ(reader.LastHeader()->connectionId, 9);
}

TEST(StreamPacketReader, StopFromTheHandlerEndsTheReadAndForgetsTheRest) {
    Recorder recorder;
    recorder.onStatus = ReaderAction::Stop;
    StreamPacketReader reader(recorder.Handler());
    const Bytes stream = Cat({kStatusWrongPassword, kQuadFrame, Bytes(kChannelFrame.begin(), kChannelFrame.begin() + 20)});
    EXPECT_EQ(reader.Feed(stream), ReaderAction::Stop);
    EXPECT_EQ(recorder.seen, std::vector<std::string>{"status 2 cid 7"});
    // Neither the complete quad frame nor the 20 bytes of the next packet may stay behind, or they
    // would be joined to whatever is fed later.
    EXPECT_EQ(reader.PendingBytes(), 0u);
}

TEST(StreamPacketReader, ResetDropsWhatAnOldStreamLeftBehind) {
    Recorder recorder;
    StreamPacketReader reader(recorder.Handler());
    // Forty bytes are the ten up to the length, the 24-byte media header and six bytes of data.
    // The cut therefore breaks the start marker of the status packet imitated in the data; a cut
    // at 34 would leave it whole, and the reader would rightly report it after the reset.
    reader.Feed(std::span(kQuadFrame).first(40));
    ASSERT_GT(reader.PendingBytes(), 0u);
    reader.Reset();
    EXPECT_EQ(reader.PendingBytes(), 0u);
    EXPECT_FALSE(reader.LastHeader().has_value());
    // The rest of the old packet is now mere garbage in front of a new stream's packet.
    reader.Feed(Cat({Bytes(kQuadFrame.begin() + 40, kQuadFrame.end()), kChannelFrame}));
    EXPECT_EQ(recorder.seen, std::vector<std::string>{"media ch2 24 bytes cid 7"});
}
