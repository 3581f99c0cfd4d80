// A live connection against the simulated DVR: pictures, captions, events and sound.
#include "tests/monitor/session/session_fixture.h"

#include "media/audio/alaw.h"

#include <QRegularExpression>

#include <cstdlib>

namespace sessiontest {
namespace {

using Layout = dvrsim::Layout;

TEST_F(DvrSessionTest, LiveLoginShowsEveryChannelWithItsCaption) {
    dvrsim::Config config = SimConfig();
    config.titles = {"Entrance", "Office", "", "Yard"};
    config.firstConnectionId = 7;
    StartSimulator(config);
    MakeSession();
    OpenLive();

    ASSERT_TRUE(WaitForReport({"StreamStarted", monitor::CDvrSession::kLiveMode}));
    WaitForVideo();
    EXPECT_TRUE(session_->IsConnected());
    EXPECT_FALSE(session_->IsQuadStream());
    EXPECT_EQ(session_->ConnectionId(), 7);
    const auto requests = simulator_->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].body, "MODE=0&ID=admin&PW=1234&VER=1000&CH=255");

    // Each window shows its own camera's picture.
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_TRUE(WaitUntil([&] { return NearestCamera(AverageColour(*windows_[ch])) == ch; }))
            << "window " << ch << " shows " << AverageColour(*windows_[ch]).name().toStdString();

    // Captions: the key frame's date and time, then the DVR's title of the channel.
    const QString titles[4] = {"Entrance", "Office", "", "Yard"};
    for (int ch = 0; ch < 4; ++ch) {
        const QRegularExpression caption(QStringLiteral("^2006-11-20 09:3\\d:\\d\\d %1$").arg(titles[ch]));
        EXPECT_TRUE(WaitUntil([&] { return caption.match(captions_[ch]->text()).hasMatch(); }))
            << ch << ": " << captions_[ch]->text().toStdString();
    }
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_TRUE(WaitForReport({"ChannelStatusReset", ch}));
    EXPECT_EQ(Count("StreamStarted"), 1);
    EXPECT_EQ(Count("ConnectionLost"), 0);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();

    session_->Close(false);
    EXPECT_EQ(Reports().back(), (Report{"StreamStarted", 0}));
    for (QLabel* caption : captions_)
        EXPECT_TRUE(caption->text().isEmpty());
}

TEST_F(DvrSessionTest, QuadStreamShowsEachQuarterInItsWindow) {
    dvrsim::Config config = SimConfig();
    config.layout = Layout::Quad;
    StartSimulator(config);
    MakeSession();
    OpenLive();

    ASSERT_TRUE(WaitForReport({"ChannelStatusReset", 255}));
    WaitForVideo();
    EXPECT_TRUE(session_->IsQuadStream());
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_TRUE(WaitUntil([&] { return NearestCamera(AverageColour(*windows_[ch])) == ch; }))
            << "window " << ch << " shows " << AverageColour(*windows_[ch]).name().toStdString();
    const QRegularExpression caption(QStringLiteral("^2006-11-20 09:3\\d:\\d\\d$"));
    EXPECT_TRUE(WaitUntil([&] { return caption.match(captions_[3]->text()).hasMatch(); }))
        << captions_[3]->text().toStdString();
    // Capture takes channel, date and time from the quad picture's key frame.
    EXPECT_EQ(session_->GetLastKeyFrameHeader(2).channel, 255);
    EXPECT_EQ(Count("ConnectionLost"), 0);
}

// Motion on channel 1 and sensor on channel 2, from the frames of each channel or from the
// event byte of the quad picture.
TEST_F(DvrSessionTest, EventBitsAreReportedOnceEachInBothLayouts) {
    for (const Layout layout : {Layout::Single, Layout::Quad}) {
        SCOPED_TRACE(layout == Layout::Quad ? "quad" : "single");
        ClearReports();
        dvrsim::Config config = SimConfig();
        config.layout = layout;
        config.events.motion = {{1, 0, 1000}};
        config.events.sensor = {{2, 0, 1000}};
        StartSimulator(config);
        MakeSession();
        OpenLive();
        ASSERT_TRUE(WaitForReport({"MotionEvent", 1, true}));
        ASSERT_TRUE(WaitForReport({"SensorEvent", 2, true}));
        WaitForVideo();
        Pump(100ms);
        EXPECT_EQ(Count("MotionEvent"), 1);
        EXPECT_EQ(Count("SensorEvent"), 1);
        session_.reset();
    }
}

// Turning a channel off forgets its event states, so a motion bit that is still set when
// it comes back is reported again; while off its frames and events are dropped.
TEST_F(DvrSessionTest, ChannelTurnedOffAndOnReportsItsMotionAfresh) {
    dvrsim::Config config = SimConfig();
    config.events.motion = {{1, 0, 1000}};
    StartSimulator(config);
    MakeSession();
    OpenLive();
    ASSERT_TRUE(WaitForReport({"MotionEvent", 1, true}));

    session_->SetChannelOn(1, false);
    ASSERT_EQ(session_->SendCommand(dvr::CommandOp::ChannelSwitch, 1, 0), 1);
    session_->ResetChannel(1);
    EXPECT_FALSE(session_->HasVideo(1));
    EXPECT_TRUE(captions_[1]->text().isEmpty());
    Pump(100ms);
    EXPECT_EQ(Count("MotionEvent"), 1);

    session_->SetChannelOn(1, true);
    ASSERT_EQ(session_->SendCommand(dvr::CommandOp::ChannelSwitch, 1, 1), 1);
    EXPECT_TRUE(WaitForCount("MotionEvent", 2));
    // The sound's report may come at any time: the last motion report is the one that counts.
    EXPECT_EQ(LastOf("MotionEvent"), (Report{"MotionEvent", 1, true}));
    WaitForVideo(2);
}

// A channel without a camera signal shows the video-loss picture and an empty caption, and
// reports its motion off; its video comes back with the next key frame.
TEST_F(DvrSessionTest, VideoLossShowsItsPictureUntilTheVideoReturns) {
    dvrsim::Config config = SimConfig();
    config.events.videoLoss = {{3, 1, 8}};
    StartSimulator(config);
    MakeSession();
    OpenLive();
    ASSERT_TRUE(WaitForReport({"MotionEvent", 3, false}));
    EXPECT_TRUE(WaitUntil([&] {
        return session_->VideoLost(3) && !session_->HasVideo(3) && NearestCamera(AverageColour(*windows_[3])) == -1;
    }));
    EXPECT_TRUE(captions_[3]->text().isEmpty());
    EXPECT_TRUE(WaitUntil([&] { return !session_->VideoLost(3) && session_->HasVideo(3); }));
    EXPECT_TRUE(WaitUntil([&] { return NearestCamera(AverageColour(*windows_[3])) == 3; }));
}

TEST_F(DvrSessionTest, SoundReachesTheOutputDevice) {
    StartSimulator();
    MakeSession();
    OpenLive();
    ASSERT_TRUE(WaitForCount("AudioReady", 1));
    EXPECT_TRUE(session_->IsAudioReady());
    ASSERT_TRUE(capture_->WaitFor([](const platform::AudioCapture& c) { return c.Written().size() >= 5 * 4096; }));
    EXPECT_EQ(capture_->Format().sampleRate, 8000);

    // The simulator's tone: loud samples, not silence.
    const auto pcm = capture_->Written();
    int loudest = 0;
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(pcm[i] | (pcm[i + 1] << 8));
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    EXPECT_GT(loudest, 1000);
    // The sound connection carries the stream's CID + 100.
    bool audioLogin = false;
    for (const auto& request : simulator_->Requests())
        audioLogin = audioLogin || request.body == "MODE=1&ID=admin&PW=1234&VER=1000&CH=255&CID=101";
    EXPECT_TRUE(audioLogin);

    session_->SetAudioVolume(8);
    EXPECT_TRUE(capture_->WaitFor([](const platform::AudioCapture& c) { return c.VolumeWord() == 0x7FF87FF8u; }));
    session_->Close(true);
    EXPECT_TRUE(capture_->Closed());
    EXPECT_FALSE(session_->IsAudioReady());
}

}  // namespace
}  // namespace sessiontest
