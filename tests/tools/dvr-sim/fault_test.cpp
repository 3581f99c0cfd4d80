// Each fault switch of the simulator, seen from the client's side of the connection.
#include "tests/tools/dvr-sim/sim_client.h"
#include "tools/dvr-sim/packet_writer.h"

#include "dvr/request_body.h"

#include <gtest/gtest.h>

using namespace simtest;
using dvr::PacketKind;

namespace {

// Small pictures keep the streams short. An empty Faults gives a simulator that behaves, for
// comparison.
dvrsim::Config WithFaults(const dvrsim::Faults& faults) {
    auto config = TestConfig();
    config.size = dvrsim::PictureSize::Cif;
    config.faults = faults;
    return config;
}

// The number of stream bytes until the end of the stream (after the head).
std::size_t BytesToEnd(TestConnection& connection) {
    std::size_t total = 0;
    for (;;) {
        // ReadSome has three outcomes: no value when nothing came in time, an empty one at the end
        // of the stream, and otherwise the bytes. Taking the first for the second would let a
        // hanging stream pass as an ended one.
        const auto bytes = connection.ReadSome();
        if (!bytes) {
            // ASSERT cannot be used in a function that returns a value, so the failure is recorded
            // and the count so far is returned.
            ADD_FAILURE() << "the stream did not end";
            return total;
        }
        if (bytes->empty()) {
            return total;
        }
        total += bytes->size();
    }
}

TEST(FaultTest, RefusedLoginsAnswerTheirHttpStatusOrStatusPacket) {
    dvrsim::Faults faults;
    faults.loginHttpStatus = 503;
    auto http = StartSimulator(WithFaults(faults));
    EXPECT_EQ(PostAndStatus(http->Port(), kLiveLogin), 503);

    for (int code = 1; code <= 8; ++code) {
        // Clears the HTTP status set above, which would otherwise refuse the login before any
        // packet is sent.
        faults = {};
        faults.loginStatus = static_cast<std::uint8_t>(code);
        auto sim = StartSimulator(WithFaults(faults));
        StreamReader stream(sim->Port(), kLiveLogin);
        ASSERT_EQ(stream.Status(), 200);
        // Two packets are asked for and one must come: the stream ends right after the status.
        const auto packets = stream.Next(2);
        ASSERT_EQ(packets.size(), 1u) << code;
        EXPECT_EQ(packets[0].kind, PacketKind::Status);
        EXPECT_EQ(packets[0].payload.at(0), code);
        EXPECT_TRUE(stream.Ended());
    }
}

TEST(FaultTest, FaultsHitOnlyTheFirstLoginsWhenCounted) {
    dvrsim::Faults faults;
    faults.loginStatus = 4;
    faults.loginCount = 1;
    auto sim = StartSimulator(WithFaults(faults));
    // Each call is a fresh login. at(0) throws when no packet came, which fails the test instead
    // of reading past the end.
    auto firstPacket = [&] {
        StreamReader stream(sim->Port(), kLiveLogin);
        EXPECT_EQ(stream.Status(), 200);
        return stream.Next(1).at(0).kind;
    };
    EXPECT_EQ(firstPacket(), PacketKind::Status);
    EXPECT_EQ(firstPacket(), PacketKind::DvrInfo);
    sim->SetFaults(faults);  // counts afresh
    EXPECT_EQ(firstPacket(), PacketKind::Status);
    EXPECT_EQ(firstPacket(), PacketKind::DvrInfo);
    // Every login is counted, refused or not, and setting the faults again restarts only the count
    // of logins still to be hit.
    EXPECT_EQ(sim->StreamLogins(), 4u);
}

TEST(FaultTest, WrongModelSendsAnInformationPacketOfAnotherLength) {
    // Length 0 is a fault like the others, so it must not be taken for "no fault set".
    for (std::uint32_t length : {33u, 35u, 0u}) {
        dvrsim::Faults faults;
        faults.wrongModelLength = length;
        auto sim = StartSimulator(WithFaults(faults));
        StreamReader stream(sim->Port(), kLiveLogin);
        ASSERT_EQ(stream.Status(), 200);
        const auto first = stream.Next(1);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].kind, PacketKind::WrongDevice) << length;
        // The type is still that of an information packet; the length alone makes the reader
        // report a wrong device.
        EXPECT_EQ(first[0].header.type, dvr::kInfoPacketType);
        EXPECT_EQ(first[0].header.payloadLength, length);
    }
}

TEST(FaultTest, CutEndsTheStreamAfterExactlySoManyBytes) {
    // A cut at 0 means an answered login with an empty stream, not a stream without a cut. The
    // count must match exactly, so the cut may not be rounded to the end of a packet or of a
    // write.
    for (std::uint64_t cut : {0u, 5u, 48u, 1000u, 50000u}) {
        dvrsim::Faults faults;
        faults.cutAfterBytes = cut;
        auto sim = StartSimulator(WithFaults(faults));
        TestConnection connection = TestConnection::Post(sim->Port(), kLiveLogin);
        ASSERT_EQ(connection.ReadHead(), 200);
        EXPECT_EQ(BytesToEnd(connection), cut);
    }
}

TEST(FaultTest, SilenceKeepsTheConnectionOpenWithoutAByteMore) {
    dvrsim::Faults faults;
    faults.silentAfterBytes = 500;
    auto sim = StartSimulator(WithFaults(faults));
    TestConnection connection = TestConnection::Post(sim->Port(), kLiveLogin);
    ASSERT_EQ(connection.ReadHead(), 200);
    std::size_t received = 0;
    // A read may return any part of the 500 bytes, so they are added up. A byte too many shows in
    // the check after the loop or as noise in the one after that.
    while (received < 500) {
        const auto bytes = connection.ReadSome();
        ASSERT_TRUE(bytes && !bytes->empty());
        received += bytes->size();
    }
    EXPECT_EQ(received, 500u);
    EXPECT_TRUE(connection.StaysQuiet());
    // Stopping the simulator ends the silent connection too (the destructor would hang if not).
    sim->Stop();
    const auto end = connection.ReadSome();
    // An empty result is the end of the stream; no result at all would mean the connection was
    // still held open.
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->empty());
}

TEST(FaultTest, GarbageBetweenPacketsIsSkippedAndEveryPacketStillArrives) {
    dvrsim::Faults faults;
    faults.garbageBytes = 37;
    auto sim = StartSimulator(WithFaults(faults));
    StreamReader stream(sim->Port(), kLiveLogin);
    ASSERT_EQ(stream.Status(), 200);
    // The information and ten rounds of the four channels. A frame lost to the garbage would shift
    // the channels of the later ones.
    const auto packets = stream.Next(41);
    ASSERT_EQ(packets.size(), 41u);
    EXPECT_EQ(packets[0].kind, PacketKind::DvrInfo);
    for (std::size_t i = 1; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].Frame().channel, (i - 1) % 4) << "no frame lost";
    }
    const auto& stats = stream.Stats();
    // Garbage between packets counts as skipped bytes, not as a damaged packet.
    EXPECT_EQ(stats.badEndMarkers, 0u);
    EXPECT_EQ(stats.framingErrors, 0u);
    // The garbage next to the last packet may or may not have been read yet, which leaves a range
    // of one piece. With 41 packets read that is 1480 to 1517 bytes. The reader's own packet count
    // is used because it may have read further than the test took.
    EXPECT_GE(stats.skippedBytes, 37 * (stats.packets - 1));
    EXPECT_LE(stats.skippedBytes, 37 * stats.packets);
}

TEST(FaultTest, BadEndMarkersAndHugeLengthsCostOnlyTheirOwnPackets) {
    struct Case {
        const char* what;
        std::uint32_t badEvery;
        std::uint32_t hugeEvery;
    };
    // Exactly one of the two numbers is set in each case, so their sum below is the interval in
    // use.
    for (const Case& c : {Case{"bad end marker", 3, 0}, Case{"huge length", 0, 4}}) {
        SCOPED_TRACE(c.what);
        dvrsim::Faults faults;
        faults.badEndMarkerEvery = c.badEvery;
        faults.hugeLengthEvery = c.hugeEvery;
        auto sim = StartSimulator(WithFaults(faults));
        StreamReader stream(sim->Port(), kLiveLogin);
        ASSERT_EQ(stream.Status(), 200);
        const auto packets = stream.Next(61);
        ASSERT_EQ(packets.size(), 61u);
        // Media packet n (from 1) is broken when n is a multiple of `every`: the delivered
        // frames are the others, in order, channels taken in turn.
        const std::uint32_t every = c.badEvery + c.hugeEvery;
        std::uint32_t n = 0;
        for (std::size_t i = 1; i < packets.size(); ++i) {
            // Skips the numbers of broken packets. With every third one broken, the delivered
            // frames are 1, 2, 4, 5, 7 and so on; the third delivered is number 4, of channel 3.
            // The channels keep counting through the broken packets.
            do {
                ++n;
            } while (n % every == 0);
            ASSERT_EQ(packets[i].kind, PacketKind::Media);
            EXPECT_EQ(packets[i].Frame().channel, (n - 1) % 4) << "packet " << n;
        }
        const auto& stats = stream.Stats();
        // Each kind of damage has its own counter: a bad end marker is found after the packet's
        // length was believed, a huge length before that.
        const std::uint64_t broken = c.badEvery ? stats.badEndMarkers : stats.framingErrors;
        const std::uint64_t media = stats.packets - 1;
        // Of every group of `every` packets one is broken, so there is one broken for each every -
        // 1 delivered: 60 frames at 3 make about 30. The reader may stand anywhere within a group,
        // hence one more or less.
        EXPECT_GE(broken, media / (every - 1) - 1);
        EXPECT_LE(broken, media / (every - 1) + 1);
    }
}

TEST(FaultTest, TinyWritesArriveAsTinyReadsAndStillFormTheSamePackets) {
    dvrsim::Faults faults;
    faults.tinyWriteBytes = 7;
    // The pause lets a read see one piece before the next arrives; without it the system may join
    // them.
    faults.tinyWriteGap = std::chrono::milliseconds(2);
    auto sim = StartSimulator(WithFaults(faults));
    TestConnection connection = TestConnection::Post(sim->Port(), kLiveLogin);
    ASSERT_EQ(connection.ReadHead(), 200);
    // The first read may find a backlog of pieces; after it the reads keep up with them.
    std::vector<PacketKind> kinds;
    // A reader fed by hand, since the test needs the size of every raw read as well as the
    // packets.
    dvr::StreamPacketReader reader([&](const dvr::StreamPacket& p) {
        kinds.push_back(p.kind);
        return dvr::ReaderAction::Continue;
    });
    std::vector<std::size_t> sizes;
    // 200 bytes are at least 29 pieces of 7, enough for some reads to catch a single one even
    // after a backlog.
    for (std::size_t total = 0; total < 200;) {
        const auto bytes = connection.ReadSome();
        ASSERT_TRUE(bytes && !bytes->empty());
        sizes.push_back(bytes->size());
        total += bytes->size();
        reader.Feed(*bytes);
    }
    // Only the smallest read is held to 7 bytes, because a late reader may find several pieces
    // joined.
    EXPECT_LE(*std::min_element(sizes.begin(), sizes.end()), 7u);
    EXPECT_GT(sizes.size(), 5u);
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds[0], PacketKind::DvrInfo);

    // Without the pause the pieces come as fast as they can: the packets are the same bytes
    // as those of a stream written whole.
    faults.tinyWriteGap = {};
    auto tiny = StartSimulator(WithFaults(faults));
    // The two simulators differ only in how they write, so the payloads must be equal packet by
    // packet.
    auto whole = StartSimulator(WithFaults({}));
    StreamReader sa(tiny->Port(), kLiveLogin);
    StreamReader sb(whole->Port(), kLiveLogin);
    ASSERT_EQ(sa.Status(), 200);
    ASSERT_EQ(sb.Status(), 200);
    const auto pa = sa.Next(6);
    const auto pb = sb.Next(6);
    ASSERT_EQ(pa.size(), 6u);
    ASSERT_EQ(pb.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(pa[i].payload, pb[i].payload) << i;
    }
}

TEST(FaultTest, LayoutSwitchesMidStreamAtAKeyFrame) {
    // Both directions are tried, since the switch goes to whichever layout the stream did not
    // start with.
    for (dvrsim::Layout start : {dvrsim::Layout::Single, dvrsim::Layout::Quad}) {
        dvrsim::Faults faults;
        faults.switchLayoutAfterFrames = 8;
        auto config = WithFaults(faults);
        config.layout = start;
        auto sim = StartSimulator(config);
        StreamReader stream(sim->Port(), kLiveLogin);
        ASSERT_EQ(stream.Status(), 200);
        // The information, eight frames in the first layout and eight in the other.
        const auto packets = stream.Next(17);
        ASSERT_EQ(packets.size(), 17u);
        const bool quadFirst = start == dvrsim::Layout::Quad;
        for (std::size_t i = 1; i <= 8; ++i) {
            EXPECT_EQ(packets[i].Frame().IsQuad(), quadFirst) << i;
        }
        for (std::size_t i = 9; i <= 16; ++i) {
            EXPECT_EQ(packets[i].Frame().IsQuad(), !quadFirst) << i;
        }
        // Packet 9 is the first in the new layout. It has to be a key frame, because the pictures
        // before it are of another kind and cannot be built upon.
        EXPECT_TRUE(packets[9].Frame().IsKeyFrame());
    }
}

TEST(FaultTest, PictureFormatChangesMidStreamAtAKeyFrame) {
    dvrsim::Faults faults;
    faults.switchFormatAfterFrames = 8;
    auto sim = StartSimulator(WithFaults(faults));  // 352 x 240 first
    StreamReader stream(sim->Port(), kLiveLogin);
    ASSERT_EQ(stream.Status(), 200);
    const auto packets = stream.Next(13);
    ASSERT_EQ(packets.size(), 13u);
    for (std::size_t i = 1; i <= 12; ++i) {
        // Index 1 is the small NTSC size and index 0 the full one; the ninth frame is the first to
        // change.
        EXPECT_EQ(packets[i].Frame().PictureFormatIndex(), i <= 8 ? 1 : 0) << i;
    }
    // The first frame of the new size starts with a sequence header of 720 x 480.
    const auto data = packets[9].FrameData();
    EXPECT_TRUE(packets[9].Frame().IsKeyFrame());
    ASSERT_GE(data.size(), 8u);
    EXPECT_EQ(data[3], 0xB3);
    // After the start code ending in B3, MPEG video puts the width and the height in 12 bits each,
    // sharing the middle byte. 2D 01 E0 gives 0x2D0 = 720 and 0x1E0 = 480.
    EXPECT_EQ((data[4] << 4) | (data[5] >> 4), 720);
    EXPECT_EQ(((data[5] & 0x0F) << 8) | data[6], 480);
}

// "Close at once": a login answered 200 whose stream ends before its first byte; for the
// stream logins (counted) or for every sound login.
TEST(FaultTest, CloseAtOnceAnswersTheLoginAndEndsBeforeTheFirstByte) {
    struct Case {
        const char* what;
        bool stream;
    };
    for (const Case& c : {Case{"stream", true}, Case{"sound", false}}) {
        SCOPED_TRACE(c.what);
        dvrsim::Faults faults;
        // One of the two switches is on in each case, which lets the other kind of login serve as
        // the comparison below.
        faults.closeAtOnce = c.stream;
        faults.audioCloseAtOnce = !c.stream;
        auto sim = StartSimulator(WithFaults(faults));
        const std::string login = c.stream ? kLiveLogin : AudioLogin(false, 1);
        // Twice, because without a login count the fault does not wear off after the first.
        for (int attempt = 0; attempt < 2; ++attempt) {
            TestConnection connection = TestConnection::Post(sim->Port(), login);
            ASSERT_EQ(connection.ReadHead(), 200);
            EXPECT_EQ(BytesToEnd(connection), 0u);
        }
        EXPECT_EQ(c.stream ? sim->StreamLogins() : sim->AudioLogins(), 2u);
        // The other kind of login is spared.
        StreamReader other(sim->Port(), c.stream ? AudioLogin(false, 1) : std::string(kLiveLogin));
        ASSERT_EQ(other.Status(), 200);
        EXPECT_EQ(other.Next(1).size(), 1u);
    }
}

// "Trickle": whole frames first, then a byte at a time, each after its pause. However late
// the reader looks, no more bytes have come than pauses have passed since the login.
TEST(FaultTest, TrickleSendsFramesThenSingleBytesApart) {
    constexpr auto kGap = 50ms;
    dvrsim::Faults faults;
    faults.trickleAfterFrames = 6;
    faults.trickleGap = kGap;
    auto sim = StartSimulator(WithFaults(faults));
    // Taken before the login, so the measured time covers every pause. A slow machine can only
    // make it longer, which the lower bound allows.
    const auto login = std::chrono::steady_clock::now();
    StreamReader stream(sim->Port(), kLiveLogin);
    ASSERT_EQ(stream.Status(), 200);
    ASSERT_EQ(stream.Next(7).size(), 7u);  // the information, then six frames whole
    std::size_t bytes = 0;
    while (bytes < 5) {
        // Read from the connection itself, as single bytes do not form a packet for the reader to
        // deliver.
        const auto some = stream.Connection().ReadSome();
        ASSERT_TRUE(some && !some->empty());
        bytes += some->size();
    }
    // Uses the number of bytes really received, which can exceed 5 if several had gathered. Five
    // bytes need at least 250 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - login, bytes * kGap);
}

// "Dribble": a search's reply a byte at a time, each after its pause; all of it in the end.
TEST(FaultTest, DribbleSendsTheSearchReplyAByteAtATime) {
    constexpr auto kGap = 20ms;
    const std::string text = "a,b\nc,d\n";
    dvrsim::Faults faults;
    faults.searchDribbleGap = kGap;
    auto config = WithFaults(faults);
    // A reply of known length, so that the time can be worked out from it: 8 bytes at 20 ms each
    // take at least 160 ms.
    config.searchReply = text;
    auto sim = StartSimulator(config);
    dvr::SearchRequest request;
    request.start = {2006, 11, 20, 9, 0, 0};
    request.end = {2006, 11, 20, 10, 0, 0};
    const auto start = std::chrono::steady_clock::now();
    TestConnection search = TestConnection::Post(sim->Port(), dvr::SearchBody(request).text);
    ASSERT_EQ(search.ReadHead(), 200);
    EXPECT_EQ(search.ReadToEnd(), text);
    EXPECT_GE(std::chrono::steady_clock::now() - start, text.size() * kGap);
}

TEST(FaultTest, HangingCommandsAndSearchesAreReadButNeverAnswered) {
    dvrsim::Faults faults;
    faults.hangCommands = true;
    faults.hangSearch = true;
    auto sim = StartSimulator(WithFaults(faults));
    TestConnection command =
        TestConnection::Post(sim->Port(), dvr::CommandBody(dvr::CommandOp::ToggleRecording, 1).text);
    dvr::SearchRequest request;
    request.start = {2006, 11, 20, 9, 0, 0};
    request.end = {2006, 11, 20, 10, 0, 0};
    TestConnection search = TestConnection::Post(sim->Port(), dvr::SearchBody(request).text);

    // With no answer to wait for, this is how the test knows the command has been read and the
    // recorded body can be looked at.
    ASSERT_TRUE(sim->WaitForCommands(1, kPatience));
    EXPECT_EQ(sim->CommandBodies().at(0), "MODE=5&CID=1&OP=11");
    EXPECT_TRUE(sim->Recording()) << "carried out all the same";
    // Quiet means that not even the head of an answer has come.
    EXPECT_TRUE(command.StaysQuiet());
    EXPECT_TRUE(search.StaysQuiet());
    // The held connections must end here, or the read below would wait for an end that does not
    // come. An empty text shows that stopping does not send a late answer.
    sim->Stop();  // ends the held connections
    EXPECT_EQ(command.ReadToEnd(), "");
}

}  // namespace
