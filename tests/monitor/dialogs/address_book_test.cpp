/*
 * Tests the address book without its dialog: parsing and formatting the text, changing entries in
 * memory, and loading and saving the file. Parsing skips a bad line, counts it and goes on, while
 * a text over the size limit is refused whole. The entry rules are applied when adding and
 * replacing as well as when reading, so what is formatted reads back as the same entries. Saving
 * leaves a read-only file, and a failed save leaves the earlier one as it was.
 */
#include "monitor/dialogs/address_book.h"

#include "tests/support/test_environment.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace monitor;

namespace {

// Drops the damage count, so it suits texts that are expected to be well formed.
std::vector<AddressBookEntry> Entries(const QByteArray& text) { return ParseAddressBook(text).book.Entries(); }

QString TempPath(const std::string& folder, const char* name) {
    return QString::fromStdString((testing_support::MakeTempDir(folder) / name).string());
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Looks at the owner's write bit and not at whether the process could write, so the answer is the
// same for root.
bool IsWritable(const QString& path) { return QFileInfo(path).permissions() & QFile::WriteOwner; }

}  // namespace

TEST(AddressBookFile, LinesAreReadAsTheDialogWritesThem) {
    const AddressBookEntry office{"Office", "192.168.0.10", "80"};
    const AddressBookEntry home{"Home", "dvr.example.net", "8080"};
    // Duplicates, blank lines and surplus fields are passed over without counting as damage. The
    // length cases sit at the edge: a name of 12 characters is read and one of 13 is not, and an
    // address of 21 is refused. The text with a zero byte is given its length, 15, because it
    // would otherwise end at that byte; the literal is split so that \0 does not take in the digit
    // after it.
    const struct {
        const char* what;
        QByteArray text;
        std::vector<AddressBookEntry> expected;
        int damaged;
    } cases[] = {
        {"CR LF and LF", "Office,192.168.0.10,80\r\nHome,dvr.example.net,8080\n", {office, home}, 0},
        {"last line without a line end", "Office,192.168.0.10,80", {office}, 0},
        {"two commas count as one", "Office,,192.168.0.10,80\r\n", {office}, 0},
        {"leading and trailing commas", ",Office,192.168.0.10,,80,\r\n", {office}, 0},
        {"further fields are ignored", "Office,192.168.0.10,80,admin,secret\n", {office}, 0},
        {"the first of two lines with one address", "Office,192.168.0.10,80\nCopy,192.168.0.10,81\n", {office}, 0},
        {"blank lines", "\n\r\nOffice,192.168.0.10,80\n\n", {office}, 0},
        {"names in any script", "사무실,10.0.0.1,80\n", {{"사무실", "10.0.0.1", "80"}}, 0},
        {"fewer than three fields", "Office,192.168.0.10\nHome,dvr.example.net,8080\n", {home}, 1},
        {"only commas", ",,,\n", {}, 1},
        {"a name too long", "Thirteen-char,10.0.0.1,80\nTwelve-chars,10.0.0.2,80\n", {{"Twelve-chars", "10.0.0.2", "80"}}, 1},
        {"an address too long", "A,123456789012345678901,80\n", {}, 1},
        {"an address that is no host name", "A,10.0.0.1/cgi-bin,80\nB,user@10.0.0.1,80\nC,10.0.0.1 x,80\n", {}, 3},
        {"a port that is no number", "A,10.0.0.1,8o\nB,10.0.0.1,-80\nC,10.0.0.1,123456\n", {}, 3},
        {"a control character", QByteArray("A\tB,10.0.0.1,80\n") + QByteArray("C,10.0.0.1,8\0" "0\n", 15), {}, 2},
        {"bytes that are not UTF-8", "\xff\xfe\x80,10.0.0.1,80\nOffice,192.168.0.10,80\n", {office}, 1},
        {"binary junk", QByteArray("\x00\x01\x02\x03\xff\x7f\x10,", 8), {}, 1},
    };
    for (const auto& c : cases) {
        const AddressBookReading reading = ParseAddressBook(c.text);
        EXPECT_EQ(reading.book.Entries(), c.expected) << c.what;
        EXPECT_EQ(reading.damagedLines, c.damaged) << c.what;
        EXPECT_FALSE(reading.tooLarge) << c.what;
    }
}

TEST(AddressBookFile, LongLinesAndLargeFilesAreRefusedWhole) {
    // The overlong line counts as one damaged line and is not cut into pieces, and reading picks
    // up again at the next line end.
    const QByteArray longLine = QByteArray(100000, 'x') + ",10.0.0.1,80\nOffice,192.168.0.10,80\n";
    const AddressBookReading reading = ParseAddressBook(longLine);
    EXPECT_EQ(reading.damagedLines, 1);
    EXPECT_EQ(reading.book.Count(), 1);

    QByteArray large;
    // One line is 24 bytes and the loop stops at the first size above the limit, so the text is 1
    // to 24 bytes too large. Its lines are well formed, so size alone is the reason for the
    // refusal.
    while (static_cast<std::size_t>(large.size()) <= kMaxAddressBookBytes)
        large += "Office,192.168.0.10,80\r\n";
    const AddressBookReading tooLarge = ParseAddressBook(large);
    EXPECT_TRUE(tooLarge.tooLarge);
    EXPECT_TRUE(tooLarge.IsDamaged());
    EXPECT_EQ(tooLarge.book.Count(), 0);
}

TEST(AddressBookFile, FormatWritesCrLfLinesThatReadBack) {
    AddressBook book;
    ASSERT_EQ(book.Add({"Office", "192.168.0.10", "80"}), AddressBook::AddResult::Added);
    ASSERT_EQ(book.Add({"창고", "dvr-2.local", "8080"}), AddressBook::AddResult::Added);
    const QByteArray text = FormatAddressBook(book);
    EXPECT_EQ(text, QByteArray("Office,192.168.0.10,80\r\n") + QStringLiteral("창고").toUtf8() + ",dvr-2.local,8080\r\n");
    EXPECT_EQ(Entries(text), book.Entries());
}

TEST(AddressBook, AddReplaceAndRemoveKeepTheFileWellFormed) {
    AddressBook book;
    EXPECT_EQ(book.Add({"Office", "10.0.0.1", "80"}), AddressBook::AddResult::Added);
    EXPECT_EQ(book.Add({"Other", "10.0.0.1", "81"}), AddressBook::AddResult::DuplicateAddress);
    // The four entries have an empty name, a comma in the name, an empty port and a line end in
    // the address. A comma or line end written to the file would shift the fields or split the
    // line.
    for (const AddressBookEntry& invalid : {AddressBookEntry{"", "10.0.0.2", "80"}, {"A,B", "10.0.0.2", "80"},
                                            {"A", "10.0.0.2", ""}, {"A", "10.0.0.2\n", "80"}})
        EXPECT_EQ(book.Add(invalid), AddressBook::AddResult::Invalid) << invalid.name.toStdString();
    EXPECT_EQ(book.Count(), 1);

    EXPECT_TRUE(book.Replace(0, {"Renamed", "10.0.0.9", "8000"}));
    // With one entry, index 0 is the whole valid range: 1 is just past the end and -1 is the
    // dialog's value for no chosen row. A refused Replace leaves the entry as it was.
    EXPECT_FALSE(book.Replace(1, {"Renamed", "10.0.0.9", "8000"}));
    EXPECT_FALSE(book.Replace(-1, {"Renamed", "10.0.0.9", "8000"}));
    EXPECT_FALSE(book.Replace(0, {"Renamed", "10.0.0.9", ""}));
    EXPECT_EQ(book.Entries().front(), (AddressBookEntry{"Renamed", "10.0.0.9", "8000"}));

    EXPECT_FALSE(book.Remove(1));
    EXPECT_TRUE(book.Remove(0));
    EXPECT_EQ(book.Count(), 0);
}

TEST(AddressBookFile, SavedFileIsReadOnlyAndTheNextSaveStillSucceeds) {
    const QString path = TempPath("save", "IPList.db");
    AddressBook book;
    book.Add({"Office", "10.0.0.1", "80"});
    ASSERT_TRUE(SaveAddressBookFile(path, book));
    EXPECT_FALSE(IsWritable(path));
    book.Add({"Home", "10.0.0.2", "8080"});
    // The target is read-only by now through the first save, so saving has to cope with its own
    // result.
    ASSERT_TRUE(SaveAddressBookFile(path, book));
    EXPECT_FALSE(IsWritable(path));
    EXPECT_EQ(ReadAll(path), QByteArray("Office,10.0.0.1,80\r\nHome,10.0.0.2,8080\r\n"));
    EXPECT_EQ(LoadAddressBookFile(path).book.Entries(), book.Entries());
}

TEST(AddressBookFile, MissingFileIsAnEmptyBookAndAFailedSaveWritesNothing) {
    const QString folder = QString::fromStdString(testing_support::MakeTempDir("missing").string());
    // A file that does not exist is no damage, which keeps a first start apart from a book with
    // unreadable lines.
    const AddressBookReading missing = LoadAddressBookFile(folder + "/IPList.db");
    EXPECT_EQ(missing.book.Count(), 0);
    EXPECT_FALSE(missing.IsDamaged());

    AddressBook book;
    book.Add({"Office", "10.0.0.1", "80"});
    EXPECT_FALSE(SaveAddressBookFile(folder + "/no-such-folder/IPList.db", book));
    EXPECT_FALSE(QFileInfo::exists(folder + "/no-such-folder"));
}

TEST(AddressBookFile, AFailedSaveLeavesThePreviousFileWhole) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "a folder's write protection does not hold for root";
    const QString path = TempPath("failed-save", "IPList.db");
    const QString folder = QFileInfo(path).absolutePath();
    AddressBook book;
    book.Add({"Office", "10.0.0.1", "80"});
    ASSERT_TRUE(SaveAddressBookFile(path, book));
    // Without write permission on the folder no file can be created or renamed in it, while the
    // saved book can still be read. Home is then in memory alone, and the file must still hold
    // just Office.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    book.Add({"Home", "10.0.0.2", "8080"});
    EXPECT_FALSE(SaveAddressBookFile(path, book));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadAll(path), QByteArray("Office,10.0.0.1,80\r\n"));
    EXPECT_FALSE(IsWritable(path));  // read-only again, as between saves
}
