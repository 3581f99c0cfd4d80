// The DVR's commands and the search of its recordings, as the simulated DVR receives them.
#include "tests/monitor/session/session_fixture.h"

#include "tools/dvr-sim/recordings.h"

#include <QSignalSpy>

namespace sessiontest {
namespace {

using dvr::CommandOp;
using Bodies = std::vector<std::string>;

TEST_F(DvrSessionTest, CommandsReachTheDvrInOrderWithTheStreamsCid) {
    dvrsim::Config config = SimConfig();
    config.firstConnectionId = 7;
    StartSimulator(config);
    MakeSession();
    OpenLive();
    // Connected with the first bytes; the stream's id is known once its first packet is read.
    ASSERT_TRUE(WaitUntil([&] { return session_->IsConnected() && session_->ConnectionId() == 7; }));

    EXPECT_EQ(session_->SendCommand(CommandOp::ChannelSwitch, 1, 0), 1);
    EXPECT_EQ(session_->SendCommand(CommandOp::ChannelSwitch, 1, 1), 1);
    EXPECT_EQ(session_->SendCommand(CommandOp::CameraControl, 255, 0), 1);
    EXPECT_EQ(session_->SendCommand(CommandOp::CameraControl, 2, 8), 1);
    EXPECT_EQ(session_->SendCommand(CommandOp::PlaybackControl, 0, 5), 1);
    EXPECT_EQ(session_->SendCommand(CommandOp::ToggleRecording), 1);
    EXPECT_TRUE(simulator_->Recording());
    session_->Close(false);

    EXPECT_EQ(simulator_->CommandBodies(), (Bodies{
                                               "MODE=5&CID=7&OP=3&CH=1&LEN=1&REQ=0",
                                               "MODE=5&CID=7&OP=3&CH=1&LEN=1&REQ=1",
                                               "MODE=5&CID=7&OP=7&CH=255&LEN=1&REQ=0",
                                               "MODE=5&CID=7&OP=7&CH=2&LEN=1&REQ=8",
                                               "MODE=5&CID=7&OP=8&LEN=1&REQ=5",
                                               "MODE=5&CID=7&OP=11",
                                               "MODE=5&CID=7&OP=5",
                                               "MODE=5&CID=107&OP=14",
                                           }));
    EXPECT_TRUE(Messages().isEmpty());
}

// The firmware notices come from a session that never streams; anything else needs a
// connection.
TEST_F(DvrSessionTest, FirmwareNoticesNeedNoStreamOtherCommandsDo) {
    StartSimulator();
    MakeSession();
    session_->SetServer("127.0.0.1", simulator_->Port());

    EXPECT_EQ(session_->SendCommand(CommandOp::RamdiskUploaded, 0, 0, "/hdda/upgrade/ramdisk/a.bin", 1000), 1);
    EXPECT_EQ(session_->SendCommand(CommandOp::KernelUploaded, 0, 0, "/hdda/upgrade/kernel/k.bin", 123456), 1);
    EXPECT_EQ(session_->SendCommand(CommandOp::ChannelSwitch, 2, 0), 0);
    EXPECT_EQ(Messages(), QStringList{"Check Connection!!"});
    // A path that would add a field is not sent.
    EXPECT_EQ(session_->SendCommand(CommandOp::KernelUploaded, 0, 0, "/hdda/k.bin&OP=5", 1), 0);

    EXPECT_EQ(simulator_->CommandBodies(), (Bodies{
                                               "MODE=5&OP=12&LEN=32&REQ=/hdda/upgrade/ramdisk/a.bin|1000",
                                               "MODE=5&OP=13&LEN=33&REQ=/hdda/upgrade/kernel/k.bin|123456",
                                           }));
}

// A command that finds no DVR, or none that answers, fails; the HTTP status is not read.
TEST_F(DvrSessionTest, ACommandFailsWhenItCannotBeDeliveredInTime) {
    dvrsim::Config config = SimConfig();
    config.faults.hangCommands = true;
    StartSimulator(config);
    // Short, yet long enough for the body to reach the DVR on a loaded machine.
    options_.timings.requestWait = 1000ms;
    MakeSession();
    OpenLive();
    ASSERT_TRUE(WaitUntil([&] { return session_->IsConnected(); }));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(session_->SendCommand(CommandOp::ToggleRecording), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 1000ms);
    EXPECT_LT(waited, 4s);
    // The DVR got it all the same: only its answer was missing.
    EXPECT_TRUE(simulator_->WaitForCommands(1, kPatience));
    // The command that timed out holds nothing up: the next one goes out and, now that the
    // DVR answers again, succeeds.
    dvrsim::Faults answering = config.faults;
    answering.hangCommands = false;
    simulator_->SetFaults(answering);
    EXPECT_EQ(session_->SendCommand(CommandOp::ToggleRecording), 1);
    ASSERT_TRUE(simulator_->WaitForCommands(2, kPatience));
    EXPECT_EQ(simulator_->CommandBodies()[0], simulator_->CommandBodies()[1]);

    // Nobody listening on the port: nothing could be sent.
    options_.timings.requestWait = 5s;
    MakeSession();
    session_->SetServer("127.0.0.1", 1);
    EXPECT_EQ(session_->SendCommand(CommandOp::RamdiskUploaded, 0, 0, "/hdda/upgrade/ramdisk/a.bin", 1), 0);
}

dvr::SearchRequest Query() {
    dvr::SearchRequest request;
    request.start = {2006, 11, 20, 8, 0, 0};
    request.end = {2006, 11, 20, 12, 0, 0};
    request.channel = 2;
    request.event = dvr::SearchEvent::Motion;
    return request;
}

TEST_F(DvrSessionTest, ASearchHandsOverTheDvrsReply) {
    StartSimulator();
    MakeSession();
    OpenLive();
    ASSERT_TRUE(WaitUntil([&] { return session_->IsConnected(); }));

    QSignalSpy replies(session_.get(), &monitor::CDvrSession::SearchReply);
    session_->RequestSearch(Query());
    ASSERT_TRUE(WaitUntil([&] { return replies.count() == 1; }));

    dvrsim::SearchQuery query;
    query.start = {2006, 11, 20, 8, 0, 0};
    query.end = {2006, 11, 20, 12, 0, 0};
    query.channel = 2;
    query.event = 1;
    const std::string expected = dvrsim::SearchReplyText(query);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(replies.at(0).at(0).toByteArray().toStdString(), expected);

    const auto requests = simulator_->Requests();
    EXPECT_NE(std::find(requests.begin(), requests.end(),
                        dvrsim::RecordedRequest{4, "MODE=4&STARTTIME=061120080000&ENDTIME=061120120000&CH=2&EVENT=1"}),
              requests.end());
}

// A reply that never comes, or comes empty, hands over nothing; so does a search while not
// connected, which only shows its message.
TEST_F(DvrSessionTest, ASearchWithoutAnAnswerHandsOverNothing) {
    dvrsim::Config config = SimConfig();
    config.searchReply = "";
    StartSimulator(config);
    MakeSession();
    QSignalSpy replies(session_.get(), &monitor::CDvrSession::SearchReply);

    session_->RequestSearch(Query());
    Pump(50ms);
    EXPECT_EQ(replies.count(), 0);
    EXPECT_EQ(Messages(), QStringList{"Check Connection!!"});

    OpenLive();
    ASSERT_TRUE(WaitUntil([&] { return session_->IsConnected(); }));
    session_->RequestSearch(Query());
    ASSERT_TRUE(WaitUntil([&] { return replies.count() == 1; }));
    EXPECT_TRUE(replies.at(0).at(0).toByteArray().isEmpty());
}

TEST_F(DvrSessionTest, ASearchTheDvrNeverAnswersHandsOverNothingInTime) {
    dvrsim::Config config = SimConfig();
    config.faults.hangSearch = true;
    StartSimulator(config);
    options_.timings.requestWait = 150ms;
    MakeSession();
    QSignalSpy replies(session_.get(), &monitor::CDvrSession::SearchReply);
    OpenLive();
    ASSERT_TRUE(WaitUntil([&] { return session_->IsConnected(); }));
    const auto start = std::chrono::steady_clock::now();
    session_->RequestSearch(Query());
    EXPECT_EQ(replies.count(), 0);  // the caller does not wait for the DVR
    ASSERT_TRUE(WaitUntil([&] { return replies.count() == 1; }));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 150ms);
    EXPECT_LT(waited, 3s);
    EXPECT_TRUE(replies.at(0).at(0).toByteArray().isEmpty());
}

// A DVR that dribbles its reply a byte at a time holds nobody up: the window's thread goes on
// while the reply is read, and a reply not whole by the search deadline counts as none.
TEST_F(DvrSessionTest, ADribbledSearchReplyCountsAsNoneAtItsDeadline) {
    dvrsim::Config config = SimConfig();
    config.searchReply = std::string(400, 'x');  // 8 s at a byte every 20 ms
    config.faults.searchDribbleGap = 20ms;
    StartSimulator(config);
    options_.timings.searchDeadline = 2s;
    MakeSession();
    OpenLive();
    ASSERT_TRUE(WaitUntil([&] { return session_->IsConnected(); }));
    QSignalSpy replies(session_.get(), &monitor::CDvrSession::SearchReply);

    const auto start = std::chrono::steady_clock::now();
    session_->RequestSearch(Query());
    bool handled = false;
    QMetaObject::invokeMethod(session_.get(), [&] { handled = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(WaitUntil([&] { return handled; }));
    EXPECT_EQ(replies.count(), 0) << "the window's thread waited for the DVR";

    ASSERT_TRUE(WaitUntil([&] { return replies.count() == 1; }, 6s));
    EXPECT_TRUE(replies.at(0).at(0).toByteArray().isEmpty());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2s);
}

}  // namespace
}  // namespace sessiontest
