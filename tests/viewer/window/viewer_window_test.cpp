// The multi-viewer's main window on the offscreen platform with two simulated DVRs on
// loopback: views connected to channels of each, layouts, full screen, recording, capture.
#include "tests/support/test_environment.h"
#include "tests/viewer/support/view_test_support.h"
#include "viewer/window/viewer_dlg.h"

#include "media/app/program_info_dlg.h"
#include "media/app/registry_setting.h"
#include "media/skin/skin_manager.h"
#include "media/skin/skin_resources.h"
#include "platform/audio_out.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/resource_bundle.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace viewer {
namespace {

using namespace viewtest;

// Checks the arithmetic of full-screen cells, including screen sizes that do not divide evenly by
// the number of columns or rows.
TEST(FullScreenCells, CellsAreWholePixelsOfTheScreen) {
    struct Case {
        ViewLayout layout;
        ViewSet shown;
        int view;
        QSize screen;
        QRect video, ok;
    };
    // Views 0, 5, 6 and 9 fill the four cells in ascending order, so view 5 takes the second cell,
    // at the top right.
    ViewSet four{};
    for (int v : {0, 5, 6, 9})
        four[v] = true;
    ViewSet one{};
    one[3] = true;
    // Cell sizes are whole-number quotients: with nine views 1280 / 3 gives 426 and 1024 / 3 gives
    // 341, so view 8, in column 2 and row 2, starts at 852, 682. The remaining pixels stay unused
    // at the right and bottom. The 40 x 30 OK button ends 5 pixels short of the cell's right and
    // bottom edges: 852 + 426 - 45 = 1233 and 682 + 341 - 35 = 988.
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
    // View 1 is not in the shown set, so it has no cell and the result is empty.
    EXPECT_FALSE(FullScreenCellOf(ViewLayout::Four, four, 1, {1280, 1024}));
}

// Runs the real window with its outside dependencies replaced: clocks, disk space, screen size,
// dialogs and the sound device. The replacements write what they see into the fixture's members,
// which the tests then compare.
class ViewerWindowTest : public ::testing::Test {
protected:
    ViewerWindowTest() {
        UseViewerTexts();
        options_.session.timings = TestViewTimings();
        options_.session.hasFreeSpace = [](const std::filesystem::path&) { return true; };
        options_.session.clock = [this] {
            // Starts at 09:30:00 UTC on 20 November 2006 and moves on one second with each call,
            // so successive readings differ without any waiting. The atomic counter keeps them
            // distinct even if calls come from several threads.
            return std::chrono::system_clock::from_time_t(1164015000) + std::chrono::seconds(ticks_++);
        };
        options_.hasFreeSpace = [] { return true; };
        options_.screenSize = [] { return QSize(1280, 1024); };
        // Stands in for the recording dialog: it notes which view asked and answers with the
        // recordingChoice_ of that moment. The choice is empty until a test sets it.
        options_.askRecording = [this](QWidget*, int view) -> std::optional<media::RecordingEntry> {
            asked_.push_back(view);
            return recordingChoice_;
        };
        // The capture dialog is not run; only its channel and its proposed path are noted.
        options_.runCapture = [this](media::CCaptureDlg& dialog) {
            captureIndex_ = dialog.ChannelIndex();
            capturePath_ = dialog.DefaultPath();
        };
        // The factory holds its own shared pointer to the capture, so the test and the window's
        // devices look at the same object.
        options_.alarmDevice = [capture = alarm_] { return capture->MakeDevice(); };
        options_.motionAlarmHold = 1h;  // the tests end the hold themselves
        // Answers in place of a modal loop. An information box has its texts copied while the
        // dialog still exists, and other dialogs are simply accepted. The cast gives null for
        // those, so aboutRuns_ counts information boxes alone.
        options_.runModal = [this](QDialog& dialog) {
            auto* info = qobject_cast<media::CProgramInfoDlg*>(&dialog);
            if (info != nullptr) {
                about_ = AboutSeen{info->windowTitle(), info->VersionLabel()->text(), info->OkButton()->text(),
                                   !info->IconLabel()->pixmap().isNull()};
                ++aboutRuns_;
                if (!aboutScreenshot_.isEmpty())
                    SaveScreenshot(info->grab(), aboutScreenshot_);
            }
            return int(QDialog::Accepted);
        };
        // This clock stands still until a test moves now_, unlike the session clock above, which
        // advances by itself.
        options_.clock = [this] { return now_; };
    }

    // Apart from the constructor, tests change options_ before this call; the members read by the
    // lambdas, such as now_ and recordingChoice_, may still change afterwards.
    void MakeWindow() {
        window_ = std::make_unique<CViewerDlg>(options_);
        window_->show();
    }

    // A table with the given (view, DVR port, channel) plan.
    static ScreenConnectionTable Table(const std::vector<std::tuple<int, std::uint16_t, int>>& plan,
                                       const QString& userType = QStringLiteral("0")) {
        ScreenConnectionTable table;
        // View and channel count from 0 in the plan, while the camera name and the channel text
        // count from 1: {8, port, 2} fills row 8 with "Cam9" and channel "3". Rows outside the
        // plan keep their default values.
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

    void SaveScreenshot(const QString& name) { SaveScreenshot(window_->grab(), name); }
    static void SaveScreenshot(const QPixmap& picture, const QString& name) {
        const QString dir = QString::fromStdString((testing_support::BuildDir() / "artifacts" / "screenshots").string());
        // Creates the missing directories first, since QPixmap::save does not create them.
        QDir().mkpath(dir);
        EXPECT_TRUE(picture.save(dir + QLatin1Char('/') + name));
    }

    std::atomic<int> ticks_{0};
    // The same date and time of day as the start of the session clock, but taken as local time.
    QDateTime now_ = QDateTime(QDate(2006, 11, 20), QTime(9, 30));
    ViewerWindowOptions options_;
    std::optional<media::RecordingEntry> recordingChoice_;
    std::vector<int> asked_;
    // Stays -1 as long as no capture dialog has been opened.
    int captureIndex_ = -1;
    QString capturePath_;
    // What the information box showed when it was run.
    struct AboutSeen {
        QString title, version, ok;
        bool icon = false;
    };
    std::shared_ptr<platform::AudioCapture> alarm_ = std::make_shared<platform::AudioCapture>();
    AboutSeen about_;
    int aboutRuns_ = 0;
    // Must be set before the box is opened, because the picture is taken inside runModal.
    QString aboutScreenshot_;  // where the next box shown is saved, when set
    platform::MessageInterceptor messages_;
    // Declared last so that it is destroyed first: the window's callbacks use the members above,
    // which must still exist while it shuts down.
    std::unique_ptr<CViewerDlg> window_;
};

TEST_F(ViewerWindowTest, ViewsOfTwoDvrsShowTheirCamerasInEveryLayoutAndFullScreen) {
    auto single = StartSimulator(SimConfig(dvrsim::Layout::Single));
    auto quad = StartSimulator(SimConfig(dvrsim::Layout::Quad));
    ASSERT_TRUE(single && quad);
    // The setting lists views counted from 0, and they fill the four cells in this order: view 5
    // lands in the second cell and view 12 in the fourth. These are also the four views of the
    // plan below.
    media::WriteEnvironmentValue(QStringLiteral("4CHDisplay"), QStringLiteral("1/5/8/12/"));
    MakeWindow();
    // Screens 2 and 9 on the first DVR, 6 and 13 on quarters of the second.
    const std::vector<std::tuple<int, std::uint16_t, int>> plan = {
        {1, single->Port(), 0}, {8, single->Port(), 2}, {5, quad->Port(), 1}, {12, quad->Port(), 3}};
    window_->ApplyConnections(Table(plan));
    for (const auto& [view, port, channel] : plan) {
        // The lambda takes copies under new names because C++17 does not allow structured bindings
        // to be captured directly.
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
    // The picture must still arrive after the change of layout, not only in the sixteen-view
    // window.
    EXPECT_TRUE(WaitUntil([&] { return CameraShown(*window_->VideoWindow(12)) == 3; }));
    SaveScreenshot(QStringLiteral("viewer-4-views.png"));

    // Kept to check that leaving full screen restores the window's exact place and size.
    const QRect before = window_->geometry();
    window_->OnFullScreen();
    EXPECT_TRUE(window_->IsFullScreen());
    EXPECT_EQ(window_->geometry(), QRect(0, 0, 1280, 1024));
    // The fourth of four cells on a 1280 x 1024 screen: half the width and half the height,
    // starting at the middle.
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
    // Closing has to stop the sessions itself, as the window object lives on in window_ until the
    // fixture goes.
    EXPECT_FALSE(window_->Session(1).IsRunning());
}

TEST_F(ViewerWindowTest, ALostConnectionTurnsTheViewOffAndItsSessionComesBack) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    // The simulator answers one login with status 403. The fault is set before the connections are
    // applied, so the view's first login meets it.
    dvrsim::Faults faults;
    faults.loginHttpStatus = 403;
    faults.loginCount = 1;
    dvr->SetFaults(faults);
    MakeWindow();
    window_->ApplyConnections(Table({{3, dvr->Port(), 1}}));
    ASSERT_TRUE(WaitUntil([&] { return window_->ConnectionLostFlag(); }));
    // The table's user type gives administrator rights in the two-DVR test above; here the failed
    // login has taken them away.
    EXPECT_FALSE(window_->IsAdmin(3));
    // Nothing is pressed between the failure and this picture: the session logs in again on its
    // own, and the lost flag stays set meanwhile.
    EXPECT_TRUE(WaitUntil([&] { return CameraShown(*window_->VideoWindow(3)) == 1; }));
    // The next On/Off consumes the flag and turns the view off for good.
    window_->OnViewOnOff(3);
    EXPECT_FALSE(window_->ConnectionLostFlag());
    EXPECT_FALSE(window_->Session(3).IsRunning());
    // Pressed again it connects anew.
    window_->OnViewOnOff(3);
    EXPECT_TRUE(WaitUntil([&] { return window_->Session(3).IsConnected(); }));
}

// Three ways into the same message: On/Off on a view without a DVR, and capture and record on a
// view that has no picture.
TEST_F(ViewerWindowTest, OnOffWithoutADvrAndCaptureBeforeAnyFrameShowCheckConnection) {
    MakeWindow();
    window_->OnViewOnOff(4);
    window_->OnCapture(7);
    window_->OnRecord(7);
    for (int view : {4, 7}) {
        EXPECT_TRUE(window_->Panel(view)->isVisible()) << view;
        EXPECT_EQ(window_->Panel(view)->text(), QStringLiteral("  Check Connection!!"));
        // The panel takes the place of the video window, so one is hidden while the other shows.
        EXPECT_FALSE(window_->VideoWindow(view)->isVisible());
    }
    // OK closes the panel of the view it is given and brings that view's video window back.
    window_->OnViewMessageOk(4);
    EXPECT_FALSE(window_->Panel(4)->isVisible());
    EXPECT_TRUE(window_->VideoWindow(4)->isVisible());
    // No question about recording and no capture dialog: both requests ended at the message.
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(captureIndex_, -1);
}

TEST_F(ViewerWindowTest, RecordWritesAFileThatRollsOverAndADurationEndsIt) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    MakeWindow();
    window_->ApplyConnections(Table({{2, dvr->Port(), 3}}));
    CViewSession& session = window_->Session(2);
    // Recording needs a picture first; without one, OnRecord would end in the Check Connection
    // message instead.
    ASSERT_TRUE(WaitUntil([&] { return session.FrameReceived() && session.HasVideo(); }));

    // With its end type left at the default, the entry sets no end, so the roll-over timer runs
    // and the duration timer does not.
    media::RecordingEntry continuous;
    continuous.keyword = QStringLiteral("yard");
    recordingChoice_ = continuous;
    window_->OnRecord(2);
    EXPECT_EQ(asked_, std::vector<int>{2});
    ASSERT_TRUE(window_->IsRecording(2));
    EXPECT_TRUE(window_->RecordTimerRunning(CViewerDlg::RecordTimer::RollOver));
    EXPECT_FALSE(window_->RecordTimerRunning(CViewerDlg::RecordTimer::Duration));
    const std::filesystem::path first = session.RecordingPath();
    // The file name counts from 1: view 2 gives "Cam3" and channel 3 gives "4", followed by the
    // keyword.
    EXPECT_NE(first.filename().string().find("Cam3,"), std::string::npos) << first;
    EXPECT_NE(first.filename().string().find(",4,yard.xvr"), std::string::npos) << first;
    // Lets the first file collect real video before the roll-over, so that the change of path
    // happens in the middle of a recording.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::file_size(first) > 20000; }));
    // Ten minutes of the roll-over timer: the next key frame starts a new file.
    for (int tick = 0; tick < 600; ++tick)
        window_->OnRecordTimer(CViewerDlg::RecordTimer::RollOver);
    // The ticks alone do not switch files. The path changes when the next key frame comes in,
    // hence the wait.
    ASSERT_TRUE(WaitUntil([&] { return session.RecordingPath() != first; }));
    window_->OnRecord(2);  // stop
    EXPECT_FALSE(window_->IsRecording(2));
    EXPECT_FALSE(window_->RecordTimerRunning(CViewerDlg::RecordTimer::RollOver));

    media::RecordingEntry twoMinutes;
    twoMinutes.endType = media::RecordingEndType::Duration;
    twoMinutes.durationMinutes = 2;
    // The new choice is picked up by the next OnRecord, which asks again for each recording.
    recordingChoice_ = twoMinutes;
    window_->OnRecord(2);
    ASSERT_TRUE(window_->IsRecording(2));
    EXPECT_TRUE(window_->RecordTimerRunning(CViewerDlg::RecordTimer::Duration));
    // One tick stands for one second, so two minutes are 120 ticks: after 119 the recording still
    // runs, and the single tick below ends it.
    for (int tick = 0; tick < 119; ++tick)
        window_->OnRecordTimer(CViewerDlg::RecordTimer::Duration);
    EXPECT_TRUE(window_->IsRecording(2));
    window_->OnRecordTimer(CViewerDlg::RecordTimer::Duration);
    EXPECT_FALSE(window_->IsRecording(2));
    EXPECT_FALSE(window_->RecordTimerRunning(CViewerDlg::RecordTimer::Duration));

    // An end time reached at a minute tick.
    media::RecordingEntry until;
    until.endType = media::RecordingEndType::EndTime;
    // The end is 09:30:30. The first check, at 09:30:00, leaves the recording alone; the clock
    // then moves to 09:31:00, past the end, and the second check stops it.
    until.endTime = now_.addSecs(30);
    recordingChoice_ = until;
    window_->OnRecord(2);
    ASSERT_TRUE(window_->IsRecording(2));
    window_->CheckRecordingEndTimes();
    EXPECT_TRUE(window_->IsRecording(2));
    now_ = now_.addSecs(60);
    window_->CheckRecordingEndTimes();
    EXPECT_FALSE(window_->IsRecording(2));
    // An end by time must also stop the roll-over timer, just as stopping by hand does.
    EXPECT_FALSE(window_->RecordTimerRunning(CViewerDlg::RecordTimer::RollOver));
}

TEST_F(ViewerWindowTest, CaptureOpensTheDialogWithTheViewsChannel) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    MakeWindow();
    window_->ApplyConnections(Table({{6, dvr->Port(), 2}}));
    CViewSession& session = window_->Session(6);
    // Waits for the picture of channel 2 itself, as a capture without video would only bring up
    // the message panel.
    ASSERT_TRUE(WaitUntil([&] { return session.HasVideo() && CameraShown(*window_->VideoWindow(6)) == 2; }));
    window_->OnCapture(6);
    // The dialog gets the channel counted from 0, while the proposed path counts from 1: channel 2
    // is written as "3" and view 6 as "Cam7". Nothing stands between the last comma and the
    // extension.
    EXPECT_EQ(captureIndex_, 2);
    EXPECT_TRUE(capturePath_.endsWith(QStringLiteral(",3,.jpg"))) << capturePath_.toStdString();
    EXPECT_TRUE(capturePath_.contains(QStringLiteral("Cam7,"))) << capturePath_.toStdString();
}

TEST_F(ViewerWindowTest, AMotionReportLightsItsIndicatorAndSoundsTheAlarm) {
    // Parsed from the program's own wave resource, so the bytes sent to the device can be compared
    // with the real sound.
    const auto chime = media::ParseWave(media::skin::LoadProgramWave(kAlarmWave));
    ASSERT_TRUE(chime) << "the program's own alarm sound";
    MakeWindow();
    window_->SetEventSound(true);
    window_->OnMotionEvent(9, true);
    EXPECT_TRUE(window_->Indicator(9, false)->isVisible());
    EXPECT_EQ(window_->Indicator(9, false)->geometry().topLeft(), QPoint(233, 387));
    EXPECT_TRUE(window_->AlarmPlaying());

    // The chime reaches the sound output, and starts again after its end.
    ASSERT_TRUE(alarm_->WaitFor([](const platform::AudioCapture& d) { return d.WriteCount() == 2; }));
    EXPECT_EQ(alarm_->Format().sampleRate, chime->format.sampleRate);
    for (int write = 3; write <= 4; ++write) {
        ASSERT_TRUE(alarm_->CompleteOne());
        ASSERT_TRUE(alarm_->WaitFor([write](const platform::AudioCapture& d) { return d.WriteCount() == write; }));
    }
    const std::vector<std::uint8_t> written = alarm_->Written();
    const std::vector<std::uint8_t>& samples = chime->samples;
    // More than one full chime must have been written, or the comparison below would not reach the
    // point where the sound starts over.
    ASSERT_GT(written.size(), samples.size());
    // The modulo wraps the index at the chime's end: the byte at samples.size() must equal
    // samples[0], so a gap or a click between repeats would fail.
    for (std::size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i], samples[i % samples.size()]) << "byte " << i;

    window_->OnAlarmTimer();  // 2.5 s later, no sensor up
    EXPECT_FALSE(window_->AlarmPlaying());
    EXPECT_TRUE(alarm_->Closed());
    // A sensor report starts the alarm again on a newly opened device. The timer that ended the
    // motion alarm leaves this one playing, and the sensor's own end stops it.
    window_->OnSensorEvent(9, true);
    window_->OnAlarmTimer();
    EXPECT_TRUE(window_->AlarmPlaying());  // a sensor keeps it until it ends
    EXPECT_FALSE(alarm_->Closed());
    window_->OnSensorEvent(9, false);
    EXPECT_FALSE(window_->AlarmPlaying());
    EXPECT_TRUE(alarm_->Closed());
    // One opening for the motion report and one for the sensor.
    EXPECT_EQ(alarm_->OpenCount(), 2);

    // With the event sound off a report lights its indicator and nothing sounds.
    window_->SetEventSound(false);
    window_->OnMotionEvent(3, true);
    EXPECT_TRUE(window_->Indicator(3, false)->isVisible());
    EXPECT_FALSE(window_->AlarmPlaying());
    // Still 2: with the sound off the device is not even opened.
    EXPECT_EQ(alarm_->OpenCount(), 2);
}

TEST_F(ViewerWindowTest, APressInTheWindowOrConnectSilencesTheAlarm) {
    MakeWindow();
    window_->SetEventSound(true);
    // A second top-level window, used to show that only input to the viewer itself silences the
    // alarm.
    QWidget elsewhere;
    elsewhere.show();
    media::skin::CSkinManager& skin = *window_->Skin();
    // Each entry is a different way for input to reach the window: a child button, a view, a
    // caption, the keyboard, and a call with an empty connection table.
    const struct {
        const char* name;
        std::function<void()> press;
    } presses[] = {
        {"a skin button", [&] { QTest::mouseClick(skin.Button(layout_rows::kSixteenScreen), Qt::LeftButton); }},
        {"the right button on a view", [&] { QTest::mousePress(window_->VideoWindow(4), Qt::RightButton); }},
        {"the middle button on a caption", [&] { QTest::mousePress(window_->Caption(2), Qt::MiddleButton); }},
        {"a key", [&] { QTest::keyClick(window_.get(), Qt::Key_A); }},
        {"Connect's table", [&] { window_->ApplyConnections({}); }},
    };
    int opened = 0;
    for (const auto& p : presses) {
        window_->OnMotionEvent(0, true);
        ASSERT_TRUE(window_->AlarmPlaying()) << p.name;
        // The device is opened exactly once per round, so the count matches the round's number.
        EXPECT_EQ(alarm_->OpenCount(), ++opened) << p.name;
        QTest::mouseClick(&elsewhere, Qt::LeftButton);  // another window's press changes nothing
        EXPECT_TRUE(window_->AlarmPlaying()) << p.name;
        p.press();
        EXPECT_FALSE(window_->AlarmPlaying()) << p.name;
        EXPECT_TRUE(alarm_->Closed()) << p.name;
        // Takes the report back, so that the next round begins with a fresh event on view 0.
        window_->OnMotionEvent(0, false);
    }
}

TEST_F(ViewerWindowTest, TheInformationStaticAndTheSystemMenuOpenTheInformationBox) {
    MakeWindow();
    QTest::mouseClick(window_->InformationStatic(), Qt::LeftButton);
    ASSERT_EQ(aboutRuns_, 1);
    EXPECT_EQ(about_.title, QStringLiteral("Brenlo_4CH Information"));
    EXPECT_EQ(about_.version, QStringLiteral("Brenlo_4CH Multi-DVR Viewer (Ver.2.98C)"));
    EXPECT_EQ(about_.ok, QStringLiteral("OK"));
    EXPECT_TRUE(about_.icon);
    EXPECT_EQ(window_->InformationStatic()->toolTip(), QStringLiteral("Program Information"));

    // A right click on the window opens its system menu with the about entry.
    QMenu* menu = window_->SystemMenu();
    ASSERT_NE(menu, nullptr);
    // The event carries the same point twice, in window and in screen coordinates; the screen
    // position is the one normally used to place a menu.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(10, 10), window_->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(window_.get(), &rightClick);
    EXPECT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), QStringLiteral("About Brenlo_4CH(&A)..."));
    // Triggering the entry goes through the menu's real connection, so the count of 2 proves that
    // it leads to the box.
    items[0]->trigger();
    EXPECT_EQ(aboutRuns_, 2);
    menu->hide();
    // Our own system commands 16-31 all mean the box; others are not ours.
    window_->OnSysCommand(31);
    // Command 31 raises the count from 2 to 3 and command 32 leaves it there.
    window_->OnSysCommand(32);
    EXPECT_EQ(aboutRuns_, 3);

    // In full screen the static lies under the views and a press does nothing.
    window_->OnFullScreen();
    QTest::mouseClick(window_->InformationStatic(), Qt::LeftButton);
    EXPECT_EQ(aboutRuns_, 3);
}

TEST_F(ViewerWindowTest, TheInformationBoxSpeaksEachLanguage) {
    const struct {
        const char* language;
        const char* title;
        const char* version;
        const char* ok;
        const char* menu;
    } cases[] = {
        {"Eng", "Brenlo_4CH Information", "Brenlo_4CH Multi-DVR Viewer (Ver.2.98C)", "OK", "About Brenlo_4CH(&A)..."},
        {"Kor", "Brenlo_4CH 정보", "Brenlo_4CH 다중 DVR 뷰어 (Ver.2.98C)", "확인", "Brenlo_4CH 정보(&A)..."},
        {"Spain", "Información de Brenlo_4CH", "Brenlo_4CH Visor multi-DVR (Ver.2.98C)", "Aceptar",
         "Acerca de Brenlo_4CH(&A)..."},
        {"German", "Brenlo_4CH Information", "Brenlo_4CH Multi-DVR-Anzeige (Ver.2.98C)", "OK",
         "Info über Brenlo_4CH(&A)..."},
        {"French", "Informations sur Brenlo_4CH", "Brenlo_4CH Visionneuse multi-DVR (Ver.2.98C)", "OK",
         "À propos de Brenlo_4CH(&A)..."},
    };
    // The order in each round matters: the library becomes current first, then the window is built
    // with its texts, then the box is opened.
    for (const auto& c : cases) {
        const auto library = platform::ResourceBundle::Load(
            platform::ProgramDirectory() / QStringLiteral("Brenlo_4CH_Lang%1.DLL").arg(c.language).toStdString());
        ASSERT_TRUE(library) << c.language;
        platform::SetCurrentResources(library);
        MakeWindow();
        aboutScreenshot_ = QStringLiteral("viewer-about-%1.png").arg(c.language);
        window_->OnProgramInfo();
        // The literals hold UTF-8 text, so they are decoded explicitly to keep the Korean and
        // accented characters intact.
        EXPECT_EQ(about_.title, QString::fromUtf8(c.title)) << c.language;
        EXPECT_EQ(about_.version, QString::fromUtf8(c.version)) << c.language;
        EXPECT_EQ(about_.ok, QString::fromUtf8(c.ok)) << c.language;
        EXPECT_TRUE(about_.icon) << c.language;
        ASSERT_NE(window_->SystemMenu(), nullptr) << c.language;
        EXPECT_EQ(window_->SystemMenu()->actions().value(0)->text(), QString::fromUtf8(c.menu)) << c.language;
        // Destroys the window before the next library becomes current, so no window lives through
        // a change of language.
        window_.reset();
    }
    // The loop leaves the French library current for the whole process, so the usual viewer texts
    // are put back.
    UseViewerTexts();
}

TEST_F(ViewerWindowTest, TheZoomDragDrawsItsBandOverTheSelectedViewsPicture) {
    MakeWindow();
    // Shows view 0 alone, so the drag below works on one large picture.
    window_->OnDoubleClick(window_->VideoWindow(0)->geometry().center());
    ASSERT_EQ(window_->Layouts().Layout(), ViewLayout::One);
    QWidget* video = window_->VideoWindow(0);
    // Taken before the drag, as the reference for both the inverted and the untouched pixels.
    const QImage picture = video->grab().toImage();
    // Points are given relative to the picture but the event goes to the main window, which
    // handles the drag, so they are mapped to window and to screen coordinates.
    auto send = [&](QEvent::Type type, QPoint inVideo, Qt::MouseButtons buttons) {
        const QPointF at = video->mapTo(window_.get(), inVideo);
        QMouseEvent event(type, at, window_->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(window_.get(), &event);
    };
    // Must come before the press: it switches on the zoom selection that the drag then draws.
    window_->OnDigitalZoom();
    send(QEvent::MouseButtonPress, {40, 30}, Qt::LeftButton);
    send(QEvent::MouseMove, {140, 90}, Qt::LeftButton);
    ASSERT_TRUE(window_->ZoomBand()->IsShown());
    const QImage shown = video->grab().toImage();
    // Compares colours only. The mask drops the alpha byte, which the complement would flip as
    // well: 0x102030 must turn into 0xEFDFCF.
    auto inverted = [&](QPoint at) { return (shown.pixel(at) & 0xFFFFFF) == (~picture.pixel(at) & 0xFFFFFF); };
    // These points lie on the outline of the rectangle from 40, 30 to 140, 90: both end corners,
    // the middle of the top edge and the middle of the left edge.
    for (const QPoint at : {QPoint(40, 30), QPoint(90, 30), QPoint(140, 90), QPoint(40, 60)})
        EXPECT_TRUE(inverted(at)) << at.x() << "," << at.y();
    EXPECT_EQ(shown.pixel(90, 60), picture.pixel(90, 60));  // inside: the picture itself
    // A release event lists the buttons still held, which is none here. It ends the drag and takes
    // the band away.
    send(QEvent::MouseButtonRelease, {140, 90}, Qt::NoButton);
    EXPECT_FALSE(window_->ZoomBand()->IsShown());
}

}  // namespace
}  // namespace viewer
