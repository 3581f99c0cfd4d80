// The multi-viewer's main window on the offscreen platform with two simulated DVRs on
// loopback: views connected to channels of each, layouts, full screen, recording, capture.
#include "tests/support/test_environment.h"
#include "tests/viewer/support/view_test_support.h"
#include "viewer/window/viewer_dlg.h"

#include "media/app/registry_setting.h"
#include "platform/message_box.h"

#include <QDir>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace viewer {
namespace {

using namespace viewtest;

TEST(FullScreenCells, CellsAreWholePixelsOfTheScreen) {
    struct Case {
        ViewLayout layout;
        ViewSet shown;
        int view;
        QSize screen;
        QRect video, ok;
    };
    ViewSet four{};
    for (int v : {0, 5, 6, 9})
        four[v] = true;
    ViewSet one{};
    one[3] = true;
    const Case cases[] = {
        {ViewLayout::Nine, FirstViews(9), 8, {1280, 1024}, {852, 682, 426, 341}, {1233, 988, 40, 30}},
        {ViewLayout::Four, four, 5, {1280, 1024}, {640, 0, 640, 512}, {1235, 477, 40, 30}},
        {ViewLayout::Sixteen, FirstViews(16), 15, {1025, 768}, {768, 576, 256, 192}, {979, 733, 40, 30}},
        {ViewLayout::One, one, 3, {1280, 1024}, {0, 0, 1280, 1024}, {1235, 989, 40, 30}},
    };
    for (const Case& c : cases) {
        const auto cell = FullScreenCellOf(c.layout, c.shown, c.view, c.screen);
        ASSERT_TRUE(cell) << c.view;
        EXPECT_EQ(cell->video, c.video) << c.view;
        EXPECT_EQ(cell->okButton, c.ok) << c.view;
    }
    EXPECT_FALSE(FullScreenCellOf(ViewLayout::Four, four, 1, {1280, 1024}));
}

class ViewerWindowTest : public ::testing::Test {
protected:
    ViewerWindowTest() {
        UseViewerTexts();
        options_.session.timings.reconnectPause = 50ms;
        options_.session.timings.readRetryWait = 10ms;
        options_.session.timings.stopGrace = 0ms;
        options_.session.timings.http = platform::HttpTimeouts{5s, 5s, 0ms};
        options_.session.hasFreeSpace = [](const std::filesystem::path&) { return true; };
        options_.session.clock = [this] {
            return std::chrono::system_clock::from_time_t(1164015000) + std::chrono::seconds(ticks_++);
        };
        options_.hasFreeSpace = [] { return true; };
        options_.screenSize = [] { return QSize(1280, 1024); };
        options_.askRecording = [this](QWidget*, int view) -> std::optional<media::RecordingEntry> {
            asked_.push_back(view);
            return recordingChoice_;
        };
        options_.runCapture = [this](media::CCaptureDlg& dialog) {
            captureIndex_ = dialog.ChannelIndex();
            capturePath_ = dialog.DefaultPath();
        };
        options_.alarm = [this](bool play) { alarmCalls_.push_back(play); };
        options_.clock = [this] { return now_; };
    }

    void MakeWindow() {
        window_ = std::make_unique<CViewerDlg>(options_);
        window_->show();
    }

    // A table with the given (view, DVR port, channel) plan.
    static ScreenConnectionTable Table(const std::vector<std::tuple<int, std::uint16_t, int>>& plan,
                                       const QString& userType = QStringLiteral("0")) {
        ScreenConnectionTable table;
        for (const auto& [view, port, channel] : plan) {
            table.cameraName[view] = QStringLiteral("Cam%1").arg(view + 1);
            table.address[view] = QStringLiteral("127.0.0.1");
            table.port[view] = QString::number(port);
            table.channel[view] = QString::number(channel + 1);
            table.userType[view] = userType;
            table.password[view] = QStringLiteral("1234");
        }
        return table;
    }

    void SaveScreenshot(const QString& name) {
        const QString dir = QString::fromStdString((testing_support::BuildDir() / "artifacts" / "screenshots").string());
        QDir().mkpath(dir);
        EXPECT_TRUE(window_->grab().save(dir + QLatin1Char('/') + name));
    }

    std::atomic<int> ticks_{0};
    QDateTime now_ = QDateTime(QDate(2006, 11, 20), QTime(9, 30));
    ViewerWindowOptions options_;
    std::optional<media::RecordingEntry> recordingChoice_;
    std::vector<int> asked_;
    int captureIndex_ = -1;
    QString capturePath_;
    std::vector<bool> alarmCalls_;
    platform::MessageInterceptor messages_;
    std::unique_ptr<CViewerDlg> window_;
};

TEST_F(ViewerWindowTest, ViewsOfTwoDvrsShowTheirCamerasInEveryLayoutAndFullScreen) {
    auto single = StartSimulator(SimConfig(dvrsim::Layout::Single));
    auto quad = StartSimulator(SimConfig(dvrsim::Layout::Quad));
    ASSERT_TRUE(single && quad);
    media::WriteEnvironmentValue(QStringLiteral("4CHDisplay"), QStringLiteral("1/5/8/12/"));
    MakeWindow();
    // Screens 2 and 9 on the first DVR, 6 and 13 on quarters of the second.
    const std::vector<std::tuple<int, std::uint16_t, int>> plan = {
        {1, single->Port(), 0}, {8, single->Port(), 2}, {5, quad->Port(), 1}, {12, quad->Port(), 3}};
    window_->ApplyConnections(Table(plan));
    for (const auto& [view, port, channel] : plan) {
        EXPECT_TRUE(WaitUntil([&, v = view, c = channel] { return CameraShown(*window_->VideoWindow(v)) == c; }))
            << "view " << view;
        EXPECT_EQ(window_->Caption(view)->toolTip(), QStringLiteral("Cam%1").arg(view + 1));
        EXPECT_TRUE(window_->IsAdmin(view));
    }
    EXPECT_EQ(CameraShown(*window_->VideoWindow(0)), -1);  // no DVR: the idle picture
    EXPECT_FALSE(window_->Session(0).IsRunning());
    SaveScreenshot(QStringLiteral("viewer-16-views.png"));

    window_->On4Screen();
    EXPECT_EQ(window_->Layouts().Layout(), ViewLayout::Four);
    EXPECT_EQ(window_->VideoWindow(5)->geometry(), QRect(439, 71, 412, 310));  // second cell
    EXPECT_FALSE(window_->VideoWindow(0)->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return CameraShown(*window_->VideoWindow(12)) == 3; }));
    SaveScreenshot(QStringLiteral("viewer-4-views.png"));

    const QRect before = window_->geometry();
    window_->OnFullScreen();
    EXPECT_TRUE(window_->IsFullScreen());
    EXPECT_EQ(window_->geometry(), QRect(0, 0, 1280, 1024));
    EXPECT_EQ(window_->VideoWindow(12)->geometry(), QRect(640, 512, 640, 512));
    EXPECT_FALSE(window_->Caption(12)->isVisible());
    // A double click anywhere leaves.
    window_->OnDoubleClick({5, 5});
    EXPECT_FALSE(window_->IsFullScreen());
    EXPECT_EQ(window_->geometry(), before);
    EXPECT_EQ(window_->VideoWindow(12)->geometry(), QRect(439, 409, 412, 310));
    EXPECT_TRUE(window_->Caption(12)->isVisible());

    // A double click on a view shows it alone; another goes back.
    window_->OnDoubleClick(window_->VideoWindow(8)->geometry().center());
    EXPECT_EQ(window_->Layouts().Layout(), ViewLayout::One);
    EXPECT_EQ(window_->VideoWindow(8)->geometry(), QRect(126, 176, 640, 480));
    window_->OnDoubleClick(window_->VideoWindow(8)->geometry().center());
    EXPECT_EQ(window_->Layouts().Layout(), ViewLayout::Four);
    window_->OnCloseButton();
    EXPECT_FALSE(window_->Session(1).IsRunning());
}

TEST_F(ViewerWindowTest, ALostConnectionTurnsTheViewOffAndItsSessionComesBack) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    dvrsim::Faults faults;
    faults.loginHttpStatus = 403;
    faults.loginCount = 1;
    dvr->SetFaults(faults);
    MakeWindow();
    window_->ApplyConnections(Table({{3, dvr->Port(), 1}}));
    ASSERT_TRUE(WaitUntil([&] { return window_->ConnectionLostFlag(); }));
    EXPECT_FALSE(window_->IsAdmin(3));
    EXPECT_TRUE(WaitUntil([&] { return CameraShown(*window_->VideoWindow(3)) == 1; }));
    // The next On/Off consumes the flag and turns the view off for good.
    window_->OnViewOnOff(3);
    EXPECT_FALSE(window_->ConnectionLostFlag());
    EXPECT_FALSE(window_->Session(3).IsRunning());
    // Pressed again it connects anew.
    window_->OnViewOnOff(3);
    EXPECT_TRUE(WaitUntil([&] { return window_->Session(3).IsConnected(); }));
}

TEST_F(ViewerWindowTest, OnOffWithoutADvrAndCaptureBeforeAnyFrameShowCheckConnection) {
    MakeWindow();
    window_->OnViewOnOff(4);
    window_->OnCapture(7);
    window_->OnRecord(7);
    for (int view : {4, 7}) {
        EXPECT_TRUE(window_->Panel(view)->isVisible()) << view;
        EXPECT_EQ(window_->Panel(view)->text(), QStringLiteral("  Check Connection!!"));
        EXPECT_FALSE(window_->VideoWindow(view)->isVisible());
    }
    window_->OnViewMessageOk(4);
    EXPECT_FALSE(window_->Panel(4)->isVisible());
    EXPECT_TRUE(window_->VideoWindow(4)->isVisible());
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(captureIndex_, -1);
}

TEST_F(ViewerWindowTest, RecordWritesAFileThatRollsOverAndADurationEndsIt) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    MakeWindow();
    window_->ApplyConnections(Table({{2, dvr->Port(), 3}}));
    CViewSession& session = window_->Session(2);
    ASSERT_TRUE(WaitUntil([&] { return session.FrameReceived() && session.HasVideo(); }));

    media::RecordingEntry continuous;
    continuous.keyword = QStringLiteral("yard");
    recordingChoice_ = continuous;
    window_->OnRecord(2);
    EXPECT_EQ(asked_, std::vector<int>{2});
    ASSERT_TRUE(window_->IsRecording(2));
    EXPECT_TRUE(window_->RecordTimerRunning(CViewerDlg::RecordTimer::RollOver));
    EXPECT_FALSE(window_->RecordTimerRunning(CViewerDlg::RecordTimer::Duration));
    const std::filesystem::path first = session.RecordingPath();
    EXPECT_NE(first.filename().string().find("Cam3,"), std::string::npos) << first;
    EXPECT_NE(first.filename().string().find(",4,yard.xvr"), std::string::npos) << first;
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::file_size(first) > 20000; }));
    // Ten minutes of the roll-over timer: the next key frame starts a new file.
    for (int tick = 0; tick < 600; ++tick)
        window_->OnRecordTimer(CViewerDlg::RecordTimer::RollOver);
    ASSERT_TRUE(WaitUntil([&] { return session.RecordingPath() != first; }));
    window_->OnRecord(2);  // stop
    EXPECT_FALSE(window_->IsRecording(2));
    EXPECT_FALSE(window_->RecordTimerRunning(CViewerDlg::RecordTimer::RollOver));

    media::RecordingEntry twoMinutes;
    twoMinutes.endType = media::RecordingEndType::Duration;
    twoMinutes.durationMinutes = 2;
    recordingChoice_ = twoMinutes;
    window_->OnRecord(2);
    ASSERT_TRUE(window_->IsRecording(2));
    EXPECT_TRUE(window_->RecordTimerRunning(CViewerDlg::RecordTimer::Duration));
    for (int tick = 0; tick < 119; ++tick)
        window_->OnRecordTimer(CViewerDlg::RecordTimer::Duration);
    EXPECT_TRUE(window_->IsRecording(2));
    window_->OnRecordTimer(CViewerDlg::RecordTimer::Duration);
    EXPECT_FALSE(window_->IsRecording(2));
    EXPECT_FALSE(window_->RecordTimerRunning(CViewerDlg::RecordTimer::Duration));

    // An end time reached at a minute tick.
    media::RecordingEntry until;
    until.endType = media::RecordingEndType::EndTime;
    until.endTime = now_.addSecs(30);
    recordingChoice_ = until;
    window_->OnRecord(2);
    ASSERT_TRUE(window_->IsRecording(2));
    window_->CheckRecordingEndTimes();
    EXPECT_TRUE(window_->IsRecording(2));
    now_ = now_.addSecs(60);
    window_->CheckRecordingEndTimes();
    EXPECT_FALSE(window_->IsRecording(2));
    EXPECT_FALSE(window_->RecordTimerRunning(CViewerDlg::RecordTimer::RollOver));
}

TEST_F(ViewerWindowTest, CaptureOpensTheDialogWithTheViewsChannel) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    MakeWindow();
    window_->ApplyConnections(Table({{6, dvr->Port(), 2}}));
    CViewSession& session = window_->Session(6);
    ASSERT_TRUE(WaitUntil([&] { return session.HasVideo() && CameraShown(*window_->VideoWindow(6)) == 2; }));
    window_->OnCapture(6);
    EXPECT_EQ(captureIndex_, 2);
    EXPECT_TRUE(capturePath_.endsWith(QStringLiteral(",3,.jpg"))) << capturePath_.toStdString();
    EXPECT_TRUE(capturePath_.contains(QStringLiteral("Cam7,"))) << capturePath_.toStdString();
}

TEST_F(ViewerWindowTest, AMotionReportLightsItsIndicatorAndSoundsTheAlarm) {
    MakeWindow();
    window_->SetEventSound(true);
    window_->OnMotionEvent(9, true);
    EXPECT_TRUE(window_->Indicator(9, false)->isVisible());
    EXPECT_EQ(window_->Indicator(9, false)->geometry().topLeft(), QPoint(233, 387));
    EXPECT_TRUE(window_->AlarmPlaying());
    window_->OnAlarmTimer();  // 2.5 s later, no sensor up
    EXPECT_FALSE(window_->AlarmPlaying());
    window_->OnSensorEvent(9, true);
    window_->OnAlarmTimer();
    EXPECT_TRUE(window_->AlarmPlaying());  // a sensor keeps it until it ends
    window_->OnSensorEvent(9, false);
    EXPECT_FALSE(window_->AlarmPlaying());
    EXPECT_EQ(alarmCalls_, (std::vector<bool>{true, false, true, false}));
}

TEST_F(ViewerWindowTest, TheZoomDragDrawsItsBandOverTheSelectedViewsPicture) {
    MakeWindow();
    window_->OnDoubleClick(window_->VideoWindow(0)->geometry().center());
    ASSERT_EQ(window_->Layouts().Layout(), ViewLayout::One);
    QWidget* video = window_->VideoWindow(0);
    const QImage picture = video->grab().toImage();
    auto send = [&](QEvent::Type type, QPoint inVideo, Qt::MouseButtons buttons) {
        const QPointF at = video->mapTo(window_.get(), inVideo);
        QMouseEvent event(type, at, window_->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(window_.get(), &event);
    };
    window_->OnDigitalZoom();
    send(QEvent::MouseButtonPress, {40, 30}, Qt::LeftButton);
    send(QEvent::MouseMove, {140, 90}, Qt::LeftButton);
    ASSERT_TRUE(window_->ZoomBand()->IsShown());
    const QImage shown = video->grab().toImage();
    auto inverted = [&](QPoint at) { return (shown.pixel(at) & 0xFFFFFF) == (~picture.pixel(at) & 0xFFFFFF); };
    for (const QPoint at : {QPoint(40, 30), QPoint(90, 30), QPoint(140, 90), QPoint(40, 60)})
        EXPECT_TRUE(inverted(at)) << at.x() << "," << at.y();
    EXPECT_EQ(shown.pixel(90, 60), picture.pixel(90, 60));  // inside: the picture itself
    send(QEvent::MouseButtonRelease, {140, 90}, Qt::NoButton);
    EXPECT_FALSE(window_->ZoomBand()->IsShown());
}

}  // namespace
}  // namespace viewer
