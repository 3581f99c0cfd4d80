// Commands (MODE 5), searches (MODE 4) and logins as a client sends them, and what they
// change on the streams.
#include "dvr/request_body.h"
#include "tests/support/test_environment.h"
#include "tests/tools/dvr-sim/sim_client.h"
#include "tools/dvr-sim/recordings.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace simtest;
using dvr::PacketKind;

namespace {

// Returns the text CommandBody writes for one command. Callers pass the connection id as the
// picture stream gave it, also for sound: CloseAudio with 7 comes out as CID=107, so no caller
// adds the 100 itself.
std::string Command(dvr::CommandOp op, std::uint8_t cid, std::uint8_t channel = 0, std::uint8_t req = 0) {
    return dvr::CommandBody(op, cid, channel, req).text;
}

// A paced simulator, so that what a command changes shows within a few frames instead of
// behind megabytes already in the socket.
dvrsim::Config PacedConfig() {
    // TestConfig by itself sends unpaced. The tests that look for a change within a bounded number
    // of packets start from this one, and the small picture size keeps each frame short.
    auto config = TestConfig();
    config.timeScale = 0.05;
    config.size = dvrsim::PictureSize::Cif;
    return config;
}

TEST(CommandTest, RecordsEveryBodyInOrderInMemoryAndInTheLog) {
    auto config = TestConfig();
    // The log gets a directory of its own because the test compares the whole file, and lines from
    // elsewhere would break the comparison.
    config.commandLog = testing_support::MakeTempDir("log") / "commands.log";
    auto sim = StartSimulator(config);
    // This one list is both what is sent and what the memory record and the log file must hold, in
    // the same order. Positions 3 and 5 are also spelled out below, so keep them in place when
    // adding a body.
    const std::vector<std::string> bodies = {
        Command(dvr::CommandOp::CameraControl, 7, 255, 0),
        Command(dvr::CommandOp::CameraControl, 7, 255, 8),
        Command(dvr::CommandOp::ToggleRecording, 7),
        dvr::CommandBody(dvr::CommandOp::RamdiskUploaded, 0, 0, 0, "/hdda/upgrade/ramdisk/a.bin", 1000).text,
        Command(dvr::CommandOp::Logout, 7),
        Command(dvr::CommandOp::CloseAudio, 7),
    };
    // Each post waits for its status before the next is sent, which fixes the order of arrival.
    // Posting side by side would make the order checks below meaningless.
    for (const std::string& body : bodies) {
        EXPECT_EQ(PostAndStatus(sim->Port(), body), 200) << body;
    }
    // Sent last so that it is the back of the request list, one entry longer than the list of
    // commands.
    EXPECT_EQ(PostAndStatus(sim->Port(), "MODE=0&ID=admin&PW=secret&VER=1000&CH=255"), 200);

    // Stops the test if the commands have not all arrived, because the lines below index into the
    // list.
    ASSERT_TRUE(sim->WaitForCommands(bodies.size(), kPatience));
    EXPECT_EQ(sim->CommandBodies(), bodies);
    // LEN counts the characters of REQ: 27 for the path, 1 for the bar and 4 for the digits of
    // 1000 make 32. This command carries no CID.
    EXPECT_EQ(sim->CommandBodies()[3], "MODE=5&OP=12&LEN=32&REQ=/hdda/upgrade/ramdisk/a.bin|1000");
    EXPECT_EQ(sim->CommandBodies()[5], "MODE=5&CID=107&OP=14");
    // The login is in the requests with its mode, but not in the command log.
    const auto requests = sim->Requests();
    ASSERT_EQ(requests.size(), bodies.size() + 1);
    EXPECT_EQ(requests.back(), (dvrsim::RecordedRequest{0, "MODE=0&ID=admin&PW=secret&VER=1000&CH=255"}));

    // The simulator is still running here, so a command's line has to be in the file by the time
    // the command is counted, not only when the simulator stops.
    std::ifstream log(config.commandLog);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
        lines.push_back(line);
    }
    EXPECT_EQ(lines, bodies);
}

TEST(CommandTest, ALogLineCannotBeSplitByTheBody) {
    auto config = TestConfig();
    config.commandLog = testing_support::MakeTempDir("log") / "commands.log";
    auto sim = StartSimulator(config);
    // The body holds a real line feed and ends in one backslash. Written as it is, the part after
    // the line feed would read as a second command in the log.
    PostAndStatus(sim->Port(), "MODE=5&OP=7&CH=0&LEN=1&REQ=1\nMODE=5&OP=11\\");
    ASSERT_TRUE(sim->WaitForCommands(1, kPatience));
    std::ifstream log(config.commandLog);
    std::string all{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    // The line feed becomes the four characters \x0A. The backslash is escaped too, as \x5C, so
    // that an escape in the log cannot be confused with the same characters sent by a client.
    EXPECT_EQ(all, "MODE=5&OP=7&CH=0&LEN=1&REQ=1\\x0AMODE=5&OP=11\\x5C\n");
}

TEST(CommandTest, ChannelSwitchDropsAChannelAndResumesItAtAKeyFrame) {
    auto sim = StartSimulator(PacedConfig());
    StreamReader stream(sim->Port(), kLiveLogin);
    ASSERT_EQ(stream.Status(), 200);
    // Nine packets are the information packet and two rounds of the four channels. The connection
    // id is taken from a frame's header, and the commands below need it to name this stream.
    const auto first = stream.Next(9);
    ASSERT_EQ(first.size(), 9u);
    const std::uint8_t cid = first.back().header.connectionId;

    // Channels count from 0 here, so 1 is the second one. The last value is the switch: 0 turns
    // the channel off, 1 turns it on again.
    ASSERT_EQ(PostAndStatus(sim->Port(), Command(dvr::CommandOp::ChannelSwitch, cid, 1, 0)), 200);
    // Frames already on their way may still hold channel 2; then it stays away.
    std::size_t withoutChannel = 0;
    // The count starts again whenever the channel shows up. With four channels taken in turn, one
    // that was still being sent would reset it every fourth frame, so 60 in a row cannot happen by
    // chance.
    stream.Until(
        [&](const Packet& p) {
            withoutChannel = p.Frame().channel == 1 ? 0 : withoutChannel + 1;
            return withoutChannel == 60;
        },
        2000);
    ASSERT_EQ(withoutChannel, 60u);

    ASSERT_EQ(PostAndStatus(sim->Port(), Command(dvr::CommandOp::ChannelSwitch, cid, 1, 1)), 200);
    // Until hands back the packets up to and including the one that matched, so the last is the
    // first frame of the returning channel. It must be a key frame, since the frames a later one
    // would build on were dropped.
    const auto resumed = stream.Until([](const Packet& p) { return p.Frame().channel == 1; }, 2000);
    ASSERT_FALSE(resumed.empty());
    EXPECT_EQ(resumed.back().Frame().channel, 1);
    EXPECT_TRUE(resumed.back().Frame().IsKeyFrame());
}

TEST(CommandTest, WithEveryChannelOffTheStreamWaitsForOneToComeBack) {
    auto sim = StartSimulator(TestConfig());  // unpaced
    StreamReader stream(sim->Port(), kLiveLogin);
    ASSERT_EQ(stream.Status(), 200);
    // The first packet is the information; the second is a frame and carries the connection id.
    const std::uint8_t cid = stream.Next(2).back().header.connectionId;
    for (std::uint8_t channel = 0; channel < 4; ++channel) {
        ASSERT_EQ(PostAndStatus(sim->Port(), Command(dvr::CommandOp::ChannelSwitch, cid, channel, 0)), 200);
    }
    // Unpaced, a long backlog may be on its way when the last channel goes off. Each round takes
    // the packets already read, then looks at the socket; if bytes still come, it waits for one
    // more packet and tries again. Looking at the socket alone would leave packets queued in the
    // reader, and they would be mistaken for new ones later.
    for (;;) {
        stream.Next(stream.Queued());
        if (stream.Connection().StaysQuiet()) {
            break;
        }
        stream.Next(1);
    }
    // A closed connection would be quiet as well, so this tells waiting from ended.
    ASSERT_FALSE(stream.Ended());

    ASSERT_EQ(PostAndStatus(sim->Port(), Command(dvr::CommandOp::ChannelSwitch, cid, 2, 1)), 200);
    // The backlog is gone, so the very first packet must already be the key frame of channel 2,
    // and none of the twelve may belong to another channel.
    const auto resumed = stream.Next(12);
    ASSERT_EQ(resumed.size(), 12u);
    EXPECT_TRUE(resumed.front().Frame().IsKeyFrame());
    for (const Packet& p : resumed) {
        EXPECT_EQ(p.Frame().channel, 2);
    }
}

TEST(CommandTest, ToggleRecordingSetsTheRecordMark) {
    auto sim = StartSimulator(PacedConfig());
    StreamReader stream(sim->Port(), kLiveLogin);
    ASSERT_EQ(stream.Status(), 200);
    // The information and one frame of each channel, which shows the mark is off before the
    // toggle.
    const auto first = stream.Next(5);
    ASSERT_EQ(first.size(), 5u);
    EXPECT_FALSE(first.back().Frame().RecordMark());

    ASSERT_EQ(PostAndStatus(sim->Port(), Command(dvr::CommandOp::ToggleRecording, first.back().header.connectionId)),
              200);
    // The state has changed by the time the command is answered, while frames already on their way
    // may still come unmarked. That is why the stream is searched for the first marked frame.
    EXPECT_TRUE(sim->Recording());
    const auto marked = stream.Until([](const Packet& p) { return p.Frame().RecordMark(); }, 2000);
    ASSERT_FALSE(marked.empty());
    EXPECT_TRUE(marked.back().Frame().RecordMark());
    // Every frame after it is marked too, whatever its channel.
    for (const Packet& p : stream.Next(8)) {
        EXPECT_TRUE(p.Frame().RecordMark());
    }
}

TEST(CommandTest, LogoutAndCloseAudioEndTheirConnections) {
    auto sim = StartSimulator(PacedConfig());
    StreamReader stream(sim->Port(), kLiveLogin);
    ASSERT_EQ(stream.Status(), 200);
    const std::uint8_t cid = stream.Next(2).back().header.connectionId;
    // The sound is a connection of its own, tied to the picture stream by that stream's id. One
    // packet is read from it first, so that its end below is the end of a running stream.
    StreamReader audio(sim->Port(), AudioLogin(false, cid));
    ASSERT_EQ(audio.Status(), 200);
    ASSERT_EQ(audio.Next(1).size(), 1u);

    ASSERT_EQ(PostAndStatus(sim->Port(), Command(dvr::CommandOp::Logout, cid)), 200);
    ASSERT_EQ(PostAndStatus(sim->Port(), Command(dvr::CommandOp::CloseAudio, cid)), 200);
    // A condition that is never true makes Until read on to the end of the stream, past whatever
    // was still on its way.
    stream.Until([](const Packet&) { return false; });
    audio.Until([](const Packet&) { return false; });
    EXPECT_TRUE(stream.Ended());
    EXPECT_TRUE(audio.Ended());
}

TEST(CommandTest, PlaybackControlPausesStepsReversesAndStops) {
    auto config = PacedConfig();
    // Long enough that the playback does not reach its own end while the test pauses and steps,
    // which would look like the effect of Stop.
    config.playbackSeconds = 600;
    auto sim = StartSimulator(config);
    StreamReader stream(sim->Port(), PlaybackLogin({{2006, 11, 20, 9, 0, 0}, 0}));
    ASSERT_EQ(stream.Status(), 200);
    // Reverse goes back over earlier key frames, so the playback must first have moved well past
    // its start.
    const auto first = stream.Next(25);
    ASSERT_EQ(first.size(), 25u);
    const std::uint8_t cid = first.back().header.connectionId;
    // The action travels as the command's request value; the channel stays 0.
    auto control = [&](dvr::PlaybackAction action) {
        return PostAndStatus(sim->Port(),
                             Command(dvr::CommandOp::PlaybackControl, cid, 0, static_cast<std::uint8_t>(action)));
    };
    // Drains what is on its way, then watches the connection stay open and quiet.
    auto drainThenQuiet = [&] {
        // The loop is left only once the line is quiet, and the result then says whether it is
        // quiet because of the pause (true) or because the stream ended (false).
        for (;;) {
            stream.Next(stream.Queued());
            if (stream.Connection().StaysQuiet()) {
                return !stream.Ended();
            }
            stream.Next(1);
        }
    };

    ASSERT_EQ(control(dvr::PlaybackAction::Pause), 200);
    ASSERT_TRUE(drainThenQuiet());

    ASSERT_EQ(control(dvr::PlaybackAction::NextFrame), 200);
    ASSERT_EQ(stream.Next(1).size(), 1u);
    // A second frame could be in the reader already or still in the socket, so both places are
    // checked.
    EXPECT_EQ(stream.Queued(), 0u) << "one step, one frame";
    EXPECT_TRUE(stream.Connection().StaysQuiet()) << "one step, one frame";

    // Backwards only key frames are sent, since the frames between them cannot be decoded without
    // the ones before. Two are enough to see the time fall.
    ASSERT_EQ(control(dvr::PlaybackAction::Reverse), 200);
    const auto back = stream.Next(2);
    ASSERT_EQ(back.size(), 2u);
    for (const Packet& p : back) {
        EXPECT_TRUE(p.Frame().IsKeyFrame());
    }
    EXPECT_LT(back[1].Frame().TimeStamp(), back[0].Frame().TimeStamp());

    ASSERT_EQ(control(dvr::PlaybackAction::Play), 200);
    const auto forward = stream.Next(12);
    ASSERT_EQ(forward.size(), 12u);
    EXPECT_GT(forward.back().Frame().TimeStamp(), forward.front().Frame().TimeStamp());

    ASSERT_EQ(control(dvr::PlaybackAction::Stop), 200);
    // Frames sent before the Stop may come first, so they are skipped up to the status packet,
    // whose first byte is 10 for a playback that is over.
    const auto rest = stream.Until([](const Packet& p) { return p.kind == PacketKind::Status; });
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back().kind, PacketKind::Status);
    EXPECT_EQ(rest.back().payload.at(0), 10);
    // Asks for a packet that will not come: the reader learns of the end only by reading on.
    stream.Next(1);
    EXPECT_TRUE(stream.Ended());
}

TEST(CommandTest, TheAudioOfAPlaybackEndsWithIt) {
    auto config = PacedConfig();
    config.playbackSeconds = 600;
    auto sim = StartSimulator(config);
    // Channel 255 asks for all channels in one picture, which is why the first frame after the
    // information is a quad.
    StreamReader pictures(sim->Port(), PlaybackLogin({{2006, 11, 20, 9, 0, 0}, 255}));
    ASSERT_EQ(pictures.Status(), 200);
    const auto first = pictures.Next(2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(first[1].Frame().IsQuad());
    const std::uint8_t cid = first[1].header.connectionId;
    StreamReader audio(sim->Port(), AudioLogin(true, cid));
    ASSERT_EQ(audio.Status(), 200);
    ASSERT_EQ(audio.Next(2).size(), 2u);

    // The command names only the picture connection. The sound must still get its own status
    // packet with 10, and not just a closed socket.
    ASSERT_EQ(PostAndStatus(sim->Port(), Command(dvr::CommandOp::PlaybackControl, cid, 0,
                                                 static_cast<std::uint8_t>(dvr::PlaybackAction::Stop))),
              200);
    const auto played = pictures.Until([](const Packet& p) { return p.kind == PacketKind::Status; });
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back().payload.at(0), 10);
    const auto heard = audio.Until([](const Packet& p) { return p.kind == PacketKind::Status; });
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().kind, PacketKind::Status);
    EXPECT_EQ(heard.back().payload.at(0), 10);
}

TEST(SearchTest, AnswersTheDvrsListOrTheGivenReply) {
    auto sim = StartSimulator(TestConfig());
    dvr::SearchRequest request;
    request.start = {2006, 11, 20, 9, 0, 0};
    request.end = {2006, 11, 20, 10, 0, 0};
    request.channel = 1;
    request.event = dvr::SearchEvent::Motion;
    TestConnection search = TestConnection::Post(sim->Port(), dvr::SearchBody(request).text);
    ASSERT_EQ(search.ReadHead(), 200);
    const std::string reply = search.ReadToEnd();
    // The expected text comes from the simulator's own function, given the times, the channel and
    // the event as numbers (Motion is 1). Two empty texts would be equal as well, hence the check
    // that follows.
    EXPECT_EQ(reply, dvrsim::SearchReplyText({{2006, 11, 20, 9, 0, 0}, {2006, 11, 20, 10, 0, 0}, 1, 1}));
    EXPECT_NE(reply, "");

    TestConnection bad = TestConnection::Post(sim->Port(), "MODE=4&STARTTIME=x&ENDTIME=y&CH=9&EVENT=0");
    EXPECT_EQ(bad.ReadHead(), 400);

    auto config = TestConfig();
    // The reply must pass through byte for byte; an added line end would fail the comparison.
    config.searchReply = "/hdda/rec/06/1120/20061120093000_255.xvr,061120094500,7";  // no final line end
    auto fixed = StartSimulator(config);
    TestConnection given = TestConnection::Post(fixed->Port(), dvr::SearchBody(request).text);
    ASSERT_EQ(given.ReadHead(), 200);
    EXPECT_EQ(given.ReadToEnd(), *config.searchReply);
}

TEST(LoginTest, AccountsAndVersionDecideTheFirstPacket) {
    auto config = TestConfig();
    config.accounts = {{"admin", "1234"}, {"user", ""}};
    auto sim = StartSimulator(config);
    struct Case {
        std::string body;
        PacketKind kind;
        int status;
    };
    // A good login gives the information packet; the third value counts only for refusals. An
    // unknown name gives 1, a wrong password 2 (also the right one with a character added), a
    // version of 999 gives 3, and a MODE=1 login without a CID gives 8. An empty password is
    // accepted for the account that has one.
    const Case cases[] = {
        {"MODE=0&ID=admin&PW=1234&VER=1000&CH=255", PacketKind::DvrInfo, 0},
        {"MODE=0&ID=user&PW=&VER=1000&CH=255", PacketKind::DvrInfo, 0},
        {"MODE=0&ID=guest&PW=1234&VER=1000&CH=255", PacketKind::Status, 1},
        {"MODE=0&ID=admin&PW=12345&VER=1000&CH=255", PacketKind::Status, 2},
        {"MODE=0&ID=admin&PW=1234&VER=999&CH=255", PacketKind::Status, 3},
        {"MODE=1&ID=admin&PW=bad&VER=1000&CH=255&CID=101", PacketKind::Status, 2},
        {"MODE=1&ID=admin&PW=1234&VER=1000&CH=255", PacketKind::Status, 8},  // no CID
    };
    for (const Case& c : cases) {
        StreamReader stream(sim->Port(), c.body);
        // A refusal is still HTTP 200; the reason is in the first packet of the stream.
        ASSERT_EQ(stream.Status(), 200) << c.body;
        const auto packets = stream.Next(1);
        ASSERT_EQ(packets.size(), 1u) << c.body;
        EXPECT_EQ(packets[0].kind, c.kind) << c.body;
        if (c.kind == PacketKind::Status) {
            EXPECT_EQ(packets[0].payload.at(0), c.status) << c.body;
            stream.Next(1);
            EXPECT_TRUE(stream.Ended()) << "a refusal closes the stream: " << c.body;
        }
    }
}

}  // namespace
