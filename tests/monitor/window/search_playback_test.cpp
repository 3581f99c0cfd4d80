// Remote search from the main window: the search dialog, the MODE 4 request, the result
// list with the simulator's replies, remote playback with the panel's commands, Stop and the
// result list again, the end of a played file, and leaving the playback for the live view.
#include "tests/monitor/window/window_fixture.h"

#include "media/skin/skin_button.h"
#include "monitor/ftp/backup_dlg.h"
#include "monitor/window/playback_ctrl_dlg.h"
#include "monitor/window/search_dlg.h"

#include <QDateEdit>
#include <QLabel>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

namespace windowtest {
namespace {

// Runs remote search and playback end to end against the simulator. SearchAndPlay opens the search
// dialog, sends the query and answers the result list by playing its first row; the path it
// returns lets a test recognise the same file later. ModeText reads the window's mode label, and
// tests wait for "PlayBack" there before they use the playback panel or its connection id. What
// the window sent is checked through the simulator's request log and Commands(). Replies arrive
// through the event loop, so results are polled with WaitUntil.
QString ModeText(monitor::CMonitorDlg& window) { return static_cast<QLabel*>(window.Control(1078))->text(); }

class SearchPlaybackTest : public MonitorWindowTest {
protected:
    // The default hour keeps a recording from ending during a test; the end-of-file test passes 2
    // seconds instead.
    void Start(double playbackSeconds = 3600) {
        auto config = sessiontest::SimConfig();
        config.playbackSeconds = playbackSeconds;
        StartSimulator(config);
        LoginLive();
    }

    // Opens the search dialog, asks for channel 3 and motion and answers the result list by
    // playing its first row; returns that row's path.
    std::string SearchAndPlay(bool screenshots = false) {
        Click(721);
        monitor::CSearchDlg* search = window_->SearchDialog();
        EXPECT_NE(search, nullptr);
        // ASSERT macros need a void function, so a missing dialog is reported by EXPECT and an
        // empty path, which callers check.
        if (!search)
            return {};
        if (screenshots)
            SaveWindowScreenshot(*search, QStringLiteral("monitor-search-dialog"));
        // Choices are zero-based: 2 goes out as CH=2 and is listed as channel "3", and event 1
        // goes out as EVENT=1 and is listed as "Motion".
        search->SetChannelChoice(2);
        search->SetEventChoice(1);
        std::string chosen;
        // The answer writes to a local by reference, so it has to run before this function
        // returns; the wait at the end is there for that.
        ExpectDialog([&](QDialog& dialog) {
            auto* results = dynamic_cast<monitor::CSearchResultDlg*>(&dialog);
            EXPECT_NE(results, nullptr);
            if (!results)
                return 0;
            results->EnsureInitialised();
            EXPECT_GT(results->RowCount(), 0);
            // The expectation above does not stop the lambda, so an empty list is answered here
            // before row 0 is touched.
            if (results->RowCount() == 0)
                return 0;
            const auto* first = results->List()->topLevelItem(0);
            EXPECT_EQ(first->text(2), QStringLiteral("3"));
            EXPECT_EQ(first->text(3), QStringLiteral("Motion"));
            if (screenshots)
                SaveWindowScreenshot(*results, QStringLiteral("monitor-search-results"));
            results->SelectRow(0);
            // Taken before OnPlay finishes the dialog.
            chosen = results->ChosenPath();
            results->OnPlay();
            return results->result();
        });
        // Counted before the click and compared afterwards, so dialogs that ran earlier in the
        // test do not end the wait.
        const int before = DialogsRun();
        QTest::mouseClick(search->Skin()->ButtonById(747), Qt::LeftButton);
        EXPECT_TRUE(WaitUntil([&] { return DialogsRun() > before; })) << "no result list";
        return chosen;
    }
};

TEST_F(SearchPlaybackTest, ASearchListsTheRepliesAndPlaysTheChosenRecording) {
    Start();
    const auto cid = std::to_string(window_->Session().ConnectionId());
    Click(721);
    monitor::CSearchDlg* search = window_->SearchDialog();
    ASSERT_NE(search, nullptr);
    // The span opens as the last day up to now, channel 1, no event.
    EXPECT_EQ(search->StartTime(), now_.addDays(-1));
    EXPECT_EQ(search->EndTime(), now_);
    EXPECT_EQ(search->ChannelChoice(), 0);
    EXPECT_EQ(search->EventChoice(), 0);
    // Closed so that SearchAndPlay starts from a dialog of its own.
    search->close();

    const std::string path = SearchAndPlay(true);
    ASSERT_EQ(path.size(), 40u);
    EXPECT_EQ(window_->SearchDialog(), nullptr) << "the search dialog closes on Search";
    bool searched = false;
    // The whole log is scanned because other requests surround the search. Times are written as
    // two-digit year, month, day and time of day, and the two lie one day apart because
    // SearchAndPlay leaves the default span alone.
    for (const auto& request : simulator_->Requests())
        searched = searched ||
                   request.body == "MODE=4&STARTTIME=061119093000&ENDTIME=061120093000&CH=2&EVENT=1";
    EXPECT_TRUE(searched);

    ASSERT_TRUE(WaitUntil([&] { return ModeText(*window_) == QStringLiteral("PlayBack"); }));
    // Either mode is accepted, since the last request depends on how far the playback has got.
    EXPECT_EQ(simulator_->Requests().back().mode == 2 || simulator_->Requests().back().mode == 3, true);
    monitor::CPlaybackCtrlDlg* panel = window_->PlaybackPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), QRect(672, 357, 198, 214));
    for (int id = 708; id <= 723; ++id)
        EXPECT_FALSE(window_->Button(id)->isVisible()) << id;
    // The recording of channel 3 shows in its window.
    ASSERT_TRUE(WaitUntil([&] { return window_->Session().HasVideo(2); }));
    // The average colour identifies the camera, so this proves that channel 3's picture is really
    // drawn in pane 1000 + 2, beyond HasVideo being true.
    ASSERT_TRUE(WaitUntil([&] { return sessiontest::NearestCamera(sessiontest::AverageColour(*window_->Control(1002))) == 2; }));
    SaveWindowScreenshot(*window_, QStringLiteral("monitor-main-playback"));

    // The panel's buttons become OP 8 commands of the playback's connection.
    const auto playCid = std::to_string(window_->Session().ConnectionId());
    // The log keeps earlier commands, so the seven new ones are cut out from this position.
    const std::size_t before = Commands().size();
    for (int id : {751, 756, 750, 749, 753, 754, 755})
        QTest::mouseClick(panel->Skin()->ButtonById(id), Qt::LeftButton);
    ASSERT_TRUE(WaitForCommands(before + 7));
    const std::string prefix = "MODE=5&CID=" + playCid + "&OP=8&LEN=1&REQ=";
    const auto commands = Commands();
    const std::vector<std::string> sent(commands.begin() + static_cast<std::ptrdiff_t>(before), commands.end());
    // The order follows the clicks: 751 sends REQ 5, 756 sends 3, 750 sends 4, 749 sends 6, 753
    // sends 8, 754 sends 7 and 755 sends 2.
    EXPECT_EQ(sent, (std::vector<std::string>{prefix + "5", prefix + "3", prefix + "4", prefix + "6", prefix + "8",
                                              prefix + "7", prefix + "2"}));

    // Close: back to the live view, the buttons with it.
    QTest::mouseClick(panel->Skin()->ButtonById(759), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return ModeText(*window_) == QStringLiteral("LIVE"); }));
    EXPECT_EQ(window_->PlaybackPanel(), nullptr);
    // Starts at 716, not 708: the camera buttons from 708 belong to the single layout and stay
    // hidden in quad.
    for (int id = 716; id <= 723; ++id)
        EXPECT_TRUE(window_->Button(id)->isVisible()) << id;
    (void)cid;
}

TEST_F(SearchPlaybackTest, StopShowsTheResultListAgain) {
    Start();
    ASSERT_FALSE(SearchAndPlay().empty());
    ASSERT_TRUE(WaitUntil([&] { return ModeText(*window_) == QStringLiteral("PlayBack"); }));
    const auto playCid = std::to_string(window_->Session().ConnectionId());
    bool listedAgain = false;
    // Queued after SearchAndPlay, whose own answer has been used up by then, and before Stop
    // brings the list back.
    ExpectDialog([&](QDialog& dialog) {
        listedAgain = dynamic_cast<monitor::CSearchResultDlg*>(&dialog) != nullptr;
        return static_cast<int>(QDialog::Rejected);
    });
    const std::size_t before = Commands().size();
    QTest::mouseClick(window_->PlaybackPanel()->Skin()->ButtonById(752), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return listedAgain; }));
    // Guards the index in the next check, which would otherwise read past the end of the list.
    ASSERT_GT(Commands().size(), before);
    // Stop is REQ 1 on the playback's connection, and it is the first command sent after the
    // click.
    EXPECT_EQ(Commands()[before], "MODE=5&CID=" + playCid + "&OP=8&LEN=1&REQ=1");
    EXPECT_FALSE(window_->Session().IsReceiving());
}

TEST_F(SearchPlaybackTest, TheEndOfAPlayedFileShowsTheResultListAgain) {
    // Two seconds of recording let the file run out by itself within the wait.
    Start(2);
    ASSERT_FALSE(SearchAndPlay().empty());
    ExpectDialog([](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<monitor::CSearchResultDlg*>(&dialog), nullptr);
        return static_cast<int>(QDialog::Rejected);
    });
    // The first dialog was the list SearchAndPlay answered, so the second is the one shown after
    // the end.
    ASSERT_TRUE(WaitUntil([&] { return DialogsRun() == 2; })) << "the list after the end";
    EXPECT_EQ(TakeMessages(), QStringList{QStringLiteral("The end!!")});
}

TEST_F(SearchPlaybackTest, BackupSearchesOpenTheBackupList) {
    Start();
    Click(722);
    monitor::CSearchDlg* search = window_->SearchDialog();
    ASSERT_NE(search, nullptr);
    // Button 722 opens the same dialog class as 721 but in backup mode, with its own background.
    EXPECT_TRUE(search->BackupMode());
    EXPECT_EQ(search->Skin()->BackgroundId(), 414);
    bool backup = false;
    ExpectDialog([&](QDialog& dialog) {
        backup = dynamic_cast<monitor::CBackupDlg*>(&dialog) != nullptr;
        return static_cast<int>(QDialog::Rejected);
    });
    QTest::mouseClick(search->Skin()->ButtonById(747), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return backup; }));
    // Prev.Result of a new backup search shows the same reply again.
    Click(722);
    ExpectDialog([&](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<monitor::CBackupDlg*>(&dialog), nullptr);
        return static_cast<int>(QDialog::Rejected);
    });
    // The dialog is fetched again because the earlier one closed on its search, so the old pointer
    // must not be used.
    QTest::mouseClick(window_->SearchDialog()->Skin()->ButtonById(746), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return DialogsRun() == 2; }));
    EXPECT_EQ(window_->SearchDialog(), nullptr);
}

TEST_F(SearchPlaybackTest, ALostConnectionDuringPlaybackReconnectsToTheSameFile) {
    Start();
    const std::string path = SearchAndPlay();
    ASSERT_TRUE(WaitUntil([&] { return ModeText(*window_) == QStringLiteral("PlayBack"); }));
    dvrsim::Faults refused;
    // The simulator answers logins with HTTP 503 until the faults are cleared.
    refused.loginHttpStatus = 503;
    simulator_->SetFaults(refused);
    window_->Session().Close(true);  // as if the DVR had gone
    window_->StartPlayback(path);    // its login is refused: lost
    ASSERT_TRUE(WaitUntil([&] { return window_->ReconnectPending(); }));
    // Cleared before the timer handler is called, so the retry can succeed. Calling the handler
    // directly saves waiting for the real delay.
    simulator_->SetFaults({});
    window_->OnReconnectTimer();
    ASSERT_TRUE(WaitUntil([&] { return ModeText(*window_) == QStringLiteral("PlayBack"); }));
    const auto requests = simulator_->Requests();
    int playbackLogins = 0;
    for (const auto& request : requests)
        if (request.mode == 2 && request.body.find(path) != std::string::npos)
            ++playbackLogins;
    // The first play, the refused login and the reconnect make three. Matching the path in the
    // body shows that each asked for the same file.
    EXPECT_GE(playbackLogins, 3);
    EXPECT_EQ(requests.back().mode == 2 || requests.back().mode == 3, true);
}

}  // namespace
}  // namespace windowtest
