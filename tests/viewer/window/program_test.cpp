// Brenlo_4CH as it runs: the program password, then the main window run modally from its
// Login as start-up runs it, with real timers, dialogs and message boxes, driven like a
// user against the DVR simulator from inside the program's own event loops.
#include "media/app/record_set_dlg.h"
#include "media/skin/skin_button.h"
#include "media/skin/skin_layout.h"
#include "media/still/capture_dlg.h"
#include "platform/message_box.h"
#include "tests/support/user_script.h"
#include "tests/viewer/support/view_test_support.h"
#include "viewer/dialogs/dvr_list_dlg.h"
#include "viewer/dialogs/login_dlg.h"
#include "viewer/window/viewer_dlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace viewer {
namespace {

using testing_support::UserScript;

// Holds the running program's window for the script steps. A test writes the channel list, builds
// its script, calls Run, and checks what the steps collected once Run has returned.
class ViewerProgramTest : public ::testing::Test {
protected:
    ViewerProgramTest() { viewtest::UseViewerTexts(); }

    // The user's list from an earlier run: the DVR's four channels on screens 1-4.
    void WriteChannelList(std::uint16_t port) {
        std::vector<DvrChannelEntry> rows;
        const QString names[] = {QStringLiteral("Entrance"), QStringLiteral("Warehouse 01"), QStringLiteral("Yard"),
                                 QStringLiteral("Office")};
        // Screens count from 1 and channels from 0, so ch 0 becomes "Entrance" on screen 1,
        // channel 0, and ch 3 becomes "Office" on screen 4, channel 3.
        for (int ch = 0; ch < 4; ++ch)
            rows.push_back(DvrChannelEntry{true, names[ch], ch + 1, QStringLiteral("127.0.0.1"), ch,
                                           QString::number(port), UserType::Admin, QStringLiteral("1234")});
        ASSERT_TRUE(SaveChannelListFile(ChannelListPath(), rows, UserPasswordCodec()));
    }

    // The script must start first, because RunViewerProgram returns only when the program has
    // ended and the steps have to run inside its event loops. The callback hands over the window
    // while the program runs; the pointer is cleared afterwards so that nothing reaches for it
    // once the run is over.
    void Run(UserScript& script) {
        script.Start([] { QApplication::closeAllWindows(); });
        RunViewerProgram({}, [&](CViewerDlg& window) { window_ = &window; });
        script.Stop();
        window_ = nullptr;
    }

    // Takes a row of the skin's button table and needs window_ to be set, so it belongs in steps
    // that run after the main window is up.
    void Press(int row) { UserScript::Click(window_->Skin()->Button(row)); }

    // True when views 0 to views - 1 are each connected and have a caption text. The caption check
    // makes a view that has logged in but shows no text yet count as not live.
    bool AllLive(int views) const {
        for (int view = 0; view < views; ++view)
            if (!window_->Session(view).IsConnected() || window_->Caption(view)->text().isEmpty())
                return false;
        return true;
    }

    // Null outside the program's run. The "press Connect" step tests it before comparing it with
    // the top modal window.
    CViewerDlg* window_ = nullptr;
    platform::MessageInterceptor shown_{platform::MessageInterceptor::ShowBoxes{}};
};

TEST_F(ViewerProgramTest, TheMainFlowKeepsTheProgramRunning) {
    auto simulator = viewtest::StartSimulator(viewtest::SimConfig());
    ASSERT_TRUE(simulator);
    WriteChannelList(simulator->Port());
    UserScript script;
    QStringList nineViewCaptions;
    bool programRanOn = false;
    // Each Then pairs a condition with an action. The lambdas capture by reference, so they read
    // window_ and the result variables when the step runs, not while the chain is being built
    // here.
    script
        .Then("type the program password", [] { return UserScript::Top<CLoginDlg>(); },
              [] {
                  auto* login = UserScript::Top<CLoginDlg>();
                  QTest::keyClicks(login->PasswordEdit(), QStringLiteral("324132"));
                  UserScript::Click(login->findChild<QPushButton*>(QString::number(login_ids::kLogin)));
              })
        .Then("press Connect", [&] { return window_ && UserScript::TopModal() == window_; }, [&] { Press(3); })
        .Then("connect the listed channels", [] { return UserScript::Top<CDvrListDlg>(); },
              [] { UserScript::Click(UserScript::Top<CDvrListDlg>()->Skin()->ButtonById(169)); })
        .WaitFor("see the four views live", [&] { return AllLive(4); })
        .Do("show nine views", [&] { Press(layout_rows::kNineScreen); })
        .Then("read the nine-view captions",
              [&] {
                  // Captions are written again with the next key frames, now with their times.
                  for (int view = 0; view < 4; ++view)
                      if (!window_->Caption(view)->text().startsWith(QStringLiteral("2006-")))
                          return false;
                  // The caption width tells which layout is in place: 136 with nine views, and 277
                  // in the later step that waits for four views again.
                  return window_->Caption(0)->width() == 136;
              },
              [&] {
                  // The texts are copied out now because the checks on them come after Run, when
                  // window_ is null again.
                  for (int view = 0; view < 4; ++view)
                      nineViewCaptions << UserScript::ShownText(window_->Caption(view));
              })
        .Do("show four views", [&] { Press(layout_rows::kFourScreen); })
        .Then("show the first view alone", [&] { return window_->Caption(0)->width() == 277; },
              [&] { QTest::mouseDClick(window_->VideoWindow(0), Qt::LeftButton); })
        .Then("back to four views", [&] { return window_->Layouts().Layout() == ViewLayout::One; },
              [&] { QTest::mouseDClick(window_->VideoWindow(0), Qt::LeftButton); })
        .Then("enter full screen", [&] { return window_->Layouts().Layout() == ViewLayout::Four; },
              [&] { Press(4); })
        .Then("leave full screen with Esc", [&] { return window_->IsFullScreen() && window_->isVisible(); },
              [&] { QTest::keyClick(window_, Qt::Key_Escape); })
        .Then("show sixteen views", [&] { return !window_->IsFullScreen() && window_->isVisible(); },
              [&] { Press(layout_rows::kSixteenScreen); })
        .Do("record the first view", [&] { Press(layout_rows::ViewButtonRow(2, 0)); })
        .Then("accept the recording settings", [] { return UserScript::Top<media::CRecordSetDlg>(); },
              [] {
                  UserScript::Click(UserScript::Top<media::CRecordSetDlg>()->Skin()->Button(
                      media::skin::viewer_rows::kRecordSettingsFirst));
              })
        .Then("stop recording", [&] { return window_->IsRecording(0); },
              [&] { Press(layout_rows::ViewButtonRow(2, 0)); })
        .Then("capture the first view", [&] { return !window_->IsRecording(0); },
              [&] { Press(layout_rows::ViewButtonRow(1, 0)); })
        .Then("save the capture", [] { return UserScript::Top<media::CCaptureDlg>(); },
              [] {
                  UserScript::Click(UserScript::Top<media::CCaptureDlg>()->Skin()->ButtonById(
                      media::CaptureDialogVariant::Viewer().saveButton));
              })
        .Then("close the program", [&] { return UserScript::TopModal() == window_ && !script.Boxes().empty(); },
              [&] {
                  // Read before the button that closes the program is pressed. It shows that the
                  // window and its four connections outlasted the layouts, the recording and the
                  // capture.
                  programRanOn = window_->isVisible() && AllLive(4);
                  Press(15);
              });
    // Plays the whole chain above; the lines below only look at what it left behind.
    Run(script);

    EXPECT_TRUE(script.Finished()) << "the program ended " << script.Where();
    EXPECT_TRUE(programRanOn);
    EXPECT_TRUE(script.Failures().isEmpty()) << script.Failures().join('\n').toStdString();
    // A box without a parent class came up over no window, so its text is printed to tell which
    // one it was.
    for (const UserScript::SeenBox& box : script.Boxes())
        EXPECT_FALSE(box.parentClass.isEmpty()) << box.text.toStdString() << " came up over no window";
    // Stops here if the caption step did not run, since the loop below would pass on an empty list
    // without checking anything.
    ASSERT_EQ(nineViewCaptions.size(), 4);
    // The prefix stops after the tens of minutes, so a time from 09:30 to 09:39 passes however
    // long the earlier steps took.
    for (const QString& caption : nineViewCaptions)
        EXPECT_TRUE(caption.startsWith(QStringLiteral("2006-11-20 09:3"))) << caption.toStdString();
}

}  // namespace
}  // namespace viewer
