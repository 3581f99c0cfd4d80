/*
 * Drives the DVR list dialog through its edits, buttons, ticks and cell editor, then compares the
 * visible cells, the list behind them, the messages and the file on disk. The fixture gives each
 * test a folder with a list path and a key. The dialog reads the file when it opens, so a test
 * writes the file first, and a MessageInterceptor must exist before the step whose messages it
 * should catch. Close and Connect both save, which is why many tests end by loading the file
 * again. The first-start and user-codec tests do without the fixture and use the program's own
 * defaults.
 */
#include "viewer/dialogs/dvr_list_dlg.h"

#include "media/app/list_dialog.h"
#include "platform/data_protection.h"
#include "platform/message_box.h"
#include "tests/media/app/first_start.h"
#include "tests/support/test_environment.h"
#include "viewer/dialogs/edit_list_ctrl.h"
#include "viewer_test_support.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace viewer;
using platform::MessageInterceptor;
using platform::MessageResult;
namespace ids = dvr_list_ids;

namespace {

// The list and the key share one folder, so a test that takes away write access to it blocks a new
// key as well as a new list. A test that wants only the list to fail has to have the key made
// first.
class DvrListDlg : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing_support::MakeTempDir("channel-list");
        path = QString::fromStdString((folder / "MultiIPList.db").string());
        protector = std::make_shared<platform::DataProtector>(
            QString::fromStdString((folder / "protection.key").string()));
        // The lambdas share ownership of the protector, so a copy of the codec inside a dialog
        // stays usable whatever happens to the fixture's pointer.
        codec.protect = [p = protector](const QString& password) -> std::optional<QString> {
            const auto sealed = p->Protect(password.toUtf8());
            return sealed ? std::optional(QString::fromLatin1(sealed->toBase64())) : std::nullopt;
        };
        codec.unprotect = [p = protector](const QString& field) -> std::optional<QString> {
            const auto plain = p->Unprotect(QByteArray::fromBase64(field.toLatin1()));
            return plain ? std::optional(QString::fromUtf8(*plain)) : std::nullopt;
        };
    }
    void WriteFile(const QByteArray& text) {
        // A saved list is read-only, so the owner's write permission has to come back before it
        // can be opened for writing. For a file that does not exist yet this call fails without
        // harm, and the open creates it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QFile file(path);
        // An ASSERT in a helper leaves only the helper; the test that called it goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QByteArray FileText() const {
        QFile file(path);
        // The marker keeps a file that is missing or cannot be opened apart from one that is
        // empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    QByteArray Sealed(const QString& password) const { return codec.protect(password)->toLatin1(); }
    // The path and codec are handed over here, so a test that wants another path must set it
    // before this call.
    std::unique_ptr<CDvrListDlg> Open() {
        auto dialog = std::make_unique<CDvrListDlg>(nullptr, path, codec);
        dialog->show();
        return dialog;
    }
    // The channel is the index in the combo box, counted from 0, while the list shows it counted
    // from 1. The user type is left as it was.
    static void Type(CDvrListDlg& dialog, const QString& name, const QString& address, const QString& port,
                     const QString& password, int channel = 0) {
        dialog.Edit(ids::kName)->setText(name);
        dialog.Edit(ids::kAddress)->setText(address);
        dialog.Edit(ids::kPort)->setText(port);
        dialog.Edit(ids::kPassword)->setText(password);
        dialog.ChannelCombo()->setCurrentIndex(channel);
    }
    // Gives the tick and then the five column texts: name, screen, address, channel and port. The
    // screen is therefore at index 2 of the result. A row that does not exist gives a single
    // marker instead of a crash.
    static QStringList Row(const CDvrListDlg& dialog, int row) {
        QStringList cells;
        const QTreeWidgetItem* item = dialog.ListControl()->topLevelItem(row);
        if (!item)
            return {"<none>"};
        cells << (item->checkState(0) == Qt::Checked ? "[x]" : "[ ]");
        for (int column = 0; column < 5; ++column)
            cells << item->text(column);
        return cells;
    }
    static void Tick(CDvrListDlg& dialog, int row, bool ticked) {
        // Setting a new check state makes the tree widget report a changed item, as a user's click
        // on the box would, so the dialog's own handling runs. The row must exist.
        dialog.ListControl()->topLevelItem(row)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }
    static void Press(CDvrListDlg& dialog, int id) {
        // A real mouse click is sent, so the button must be reachable and connected, which calling
        // the handler directly would not prove.
        QTest::mouseClick(dialog.Skin()->ButtonById(id), Qt::LeftButton);
    }

    std::filesystem::path folder;
    QString path;
    std::shared_ptr<platform::DataProtector> protector;
    PasswordCodec codec;
};

}  // namespace

TEST_F(DvrListDlg, OpensTheStoredListWithItsTicksAndScreens) {
    // The first password is sealed and the second is the clear text of an old file, so one opening
    // covers both forms.
    WriteFile("1,Gate,3,10.0.0.5,1,8080,0," + Sealed("gpw") + "\r\n0,Yard,0,yard.local,0,80,1,oldpw\r\n");
    MessageInterceptor messages;
    auto dialog = Open();
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_EQ(dialog->size(), QSize(560, 545));
    EXPECT_EQ(dialog->ListControl()->geometry(), QRect(5, 31, 392, 250));
    EXPECT_EQ(dialog->ListControl()->headerItem()->text(1), "Screen");
    // The file's channels 1 and 0 appear as 2 and 1.
    EXPECT_EQ(Row(*dialog, 0), (QStringList{"[x]", "Gate", "3", "10.0.0.5", "2", "8080"}));
    EXPECT_EQ(Row(*dialog, 1), (QStringList{"[ ]", "Yard", "0", "yard.local", "1", "80"}));
    EXPECT_TRUE(dialog->List().IsScreenTaken(3));
    EXPECT_EQ(dialog->List().Rows()[0].password, "gpw");
    EXPECT_EQ(dialog->List().Rows()[1].password, "oldpw");
    EXPECT_EQ(dialog->List().Rows()[1].userType, UserType::User);

    // A click fills the fields; the password edit keeps it masked.
    dialog->OnClickList(1, dvr_list_columns::kName);
    EXPECT_EQ(dialog->Edit(ids::kAddress)->text(), "yard.local");
    EXPECT_EQ(dialog->Edit(ids::kPassword)->text(), "oldpw");
    EXPECT_EQ(dialog->Edit(ids::kPassword)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->CheckedUserType(), UserType::User);
    viewer_test::Screenshot(*dialog, "channel-list");

    // Close saves: the old clear password is protected now, the file is owner-only and read-only.
    Press(*dialog, ids::kClose);
    // Close ends the dialog as rejected although it has saved. Callers can use the result to
    // decide about connecting, not to learn whether the list was written.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    const QByteArray text = FileText();
    EXPECT_FALSE(text.contains("oldpw"));
    EXPECT_FALSE(text.contains("gpw"));
    EXPECT_TRUE(text.startsWith("1,Gate,3,10.0.0.5,1,8080,0,"));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
    const auto reading = LoadChannelListFile(path, codec);
    ASSERT_EQ(reading.entries.size(), 2u);
    EXPECT_EQ(reading.entries[1].password, "oldpw");
}

TEST_F(DvrListDlg, AddModifyAndDelete) {
    // Yes is the answer to every message, so the question asked before a delete lets it go ahead.
    MessageInterceptor messages([](const platform::MessageRequest&) { return MessageResult::Yes; });
    auto dialog = Open();
    // Add with an empty password: nothing, and the fields stay.
    Type(*dialog, "Gate", "10.0.0.5", "", "");
    dialog->OnAdd();
    EXPECT_EQ(dialog->List().Count(), 0);
    EXPECT_EQ(dialog->Edit(ids::kName)->text(), "Gate");
    // Add with an empty port stores "80" and clears the fields; Enter is Add.
    Type(*dialog, "Gate", "10.0.0.5", "", "pw", 1);
    // The key goes to the dialog itself and not to a button, so this covers its default action.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    EXPECT_EQ(Row(*dialog, 0), (QStringList{"[ ]", "Gate", "0", "10.0.0.5", "2", "80"}));
    EXPECT_TRUE(dialog->Edit(ids::kName)->text().isEmpty());
    // A duplicate: message 1094 and the fields are cleared.
    Type(*dialog, "Again", "10.0.0.5", "81", "pw", 1);
    dialog->OnAdd();
    // The list of texts holds this one message only, so the incomplete Add before it was silent.
    EXPECT_EQ(messages.Texts(), QStringList{"The same DVR address exist!"});
    EXPECT_EQ(dialog->List().Count(), 1);
    EXPECT_TRUE(dialog->Edit(ids::kName)->text().isEmpty());
    // Commas never reach a field.
    QTest::keyClicks(dialog->Edit(ids::kName), "Ya,rd");
    EXPECT_EQ(dialog->Edit(ids::kName)->text(), "Yard");
    Type(*dialog, "Yard", "10.0.0.6", "8080", "ypw", 0);
    dialog->OnAdd();
    ASSERT_EQ(dialog->List().Count(), 2);

    // Modify and Delete before any click change nothing.
    Type(*dialog, "X", "10.0.0.7", "80", "x");
    // Filling the edits does not choose a row; only a click does. Without one there is nothing to
    // modify, even though the fields are complete.
    dialog->OnModify();
    messages.Clear();
    dialog->OnDelete();
    EXPECT_EQ(dialog->List().Count(), 2);
    EXPECT_EQ(Row(*dialog, 0)[1], "Gate");

    // Modify of a ticked row: unticked, screen unchanged, the other row keeps its login.
    Tick(*dialog, 0, true);
    EXPECT_EQ(Row(*dialog, 0), (QStringList{"[x]", "Gate", "1", "10.0.0.5", "2", "80"}));
    // The click loads the row into the fields, so only the name and user type differ when it is
    // modified. Its unchanged address and channel do not count as a duplicate of itself.
    dialog->OnClickList(0, dvr_list_columns::kAddress);
    dialog->Edit(ids::kName)->setText("Gate2");
    dialog->SetUserType(UserType::User);
    dialog->OnModify();
    EXPECT_EQ(Row(*dialog, 0), (QStringList{"[ ]", "Gate2", "1", "10.0.0.5", "2", "80"}));
    EXPECT_EQ(dialog->List().Rows()[0].userType, UserType::User);
    EXPECT_EQ(dialog->List().Rows()[1].userType, UserType::Admin);
    EXPECT_EQ(dialog->List().Rows()[1].password, "ypw");
    EXPECT_EQ(dialog->Edit(ids::kName)->text(), "Gate2");  // the fields keep their values

    // Delete asks, removes the row, gives its screen back and leaves no row chosen.
    messages.Clear();
    dialog->OnDelete();
    EXPECT_EQ(messages.Texts(), QStringList{"Are you sure you want to delete the selected DVR??"});
    EXPECT_EQ(dialog->List().Count(), 1);
    EXPECT_FALSE(dialog->List().IsScreenTaken(1));
    // With no row chosen, the second delete below does nothing. Had the old index 0 been kept, it
    // would have removed the row that moved up into that place.
    EXPECT_EQ(dialog->SelectedRow(), -1);
    Type(*dialog, "Yard", "10.0.0.6", "8080", "ypw");
    dialog->OnDelete();
    EXPECT_EQ(dialog->List().Count(), 1);
}

TEST_F(DvrListDlg, TicksAndTheScreenEditor) {
    QByteArray text;
    // Eighteen rows are two more than there are screens, which leaves rows to spare once the limit
    // is reached.
    for (int row = 0; row < 18; ++row)
        text += QStringLiteral("0,C%1,0,10.0.0.%1,0,80,0,p\n").arg(row).toLatin1();
    WriteFile(text);
    MessageInterceptor messages;
    auto dialog = Open();
    ASSERT_EQ(dialog->List().Count(), 18);
    // These rows take screens 1, 2 and 3. Unticking row 1 frees screen 2, which the tick of row 4
    // then takes.
    for (int row : {0, 1, 3})
        Tick(*dialog, row, true);
    Tick(*dialog, 1, false);
    Tick(*dialog, 4, true);
    EXPECT_EQ(Row(*dialog, 4)[2], "2");  // the lowest free screen
    // Thirteen more rows take screens 4 to 16. With rows 0, 3 and 4 that makes 16 ticks, so no
    // message has come up yet and the next tick is the one too many.
    for (int row = 5; row < 18; ++row)
        Tick(*dialog, row, true);
    EXPECT_TRUE(messages.Texts().isEmpty());
    Tick(*dialog, 1, true);
    EXPECT_EQ(messages.Texts(), QStringList{"Maximum channel exceeded."});
    EXPECT_EQ(Row(*dialog, 1)[0], "[ ]");
    EXPECT_EQ(Row(*dialog, 1)[2], "0");

    // Screen 5 chosen for the row showing 2 while another row shows 5.
    const int holder = [&] {
        for (int row = 0; row < 18; ++row)
            if (Row(*dialog, row)[2] == "5")
                return row;
        return -1;
    }();
    ASSERT_GE(holder, 0);
    dialog->OnClickList(4, dvr_list_columns::kScreen);
    CCellComboBox* combo = dialog->ListControl()->CellCombo();
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentText(), "2");
    // The entries run from 0, so the index is the screen number itself.
    combo->setCurrentIndex(5);
    // Ending the edit writes the choice into the cell and reports it to the dialog, which then
    // takes screen 5 from its holder.
    combo->EndEdit();
    EXPECT_EQ(Row(*dialog, 4)[2], "5");
    // The holder's name and address are compared with themselves, so what this checks is the
    // cleared tick, the screen 0, and the channel and port.
    EXPECT_EQ(Row(*dialog, holder), (QStringList{"[ ]", Row(*dialog, holder)[1], "0", Row(*dialog, holder)[3], "1", "80"}));
    EXPECT_FALSE(dialog->List().IsScreenTaken(2));
    // The holder lost its tick, so 15 remain and row 1 may be ticked now. It gets screen 2, which
    // row 4 has just given up.
    Tick(*dialog, 1, true);
    EXPECT_EQ(Row(*dialog, 1)[2], "2");

    // Connect: every ticked row lands in its screen's slot.
    Press(*dialog, ids::kConnect);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const ScreenConnectionTable& table = dialog->Connections();
    // Row 4 shows screen 5 and row 1 shows screen 2, so they land in slots 4 and 1.
    EXPECT_EQ(table.cameraName[4], "C4");
    EXPECT_EQ(table.cameraName[1], "C1");
    EXPECT_EQ(table.channel[1], "1");
    // Saving covers the unticked rows too; only the connection table leaves them out.
    EXPECT_EQ(LoadChannelListFile(path, codec).entries.size(), 18u);
}

TEST_F(DvrListDlg, TheCellEditorPreselectsWritesAndCancels) {
    WriteFile("1,A,1,a,0,80,0,p\n1,B,7,b,0,80,0,p\n");
    auto dialog = Open();
    CEditListCtrl* list = dialog->ListControl();
    std::vector<int> chosen;
    // Records what the dialog is told, so the check near the end can compare the three edits in
    // order.
    QObject::connect(list, &CEditListCtrl::ScreenChosen, [&](int index) { chosen.push_back(index); });
    // "1" preselects "1", not "10"; "7" preselects "7".
    dialog->OnClickList(0, dvr_list_columns::kScreen);
    ASSERT_TRUE(list->CellCombo());
    EXPECT_EQ(list->CellCombo()->currentText(), "1");
    // Ending without a change still reports the preselected screen, which is the first 1 in the
    // recorded list.
    list->CellCombo()->EndEdit();
    dialog->OnClickList(1, dvr_list_columns::kScreen);
    CCellComboBox* combo = list->CellCombo();
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentText(), "7");
    // One entry for 0, meaning no screen, and sixteen for the screens.
    EXPECT_EQ(combo->count(), 17);
    EXPECT_LE(combo->geometry().right(), list->viewport()->width());
    combo->setCurrentIndex(12);
    combo->EndEdit();
    EXPECT_EQ(list->topLevelItem(1)->text(dvr_list_columns::kScreen), "12");
    EXPECT_TRUE(dialog->List().IsScreenTaken(12));
    // Moving a row to another screen frees the one it had.
    EXPECT_FALSE(dialog->List().IsScreenTaken(7));
    // Esc cancels: the cell keeps its text and the dialog hears "nothing chosen".
    combo = list->ShowCellCombo(1, dvr_list_columns::kScreen);
    combo->setCurrentIndex(3);
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(list->topLevelItem(1)->text(dvr_list_columns::kScreen), "12");
    EXPECT_FALSE(dialog->List().IsScreenTaken(3));
    EXPECT_EQ(chosen, (std::vector<int>{1, 12, -1}));
    EXPECT_TRUE(dialog->isVisible());  // Esc never reached the dialog
    // The list has two rows, so there is no cell to edit and no editor is made.
    EXPECT_FALSE(list->ShowCellCombo(5, dvr_list_columns::kScreen));
}

TEST_F(DvrListDlg, TheDeleteKeyRemovesTheSelectedRowFromTheList) {
    WriteFile("1,A,1,a,0,80,0,p\n0,B,0,b,0,80,0,q\n");
    auto dialog = Open();
    CEditListCtrl* list = dialog->ListControl();
    // With neither a selection nor a current item, the key has no row to act on and nothing may be
    // removed.
    list->clearSelection();
    list->setCurrentItem(nullptr);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(dialog->List().Count(), 2);
    dialog->OnClickList(0, dvr_list_columns::kName);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(dialog->List().Count(), 1);
    // The password left is that of the second row, so the row behind the list went together with
    // the visible item. If the two got out of step, a row would connect with another row's login.
    EXPECT_EQ(dialog->List().Rows()[0].password, "q");
    EXPECT_FALSE(dialog->List().IsScreenTaken(1));
    EXPECT_EQ(list->topLevelItemCount(), 1);
}

TEST_F(DvrListDlg, ADamagedFileIsKeptAsItWasBeforeItIsWrittenOver) {
    // The empty screen field makes the first line unreadable, the second is sound, and the third
    // repeats its address and channel. One row is left, and both kinds of trouble are reported.
    const QByteArray damaged = "1,Gate,,10.0.0.5,1,8080,0,abc\r\n0,Yard,0,yard,0,80,0,p\r\n0,Yard,0,yard,0,80,0,p\r\n";
    WriteFile(damaged);
    MessageInterceptor messages;
    auto dialog = Open();
    EXPECT_EQ(messages.Texts(), (QStringList{"The same DVR address exist!",
                                             "Some lines of MultiIPList.db could not be read and are not shown.\n"
                                             "The file as it was is kept as MultiIPList.db.bak."}));
    EXPECT_EQ(dialog->List().Count(), 1);
    QFile copy(media::DamagedListCopyPath(path));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The copy holds the file byte for byte, including the line that could not be read, so nothing
    // is lost when the list is written over.
    EXPECT_EQ(copy.readAll(), damaged);
    // It may hold old clear passwords: the user's alone, like the list.
    EXPECT_EQ(std::filesystem::status(copy.fileName().toStdString()).permissions(),
              std::filesystem::perms::owner_read);
    // Now the original is replaced and holds only the row that was shown; the rest survives in the
    // copy.
    Press(*dialog, ids::kClose);
    EXPECT_EQ(LoadChannelListFile(path, codec).entries.size(), 1u);
}

TEST_F(DvrListDlg, ADamagedFileThatCannotBeCopiedIsNotWrittenOver) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "a folder's write protection does not hold for root";
    const QByteArray damaged = "garbage\r\n0,Yard,0,yard,0,80,0,p\r\n";
    WriteFile(damaged);
    // The list can still be read in a folder with mode 0500, but the copy cannot be created there.
    ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    MessageInterceptor messages;
    auto dialog = Open();
    EXPECT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts().value(0).contains("will not be saved"));
    EXPECT_FALSE(dialog->SavingAllowed());
    // Connect saves in other cases. Here it has to leave the file alone, because the unreadable
    // line exists nowhere else.
    Press(*dialog, ids::kConnect);
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(FileText(), damaged);
}

TEST_F(DvrListDlg, AFailedSaveIsReportedAndTheListKeepsWhatItHeld) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "a folder's write protection does not hold for root";
    // Sealing the password also creates the key while the folder is still writable. The later
    // failure then comes from writing the list and not from protecting the new password.
    WriteFile("0,Yard,0,yard,0,80,0," + Sealed("p") + "\r\n");
    const QByteArray before = FileText();
    auto dialog = Open();
    ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    Type(*dialog, "Gate", "10.0.0.5", "8080", "pw");
    Press(*dialog, ids::kAdd);
    // Installed only now, so the one message it holds comes from Connect.
    MessageInterceptor messages;
    Press(*dialog, ids::kConnect);
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(messages.Texts(), QStringList{"The DVR list could not be saved to " + path +
                                            ".\nNothing in that file was changed."});
    EXPECT_EQ(dialog->result(), QDialog::Accepted) << "the views still connect";
    EXPECT_EQ(FileText(), before);
}

TEST_F(DvrListDlg, AListThatCannotBeCreatedIsReportedOnClose) {
    // A plain file in the place of a folder stops root as well, so this test needs no skip.
    const auto blocked = folder / "a-file";  // where the list's folder would be
    ASSERT_TRUE(QFile(QString::fromStdString(blocked.string())).open(QIODevice::WriteOnly));
    // The new path must be set before the dialog opens. The key stays in the ordinary folder, so
    // passwords can still be protected and only the list file fails.
    path = QString::fromStdString((blocked / "MultiIPList.db").string());
    auto dialog = Open();
    Type(*dialog, "Gate", "10.0.0.5", "8080", "pw");
    Press(*dialog, ids::kAdd);
    MessageInterceptor messages;
    Press(*dialog, ids::kClose);
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts()[0].startsWith("The DVR list could not be saved to " + path));
}

// At a first start the list goes into the user's data folder, which is made for the user
// alone, and is there at the next start.
TEST(DvrListFirstStart, TheListIsKeptInTheUsersDataFolder) {
    media_test::FirstStart::ForEachKind([](const media_test::FirstStart& start) {
        {
            // Without arguments the dialog finds its own path and codec. The inner block destroys
            // it before the second one is made, so what that one shows can only come from the
            // disk.
            CDvrListDlg dialog;
            dialog.show();
            const std::pair<int, const char*> typed[] = {
                {ids::kName, "Gate"}, {ids::kAddress, "10.0.0.5"}, {ids::kPort, "8080"}, {ids::kPassword, "pw"}};
            for (const auto& [id, text] : typed)
                dialog.Edit(id)->setText(text);
            MessageInterceptor messages;
            dialog.OnAdd();
            // Connect is what saves the list here; Add alone changes only the dialog.
            dialog.OnConnect();
            EXPECT_TRUE(messages.Texts().isEmpty());
        }
        EXPECT_EQ(std::filesystem::status(start.DataFolder()).permissions(), std::filesystem::perms::owner_all);
        EXPECT_EQ(std::filesystem::status(start.DataFolder() / "MultiIPList.db").permissions(),
                  std::filesystem::perms::owner_read);
        // Stands for the next start of the program. The password opens only if the key from the
        // first run was kept and is found again.
        CDvrListDlg restarted;
        restarted.show();
        // This leaves only the lambda when it fails, which also protects the row accesses below
        // from an empty list.
        ASSERT_EQ(restarted.List().Count(), 1);
        EXPECT_EQ(restarted.List().Rows()[0].address, QStringLiteral("10.0.0.5"));
        EXPECT_EQ(restarted.List().Rows()[0].password, QStringLiteral("pw"));
    });
}

TEST_F(DvrListDlg, TextsFollowTheLanguage) {
    // The language is set before the dialog is built, so its header is made with the Korean texts.
    viewer_test::ScopedLanguage korean(media::kKorean);
    WriteFile("1,Gate,3,10.0.0.5,1,8080,0,abc\r\n0,Yard,0,yard.local,2,80,1,p\r\n");
    auto dialog = Open();
    EXPECT_EQ(dialog->ListControl()->headerItem()->text(1), QString::fromUtf8("화면"));
    viewer_test::Screenshot(*dialog, "channel-list-korean");
}

TEST(UserPasswordCodec, ProtectsForThisUserAndTakesShortFieldsAsClear) {
    const PasswordCodec codec = UserPasswordCodec();
    const auto field = codec.protect("s3cret");
    ASSERT_TRUE(field);
    EXPECT_FALSE(field->contains("s3cret"));
    // The sealed field goes into a comma-separated line, where a comma would cut it in two.
    EXPECT_FALSE(field->contains(','));
    EXPECT_EQ(codec.unprotect(*field), std::optional<QString>("s3cret"));
    // Six characters or fewer are an old file's clear password, even when they decode.
    EXPECT_FALSE(codec.unprotect("abcd"));
    EXPECT_FALSE(codec.unprotect("not base64!"));
    // Forty letters decode without error to 30 zero bytes, but this user's key did not seal them,
    // so they are refused too.
    EXPECT_FALSE(codec.unprotect(QString(40, 'A')));
}
