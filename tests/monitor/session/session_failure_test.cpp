// How the session meets a DVR that refuses, breaks off, goes silent, ends a file or changes
// under it.
#include "tests/monitor/session/session_fixture.h"

#include "tools/dvr-sim/recordings.h"

namespace sessiontest {
namespace {

std::size_t CommandCount(const dvrsim::Simulator& simulator) { return simulator.CommandBodies().size(); }

QString PlayedFile() {
    return QString::fromStdString(dvrsim::RecordingPath({dvrsim::CivilTime{2006, 11, 20, 9, 15, 0}, 1}));
}

// Each refusal ends the connection with its message (or none) and one loss report.
TEST_F(DvrSessionTest, EveryStatusCodeEndsTheConnectionWithItsMessage) {
    const struct {
        int code;
        const char* message;  // nullptr: none
    } cases[] = {
        {1, "User Unknown Error!!"},
        {2, "Password Miss Error!!"},
        {3, "Protocol Version Error!!"},
        {4, "Client Limit Error!!"},
        {5, "Super Exist Error!!"},
        {6, "No Video Data Error!!"},
        {7, "No Video Channel Error!!"},
        {8, "ETC Error!!"},
        {0, nullptr},
        {9, nullptr},
        {200, nullptr},
    };
    StartSimulator();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        dvrsim::Faults faults;
        faults.loginStatus = static_cast<std::uint8_t>(c.code);
        simulator_->SetFaults(faults);
        MakeSession();
        ClearReports();
        const int shown = Messages().size();
        OpenLive();
        ASSERT_TRUE(WaitForCount("ConnectionLost", 1));
        EXPECT_TRUE(WaitUntil([&] { return !session_->IsReceiving(); }));
        const QStringList messages = Messages().mid(shown);
        if (c.message) {
            EXPECT_EQ(messages, QStringList{c.message});
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        }
        EXPECT_EQ(Count("ConnectionLost"), 1);
        EXPECT_FALSE(session_->IsConnected());
        // The windows show the connection-failed picture.
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_FALSE(session_->HasVideo(ch));
    }
}

TEST_F(DvrSessionTest, AnHttpRefusalIsALostConnectionWithoutAMessage) {
    dvrsim::Config config = SimConfig();
    config.faults.loginHttpStatus = 403;
    StartSimulator(config);
    MakeSession();
    OpenLive();
    ASSERT_TRUE(WaitForCount("ConnectionLost", 1));
    Pump(50ms);
    EXPECT_EQ(Count("ConnectionLost"), 1);
    EXPECT_EQ(Count("StreamStarted"), 0);
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(DvrSessionTest, AnotherModelIsRefused) {
    for (const std::uint32_t length : {33u, 35u}) {
        SCOPED_TRACE(length);
        dvrsim::Config config = SimConfig();
        config.faults.wrongModelLength = length;
        StartSimulator(config);
        MakeSession();
        ClearReports();
        const int shown = Messages().size();
        OpenLive();
        ASSERT_TRUE(WaitForCount("ConnectionLost", 1));
        EXPECT_EQ(Messages().mid(shown), QStringList{"The DVR is not KTR-204!!"});
    }
}

// A user id or password that would add a field to the login is never sent.
TEST_F(DvrSessionTest, UnsafeLoginValuesAreRefusedBeforeAnythingIsSent) {
    StartSimulator();
    MakeSession();
    for (const char* password : {"a&MODE=5", "line\nbreak", "tab\t"}) {
        SCOPED_TRACE(password);
        EXPECT_FALSE(session_->Open(1, "Shop", "127.0.0.1", simulator_->Port(), "admin", password));
    }
    EXPECT_FALSE(session_->OpenPlayback(QStringLiteral("/hdda/a.xvr&ID=admin")));
    EXPECT_EQ(Messages().size(), 4);
    EXPECT_TRUE(Messages().front().contains(QStringLiteral("cannot accept")));
    Pump(50ms);
    EXPECT_TRUE(simulator_->Requests().empty());
    EXPECT_FALSE(session_->IsReceiving());
}

// The DVR's set-up lets its passwords hold "=", and "=" inside a value adds no field: such a
// password logs in as it is.
TEST_F(DvrSessionTest, APasswordWithAnEqualsSignLogsIn) {
    dvrsim::Config config = SimConfig();
    config.accounts = {{"admin", "a=b=="}};
    StartSimulator(config);
    MakeSession();
    OpenLive(QStringLiteral("a=b=="));
    WaitForVideo(1);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
    EXPECT_EQ(simulator_->Requests().at(0).body, "MODE=0&ID=admin&PW=a=b==&VER=1000&CH=255");
}

// A DVR that answers each login and hangs up at once is asked a few times, then the
// connection is reported lost and the thread ends: the owner's pause comes next, not a storm
// of logins each carrying the password.
TEST_F(DvrSessionTest, ADvrThatHangsUpAtOnceGetsAFewLoginsAndOneLoss) {
    dvrsim::Config config = SimConfig();
    config.faults.closeAtOnce = true;
    StartSimulator(config);
    MakeSession();
    OpenLive();
    ASSERT_TRUE(WaitForCount("ConnectionLost", 1));
    EXPECT_TRUE(WaitUntil([&] { return !session_->IsReceiving(); }));
    Pump(200ms);
    EXPECT_EQ(simulator_->StreamLogins(), 3u);
    EXPECT_EQ(Count("ConnectionLost"), 1);
}

// The same for the sound: its connection gives up after a few logins while the pictures go on.
TEST_F(DvrSessionTest, ASoundStreamThatHangsUpAtOnceGetsAFewLogins) {
    dvrsim::Config config = SimConfig();
    config.faults.audioCloseAtOnce = true;
    StartSimulator(config);
    MakeSession();
    OpenLive();
    WaitForVideo();
    ASSERT_TRUE(WaitUntil([&] { return simulator_->AudioLogins() >= 3; }));
    Pump(300ms);
    EXPECT_EQ(simulator_->AudioLogins(), 3u);
    EXPECT_TRUE(session_->IsConnected());
    EXPECT_EQ(Count("ConnectionLost"), 0);
}

// A stream that trickles a byte now and then after its frames brings no whole packet: the
// watchdog counts packets, not bytes, and reports the connection lost.
TEST_F(DvrSessionTest, AStreamThatTricklesIsReportedByTheWatchdog) {
    dvrsim::Config config = SimConfig();
    config.faults.trickleAfterFrames = 40;
    config.faults.trickleGap = 20ms;
    StartSimulator(config);
    options_.timings.watchdog = 600ms;
    MakeSession();
    OpenLive();
    ASSERT_TRUE(WaitForCount("StreamStarted", 1));
    EXPECT_TRUE(WaitForCount("ConnectionLost", 1));
    EXPECT_TRUE(WaitUntil([&] { return !session_->IsReceiving(); }));
    EXPECT_EQ(simulator_->StreamLogins(), 1u);
}

// A cut is mended by a new login; the stream goes on, and commands carry the new CID.
TEST_F(DvrSessionTest, ACutConnectionLogsInAgainAndStreamsOn) {
    dvrsim::Config config = SimConfig();
    config.faults.cutAfterBytes = 60000;
    config.faults.loginCount = 1;
    StartSimulator(config);
    MakeSession();
    OpenLive();
    ASSERT_TRUE(WaitUntil([&] { return simulator_->StreamLogins() >= 2; }));
    ASSERT_TRUE(WaitUntil([&] { return session_->ConnectionId() == 2; }));
    WaitForVideo();
    EXPECT_EQ(session_->SendCommand(dvr::CommandOp::ToggleRecording), 1);
    EXPECT_EQ(simulator_->CommandBodies(), std::vector<std::string>{"MODE=5&CID=2&OP=11"});
    EXPECT_EQ(Count("ConnectionLost"), 0);
    EXPECT_EQ(Count("StreamStarted"), 1);
    EXPECT_TRUE(Messages().isEmpty());
}

// A DVR that goes away: three logins fail, then exactly one loss report, and the thread ends.
TEST_F(DvrSessionTest, ALostDvrIsReportedExactlyOnce) {
    StartSimulator();
    MakeSession();
    OpenLive();
    WaitForVideo();
    simulator_->Stop();
    ASSERT_TRUE(WaitForCount("ConnectionLost", 1));
    EXPECT_TRUE(WaitUntil([&] { return !session_->IsReceiving(); }));
    Pump(100ms);
    EXPECT_EQ(Count("ConnectionLost"), 1);
    EXPECT_FALSE(session_->IsConnected());
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_FALSE(session_->HasVideo(ch));
    // Nothing to log out from.
    EXPECT_EQ(session_->SendCommand(dvr::CommandOp::Logout), 0);
    EXPECT_EQ(Messages(), QStringList{"Check Connection!!"});
    session_->Close(false);
}

TEST_F(DvrSessionTest, AStreamThatGoesSilentIsReportedByTheWatchdog) {
    dvrsim::Config config = SimConfig();
    config.faults.silentAfterBytes = 50000;
    StartSimulator(config);
    // Short, yet well beyond any gap a loaded machine puts between the frames before the
    // silence (a bark before the first frame would leave no StreamStarted).
    options_.timings.watchdog = 600ms;
    MakeSession();
    OpenLive();
    ASSERT_TRUE(WaitForCount("ConnectionLost", 1));
    EXPECT_TRUE(WaitUntil([&] { return !session_->IsReceiving(); }));
    Pump(300ms);
    EXPECT_EQ(Count("ConnectionLost"), 1);
    EXPECT_EQ(Count("StreamStarted"), 1);
}

// A paused playback sends nothing and stays connected until it is resumed.
TEST_F(DvrSessionTest, APausedPlaybackMayStaySilent) {
    dvrsim::Config config = SimConfig();
    config.faults.silentAfterBytes = 50000;
    StartSimulator(config);
    options_.timings.watchdog = 100ms;
    MakeSession();
    session_->SetServer("127.0.0.1", simulator_->Port());
    ASSERT_TRUE(session_->Open(1, "Shop", "127.0.0.1", simulator_->Port(), "admin", "1234"));
    session_->Close(true);
    session_->SetPlaybackPaused(true);
    ASSERT_TRUE(session_->OpenPlayback(PlayedFile()));
    ASSERT_TRUE(WaitForReport({"StreamStarted", monitor::CDvrSession::kPlaybackMode}));
    Pump(500ms);
    EXPECT_EQ(Count("ConnectionLost"), 0);
    EXPECT_TRUE(session_->IsReceiving());
    session_->SetPlaybackPaused(false);
    EXPECT_TRUE(WaitForCount("ConnectionLost", 1));
}

// The end of a played file: its message, the owner asked to show the result list again and
// to stop every recording, no loss report, and no logout afterwards.
TEST_F(DvrSessionTest, TheEndOfAPlayedFileEndsQuietly) {
    dvrsim::Config config = SimConfig();
    config.timeScale = 0;
    config.playbackSeconds = 2;
    StartSimulator(config);
    MakeSession();
    session_->Open(1, "Shop", "127.0.0.1", simulator_->Port(), "admin", "1234");
    session_->Close(true);
    const auto file = session_->MakeFileName(255, dvr::MediaFileKind::Recording, "door");
    ASSERT_TRUE(session_->SetRecording(255, true, file));
    session_->SetQuadRecordingRequested(true);
    ClearReports();

    ASSERT_TRUE(session_->OpenPlayback(PlayedFile()));
    ASSERT_TRUE(WaitForReport({"ShowLastResult"}));
    EXPECT_TRUE(WaitForReport({"RecordStop", 255}));
    EXPECT_TRUE(WaitUntil([&] { return !session_->IsReceiving(); }));
    EXPECT_EQ(Messages(), QStringList{"The end!!"});
    EXPECT_TRUE(session_->AtEndOfFile());
    EXPECT_EQ(Reports().front(), (Report{"StreamStarted", 2}));

    session_->Close(false);
    Pump(50ms);
    EXPECT_EQ(Count("ConnectionLost"), 0);
    EXPECT_EQ(CommandCount(*simulator_), 0u);
    bool playbackLogin = false;
    for (const auto& request : simulator_->Requests())
        playbackLogin = playbackLogin || request.body == "MODE=2&FILENAME=" + PlayedFile().toStdString() +
                                                             "&ID=admin&PW=1234&VER=1000&CH=255";
    EXPECT_TRUE(playbackLogin);
    session_->SetRecording(255, false, {});
}

// The end the DVR reports after the user's own Stop is no news: no message, no result
// list from the session (the owner shows it), but the stream and the recordings still end.
TEST_F(DvrSessionTest, TheEndAfterTheUsersStopIsQuiet) {
    StartSimulator(SimConfig());
    MakeSession();
    session_->Open(1, "Shop", "127.0.0.1", simulator_->Port(), "admin", "1234");
    session_->Close(true);
    const auto file = session_->MakeFileName(255, dvr::MediaFileKind::Recording, "door");
    ASSERT_TRUE(session_->SetRecording(255, true, file));
    session_->SetQuadRecordingRequested(true);
    ASSERT_TRUE(session_->OpenPlayback(PlayedFile()));
    ASSERT_TRUE(WaitForReport({"StreamStarted", monitor::CDvrSession::kPlaybackMode}));
    ClearReports();

    session_->ExpectPlaybackStop();
    EXPECT_EQ(session_->SendCommand(dvr::CommandOp::PlaybackControl, 0,
                                    static_cast<std::uint8_t>(dvr::PlaybackAction::Stop)),
              1);
    ASSERT_TRUE(WaitUntil([&] { return session_->AtEndOfFile(); }));
    EXPECT_TRUE(WaitForReport({"RecordStop", 255}));
    EXPECT_TRUE(WaitUntil([&] { return !session_->IsReceiving(); }));
    Pump(50ms);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
    EXPECT_EQ(Count("ShowLastResult"), 0);
    session_->SetRecording(255, false, {});
}

// A live connection closed by the owner logs out, then closes its sound; a quiet close (the
// program ending) sends nothing.
TEST_F(DvrSessionTest, CloseLogsOutUnlessQuiet) {
    dvrsim::Config config = SimConfig();
    config.firstConnectionId = 7;
    StartSimulator(config);
    MakeSession();
    OpenLive();
    WaitForVideo(1);
    session_->Close(false);
    EXPECT_EQ(simulator_->CommandBodies(), (std::vector<std::string>{"MODE=5&CID=7&OP=5", "MODE=5&CID=107&OP=14"}));
    EXPECT_FALSE(session_->IsReceiving());

    OpenLive();
    WaitForVideo(1);
    session_->Close(true);
    Pump(50ms);
    EXPECT_EQ(CommandCount(*simulator_), 2u);
}

// A close must not wait for a DVR that keeps the connection open and sends nothing.
TEST_F(DvrSessionTest, CloseReleasesAThreadWaitingForASilentDvr) {
    dvrsim::Config config = SimConfig();
    config.faults.silentAfterBytes = 20000;
    StartSimulator(config);
    options_.timings.watchdog = 0ms;  // wait for ever
    options_.timings.stopGrace = 100ms;
    MakeSession();
    OpenLive();
    ASSERT_TRUE(WaitForCount("StreamStarted", 1));
    Pump(100ms);
    const auto start = std::chrono::steady_clock::now();
    session_->Close(true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_FALSE(session_->IsReceiving());
    EXPECT_EQ(Count("ConnectionLost"), 0);
}

// A stream that switches between quad and single pictures has had its set-up changed.
TEST_F(DvrSessionTest, ALayoutSwitchMidStreamEndsTheConnection) {
    dvrsim::Config config = SimConfig();
    config.faults.switchLayoutAfterFrames = 30;
    StartSimulator(config);
    MakeSession();
    OpenLive();
    ASSERT_TRUE(WaitForCount("ConnectionLost", 1));
    EXPECT_EQ(Messages(), QStringList{"The DVR setting has been changed.\nPlease reconnect."});
    Pump(50ms);
    EXPECT_EQ(Count("ConnectionLost"), 1);
}

// A new picture size mid-stream makes new surfaces and the pictures go on.
TEST_F(DvrSessionTest, APictureSizeChangeMidStreamGoesOn) {
    dvrsim::Config config = SimConfig();
    config.faults.switchFormatAfterFrames = 30;
    StartSimulator(config);
    MakeSession();
    OpenLive();
    ASSERT_TRUE(WaitUntil([&] { return session_->GetPictureWidth() == 720; }));
    WaitForVideo();
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_TRUE(WaitUntil([&] { return NearestCamera(AverageColour(*windows_[ch])) == ch; }));
    EXPECT_EQ(Count("ConnectionLost"), 0);
    EXPECT_TRUE(Messages().isEmpty());
}

// Garbage between packets, broken end markers, absurd lengths and tiny writes cost at most
// the packets they hit.
TEST_F(DvrSessionTest, AHostileStreamCostsOnlyTheBrokenPackets) {
    dvrsim::Config config = SimConfig();
    config.faults.garbageBytes = 37;
    config.faults.badEndMarkerEvery = 5;
    config.faults.hugeLengthEvery = 7;
    config.faults.tinyWriteBytes = 3000;
    StartSimulator(config);
    MakeSession();
    OpenLive();
    WaitForVideo();
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_TRUE(WaitUntil([&] { return NearestCamera(AverageColour(*windows_[ch])) == ch; }));
    EXPECT_EQ(Count("ConnectionLost"), 0);
    EXPECT_TRUE(Messages().isEmpty());
}

}  // namespace
}  // namespace sessiontest
