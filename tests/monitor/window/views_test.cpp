// The views of the main window: quad and single layouts, full screen, the digital zoom band,
// captures into the capture dialog, and the event indicators with their alarm sound.
#include "tests/monitor/window/window_fixture.h"

#include "media/app/registry_setting.h"
#include "media/skin/skin_button.h"
#include "media/skin/skin_manager.h"
#include "media/still/capture_dlg.h"
#include "platform/settings_store.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <filesystem>

namespace windowtest {
namespace {

using sessiontest::AverageColour;
using sessiontest::NearestCamera;
using media::skin::SkinLook;

// Checks how the main window arranges and reacts: quad and single layouts, full screen, the zoom
// band, captures and event indicators. Most tests start the simulator, log in, wait for video and
// then press buttons or send mouse and key events. Channels are zero-based offsets from a base id:
// pane 1000 + ch, on/off button 725 + ch, motion indicator 1087 + ch. A selected channel of 255
// means quad. Where the picture itself matters, the average colour of a pane tells which camera it
// shows.
TEST_F(MonitorWindowTest, QuadAndSingleLayoutsSwitchByButtonsAndDoubleClicks) {
    StartSimulator();
    LoginLive();
    WaitForVideo();
    Click(701);
    EXPECT_EQ(window_->SelectedChannel(), 1);
    EXPECT_EQ(window_->Skin()->BackgroundId(), 358);
    EXPECT_EQ(window_->Control(1001)->geometry(), QRect(30, 72, 640, 480));
    EXPECT_EQ(window_->Control(1006)->geometry(), QRect(85, 33, 440, 25));
    // Selecting channel 2 hides the panes and buttons of the other three.
    for (int ch : {0, 2, 3}) {
        EXPECT_FALSE(window_->Control(1000 + ch)->isVisible()) << ch;
        EXPECT_FALSE(window_->Button(725 + ch)->isVisible()) << ch;
    }
    // 726, 730 and 734 are channel 2's on/off, capture and record buttons; they move to the places
    // of the single layout.
    EXPECT_EQ(window_->Button(726)->geometry().topLeft(), QPoint(550, 35));
    EXPECT_EQ(window_->Button(730)->geometry().topLeft(), QPoint(582, 35));
    EXPECT_EQ(window_->Button(734)->geometry().topLeft(), QPoint(612, 35));
    EXPECT_TRUE(window_->Button(768)->isVisible()) << "D-Zoom";
    EXPECT_TRUE(window_->Button(708)->isVisible()) << "camera buttons for an admin";
    // A chosen layout button swaps its normal image: 701 shows 148 while selected and 147 after
    // leaving, and 704 shows 158 in quad and 157 otherwise.
    EXPECT_EQ(window_->Button(701)->Look(), (SkinLook{148, 146, 148}));
    EXPECT_EQ(window_->Button(704)->Look(), (SkinLook{157, 155, 158}));
    // The picture is drawn some time after the layout changes, so the colour is polled.
    ASSERT_TRUE(WaitUntil([&] { return NearestCamera(AverageColour(*window_->Control(1001))) == 1; }));
    SaveWindowScreenshot(*window_, QStringLiteral("monitor-main-single"));

    // Another channel: the first one's buttons go back to their quad places.
    Click(703);
    EXPECT_EQ(window_->Button(726)->geometry().topLeft(), QPoint(583, 35));
    EXPECT_EQ(window_->Button(701)->Look(), (SkinLook{147, 146, 148}));

    // A double click on the channel returns to quad; on a quad pane it shows that channel.
    QTest::mouseDClick(window_->Control(1003), Qt::LeftButton);
    EXPECT_EQ(window_->SelectedChannel(), 255);
    EXPECT_EQ(window_->Skin()->BackgroundId(), 130);
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_TRUE(window_->Control(1000 + ch)->isVisible()) << ch;
    EXPECT_FALSE(window_->Button(768)->isVisible());
    // Visible to an admin in the single layout, but hidden again in quad.
    EXPECT_FALSE(window_->Button(708)->isVisible());
    EXPECT_EQ(window_->Button(704)->Look(), (SkinLook{158, 155, 158}));
    QTest::mouseDClick(window_->Control(1002), Qt::LeftButton);
    EXPECT_EQ(window_->SelectedChannel(), 2);
}

TEST_F(MonitorWindowTest, FullScreenTakesTheScreenAndEscBringsTheSkinBack) {
    StartSimulator();
    LoginLive();
    WaitForVideo();
    // Kept to prove that Esc restores the exact position and size.
    const QRect before = window_->geometry();
    window_->Button(718)->click();
    EXPECT_EQ(TakeMessages(), QStringList{QStringLiteral("Press \"Esc\" key to return skin mode.")});
    ASSERT_TRUE(window_->IsFullScreen());
    const QRect screen = window_->screen()->geometry();
    EXPECT_EQ(window_->geometry(), screen);
    const int w = screen.width() / 2;
    const int h = screen.height() / 2;
    // The column is ch % 2 and the row is ch / 2. Channel index 1 lands at (w, 0) and index 3 at
    // (w, h), the lower right quarter.
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(window_->Control(1000 + ch)->geometry(), QRect(ch % 2 * w, ch / 2 * h, w, h)) << ch;
    for (int id = 700; id <= 736; ++id)
        EXPECT_FALSE(window_->Button(id)->isVisible()) << id;
    for (int id : {1020, 1056, 1078, 1079, 1083, 1005})
        EXPECT_FALSE(window_->Control(id)->isVisible()) << id;
    ASSERT_TRUE(WaitUntil([&] { return NearestCamera(AverageColour(*window_->Control(1001))) == 1; }));
    SaveWindowScreenshot(*window_, QStringLiteral("monitor-main-fullscreen"));

    // The second quarter alone, then the quarters again.
    QTest::mouseDClick(window_->Control(1001), Qt::LeftButton);
    EXPECT_EQ(window_->SelectedChannel(), 1);
    // Pane coordinates are relative to the window, so the full picture starts at (0, 0) wherever
    // the screen lies on the desktop.
    EXPECT_EQ(window_->Control(1001)->geometry(), QRect(QPoint(0, 0), screen.size()));
    EXPECT_FALSE(window_->Control(1000)->isVisible());
    QTest::mouseDClick(window_->Control(1001), Qt::LeftButton);
    EXPECT_EQ(window_->SelectedChannel(), 255);
    EXPECT_EQ(window_->Control(1003)->geometry(), QRect(w, h, w, h));

    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_FALSE(window_->IsFullScreen());
    EXPECT_EQ(window_->geometry(), before);
    // Back at its quad place in the skin, 320 by 240.
    EXPECT_EQ(window_->Control(1003)->geometry(), QRect(351, 326, 320, 240));
    for (int id : {700, 716, 720, 724, 725, 736})
        EXPECT_TRUE(window_->Button(id)->isVisible()) << id;
    // Esc restores the quad state, in which the camera buttons were hidden before full screen too.
    EXPECT_FALSE(window_->Button(708)->isVisible());
    EXPECT_TRUE(window_->Control(1020)->isVisible());
}

TEST_F(MonitorWindowTest, TheZoomBandChoosesTheEnlargedPart) {
    StartSimulator();
    LoginLive();
    WaitForVideo();
    Click(700);
    Click(768);
    EXPECT_EQ(window_->Button(768)->Look().normal, 375) << "on look";
    QWidget* pane = window_->Control(1000);
    // The band starts here; the moves below drag its opposite corner.
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(100, 80));
    // Built by hand so that the event says the left button is held: NoButton is the button that
    // changed, LeftButton the one that is down.
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 300), pane->mapToGlobal(QPointF(400, 300)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &move);
    QMouseEvent beyond(QEvent::MouseMove, QPointF(900, 700), pane->mapToGlobal(QPointF(900, 700)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &beyond);  // the band stays inside the picture
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(900, 700));
    EXPECT_TRUE(window_->ZoomBandChosen());
    // The pane is 640 by 480, so the drag to (900, 700) is cut to (639, 479). The two-point QRect
    // constructor includes both corners, hence the odd numbers.
    EXPECT_EQ(window_->ZoomRect(), QRect(QPoint(100, 80), QPoint(639, 479)));
    EXPECT_EQ(window_->pos(), QPoint(0, 0)) << "a band drag does not move the window";

    // A new band needs D-Zoom off and on again.
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(window_->ZoomRect(), QRect(QPoint(100, 80), QPoint(639, 479)));
    Click(768);
    // Image 375 is the on look and 376 the off look; switching off also forgets the band.
    EXPECT_EQ(window_->Button(768)->Look().normal, 376);
    EXPECT_FALSE(window_->ZoomBandChosen());
    EXPECT_TRUE(window_->ZoomRect().isNull());
    // Back to quad clears the zoom too.
    Click(768);
    // Pressed while D-Zoom is on, so the window leaves the single layout in the middle of zooming.
    Click(704);
    EXPECT_FALSE(window_->Button(768)->isVisible());
}

// The capture dialog as the window set it up.
struct SeenCapture {
    // Neither a channel nor the quad value 255, so an answer that never ran cannot pass the
    // checks.
    int channelIndex = -1;
    // One bit for each channel: bit 0 is channel 1 and bit 3 is channel 4.
    unsigned mask = 0;
    QString defaultPath;
};

TEST_F(MonitorWindowTest, CaptureOfAChannelOpensTheCaptureDialogAndSaves) {
    StartSimulator();
    LoginLive();
    WaitForVideo();
    SeenCapture seen;
    ExpectDialog([&](QDialog& dialog) {
        auto* capture = dynamic_cast<media::CCaptureDlg*>(&dialog);
        EXPECT_NE(capture, nullptr);
        if (!capture)
            return 0;
        capture->EnsureInitialised();
        // Copied out while the dialog is open, because the test checks them after it has finished.
        seen = {capture->ChannelIndex(), capture->Mask(), capture->DefaultPath()};
        SaveWindowScreenshot(*capture, QStringLiteral("monitor-capture-channel"));
        // Saving happens inside the answer, so the message and the file are both there once Click
        // returns.
        capture->OnSave();
        return capture->result();
    });
    Click(731);
    EXPECT_EQ(seen.channelIndex, 2);
    // Channel index 2 gives 1 << 2 = 4.
    EXPECT_EQ(seen.mask, 4u);
    EXPECT_TRUE(seen.defaultPath.endsWith(QStringLiteral(".jpg"))) << seen.defaultPath.toStdString();
    EXPECT_TRUE(seen.defaultPath.contains(QStringLiteral("Shop"))) << seen.defaultPath.toStdString();
    EXPECT_EQ(TakeMessages(), QStringList{QStringLiteral("The image has been saved!!")});
    EXPECT_TRUE(std::filesystem::exists(seen.defaultPath.toStdString()));
}

TEST_F(MonitorWindowTest, QuadCaptureLeavesOutAChannelThatIsOff) {
    StartSimulator();
    LoginLive();
    WaitForVideo();
    // Button 726 toggles, so channel 2 has to be on before the click for it to be switched off.
    ASSERT_TRUE(WaitUntil([&] { return window_->Session().ChannelOn(1); }));
    Click(726);  // channel 2 off
    std::vector<SeenCapture> seen;
    // Used for both captures. It returns 0 without saving and adds one entry for each dialog, so
    // the size of seen counts the dialogs.
    auto record = [&](QDialog& dialog) {
        auto* capture = dynamic_cast<media::CCaptureDlg*>(&dialog);
        EXPECT_NE(capture, nullptr);
        if (capture)
            seen.push_back({capture->ChannelIndex(), capture->Mask(), capture->DefaultPath()});
        return 0;
    };
    ExpectDialog(record);
    Click(705);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].channelIndex, 255);
    // Channels 1, 3 and 4 give 1 + 4 + 8 = 13; the missing 2 is the channel switched off.
    EXPECT_EQ(seen[0].mask, 13u);
    EXPECT_TRUE(seen[0].defaultPath.contains(QStringLiteral(",Q,")) || seen[0].defaultPath.contains(QStringLiteral("Q")))
        << seen[0].defaultPath.toStdString();

    // With only channel 3 on, Capture takes channel 3 alone and the layout stays quad.
    Click(725);
    // Channels 1, 2 and 4 are now off, which leaves bit 2 alone.
    Click(728);
    ExpectDialog(record);
    Click(705);
    ASSERT_EQ(seen.size(), 2u);
    // The dialog gets the single channel instead of 255, although the window's own selection
    // remains quad.
    EXPECT_EQ(seen[1].channelIndex, 2);
    EXPECT_EQ(seen[1].mask, 4u);
    EXPECT_EQ(window_->SelectedChannel(), 255);
}

TEST_F(MonitorWindowTest, EventIndicatorsFollowTheDvrAndTheAlarmLoops) {
    // Written before LoginLive, so the setting is in place when the window starts to receive
    // events.
    platform::SettingsStore::Write(platform::SettingsRoot::LocalMachine, media::kEnvironmentsKey,
                                   QStringLiteral("EventSound"), QStringLiteral("1"));
    auto config = sessiontest::SimConfig();
    // The first number is the channel index: motion on index 0 lights control 1087, and the sensor
    // on index 3 lights control 1097.
    config.events.motion = {{0, 1.0, 1000.0}};
    config.events.sensor = {{3, 2.0, 1000.0}};
    StartSimulator(config);
    LoginLive();
    QWidget* motion = window_->Control(1087);
    QWidget* sensor = window_->Control(1097);
    // Both indicators must show before the timer is tried, because the sensor one is what keeps
    // the alarm alive.
    ASSERT_TRUE(WaitUntil([&] { return motion->isVisible() && sensor->isVisible(); }));
    EXPECT_EQ(motion->pos(), QPoint(32, 35));
    EXPECT_EQ(sensor->pos(), QPoint(378, 302));
    ASSERT_TRUE(WaitUntil([&] { return alarm_->Opened() && alarm_->WriteCount() > 0; })) << "the alarm sound";
    EXPECT_TRUE(window_->AlarmPlaying());
    // The motion timer ends, but a sensor indicator keeps the alarm going.
    window_->OnMotionAlarmTimer();
    EXPECT_TRUE(window_->AlarmPlaying());
    // Any key silences it.
    QTest::keyClick(window_.get(), Qt::Key_Space);
    EXPECT_FALSE(window_->AlarmPlaying());
    EXPECT_TRUE(alarm_->Closed());
    SaveWindowScreenshot(*window_, QStringLiteral("monitor-main-events"));

    // In the single layout of channel 1 a report of channel 4 shows at the single place;
    // switching away and back shows only the shown channel's indicators.
    Click(700);
    // Index 3 maps to indicator 1087 + 3 = 1090. It appears at (32, 35), the place channel 1's
    // motion indicator uses, although channel 4 is not on screen.
    window_->OnMotionEvent(3, true);
    EXPECT_EQ(window_->Control(1090)->pos(), QPoint(32, 35));
    EXPECT_TRUE(window_->Control(1090)->isVisible());
    Click(701);
    Click(700);
    // After the switch the layout shows channel 1's indicators again, so channel 4's is gone while
    // channel 1's motion remains.
    EXPECT_FALSE(window_->Control(1090)->isVisible());
    EXPECT_TRUE(motion->isVisible());
}

TEST_F(MonitorWindowTest, AMotionAlarmStopsAfterTheLastReportWhileTheIndicatorStays) {
    platform::SettingsStore::Write(platform::SettingsRoot::LocalMachine, media::kEnvironmentsKey,
                                   QStringLiteral("EventSound"), QStringLiteral("1"));
    auto config = sessiontest::SimConfig();
    config.events.motion = {{1, 1.0, 1000.0}};
    StartSimulator(config);
    LoginLive();
    ASSERT_TRUE(WaitUntil([&] { return window_->AlarmPlaying(); }));
    // With no sensor indicator lit, the same handler that left the alarm running in the previous
    // test now stops it.
    window_->OnMotionAlarmTimer();  // 2500 ms after the last motion report
    EXPECT_FALSE(window_->AlarmPlaying());
    EXPECT_TRUE(alarm_->Closed());
    // Index 1 gives control 1088. The sound and the indicator end separately, so silence does not
    // mean that the motion is over.
    EXPECT_TRUE(window_->Control(1088)->isVisible());
}

}  // namespace
}  // namespace windowtest
