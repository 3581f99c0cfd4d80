// The connection road of the main window: login, the four live channels with captions and
// the information box, admin and user mode, channel on/off, camera control, sound, lost
// connections and the reconnection, and the other programs.
#include "tests/monitor/window/window_fixture.h"

#include "media/skin/skin_button.h"
#include "monitor/dialogs/about_dlg.h"
#include "media/skin/skin_slider.h"

#include <QLabel>
#include <QTest>

namespace windowtest {
namespace {

using sessiontest::AverageColour;
using sessiontest::NearestCamera;

// The cast is unchecked, so id must belong to a label. The tests use it for the captions (1005
// plus the channel), the information box (1079) and the stream state (1078).
QString TextOf(monitor::CMonitorDlg& window, int id) { return static_cast<QLabel*>(window.Control(id))->text(); }

TEST_F(MonitorWindowTest, LoginShowsTheFourChannelsWithTheirCaptions) {
    StartSimulator();
    LoginLive();
    WaitForVideo();
    // Each pane shows its own camera's picture.
    for (int ch = 0; ch < 4; ++ch) {
        QWidget* pane = window_->Control(1000 + ch);
        // Video arrives in its own time, so the pane is polled until its average colour is nearest
        // to the camera with the same number. A swapped pair of channels would never get there.
        ASSERT_TRUE(WaitUntil([&] { return NearestCamera(AverageColour(*pane)) == ch; })) << "pane " << ch;
        EXPECT_EQ(pane->geometry(), QRect(QPoint(ch % 2 ? 351 : 29, ch / 2 ? 326 : 59), QSize(320, 240)));
    }
    const char* titles[] = {"Entrance", "Office", "Garage", "Yard"};
    for (int ch = 0; ch < 4; ++ch) {
        // Waits for the title and then checks the start of the text, so that a caption not yet
        // filled in doesn't fail the date check.
        ASSERT_TRUE(WaitUntil([&] { return TextOf(*window_, 1005 + ch).contains(QLatin1String(titles[ch])); }))
            << TextOf(*window_, 1005 + ch).toStdString();
        EXPECT_TRUE(TextOf(*window_, 1005 + ch).startsWith(QStringLiteral("2006"))) << "the DVR's date first";
    }
    EXPECT_EQ(TextOf(*window_, 1079),
              QStringLiteral("* DVR Name : Shop\n* DVR Address :\n\t127.0.0.1\n* admin mode"));
    // Delivering channels get the On look; the sound turned itself on.
    ASSERT_TRUE(WaitUntil([&] { return window_->Button(725)->Look() == media::skin::SkinLook{252, 258, 252}; }));
    ASSERT_TRUE(WaitUntil([&] { return window_->SoundOn(); }));
    EXPECT_TRUE(window_->VolumeSlider()->isEnabled());
    EXPECT_EQ(window_->Button(707)->Look(), (media::skin::SkinLook{396, 394, 396}));
    // Admin: the DVR buttons, but no camera buttons in the quad layout.
    for (int id = 720; id <= 723; ++id)
        EXPECT_TRUE(window_->Button(id)->isVisible()) << id;
    // An admin gets these only when one channel is shown alone; the held camera button test
    // selects channel 2 first for that reason.
    for (int id = 708; id <= 715; ++id)
        EXPECT_FALSE(window_->Button(id)->isVisible()) << id;
    SaveWindowScreenshot(*window_, QStringLiteral("monitor-main-quad"));

    // Sound off mutes and pauses; on again resumes.
    Click(707);
    EXPECT_FALSE(window_->SoundOn());
    EXPECT_FALSE(window_->VolumeSlider()->isEnabled());
    Click(707);
    EXPECT_TRUE(window_->SoundOn());
}

// The logo and system command 16 open the information box; the English texts have no
// string 101, so the system menu gets no entry.
TEST_F(MonitorWindowTest, TheLogoAndTheSystemCommandOpenTheInformationBox) {
    MakeWindow();
    int boxes = 0;
    // Counts only information boxes, so another dialog coming up would leave the number short.
    // Returning Accepted answers the dialog in the user's place.
    const auto countBox = [&](QDialog& dialog) {
        boxes += dynamic_cast<monitor::CAboutDlg*>(&dialog) != nullptr;
        return static_cast<int>(QDialog::Accepted);
    };
    ExpectDialog(countBox);
    QTest::mouseClick(window_->Control(1082), Qt::LeftButton);
    EXPECT_EQ(boxes, 1);
    ExpectDialog(countBox);
    window_->OnSysCommand(16);
    // Command 17 must do nothing: 16 takes the count from 1 to 2, and it has to stay there.
    window_->OnSysCommand(17);
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(window_->SystemMenu(), nullptr);
}

TEST_F(MonitorWindowTest, UserModeNeverShowsCameraOrDvrButtons) {
    StartSimulator();
    LoginLive(QStringLiteral("user"));
    EXPECT_TRUE(TextOf(*window_, 1079).endsWith(QStringLiteral("user mode")));
    // Looks at the camera buttons 708 to 715 and the DVR buttons 720 to 723. The ids 716 to 719 in
    // between are skipped because user mode does show them.
    auto hidden = [&] {
        for (int id = 708; id <= 723; ++id)
            if (id >= 716 && id <= 719)
                continue;
            else if (window_->Button(id)->isVisible())
                return false;
        return true;
    };
    EXPECT_TRUE(hidden());
    // The single layout is where an admin would get the camera buttons, so it is the harder case
    // for user mode.
    Click(701);
    EXPECT_TRUE(hidden()) << "single layout";
    // Coming back from full screen shows the controls again, which must not bring back the ones
    // user mode hides. Entering it also gives the one message expected below.
    window_->OnFullScreen();
    window_->LeaveFullScreen();
    EXPECT_TRUE(hidden()) << "after full screen";
    for (int id : {700, 704, 707, 716, 717, 718, 719, 724})
        EXPECT_TRUE(window_->Button(id)->isVisible()) << id;
    EXPECT_EQ(TakeMessages(), QStringList{QStringLiteral("Press \"Esc\" key to return skin mode.")});
}

TEST_F(MonitorWindowTest, ChannelOnOffSendsTheCommandAndShowsTheIdlePicture) {
    StartSimulator();
    LoginLive();
    WaitForVideo();
    // The button toggles, so the channel has to be on before the first click; otherwise that click
    // would send REQ=1 instead of REQ=0.
    ASSERT_TRUE(WaitUntil([&] { return window_->Session().ChannelOn(1); }));
    // The connection id is asked of the session, because the expected command text has to carry
    // the id of this very login.
    const auto cid = std::to_string(window_->Session().ConnectionId());
    Click(726);
    ASSERT_TRUE(WaitForCommands(1));
    // Button 726 is 725 plus channel 1, and the command counts channels from 0 as well. REQ
    // carries the new state, 0 for off and 1 for on.
    EXPECT_EQ(Commands().back(), "MODE=5&CID=" + cid + "&OP=3&CH=1&LEN=1&REQ=0");
    EXPECT_EQ(window_->Button(726)->Look(), (media::skin::SkinLook{251, 258, 252}));
    EXPECT_TRUE(TextOf(*window_, 1006).isEmpty());
    EXPECT_FALSE(window_->Session().ChannelOn(1));
    // An average colour that matches none of the cameras gives -1, so the last video frame is no
    // longer in the pane.
    EXPECT_EQ(NearestCamera(AverageColour(*window_->Control(1001))), -1) << "the idle picture";
    Click(726);
    ASSERT_TRUE(WaitForCommands(2));
    EXPECT_EQ(Commands().back(), "MODE=5&CID=" + cid + "&OP=3&CH=1&LEN=1&REQ=1");
    EXPECT_EQ(window_->Button(726)->Look(), (media::skin::SkinLook{252, 258, 252}));
    // The picture has to come from the stream again, so this one is waited for.
    ASSERT_TRUE(WaitUntil([&] { return NearestCamera(AverageColour(*window_->Control(1001))) == 1; }));
}

TEST_F(MonitorWindowTest, CommandsThatNeedAConnectionSaySo) {
    MakeWindow();
    for (int id : {725, 705, 706, 721, 722, 729, 733})
        window_->Button(id)->click();
    // One message for each of the seven buttons. Taking the messages also empties the list, so the
    // next check sees only what button 720 adds.
    EXPECT_EQ(TakeMessages(), QStringList(7, QStringLiteral("Check Connection!!")));
    window_->Button(720)->click();  // DVR Record: nothing without a connection
    EXPECT_EQ(TakeMessages(), QStringList());
}

TEST_F(MonitorWindowTest, AHeldCameraButtonRepeatsAndStopsOnRelease) {
    StartSimulator();
    LoginLive();
    Click(702);
    const auto cid = std::to_string(window_->Session().ConnectionId());
    auto* zoomIn = window_->Button(708);
    ASSERT_TRUE(zoomIn->isVisible()) << "camera buttons in the single layout";
    QTest::mousePress(zoomIn, Qt::LeftButton);
    // Calls the timer's handler directly, so the number of repeats is exact and doesn't depend on
    // how long the button is held.
    window_->OnCameraRepeat();  // the 250 ms timer
    window_->OnCameraRepeat();
    QTest::mouseRelease(zoomIn, Qt::LeftButton);
    ASSERT_TRUE(WaitForCommands(4));
    const std::string prefix = "MODE=5&CID=" + cid + "&OP=7&CH=2&LEN=1&REQ=";
    // The press sends the first command at once and the two repeats add two more, all with REQ=0;
    // the release sends REQ=8. That makes the four waited for above.
    EXPECT_EQ(Commands(), (std::vector<std::string>{prefix + "0", prefix + "0", prefix + "0", prefix + "8"}));
    window_->OnCameraRepeat();  // released: no more repeats
    // Gives a command sent by mistake time to reach the simulator; without the pause the count
    // could still read 4.
    Pump(50ms);
    EXPECT_EQ(Commands().size(), 4u);

    Click(720);  // the DVR's own recording
    ASSERT_TRUE(WaitForCommands(5));
    EXPECT_EQ(Commands().back(), "MODE=5&CID=" + cid + "&OP=11");
    EXPECT_TRUE(simulator_->Recording());
}

TEST_F(MonitorWindowTest, ALostConnectionIsRetriedUntilTheStreamStartsAgain) {
    auto config = sessiontest::SimConfig();
    config.faults.silentAfterBytes = 20000;  // the first stream stops talking
    // Only the first login falls silent, so the stream opened by the reconnection can go on
    // delivering.
    config.faults.loginCount = 1;
    StartSimulator(config);
    options_.session.timings.watchdog = 1s;  // well beyond a loaded machine's gaps between frames
    LoginLive();
    ASSERT_TRUE(WaitUntil([&] { return window_->ReconnectPending(); })) << "the loss was not noticed";
    // The label that reads LIVE during a stream is empty while the reconnection is pending.
    EXPECT_TRUE(TextOf(*window_, 1078).isEmpty());
    EXPECT_EQ(window_->Button(725)->Look(), (media::skin::SkinLook{251, 258, 252}));
    EXPECT_FALSE(window_->SoundOn());

    window_->OnReconnectTimer();  // the minute has passed
    ASSERT_TRUE(WaitUntil([&] { return TextOf(*window_, 1078) == QStringLiteral("LIVE"); }));
    EXPECT_FALSE(window_->ReconnectPending());
    WaitForVideo();
    // One login for the lost stream and one for the retry; a third would mean the connection was
    // tried again needlessly.
    EXPECT_EQ(simulator_->StreamLogins(), 2u);
}

TEST_F(MonitorWindowTest, ClosingTheWindowLogsOutNothingAndEndsTheStream) {
    StartSimulator();
    LoginLive();
    window_->Button(724)->click();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(window_->Session().IsReceiving());
    // The absence of a command can only be checked after giving one time to arrive.
    Pump(50ms);
    EXPECT_TRUE(Commands().empty()) << "the program's own close sends no logout";
}

TEST_F(MonitorWindowTest, TheOtherProgramsAreStartedFromTheProgramFolder) {
    MakeWindow();
    window_->Button(717)->click();
    ASSERT_EQ(launched_.size(), 1u);
    EXPECT_TRUE(launched_[0].endsWith(QStringLiteral("/Zelpo_4CH")));
    options_.launch = {};
    // The window is made anew so that it works with the launcher set below, which finds no
    // program.
    window_.reset();
    options_.launch = [](const QString&) { return monitor::LaunchResult::NotFound; };
    MakeWindow();
    window_->Button(717)->click();
    window_->OnStartProgram(QStringLiteral("Kovant"), 2055);
    // Both messages are built from the program's name: the first comes from the button, the second
    // from the argument passed directly.
    EXPECT_EQ(TakeMessages(),
              (QStringList{QStringLiteral("The Zelpo_4CH was not found."), QStringLiteral("The Kovant was not found.")}));
}

}  // namespace
}  // namespace windowtest
