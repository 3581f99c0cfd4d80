// TAVO_4CH as it runs: the main window built and run modally as start-up runs it, with its
// real timers, real dialogs and real message boxes, driven like a user against the DVR
// simulator from inside the program's own event loop.
#include "media/skin/skin_button.h"
#include "media/still/capture_dlg.h"
#include "media/app/record_set_dlg.h"
#include "monitor/dialogs/address_book_dlg.h"
#include "monitor/window/monitor_dlg.h"
#include "monitor/window/playback_ctrl_dlg.h"
#include "monitor/window/search_dlg.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/resource_bundle.h"
#include "tests/monitor/session/session_fixture.h"
#include "tests/support/user_script.h"
#include "tools/dvr-sim/simulator.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using testing_support::UserScript;
using namespace std::chrono_literals;

QString Label(monitor::CMonitorDlg& window, int id) { return static_cast<QLabel*>(window.Control(id))->text(); }

// Runs the whole main window with a script as its user. The texts are loaded before a test builds
// the window and dropped after it has closed. Run lends window_ to the script's steps, and the
// simulator stays with the fixture, so it outlasts the run.
class MonitorProgramTest : public ::testing::Test {
protected:
    MonitorProgramTest() {
        platform::SetCurrentResources(
            platform::ResourceBundle::Load(platform::ProgramDirectory() / "TAVO_4CH_LangEng.DLL"));
    }
    ~MonitorProgramTest() override { platform::SetCurrentResources(nullptr); }

    void StartSimulator() {
        auto config = sessiontest::SimConfig();
        config.playbackSeconds = 2;  // a played recording soon ends
        simulator_ = std::make_unique<dvrsim::Simulator>(config);
        std::string error;
        // Start gives its reason in error, which becomes the failure text. The ASSERT leaves only
        // this helper, not the test.
        ASSERT_TRUE(simulator_->Start(error)) << error;
    }

    // Runs the program's main window until it closes, with `script` driving it.
    void Run(UserScript& script) {
        // Blocks in the program's event loop until the window closes. The callback receives the
        // finished window and starts the script, whose steps then run from inside that loop. The
        // script is also handed a way to end the run, by closing all windows.
        monitor::RunMainWindow({}, [&](monitor::CMonitorDlg& window) {
            window_ = &window;
            script.Start([] { QApplication::closeAllWindows(); });
        });
        // Stop the script before clearing window_, since its steps reach the window through that
        // pointer.
        script.Stop();
        window_ = nullptr;
    }

    // Only for use in script steps: outside Run there is no window to take the button from.
    void Press(int commandId) { UserScript::Click(window_->Button(commandId)); }

    std::unique_ptr<dvrsim::Simulator> simulator_;
    // Set only while Run is in progress. The window belongs to RunMainWindow.
    monitor::CMonitorDlg* window_ = nullptr;
    // Boxes come up for real; the script answers them.
    platform::MessageInterceptor shown_{platform::MessageInterceptor::ShowBoxes{}};
};

// One long session of a user: connect, change layouts, record, capture, search, play back and
// close. Each step has a name for failure messages, and most have a condition that must hold
// before their action runs. The chain is only put together here; nothing happens until Run.
TEST_F(MonitorProgramTest, TheMainFlowKeepsTheProgramRunning) {
    StartSimulator();
    UserScript script;
    // Both are filled in during the run, because the window is gone by the time the checks are
    // made.
    QStringList captionsSeen;
    bool programRanOn = false;
    script.Do("press Connect", [&] { Press(716); })
        .Then("log in from the address book", [] { return UserScript::Top<monitor::CAddressBookDlg>(); },
              [&] {
                  auto* book = UserScript::Top<monitor::CAddressBookDlg>();
                  QTest::keyClicks(book->NameEdit(), QStringLiteral("Shop"));
                  QTest::keyClicks(book->AddressEdit(), QStringLiteral("127.0.0.1"));
                  // Typing adds to what a field already holds, so a port already filled in has to
                  // be removed first.
                  book->PortEdit()->clear();
                  QTest::keyClicks(book->PortEdit(), QString::number(simulator_->Port()));
                  QTest::keyClicks(book->PasswordEdit(), QStringLiteral("1234"));
                  UserScript::Click(book->Skin()->ButtonById(monitor::address_book_ids::kConnect));
              })
        .WaitFor("see the four channels live",
                 [&] {
                     // Video alone isn't enough: the next step reads the captions, so each of them
                     // must have its text too.
                     for (int ch = 0; ch < 4; ++ch)
                         if (!window_->Session().HasVideo(ch) || Label(*window_, 1005 + ch).isEmpty())
                             return false;
                     return Label(*window_, 1078) == QStringLiteral("LIVE");
                 })
        .Do("read the quad captions",
            [&] {
                for (int ch = 0; ch < 4; ++ch)
                    captionsSeen << UserScript::ShownText(static_cast<QLabel*>(window_->Control(1005 + ch)));
            })
        .Do("show channel 2 alone", [&] { Press(701); })
        .Then("back to quad", [&] { return window_->SelectedChannel() == 1; }, [&] { Press(704); })
        .Then("enter full screen", [&] { return window_->SelectedChannel() == 255; }, [&] { Press(718); })
        .Then("leave full screen with Esc", [&] { return window_->IsFullScreen() && window_->isVisible(); },
              [&] { QTest::keyClick(window_, Qt::Key_Escape); })
        .Then("start recording", [&] { return !window_->IsFullScreen() && window_->isVisible(); },
              [&] { Press(706); })
        .Then("accept the recording settings", [] { return UserScript::Top<media::CRecordSetDlg>(); },
              [&] {
                  // Button 706 both starts and stops recording. It brings up these settings first,
                  // so the step after this one waits for RecordingActive before pressing it again.
                  auto* settings = UserScript::Top<media::CRecordSetDlg>();
                  UserScript::Click(settings->Skin()->Button(media::skin::monitor_rows::kRecordSettingsFirst));
              })
        .Then("stop recording", [&] { return window_->RecordingActive(); }, [&] { Press(706); })
        .Then("capture", [&] { return !window_->RecordingActive(); }, [&] { Press(705); })
        .Then("save the capture", [] { return UserScript::Top<media::CCaptureDlg>(); },
              [&] { UserScript::Click(UserScript::Top<media::CCaptureDlg>()->Skin()->ButtonById(
                  media::CaptureDialogVariant::Monitor().saveButton)); })
        .Then("search the DVR", [&] { return UserScript::TopModal() == window_ && script.Boxes().size() >= 2; },
              [&] { Press(721); })
        .Then("ask for the list", [&] { return window_->SearchDialog() && window_->SearchDialog()->isVisible(); },
              [&] { UserScript::Click(window_->SearchDialog()->Skin()->ButtonById(monitor::search_ids::kSearch)); })
        .Then("play the first recording",
              [] {
                  // Waits for a row as well as for the dialog, since the list may be up before it
                  // is filled and the next action takes its first item.
                  auto* list = UserScript::Top<monitor::CSearchResultDlg>();
                  return list && list->RowCount() > 0;
              },
              [&] {
                  auto* list = UserScript::Top<monitor::CSearchResultDlg>();
                  QTreeWidget* rows = list->List();
                  // Item views take mouse events on their viewport, and visualItemRect uses the
                  // same coordinates. The click in the middle of the first row selects it for the
                  // play button.
                  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                                    rows->visualItemRect(rows->topLevelItem(0)).center());
                  UserScript::Click(list->Skin()->ButtonById(monitor::search_ids::kResultPlay));
              })
        .Then("close the list shown again at the end",
              [&] { return UserScript::Top<monitor::CSearchResultDlg>() && script.BoxTexts().contains("The end!!"); },
              [&] {
                  // The same list was open before playback, so the condition also asks for the box
                  // that marks the end. Without it this step could close the list too early.
                  UserScript::Click(
                      UserScript::Top<monitor::CSearchResultDlg>()->Skin()->ButtonById(monitor::search_ids::kResultClose));
              })
        .Then("leave the playback", [&] { return UserScript::TopModal() == window_ && window_->PlaybackPanel(); },
              [&] { UserScript::Click(window_->PlaybackPanel()->Skin()->ButtonById(monitor::kPlaybackCloseId)); })
        .Then("close the program", [&] { return Label(*window_, 1078) == QStringLiteral("LIVE"); },
              [&] {
                  // Noted just before closing: the live stream is back after the playback and the
                  // main window must still be showing.
                  programRanOn = window_->isVisible();
                  Press(724);
              });
    Run(script);

    // Checked first, because a script stuck halfway makes the later checks fail too; Where tells
    // how far it got.
    EXPECT_TRUE(script.Finished()) << "the program ended " << script.Where();
    EXPECT_TRUE(programRanOn);
    EXPECT_TRUE(script.Failures().isEmpty()) << script.Failures().join('\n').toStdString();
    const QStringList boxes = script.BoxTexts();
    // Fatal on purpose, since front and back need a list that isn't empty.
    ASSERT_GE(boxes.size(), 3);
    // Being first, the full screen hint also shows that login and the change of layouts brought up
    // no box. In the same way, nothing may follow the end of playback.
    EXPECT_EQ(boxes.front(), QStringLiteral("Press \"Esc\" key to return skin mode."));
    EXPECT_EQ(boxes.back(), QStringLiteral("The end!!"));
    // Each box needs a window to belong to and must be wide enough for its title, however short
    // its text.
    for (const UserScript::SeenBox& box : script.Boxes()) {
        EXPECT_FALSE(box.parentClass.isEmpty()) << box.text.toStdString() << " came up over no window";
        EXPECT_GE(box.width, platform::MessageBoxWidthForTitle(box.title)) << box.text.toStdString();
    }
    // Without this the loop below would pass on an empty list, having checked nothing.
    ASSERT_EQ(captionsSeen.size(), 4);
    // Stops after the tens of minutes, so any time from 09:30 to 09:39 passes and the test may
    // take a while to reach the captions.
    for (const QString& caption : captionsSeen)
        EXPECT_TRUE(caption.startsWith(QStringLiteral("2006-11-20 09:3"))) << caption.toStdString();
}

}  // namespace
