/*
 * Drives the address book dialog with clicks and key presses and compares its list, its fields and
 * the file behind it. The fixture supplies a temporary folder and a book path; a test writes a
 * starting file if it needs one, opens the dialog, acts, and reads the file back. Changes stay in
 * memory until connect or close saves them, and an unchanged book is not written. Messages go to a
 * MessageInterceptor, which has to exist before the step that raises one. Permission bits serve as
 * evidence too, since a save leaves the book read-only.
 */
#include "monitor/dialogs/address_book_dlg.h"

#include "media/app/list_dialog.h"
#include "platform/message_box.h"
#include "tests/media/app/first_start.h"
#include "tests/media/skin/skin_test_support.h"
#include "tests/support/test_environment.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace monitor;
using platform::MessageInterceptor;
using platform::MessageRequest;
using platform::MessageResult;

namespace {

// The file's permission bits as the kernel keeps them.
mode_t Mode(const QString& path) {
    // A failed stat gives 07777, which matches neither 0400 nor 0700, so a missing file fails the
    // comparison and cannot pass for a restricted one. The mask keeps the permission bits with
    // set-user-ID, set-group-ID and sticky, and drops the file type.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

const QString kDeleteQuestion = QStringLiteral("Are you sure you want to delete the selected DVR??");
const QString kRequiredFields = QStringLiteral("Please verify all the required fields!!");

// Holds the folder and the book path for one test. The file does not exist until WriteBook makes
// it, and the dialog reads it in Open, so WriteBook comes before Open. A test that skips WriteBook
// starts from an empty book.
class AddressBookDlg : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = QString::fromStdString(testing_support::MakeTempDir(test->name()).string());
        book = folder + "/IPList.db";
    }

    void WriteBook(const QByteArray& text) {
        QFile file(book);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }
    // Gives <missing> for a file that cannot be opened, so that an absent book and an empty one
    // differ in a comparison. Without an argument it reads the fixture's book.
    QByteArray ReadBook(const QString& path = {}) const {
        QFile file(path.isEmpty() ? book : path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Uses the path in book at the time of the call, so a test may point book elsewhere first. The
    // caller owns the dialog, so its result can still be read after it has closed.
    std::unique_ptr<CAddressBookDlg> Open() {
        auto dialog = std::make_unique<CAddressBookDlg>(nullptr, book);
        dialog->show();
        return dialog;
    }

    // A row that does not exist gives an empty list, so a comparison with three texts fails
    // instead of using a null item.
    static QStringList Row(const CAddressBookDlg& dialog, int row) {
        const QTreeWidgetItem* item = dialog.List()->topLevelItem(row);
        if (!item)
            return {};
        return {item->text(0), item->text(1), item->text(2)};
    }
    static QStringList Typed(const CAddressBookDlg& dialog) {
        return {dialog.NameEdit()->text(), dialog.AddressEdit()->text(), dialog.PortEdit()->text()};
    }
    // Sets the fields directly, past any check made on typed keys. It replaces the password as
    // well: without the last argument the password is emptied.
    static void Type(CAddressBookDlg& dialog, const QString& name, const QString& address, const QString& port,
                     const QString& password = {}) {
        dialog.NameEdit()->setText(name);
        dialog.AddressEdit()->setText(address);
        dialog.PortEdit()->setText(port);
        dialog.PasswordEdit()->setText(password);
    }
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // tree itself. The row must exist.
    static void ClickRow(CAddressBookDlg& dialog, int row) {
        QTreeWidget* list = dialog.List();
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    static void Press(CAddressBookDlg& dialog, int id) {
        QTest::mouseClick(dialog.Skin()->ButtonById(id), Qt::LeftButton);
    }

    QString folder;
    QString book;
};

}  // namespace

TEST_F(AddressBookDlg, OpensOnTheBookWithEmptyFieldsAndAdmin) {
    // The third line repeats the address of the first, so three lines give two rows. The double
    // comma in the first line counts as one separator.
    WriteBook("Office,,192.168.0.10,80\r\nHome,10.0.0.2,8080\nCopy,192.168.0.10,81\n");
    auto dialog = Open();
    EXPECT_EQ(dialog->size(), QSize(310, 495));
    ASSERT_EQ(dialog->List()->topLevelItemCount(), 2);
    EXPECT_EQ(Row(*dialog, 0), (QStringList{"Office", "192.168.0.10", "80"}));
    EXPECT_EQ(Row(*dialog, 1), (QStringList{"Home", "10.0.0.2", "8080"}));
    const QTreeWidgetItem* header = dialog->List()->headerItem();
    EXPECT_EQ((QStringList{header->text(0), header->text(1), header->text(2)}),
              (QStringList{"DVR Name", "DVR Address", "Port"}));
    EXPECT_EQ((std::vector<int>{dialog->List()->columnWidth(0), dialog->List()->columnWidth(1),
                                dialog->List()->columnWidth(2)}),
              (std::vector<int>{120, 120, 50}));
    EXPECT_EQ(dialog->List()->geometry(), QRect(5, 31, 299, 195));
    EXPECT_EQ(Typed(*dialog), (QStringList{"", "", ""}));
    EXPECT_TRUE(dialog->PasswordEdit()->text().isEmpty());
    EXPECT_EQ(dialog->PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->CheckedLevel(), UserLevel::Admin);
    EXPECT_EQ(dialog->SelectedRow(), -1);
    EXPECT_FALSE(dialog->IsModified());
}

TEST_F(AddressBookDlg, ClickingARowFillsTheFieldsButNotPasswordOrLevel) {
    WriteBook("Office,192.168.0.10,80\nHome,10.0.0.2,8080\n");
    auto dialog = Open();
    // Password and level get values the dialog does not start with, so a click that reset them to
    // empty and Admin would be noticed.
    dialog->PasswordEdit()->setText("1234");
    dialog->SetLevel(UserLevel::User);
    ClickRow(*dialog, 1);
    EXPECT_EQ(dialog->SelectedRow(), 1);
    EXPECT_EQ(Typed(*dialog), (QStringList{"Home", "10.0.0.2", "8080"}));
    EXPECT_EQ(dialog->PasswordEdit()->text(), QStringLiteral("1234"));
    EXPECT_EQ(dialog->CheckedLevel(), UserLevel::User);

    // A press below the last row: no row chosen, the fields stay.
    QWidget* viewport = dialog->List()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(40, viewport->height() - 5));
    EXPECT_EQ(dialog->SelectedRow(), -1);
    EXPECT_EQ(Typed(*dialog), (QStringList{"Home", "10.0.0.2", "8080"}));
}

TEST_F(AddressBookDlg, AddTakesPort80ForAnEmptyPortAndNeverAddsAnAddressTwice) {
    auto dialog = Open();
    Type(*dialog, "", "10.0.0.1", "");
    Press(*dialog, address_book_ids::kAdd);  // no name: nothing
    Type(*dialog, "Office", "", "");
    Press(*dialog, address_book_ids::kAdd);  // no address: nothing
    EXPECT_EQ(dialog->List()->topLevelItemCount(), 0);
    EXPECT_FALSE(dialog->IsModified());

    Type(*dialog, "Office", "10.0.0.1", "");
    Press(*dialog, address_book_ids::kAdd);
    EXPECT_EQ(dialog->PortEdit()->text(), QStringLiteral("80"));
    EXPECT_EQ(Row(*dialog, 0), (QStringList{"Office", "10.0.0.1", "80"}));
    EXPECT_TRUE(dialog->IsModified());

    Type(*dialog, "Same place", "10.0.0.1", "81");
    Press(*dialog, address_book_ids::kAdd);
    EXPECT_EQ(dialog->List()->topLevelItemCount(), 1);
    EXPECT_EQ(Row(*dialog, 0), (QStringList{"Office", "10.0.0.1", "80"}));
}

TEST_F(AddressBookDlg, ModifyReplacesTheChosenRowInPlace) {
    WriteBook("Office,10.0.0.1,80\nHome,10.0.0.2,8080\nShop,10.0.0.3,80\n");
    auto dialog = Open();
    Type(*dialog, "Lobby", "10.0.0.9", "81");
    Press(*dialog, address_book_ids::kModify);  // no row chosen: nothing
    EXPECT_FALSE(dialog->IsModified());

    // Choosing a row fills the fields, so the click has to come before Type or it would overwrite
    // the typed values.
    ClickRow(*dialog, 1);
    Type(*dialog, "Lobby", "10.0.0.3", "81");  // no duplicate test, as typed
    Press(*dialog, address_book_ids::kModify);
    EXPECT_EQ(Row(*dialog, 1), (QStringList{"Lobby", "10.0.0.3", "81"}));
    EXPECT_EQ(dialog->List()->topLevelItemCount(), 3);
    EXPECT_EQ(dialog->SelectedRow(), 1);
    EXPECT_TRUE(dialog->IsModified());
}

TEST_F(AddressBookDlg, DeleteAsksFirstAndLeavesNoRowChosen) {
    WriteBook("Office,10.0.0.1,80\nHome,10.0.0.2,8080\nShop,10.0.0.3,80\n");
    auto dialog = Open();
    // The click fills name, address and port, which Delete requires along with a chosen row. The
    // password stays empty and is not needed.
    ClickRow(*dialog, 0);
    {
        // Scoped, so that this interceptor is gone before the next one takes over. The No answer
        // has to leave both the list and the modified flag as they were.
        MessageInterceptor no([](const MessageRequest&) { return MessageResult::No; });
        Press(*dialog, address_book_ids::kDelete);
        ASSERT_EQ(no.Requests().size(), 1u);
        EXPECT_EQ(no.Requests()[0].text, kDeleteQuestion);
        EXPECT_EQ(no.Requests()[0].buttons, platform::MessageButtons::YesNo);
    }
    EXPECT_EQ(dialog->List()->topLevelItemCount(), 3);
    EXPECT_FALSE(dialog->IsModified());

    // Made without a handler, this interceptor gives an answer that lets the delete go ahead. It
    // lives to the end of the test, so its count staying at 1 below shows that no further question
    // came up.
    MessageInterceptor yes;
    Press(*dialog, address_book_ids::kDelete);
    EXPECT_EQ(yes.Texts(), QStringList{kDeleteQuestion});
    ASSERT_EQ(dialog->List()->topLevelItemCount(), 2);
    EXPECT_EQ(Row(*dialog, 0), (QStringList{"Home", "10.0.0.2", "8080"}));
    EXPECT_EQ(Typed(*dialog), (QStringList{"", "", ""}));
    EXPECT_EQ(dialog->SelectedRow(), -1);
    EXPECT_TRUE(dialog->IsModified());

    // Typing again without choosing a row deletes nothing: the row that moved up is safe.
    Type(*dialog, "Office", "10.0.0.1", "80");
    Press(*dialog, address_book_ids::kDelete);
    EXPECT_EQ(yes.Texts().size(), 1);
    EXPECT_EQ(dialog->List()->topLevelItemCount(), 2);

    // Fields not all filled: nothing asked.
    ClickRow(*dialog, 0);
    dialog->PortEdit()->clear();
    Press(*dialog, address_book_ids::kDelete);
    EXPECT_EQ(yes.Texts().size(), 1);
}

TEST_F(AddressBookDlg, ConnectNeedsEveryFieldAndThePassword) {
    WriteBook("Office,10.0.0.1,80\n");
    auto dialog = Open();
    const QStringList missing[] = {{"", "10.0.0.5", "80", "pw"},
                                   {"Lobby", "", "80", "pw"},
                                   {"Lobby", "10.0.0.5", "", "pw"},
                                   {"Lobby", "10.0.0.5", "80", ""}};
    for (const QStringList& fields : missing) {
        MessageInterceptor messages;
        Type(*dialog, fields[0], fields[1], fields[2], fields[3]);
        EXPECT_FALSE(dialog->OnConnect());
        EXPECT_EQ(messages.Texts(), QStringList{kRequiredFields}) << fields.join('|').toStdString();
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_EQ(dialog->List()->topLevelItemCount(), 1);
}

TEST_F(AddressBookDlg, ConnectWithANewAddressAddsItAndWritesNoPassword) {
    WriteBook("Office,10.0.0.1,80\r\n");
    auto dialog = Open();
    Type(*dialog, "Lobby", "lobby-dvr.local", "8080", "s3cr3t");
    dialog->SetLevel(UserLevel::User);
    QTest::mouseClick(dialog->Skin()->ButtonById(address_book_ids::kConnect), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->DvrName(), QStringLiteral("Lobby"));
    EXPECT_EQ(dialog->DvrAddress(), QStringLiteral("lobby-dvr.local"));
    EXPECT_EQ(dialog->Port(), QStringLiteral("8080"));
    EXPECT_EQ(dialog->Level(), UserLevel::User);
    EXPECT_EQ(dialog->Password(), QStringLiteral("s3cr3t"));
    // The unknown address was added and saved as part of connecting, after the existing entry. A
    // line holds name, address and port, so level and password have no place in it.
    const QByteArray file = ReadBook();
    EXPECT_EQ(file, QByteArray("Office,10.0.0.1,80\r\nLobby,lobby-dvr.local,8080\r\n"));
    EXPECT_FALSE(file.contains("s3cr3t"));
    // A save takes away the owner's write bit, so this bit tells a saved book from one made by
    // WriteBook. The next test relies on that.
    EXPECT_FALSE(QFileInfo(book).permissions() & QFile::WriteOwner);
}

TEST_F(AddressBookDlg, EnterAndADoubleClickConnectAKnownDvrWithoutWriting) {
    WriteBook("Office,10.0.0.1,80\nHome,10.0.0.2,8080\n");
    {
        auto dialog = Open();
        Type(*dialog, "Office", "10.0.0.1", "80", "1111");
        // Return in the password field has the effect of the connect button. The address is in the
        // book already, so nothing is added and no save follows.
        QTest::keyClick(dialog->PasswordEdit(), Qt::Key_Return);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->DvrAddress(), QStringLiteral("10.0.0.1"));
    }
    {
        auto dialog = Open();
        dialog->PasswordEdit()->setText("2222");
        QTreeWidget* list = dialog->List();
        const QPoint centre = list->visualItemRect(list->topLevelItem(1)).center();
        // The click fills name, address and port from row 1 and leaves the password set above, so
        // all four values are present when the double click connects.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->DvrName(), QStringLiteral("Home"));
        EXPECT_EQ(dialog->Port(), QStringLiteral("8080"));
        EXPECT_EQ(dialog->Password(), QStringLiteral("2222"));
    }
    // Nothing changed, so the file was not written (it is still the one made by the test).
    EXPECT_EQ(ReadBook(), QByteArray("Office,10.0.0.1,80\nHome,10.0.0.2,8080\n"));
    EXPECT_TRUE(QFileInfo(book).permissions() & QFile::WriteOwner);
}

TEST_F(AddressBookDlg, CloseAndTheWindowsCloseKeepWhatWasAdded) {
    // The first round closes with the button, the second through the window. Open in the second
    // round reads what the first one saved, so Yard is in the book before Gate is added.
    for (bool windowClose : {false, true}) {
        auto dialog = Open();
        Type(*dialog, windowClose ? "Gate" : "Yard", windowClose ? "10.0.0.8" : "10.0.0.7", "80");
        Press(*dialog, address_book_ids::kAdd);
        if (windowClose)
            dialog->close();
        else
            Press(*dialog, address_book_ids::kClose);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
    // The second save went over the read-only file the first one left.
    EXPECT_EQ(ReadBook(), QByteArray("Yard,10.0.0.7,80\r\nGate,10.0.0.8,80\r\n"));
}

TEST_F(AddressBookDlg, NoFieldTakesACommaOrAControlCharacter) {
    auto dialog = Open();
    for (QLineEdit* edit : {dialog->NameEdit(), dialog->PasswordEdit()}) {
        edit->setFocus();
        // Typed keys are refused one by one, so a,b leaves ab. A paste or an insert is refused as
        // a whole, so x,y leaves nothing and not xy. The field is emptied in between so that the
        // last check sees their effect alone.
        QTest::keyClicks(edit, "a,b");
        EXPECT_EQ(edit->text(), QStringLiteral("ab"));
        edit->clear();
        QApplication::clipboard()->setText("x,y");
        edit->paste();
        edit->insert("p\nq");
        EXPECT_TRUE(edit->text().isEmpty());
    }
    QLineEdit* address = dialog->AddressEdit();
    address->setFocus();
    QTest::keyClicks(address, "10.0.0.1/x,y:80");
    EXPECT_EQ(address->text(), QStringLiteral("10.0.0.1xy80"));
    QLineEdit* port = dialog->PortEdit();
    port->setFocus();
    QTest::keyClicks(port, "8a0,8-08");
    EXPECT_EQ(port->text(), QStringLiteral("80808"));  // and no sixth digit
    EXPECT_EQ(dialog->NameEdit()->maxLength(), 12);
    EXPECT_EQ(address->maxLength(), 20);
    EXPECT_EQ(dialog->PasswordEdit()->maxLength(), 6);

    // A program that sets a bad field directly still cannot get it into the book.
    MessageInterceptor messages;
    Type(*dialog, "A,B", "10.0.0.1", "80", "pw");
    EXPECT_FALSE(dialog->OnConnect());
    EXPECT_EQ(messages.Texts(), QStringList{kRequiredFields});
    EXPECT_EQ(dialog->Book().Count(), 0);
}

TEST_F(AddressBookDlg, ADamagedBookIsKeptAsItWasBeforeItIsWrittenOver) {
    // Two of the four lines are bad: one holds bytes that are not UTF-8, the other has two fields
    // instead of three. Office and Shop are left, and one warning covers both bad lines.
    const QByteArray damaged = QByteArray("Office,10.0.0.1,80\n\xff\xfe junk\nHome,10.0.0.2\nShop,10.0.0.3,80\n");
    WriteBook(damaged);
    MessageInterceptor messages;
    auto dialog = Open();
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_TRUE(messages.Texts()[0].contains("IPList.db.bak"));
    EXPECT_EQ(messages.Requests()[0].icon, platform::MessageIcon::Warning);
    EXPECT_EQ(dialog->List()->topLevelItemCount(), 2);
    EXPECT_EQ(ReadBook(media::DamagedListCopyPath(book)), damaged);
    EXPECT_EQ(Mode(media::DamagedListCopyPath(book)), 0400u) << "the copy is the user's alone, like the book";

    Type(*dialog, "Gate", "10.0.0.8", "80");
    Press(*dialog, address_book_ids::kAdd);
    Press(*dialog, address_book_ids::kClose);
    // The save writes the readable entries and the new one, so from here on the damaged lines
    // exist in the copy alone.
    EXPECT_EQ(ReadBook(), QByteArray("Office,10.0.0.1,80\r\nShop,10.0.0.3,80\r\nGate,10.0.0.8,80\r\n"));
    EXPECT_EQ(ReadBook(media::DamagedListCopyPath(book)), damaged);
}

TEST_F(AddressBookDlg, ADamagedBookThatCannotBeCopiedIsNotWrittenOver) {
    const QByteArray damaged = QByteArray("Office,10.0.0.1,80\nbroken line\n");
    WriteBook(damaged);
    ASSERT_TRUE(QDir().mkpath(media::DamagedListCopyPath(book)));  // a folder where the copy would go
    MessageInterceptor messages;
    auto dialog = Open();
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts()[0].contains("will not be saved"));
    // Adding still works in memory, but closing writes nothing: with no copy made, a save would
    // destroy the last record of the damaged line.
    Type(*dialog, "Gate", "10.0.0.8", "80");
    Press(*dialog, address_book_ids::kAdd);
    Press(*dialog, address_book_ids::kClose);
    EXPECT_EQ(ReadBook(), damaged);
}

TEST_F(AddressBookDlg, AFailedSaveIsReportedAndTheBookKeepsWhatItHeld) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "a folder's write protection does not hold for root";
    WriteBook("Office,10.0.0.1,80\r\n");
    auto dialog = Open();
    // The book is read before the folder loses its write permission. The file keeps its own, so a
    // save straight into it would succeed; the expected failure shows that the save has to create
    // or rename files in the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
    Type(*dialog, "Gate", "10.0.0.8", "80");
    Press(*dialog, address_book_ids::kAdd);
    MessageInterceptor messages;
    Press(*dialog, address_book_ids::kClose);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    EXPECT_EQ(messages.Texts(), QStringList{"The address book could not be saved to " + book +
                                            ".\nNothing in that file was changed."});
    EXPECT_EQ(ReadBook(), QByteArray("Office,10.0.0.1,80\r\n"));
}

TEST_F(AddressBookDlg, ABookThatCannotBeCreatedIsReportedOnConnect) {
    const QString blocked = folder + "/a-file";  // where the book's folder would be
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Open takes the path from book, so the new value must be set first. The parent is a plain
    // file, so nothing can be created below it and the save fails.
    book = blocked + "/IPList.db";
    auto dialog = Open();
    Type(*dialog, "Gate", "10.0.0.8", "80", "pw");
    MessageInterceptor messages;
    Press(*dialog, address_book_ids::kConnect);
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts()[0].startsWith("The address book could not be saved to " + book));
    EXPECT_EQ(messages.Requests()[0].icon, platform::MessageIcon::Warning);
    EXPECT_EQ(dialog->result(), QDialog::Accepted) << "the login goes on";
    EXPECT_EQ(dialog->DvrAddress(), QStringLiteral("10.0.0.8"));
}

// At a first start the book goes into the user's data folder, which is made for the user
// alone, and is there at the next start.
TEST(AddressBookFirstStart, TheBookIsKeptInTheUsersDataFolder) {
    media_test::FirstStart::ForEachKind([](const media_test::FirstStart& start) {
        {
            // No path is passed, so the dialog picks the place itself. The block ends this dialog
            // before the second one reads the file, as at a restart.
            CAddressBookDlg dialog;
            dialog.show();
            dialog.NameEdit()->setText("Gate");
            dialog.AddressEdit()->setText("10.0.0.8");
            dialog.PortEdit()->setText("8080");
            dialog.PasswordEdit()->setText("pw");
            MessageInterceptor messages;
            ASSERT_TRUE(dialog.OnConnect());
            EXPECT_TRUE(messages.Texts().isEmpty());
        }
        // 0700 lets the owner alone enter the folder. The book has 0400, readable by the owner
        // alone, with no write bit because a save leaves it read-only.
        EXPECT_EQ(Mode(QString::fromStdString(start.DataFolder().string())), 0700u);
        EXPECT_EQ(Mode(QString::fromStdString((start.DataFolder() / "IPList.db").string())), 0400u);
        CAddressBookDlg restarted;
        restarted.show();
        ASSERT_EQ(restarted.List()->topLevelItemCount(), 1);
        EXPECT_EQ(restarted.List()->topLevelItem(0)->text(1), QStringLiteral("10.0.0.8"));
    });
}

TEST_F(AddressBookDlg, Screenshots) {
    WriteBook("Office,192.168.0.10,80\nWarehouse,dvr-2.example.net,8080\n창고,10.1.2.3,8000\n");
    for (const char* language : {"Eng", "Kor"}) {
        skin_test::ScopedResources resources(skin_test::LoadLibrary(QStringLiteral("TAVO_4CH_Lang%1.DLL").arg(language)));
        auto dialog = Open();
        // Choosing a row fills the fields but does not modify the book, so both rounds draw the
        // same entries.
        ClickRow(*dialog, 1);
        dialog->PasswordEdit()->setText("1234");
        skin_test::SaveScreenshot(skin_test::Render(*dialog), QStringLiteral("address-book-TAVO_4CH-%1").arg(language));
    }
}
