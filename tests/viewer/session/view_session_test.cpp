// View sessions against simulated DVRs on loopback: real video windows on the offscreen
// platform, the real decoder behind the shared display, real recording files.
#include "tests/viewer/support/view_test_support.h"
#include "viewer/session/view_session.h"

#include "dvr/recording_file.h"
#include "platform/message_box.h"

#include <QFile>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <iterator>

namespace viewer {
namespace {

using namespace viewtest;

// What one view's session has reported through its signals, with the message ids in the order they
// came.
struct Reports {
    int lost = 0;
    std::vector<int> messages;
    std::vector<std::pair<bool, bool>> motion;  // (on, sensor?)
    int recordStops = 0;
    int recordResumes = 0;
};

// Fixture with four video windows and captions, up to four sessions and the one video manager they
// share. A test sets options_ and the simulator's faults, then calls MakeSession and Start in that
// order. The session's worker goes on in the background, so results are awaited with WaitUntil;
// where nothing more should come, a test pumps events for a while before it checks the counts.
// g_decodeMutex is held for calls that set up or shut down the manager.
class ViewSessionTest : public ::testing::Test {
protected:
    ViewSessionTest() {
        UseViewerTexts();
        options_.timings = TestViewTimings();
        // Keeps the recordings independent of the real disk; the full-disk test puts its own
        // function here.
        options_.hasFreeSpace = [](const std::filesystem::path&) { return true; };
        // Every name a second later than the one before, so roll-over files differ.
        options_.clock = [this] {
            // The base is 2006-11-20 09:30:00 UTC; the first call adds 0 seconds, the next 1 and
            // so on.
            return std::chrono::system_clock::from_time_t(1164015000) + std::chrono::seconds(ticks_++);
        };
        parent_.resize(800, 300);
        // Windows stand 200 pixels apart and are 176 wide, so view 3's spans 600 to 776 of the
        // parent's 800. parent_ owns them and the captions; the arrays hold plain pointers.
        for (int v = 0; v < 4; ++v) {
            windows_[v] = new QWidget(&parent_);
            windows_[v]->setGeometry(v * 200, 0, 176, 120);
            captions_[v] = new QLabel(&parent_);
            captions_[v]->setGeometry(v * 200, 125, 190, 20);
        }
        parent_.show();
    }

    // Sessions stop first, while the reports their handlers write to still exist and before the
    // manager they draw through shuts down. The windows go later, together with parent_.
    ~ViewSessionTest() override {
        for (auto& session : sessions_)
            if (session)
                session->Stop(true);
        std::lock_guard lock(g_decodeMutex);
        manager_.Shutdown();
    }

    // Builds a session for a view and puts it in the view's slot, destroying one that was there;
    // tests that reuse a slot stop the old session first. The signals are connected before Start,
    // so no early report is missed.
    CViewSession& MakeSession(int view) {
        auto& session = sessions_[view];
        session = std::make_unique<CViewSession>(options_);
        session->Bind(view, windows_[view], captions_[view]);
        session->SetVideoManager(&manager_);
        // The handlers keep this reference to the array's element, so a test can empty it with =
        // {} and the counting goes on in the same place.
        Reports& r = reports_[view];
        QObject::connect(session.get(), &CViewSession::ConnectionLost, [&r](int) { ++r.lost; });
        QObject::connect(session.get(), &CViewSession::ViewMessage, [&r](int, int id) { r.messages.push_back(id); });
        QObject::connect(session.get(), &CViewSession::MotionEvent,
                         [&r](int, bool on) { r.motion.push_back({on, false}); });
        QObject::connect(session.get(), &CViewSession::SensorEvent,
                         [&r](int, bool on) { r.motion.push_back({on, true}); });
        QObject::connect(session.get(), &CViewSession::RecordStop, [&r](int) { ++r.recordStops; });
        QObject::connect(session.get(), &CViewSession::RecordResume, [&r](int) { ++r.recordResumes; });
        // Other sessions may already be decoding through the manager, so the window is added under
        // the decode lock.
        std::lock_guard lock(g_decodeMutex);
        EXPECT_EQ(manager_.SetViewWindow(view, windows_[view]), 1);
        manager_.InitDecoder();
        return *session;
    }

    // Channels count from 0 here; the login sends them from 1, so channel 1 becomes CH=2. A failed
    // assertion in here ends this helper and not the calling test.
    void Start(int view, const dvrsim::Simulator& dvr, int channel, const QString& camera = QStringLiteral("Cam")) {
        ASSERT_TRUE(sessions_[view]->Start(view, camera, QStringLiteral("127.0.0.1"), dvr.Port(), channel,
                                           QStringLiteral("admin"), QStringLiteral("1234")));
    }

    std::atomic<int> ticks_{0};
    ViewSessionOptions options_;
    CMultiVideoManager manager_;
    QWidget parent_;
    std::array<QWidget*, 4> windows_{};
    std::array<QLabel*, 4> captions_{};
    std::array<std::unique_ptr<CViewSession>, 4> sessions_;
    std::array<Reports, 4> reports_;
    platform::MessageInterceptor messages_;
};

TEST_F(ViewSessionTest, ViewsOfTwoDvrsShowTheirOwnChannels) {
    auto single = StartSimulator(SimConfig(dvrsim::Layout::Single));
    auto quad = StartSimulator(SimConfig(dvrsim::Layout::Quad));
    ASSERT_TRUE(single && quad);
    // (DVR, channel) of views 0-3: two channels of a single-picture DVR, two quarters of a
    // quad-picture DVR.
    const std::array<std::pair<dvrsim::Simulator*, int>, 4> plan = {
        {{single.get(), 1}, {single.get(), 3}, {quad.get(), 0}, {quad.get(), 2}}};
    for (int v = 0; v < 4; ++v) {
        MakeSession(v);
        Start(v, *plan[v].first, plan[v].second, QStringLiteral("Cam%1").arg(v));
    }
    for (int v = 0; v < 4; ++v) {
        // CameraShown reads the camera's number back from the picture in the window, so a view
        // that got its neighbour's channel would be caught.
        EXPECT_TRUE(WaitUntil([&] { return CameraShown(*windows_[v]) == plan[v].second; }))
            << "view " << v << " shows camera " << CameraShown(*windows_[v]);
        EXPECT_TRUE(WaitUntil([&] { return captions_[v]->text().startsWith(QStringLiteral("2006-11-20 09:30")); }));
        EXPECT_TRUE(captions_[v]->text().endsWith(QStringLiteral(" Cam%1").arg(v))) << captions_[v]->text().toStdString();
        EXPECT_EQ(sessions_[v]->IsQuadStream(), v >= 2);
        EXPECT_TRUE(sessions_[v]->IsConnected());
    }
    // Each login asks for its view's channel alone; the two views log in side by side, so
    // their order at the DVR is free.
    std::vector<std::string> bodies;
    for (const auto& request : single->Requests())
        if (request.mode == 0)
            bodies.push_back(request.body);
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"MODE=0&ID=admin&PW=1234&VER=1000&CH=2",
                                                 "MODE=0&ID=admin&PW=1234&VER=1000&CH=4"}));
    for (const Reports& r : reports_) {
        EXPECT_EQ(r.lost, 0);
        EXPECT_TRUE(r.messages.empty());
    }
}

TEST_F(ViewSessionTest, ANarrowCaptionShowsTheCameraNameAlone) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    // 72 pixels in place of 190 leave no room for the time, so it is dropped and the name kept.
    captions_[0]->resize(72, 20);
    MakeSession(0);
    Start(0, *dvr, 0, QStringLiteral("Door"));
    EXPECT_TRUE(WaitUntil([&] { return captions_[0]->text() == QLatin1String("Door"); }));
}

TEST_F(ViewSessionTest, StatusCodesShowTheirTextAndEndTheConnection) {
    struct Case {
        int status;
        std::vector<int> messages;
    };
    // Codes 1 to 8 show text 1096 plus the code, so 4 gives 1100; 9 and 0 end the connection
    // without a text.
    const Case cases[] = {{1, {1097}}, {2, {1098}}, {3, {1099}}, {4, {1100}}, {5, {1101}},
                          {6, {1102}}, {7, {1103}}, {8, {1104}}, {9, {}},     {0, {}}};
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    options_.timings.reconnectPause = 60s;  // the worker ends after its one pause
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        dvrsim::Faults faults;
        faults.loginStatus = static_cast<std::uint8_t>(c.status);
        dvr->SetFaults(faults);
        // The earlier round's counts must go, or lost would already be 1 and the wait below would
        // end at once.
        reports_[0] = {};
        CViewSession& session = MakeSession(0);
        Start(0, *dvr, 0);
        ASSERT_TRUE(WaitUntil([&] { return reports_[0].lost == 1; }));
        EXPECT_EQ(reports_[0].messages, c.messages);
        session.Stop(true);  // ends the pause at once
        EXPECT_FALSE(session.IsRunning());
    }
}

TEST_F(ViewSessionTest, EndOfStreamEndsTheWorkerQuietly) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    dvrsim::Faults faults;
    // Code 10 differs from the codes in the test above: the worker ends by itself, with no loss
    // and no text reported.
    faults.loginStatus = 10;
    dvr->SetFaults(faults);
    CViewSession& session = MakeSession(0);
    Start(0, *dvr, 0);
    ASSERT_TRUE(WaitUntil([&] { return !session.IsRunning(); }));
    Pump(50ms);
    EXPECT_EQ(reports_[0].lost, 0);
    EXPECT_TRUE(reports_[0].messages.empty());
}

TEST_F(ViewSessionTest, ARefusedLoginIsRetriedAfterThePauseUntilVideoComes) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    dvrsim::Faults faults;
    faults.loginHttpStatus = 403;
    // The fault holds for the first two logins, so the third brings the video: two losses, three
    // logins.
    faults.loginCount = 2;
    dvr->SetFaults(faults);
    MakeSession(0);
    Start(0, *dvr, 2);
    EXPECT_TRUE(WaitUntil([&] { return CameraShown(*windows_[0]) == 2; }));
    EXPECT_EQ(reports_[0].lost, 2);  // one report per refused login
    EXPECT_EQ(dvr->StreamLogins(), 3u);
}

TEST_F(ViewSessionTest, ACutStreamLogsInAgainWithoutALoss) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    dvrsim::Faults faults;
    faults.cutAfterBytes = 20000;
    faults.loginCount = 1;
    dvr->SetFaults(faults);
    MakeSession(0);
    Start(0, *dvr, 1);
    // The first connection may show the picture before it is cut, so the login count is needed to
    // know that a second one was made.
    ASSERT_TRUE(WaitUntil([&] { return dvr->StreamLogins() >= 2 && CameraShown(*windows_[0]) == 1; }));
    EXPECT_EQ(reports_[0].lost, 0);
}

TEST_F(ViewSessionTest, AChangeOfStreamKindShowsItsMessageAndLeavesTheViewDisconnected) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    dvrsim::Faults faults;
    // After 12 frames the DVR changes between single and quad pictures. The view doesn't log in
    // again: there is one text, one loss and a single login in all.
    faults.switchLayoutAfterFrames = 12;
    dvr->SetFaults(faults);
    CViewSession& session = MakeSession(0);
    Start(0, *dvr, 0);
    ASSERT_TRUE(WaitUntil([&] { return !session.IsRunning(); }));
    Pump(50ms);
    EXPECT_EQ(reports_[0].messages, std::vector<int>{1086});
    EXPECT_EQ(reports_[0].lost, 1);
    EXPECT_EQ(dvr->StreamLogins(), 1u);
}

TEST_F(ViewSessionTest, StopReleasesAWorkerWaitingOnASilentDvr) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    dvrsim::Faults faults;
    // The DVR stops sending after 5000 bytes, which leaves the worker waiting for data that will
    // not come.
    faults.silentAfterBytes = 5000;
    dvr->SetFaults(faults);
    CViewSession& session = MakeSession(0);
    Start(0, *dvr, 0);
    ASSERT_TRUE(WaitUntil([&] { return session.IsConnected(); }));
    // With true the worker has ended by the time the call returns, so IsRunning can be checked
    // straight away.
    session.Stop(true);
    EXPECT_FALSE(session.IsRunning());
    EXPECT_FALSE(session.IsConnected());
}

TEST_F(ViewSessionTest, CommandsCarryTheStreamsCidAndStopLogsOut) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    CViewSession& session = MakeSession(0);
    // Not connected: the panel's text, nothing sent.
    EXPECT_EQ(session.SendCommand(dvr::CommandOp::CameraControl, 2, 0), 0);
    Pump(20ms);
    EXPECT_EQ(reports_[0].messages, std::vector<int>{1005});
    Start(0, *dvr, 2);
    ASSERT_TRUE(WaitUntil([&] { return session.IsConnected() && session.FrameReceived(); }));
    const int cid = session.ConnectionId();
    EXPECT_EQ(session.SendCommand(dvr::CommandOp::CameraControl, 2, 4), 1);
    EXPECT_EQ(session.SendCommand(dvr::CommandOp::CameraControl, 2, 8), 1);
    // With false the test doesn't rely on the worker having ended; it waits for the logout to
    // arrive at the DVR instead.
    session.Stop(false);
    // Two commands and the logout make three; the one tried before the connection would have been
    // a fourth.
    ASSERT_TRUE(dvr->WaitForCommands(3, kPatience));
    const std::string c = std::to_string(cid);
    // Commands send the channel as it is, CH=2 for channel 2, where a login would send CH=3.
    EXPECT_EQ(dvr->CommandBodies(), (std::vector<std::string>{"MODE=5&CID=" + c + "&OP=7&CH=2&LEN=1&REQ=4",
                                                              "MODE=5&CID=" + c + "&OP=7&CH=2&LEN=1&REQ=8",
                                                              "MODE=5&CID=" + c + "&OP=5"}));
    EXPECT_TRUE(captions_[0]->text().isEmpty());
}

TEST_F(ViewSessionTest, AnUnsafePasswordIsNeverSent) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    CViewSession& session = MakeSession(0);
    // The body's fields are joined by "&", so this password would read as a password and a second
    // CH field. Start refuses it and no login reaches the DVR.
    EXPECT_FALSE(session.Start(0, QStringLiteral("Cam"), QStringLiteral("127.0.0.1"), dvr->Port(), 0,
                               QStringLiteral("admin"), QStringLiteral("1&CH=1")));
    Pump(50ms);
    EXPECT_EQ(reports_[0].messages, std::vector<int>{1195});
    EXPECT_EQ(dvr->StreamLogins(), 0u);
}

// The DVR's set-up lets its passwords hold "=", which adds no field: it logs in as it is.
TEST_F(ViewSessionTest, APasswordWithAnEqualsSignLogsIn) {
    dvrsim::Config config = SimConfig();
    config.accounts = {{"admin", "a=b"}};
    auto dvr = StartSimulator(config);
    ASSERT_TRUE(dvr);
    CViewSession& session = MakeSession(0);
    ASSERT_TRUE(session.Start(0, QStringLiteral("Cam"), QStringLiteral("127.0.0.1"), dvr->Port(), 1,
                              QStringLiteral("admin"), QStringLiteral("a=b")));
    EXPECT_TRUE(WaitUntil([&] { return CameraShown(*windows_[0]) == 1; }));
    EXPECT_EQ(dvr->Requests().at(0).body, "MODE=0&ID=admin&PW=a=b&VER=1000&CH=2");
    EXPECT_TRUE(reports_[0].messages.empty());
}

// A DVR that answers each login and hangs up at once gets a few logins, then the view
// reports its loss and waits out its pause before it asks again.
TEST_F(ViewSessionTest, ADvrThatHangsUpAtOnceGetsAFewLoginsAPause) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    dvrsim::Faults faults;
    faults.closeAtOnce = true;
    dvr->SetFaults(faults);
    // Far longer than the test, so a fourth login can't come from a pause that has run out.
    options_.timings.reconnectPause = 1h;
    CViewSession& session = MakeSession(0);
    Start(0, *dvr, 0);
    ASSERT_TRUE(WaitUntil([&] { return reports_[0].lost == 1; }, 5s));
    Pump(200ms);
    EXPECT_EQ(dvr->StreamLogins(), 3u);
    EXPECT_TRUE(session.IsRunning()) << "it pauses, and asks again afterwards";
    session.Stop(true);  // ends the pause at once
    EXPECT_FALSE(session.IsRunning());
}

TEST_F(ViewSessionTest, EventsOfTheViewsChannelAreReportedInBothStreamKinds) {
    for (const auto layout : {dvrsim::Layout::Single, dvrsim::Layout::Quad}) {
        SCOPED_TRACE(layout == dvrsim::Layout::Quad ? "quad" : "single");
        dvrsim::Config config = SimConfig(layout);
        // Motion is on channel 2 and the sensor on channel 1. View 0 watches channel 2 and gets
        // one motion report; view 1 watches channel 0 and gets nothing, and the sensor's event
        // reaches neither.
        config.events.motion = {{2, 0.5, 1000}};
        config.events.sensor = {{1, 0.5, 1000}};
        auto dvr = StartSimulator(config);
        ASSERT_TRUE(dvr);
        reports_ = {};
        MakeSession(0);
        MakeSession(1);
        Start(0, *dvr, 2);
        Start(1, *dvr, 0);
        ASSERT_TRUE(WaitUntil([&] { return !reports_[0].motion.empty(); }));
        Pump(200ms);
        EXPECT_EQ(reports_[0].motion, (std::vector<std::pair<bool, bool>>{{true, false}}));
        EXPECT_TRUE(reports_[1].motion.empty());  // channel 0 has no events
        // This round's simulator goes at the end of the loop body, so both sessions stop while it
        // is still there.
        sessions_[0]->Stop(true);
        sessions_[1]->Stop(true);
    }
}

TEST_F(ViewSessionTest, VideoLossShowsNoVideoAndSuspendsAndResumesTheRecording) {
    dvrsim::Config config = SimConfig();
    // The loss is on channel 1 and comes round in a 6 second cycle, so the picture returns without
    // the test doing anything.
    config.events.videoLoss = {{1, 2, 4}};
    config.events.cycleSeconds = 6;
    auto dvr = StartSimulator(config);
    ASSERT_TRUE(dvr);
    CViewSession& session = MakeSession(0);
    Start(0, *dvr, 1);
    ASSERT_TRUE(WaitUntil([&] { return CameraShown(*windows_[0]) == 1; }));
    // The flag alone is set, with no file opened; that is enough for the loss to be reported as a
    // RecordStop.
    session.SetRecordingFlag(true);
    ASSERT_TRUE(WaitUntil([&] { return session.VideoLost(); }));
    EXPECT_TRUE(WaitUntil([&] { return reports_[0].recordStops > 0 && captions_[0]->text().isEmpty(); }));
    EXPECT_EQ(CameraShown(*windows_[0]), -1);  // the no-video picture
    session.SetRecordingFlag(false);           // the window stops the recording
    EXPECT_TRUE(WaitUntil([&] { return reports_[0].recordResumes == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return CameraShown(*windows_[0]) == 1 && !captions_[0]->text().isEmpty(); }));
}

// The records of a recording file. A file that is still being written may end in a record the
// writer has only begun; a finished one must end exactly after its last record.
enum class FileState { Growing, Finished };
std::vector<dvr::MediaFrameHeader> ReadRecords(const std::filesystem::path& path, FileState state = FileState::Finished) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dvr::RecordingReader reader(bytes);
    std::vector<dvr::MediaFrameHeader> headers;
    dvr::RecordingRecord record;
    dvr::RecordingReadStatus status;
    while ((status = reader.Next(record)) == dvr::RecordingReadStatus::Record)
        headers.push_back(record.header);
    if (state == FileState::Finished) {
        EXPECT_EQ(status, dvr::RecordingReadStatus::End) << path;
    }
    return headers;
}

TEST_F(ViewSessionTest, RecordingsStartAtAKeyFrameAndRollOverIntoANewFile) {
    for (const auto layout : {dvrsim::Layout::Single, dvrsim::Layout::Quad}) {
        const bool quad = layout == dvrsim::Layout::Quad;
        SCOPED_TRACE(quad ? "quad" : "single");
        auto dvr = StartSimulator(SimConfig(layout));
        ASSERT_TRUE(dvr);
        CViewSession& session = MakeSession(0);
        Start(0, *dvr, 2, QStringLiteral("Gate"));
        ASSERT_TRUE(WaitUntil([&] { return session.FrameReceived() && session.HasVideo(); }));
        // A quad stream is recorded whole, so its file gets kQuadChannel: "Q" in the name and 255
        // in the records. A single stream's channel 2 is 3 in the name and 2 in the records.
        const int channel = session.IsQuadStream() ? CViewSession::kQuadChannel : 2;
        const std::filesystem::path first =
            session.MakeFileName(channel, dvr::MediaFileKind::Recording, QStringLiteral("door"));
        EXPECT_NE(first.filename().string().find(quad ? ",Q,door.xvr" : ",3,door.xvr"), std::string::npos) << first;
        // rfind from position 0 finds a match at the very start or none, so this checks the
        // prefix.
        EXPECT_EQ(first.filename().string().rfind("Gate,", 0), 0u) << first;
        ASSERT_TRUE(session.SetRecording(true, first));
        session.SetRecordingFlag(true);
        ASSERT_TRUE(WaitUntil([&] { return ReadRecords(first, FileState::Growing).size() >= 25; }));
        session.SetRollOver(true);
        // Setting the roll-over is a request that is carried out later, so the path is polled. The
        // new file is read once it is known to exist, and the wait ends when it holds a whole
        // record.
        ASSERT_TRUE(WaitUntil([&] { return session.RecordingPath() != first && std::filesystem::exists(session.RecordingPath()) &&
                                           !ReadRecords(session.RecordingPath(), FileState::Growing).empty(); }));
        const std::filesystem::path second = session.RecordingPath();
        // Recording has to end before the files are read as finished, or the second could still
        // end in a half-written record.
        session.SetRecordingFlag(false);
        session.SetRecording(false, {});
        for (const auto& path : {first, second}) {
            const auto records = ReadRecords(path);
            ASSERT_FALSE(records.empty());
            // Decoding has to start from a key frame, so the second file can't just go on from
            // wherever the first one stopped.
            EXPECT_TRUE(records.front().IsKeyFrame());
            for (const auto& header : records)
                EXPECT_EQ(header.channel, quad ? 255 : 2);
        }
        EXPECT_NE(second.filename().string().find(",door.xvr"), std::string::npos) << second;
        session.Stop(true);
    }
}

TEST_F(ViewSessionTest, AFullDiskStopsTheRecordingBeforeAnythingIsWritten) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    std::atomic<bool> full{false};
    options_.hasFreeSpace = [&full](const std::filesystem::path&) { return !full; };
    CViewSession& session = MakeSession(0);
    Start(0, *dvr, 0);
    ASSERT_TRUE(WaitUntil([&] { return session.FrameReceived(); }));
    const auto path = session.MakeFileName(0, dvr::MediaFileKind::Recording, {});
    full = true;
    // Succeeds even on the full disk and leaves an empty file; the lack of space comes out once
    // recording is switched on, as a RecordStop.
    ASSERT_TRUE(session.SetRecording(true, path));
    session.SetRecordingFlag(true);
    ASSERT_TRUE(WaitUntil([&] { return reports_[0].recordStops >= 1; }));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_FALSE(session.FileOpen());
}

}  // namespace
}  // namespace viewer
