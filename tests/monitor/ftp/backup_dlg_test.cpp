/*
 * Runs CBackupDlg against a real FTP server on the loopback address and checks the copied files,
 * the counter, the messages and the Start button. Start must come before Open, which puts the
 * recordings on the server, builds the matching reply and connects the dialog to the server's
 * port. OnStart returns while the copies are still under way, so tests wait in the event loop and
 * step in through the transfer's signals. The folder, messages and counters belong to the fixture
 * and are shared by the dialogs of one test, so loops clear what they compare.
 */
#include "monitor/ftp/backup_dlg.h"
#include "monitor/ftp/search_reply.h"

#include "platform/message_box.h"
#include "tests/media/skin/skin_test_support.h"
#include "tests/monitor/ftp/ftp_dialog_support.h"
#include "tests/support/test_environment.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace monitor;
using namespace ftp_test;
using testing_support::FtpServerOptions;
using testing_support::LoopbackFtpServer;

namespace {

// The looks of the Start button while idle and while a backup runs; the tests read the visible
// state from them.
constexpr media::skin::SkinLook kIdleLook{368, 367, 369};
constexpr media::skin::SkinLook kRunningLook{372, 370, 363};

struct Recording {
    std::string path;
    std::string bytes;  // empty: not on the DVR
};

class BackupDialog : public ::testing::Test {
protected:
    // Returns void because ASSERT_TRUE can only be used in a function without a result.
    void Start(FtpServerOptions options = {}) {
        server = std::make_unique<LoopbackFtpServer>(std::move(options));
        ASSERT_TRUE(server->Started()) << server->Error();
    }
    // The DVR holds `recordings` and lists them in its reply; the dialog opens on it.
    std::unique_ptr<CBackupDlg> Open(const std::vector<Recording>& recordings) {
        std::string reply;
        for (const auto& recording : recordings) {
            if (!recording.bytes.empty())
                server->PutFile(recording.path, recording.bytes);
            // The time field is the same for every recording. The local names expected in the
            // tests follow the time digits in the path instead.
            reply += recording.path + ",061120094500,1\n";
        }
        auto dialog = std::make_unique<CBackupDlg>(nullptr, OptionsFor(*server));
        // The 80 is not the port the copies use; the transfer has that from OptionsFor.
        dialog->SetConnectionInfo("Shop", "127.0.0.1", 80, "admin", QString::fromStdString(server->Options().password));
        dialog->SetReply(QByteArray::fromStdString(reply));
        dialog->SetBackupFolder(folder);
        // Calls the fixture's current freeSpace, so a test can replace the function after the
        // dialog is open.
        dialog->SetFreeSpaceCheck([this] { return freeSpace(); });
        dialog->show();
        // The counter after each file, as the user sees it.
        QObject::connect(dialog->Transfer(), &CFtpTransfer::DownloadDone, dialog.get(),
                         [this, d = dialog.get()] { counters << d->Counter()->text(); });
        return dialog;
    }
    // Rows count from 0 in the order of the recordings given to Open.
    static void Check(CBackupDlg& dialog, std::initializer_list<int> rows) {
        for (int row : rows)
            dialog.List()->topLevelItem(row)->setCheckState(0, Qt::Checked);
    }
    static void Uncheck(CBackupDlg& dialog, int row) {
        dialog.List()->topLevelItem(row)->setCheckState(0, Qt::Unchecked);
    }
    static media::skin::SkinLook StartLook(CBackupDlg& dialog) { return dialog.Skin()->ButtonById(backup_ids::kStart)->Look(); }
    // Presses Start and lets the backup run to its end.
    bool RunBackup(CBackupDlg& dialog) {
        // If OnStart refuses to begin, nothing is running and the wait ends at once. False means
        // the backup was still running at the time-out.
        dialog.OnStart();
        return WaitUntil([&] { return !dialog.IsRunning(); });
    }
    QString Copied(const char* name) const { return folder + "/" + name; }

    std::unique_ptr<LoopbackFtpServer> server;
    platform::MessageInterceptor messages;
    QString folder = QString::fromStdString(testing_support::MakeTempDir("Backup").string());
    std::function<bool()> freeSpace = [] { return true; };
    QStringList counters;
};

// The path counts channels from 0 and the local name from 1: 0 becomes "1" and 1 becomes "2",
// while 255 becomes "Q".
const std::string kChannel1 = RecordingPath("20061120093000", 0);
const std::string kChannel2 = RecordingPath("20061120094500", 1);
const std::string kQuad = RecordingPath("20061120100000", 255);

}  // namespace

TEST_F(BackupDialog, CheckedRecordingsAreCopiedOneAfterAnotherUnderLocalNames) {
    Start();
    // Sizes and seeds differ, so copies that were swapped, cut or mixed cannot compare equal.
    const std::string a = Pattern(40000, 1), b = Pattern(20000, 2), q = Pattern(70000, 3);
    auto dialog = Open({{kChannel1, a}, {kChannel2, b}, {RecordingPath("20061120101500", 3), "not asked for"}, {kQuad, q}});
    ASSERT_EQ(dialog->List()->topLevelItemCount(), 4);
    EXPECT_EQ(dialog->List()->topLevelItem(3)->text(kChannelColumn), QStringLiteral("Q"));
    // Row 2 is on the server but stays unchecked, so it must be neither copied nor counted: the
    // total is 3, not 4.
    Check(*dialog, {0, 1, 3});
    dialog->OnStart();
    EXPECT_TRUE(dialog->IsRunning());
    EXPECT_EQ(StartLook(*dialog), kRunningLook);
    EXPECT_EQ(dialog->Counter()->text(), QStringLiteral("0 / 3"));
    ASSERT_TRUE(WaitUntil([&] { return !dialog->IsRunning(); }));

    EXPECT_EQ(counters, (QStringList{"1 / 3", "2 / 3", "3 / 3"}));
    EXPECT_EQ(messages.Texts(), QStringList{"Backup completed."});
    EXPECT_EQ(StartLook(*dialog), kIdleLook);
    EXPECT_EQ(dialog->Progress()->value(), 0);
    EXPECT_FALSE(dialog->Transfer()->IsConnected());
    EXPECT_EQ(FileNames(folder), (QStringList{"Shop,20061120093000,1,.xvr", "Shop,20061120094500,2,.xvr",
                                              "Shop,20061120100000,Q,.xvr"}));
    // Compared inside EXPECT_TRUE, so a mismatch does not print tens of thousands of binary bytes.
    EXPECT_TRUE(ReadAll(Copied("Shop,20061120093000,1,.xvr")) == a);
    EXPECT_TRUE(ReadAll(Copied("Shop,20061120094500,2,.xvr")) == b);
    EXPECT_TRUE(ReadAll(Copied("Shop,20061120100000,Q,.xvr")) == q);
    // One connection for the copies, and one short one per size query.
    EXPECT_EQ(server->Count("LOGIN"), 4);
    EXPECT_EQ(server->Count("SENT"), 3);
}

TEST_F(BackupDialog, FilesThatCannotBeCopiedAreCountedAndTheRestGoOn) {
    Start();
    const std::string a = Pattern(5000, 1), q = Pattern(6000, 3);
    auto dialog = Open({{kChannel1, a},
                        {"/hdda/rec/00/ab/../20061120_3000_000.xvr", "a folder separator among the digits"},
                        {RecordingPath("20061120110000", 2), ""},  // listed but not on the DVR
                        {kQuad, q}});
    // Two rows must fail, each in its own way: row 1 has a slash where the time digits belong, and
    // row 2 is listed without being on the server.
    Check(*dialog, {0, 1, 2, 3});
    ASSERT_TRUE(RunBackup(*dialog));
    EXPECT_EQ(messages.Texts(), QStringList{"Backup finished, but 2 of 4 files could not be copied."});
    EXPECT_EQ(FileNames(folder), (QStringList{"Shop,20061120093000,1,.xvr", "Shop,20061120100000,Q,.xvr"}));
    // Failed rows count as done, so the counter still reaches the total.
    EXPECT_EQ(dialog->RowsDone(), 4);
    EXPECT_EQ(dialog->Counter()->text(), QStringLiteral("4 / 4"));
}

// The refusals come in a fixed order: no rows, no checked row, no space. All three happen before a
// login, which the count of 0 confirms.
TEST_F(BackupDialog, NothingStartsWithoutAFileASpaceOrAConnection) {
    Start();
    {
        auto empty = Open({});
        empty->OnStart();
        auto unchecked = Open({{kChannel1, "x"}});
        unchecked->OnStart();
        freeSpace = [] { return false; };
        Check(*unchecked, {0});
        unchecked->OnStart();
        EXPECT_FALSE(unchecked->IsRunning());
    }
    EXPECT_EQ(messages.Texts(), (QStringList{"Please select a file.", "Please select a file.", "Backup Failed!! HDD Full!!"}));
    EXPECT_EQ(server->Count("LOGIN"), 0);

    messages.Clear();
    freeSpace = [] { return true; };
    auto dialog = Open({{kChannel1, "x"}});
    Check(*dialog, {0});
    // Replaces the connection data given in Open, so that only the password is wrong.
    dialog->SetConnectionInfo("Shop", "127.0.0.1", 80, "admin", "wrong");
    dialog->OnStart();
    EXPECT_EQ(messages.Texts(), QStringList{"FTP connection failed."});
    // No wait is needed: the failed login is already known when OnStart returns.
    EXPECT_FALSE(dialog->IsRunning());
    EXPECT_EQ(StartLook(*dialog), kIdleLook);
    EXPECT_TRUE(FileNames(folder).isEmpty());
}

TEST_F(BackupDialog, AFullDiskBeforeALaterFileEndsTheBackup) {
    Start();
    auto dialog = Open({{kChannel1, Pattern(3000)}, {kChannel2, Pattern(3000, 2)}, {kQuad, Pattern(3000, 3)}});
    Check(*dialog, {0, 1, 2});
    int asked = 0;
    // The check runs before each file. The first call gives 1 < 2 and lets the file through, the
    // second gives 2 < 2 and ends the backup with two files left.
    freeSpace = [&asked] { return ++asked < 2; };  // room for the first file only
    ASSERT_TRUE(RunBackup(*dialog));
    EXPECT_EQ(messages.Texts(), QStringList{"Backup Failed!! HDD Full!!"});
    EXPECT_EQ(FileNames(folder), QStringList{"Shop,20061120093000,1,.xvr"});
    EXPECT_EQ(StartLook(*dialog), kIdleLook);
    EXPECT_FALSE(dialog->Transfer()->IsConnected());
}

// Start and Close pressed while a file is coming in, through the event queue as a click.
TEST_F(BackupDialog, StartDuringADownloadStopsItAndCloseClosesTheDialog) {
    Start();
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "Close" : "Start");
        messages.Clear();
        // The first file has 2,097,152 bytes, so progress is reported while most of it is still to
        // come.
        auto dialog = Open({{kChannel1, Pattern(2 << 20)}, {kQuad, Pattern(1000)}});
        Check(*dialog, {0, 1});
        bool pressed = false;
        QObject::connect(dialog->Transfer(), &CFtpTransfer::ProgressChanged, dialog.get(), [&, d = dialog.get()] {
            // Progress is reported repeatedly, but the button must be pressed once: a second press
            // of Start could begin a new backup.
            if (pressed)
                return;
            pressed = true;
            EXPECT_EQ(StartLook(*d), kRunningLook);
            // The zero timer runs the click from the event loop, not inside the transfer's own
            // signal. The lambda takes its values by copy because it runs after this handler has
            // returned.
            QTimer::singleShot(0, d, [d, close] { close ? d->Skin()->ButtonById(backup_ids::kClose)->click()
                                                       : d->Skin()->ButtonById(backup_ids::kStart)->click(); });
        });
        dialog->OnStart();
        // A stopped file also ends in DownloadDone, so the wait covers the one counter entry it
        // leaves.
        ASSERT_TRUE(WaitUntil([&] { return !dialog->IsRunning() && counters.size() == 1; }));
        // Gives a late message or a wrongly started second file time to appear.
        QTest::qWait(20);
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(messages.Texts().isEmpty());
        EXPECT_EQ(StartLook(*dialog), kIdleLook);
        // Close ends the backup and the dialog, Start only the backup. The object itself outlives
        // both, as the test owns it.
        EXPECT_EQ(dialog->isVisible(), !close);
        EXPECT_TRUE(FileNames(folder).isEmpty());  // nothing half copied, and the quad file never started
        EXPECT_EQ(dialog->RowsDone(), 0);
        // The next round waits for exactly one entry, so an old one would make it time out.
        counters.clear();
    }
}

TEST_F(BackupDialog, BoxesChangedDuringTheBackupDecideWhatIsCopiedNext) {
    Start();
    const struct {
        const char* name;
        std::initializer_list<int> checked;
        QStringList copied;
    } cases[] = {
        // The last checked row is the last row: after it the backup is complete, although
        // fewer files were copied than were checked at Start.
        {"last row still checked", {0, 1, 2}, {"Shop,20061120093000,1,.xvr", "Shop,20061120100000,Q,.xvr"}},
        // No checked row is left after the first: the unchecked last row is not copied.
        {"no row left", {0, 1}, {"Shop,20061120093000,1,.xvr"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        messages.Clear();
        // The cases share one folder, so files left by the first would be taken for copies of the
        // second.
        for (const QString& name : FileNames(folder))
            QFile::remove(folder + "/" + name);
        // The first file is the largest, so that its progress is reported and row 1 unchecked
        // before that row's turn comes.
        auto dialog = Open({{kChannel1, Pattern(50000)}, {kChannel2, Pattern(500)}, {kQuad, Pattern(500)}});
        Check(*dialog, test.checked);
        bool unchecked = false;
        QObject::connect(dialog->Transfer(), &CFtpTransfer::ProgressChanged, dialog.get(), [&, d = dialog.get()] {
            if (!unchecked)
                Uncheck(*d, 1);
            unchecked = true;
        });
        ASSERT_TRUE(RunBackup(*dialog));
        // Rows unchecked on the way are not failures: the message is the same for 2 of 3 files as
        // for 1 of 2.
        EXPECT_EQ(messages.Texts(), QStringList{"Backup completed."});
        EXPECT_EQ(FileNames(folder), test.copied);
        counters.clear();
    }
}

TEST_F(BackupDialog, Screenshots) {
    Start();
    for (const char* language : {"Eng", "Kor"}) {
        // The library must be in place before Open, as the dialog is built with its texts and
        // pictures.
        skin_test::ScopedResources resources(skin_test::LoadLibrary(QStringLiteral("TAVO_4CH_Lang%1.DLL").arg(language)));
        auto dialog = Open({{kChannel1, "a"},
                            {kChannel2, "b"},
                            {kQuad, "q"},
                            {RecordingPath("20061120101500", 2), "c"},
                            {RecordingPath("20061120103000", 3), "d"}});
        Check(*dialog, {0, 2});
        // Counter and progress are set by hand, so the picture shows a half-finished backup
        // without any transfer.
        dialog->Counter()->setText(QStringLiteral("1 / 2"));
        dialog->Progress()->setValue(40);
        skin_test::SaveScreenshot(skin_test::Render(*dialog), QStringLiteral("backup-TAVO_4CH-%1").arg(language));
    }
}
