/*
 * Checks saving, reading and copying of a list file against the real file system, looking at
 * contents and permission bits together. The cases build a path in a temporary folder, prepare a
 * file with WriteAll where they need one, call the function under test, and inspect the result
 * with ReadAll and Mode, which do not go through the code being tested.
 */
#include "media/app/list_file.h"

#include "tests/support/test_environment.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace media;

namespace {

QString TempPath(const std::string& folder, const char* name) {
    return QString::fromStdString((testing_support::MakeTempDir(folder) / name).string());
}

// The marker keeps a file that cannot be opened apart from an empty one, which would read as an
// empty array.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The mode is set with chmod after writing, because the umask would cut down a mode given at
// creation.
void WriteAll(const QString& path, const QByteArray& data, mode_t mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(data), data.size());
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// The file's permission bits as the kernel keeps them.
mode_t Mode(const QString& path) {
    // A failed stat yields 07777, which cannot pass for the 0400 that the tests expect.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 07777;
    // The mask drops the file type bits, so the result compares directly with an octal mode.
    return info.st_mode & 07777;
}

}  // namespace

TEST(ListFile, ASavedListIsTheOwnersAloneAndReadOnlyBetweenSaves) {
    const QString path = TempPath("save", "list.db");
    // A list the user had made readable to all (or an older version wrote so) is taken
    // back: it names the user's DVRs and may hold their passwords.
    WriteAll(path, "old\r\n", 0644);
    ASSERT_TRUE(SaveListFile(path, "first\r\n"));
    EXPECT_EQ(Mode(path), 0400u);
    // The file is already 0400 here, so a save has to succeed over a read-only list and leave it
    // read-only again.
    ASSERT_TRUE(SaveListFile(path, "second\r\n"));
    EXPECT_EQ(Mode(path), 0400u);
    EXPECT_EQ(ReadAll(path), QByteArray("second\r\n"));
    EXPECT_EQ(ReadListFile(path, 100), std::optional<QByteArray>("second\r\n"));
}

TEST(ListFile, ReadingStopsOneByteBeyondTheLimit) {
    const QString path = TempPath("read", "list.db");
    EXPECT_FALSE(ReadListFile(path, 10)) << "a missing file";
    WriteAll(path, QByteArray(50, 'x'), 0600);
    // The extra byte tells the caller that the file is too long: 50 bytes with a limit of 10
    // return 11, while 50 with a limit of 50 return exactly 50.
    EXPECT_EQ(ReadListFile(path, 10), std::optional<QByteArray>(QByteArray(11, 'x')));
    EXPECT_EQ(ReadListFile(path, 50), std::optional<QByteArray>(QByteArray(50, 'x')));
}

TEST(ListFile, AFailedSaveLeavesThePreviousFileWhole) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "a folder's write protection does not hold for root";
    const QString path = TempPath("failed-save", "list.db");
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    ASSERT_TRUE(SaveListFile(path, "kept\r\n"));
    // Mode 0500 stops an ordinary user from creating, renaming or removing entries in the folder.
    // It is opened again before the checks.
    ASSERT_EQ(::chmod(folder.constData(), 0500), 0);
    EXPECT_FALSE(SaveListFile(path, "lost\r\n"));
    ::chmod(folder.constData(), 0700);
    EXPECT_EQ(ReadAll(path), QByteArray("kept\r\n"));
    EXPECT_EQ(Mode(path), 0400u);  // read-only again, as between saves
}

TEST(ListFile, ACopyKeepsEveryByteAndIsTheOwnersAlone) {
    const QString from = TempPath("copy", "list.db");
    QByteArray data;
    // 131 is odd, so the pattern runs through all 256 byte values before repeating, zero, CR and
    // LF included; a copy that treated the data as text would show.
    for (int i = 0; i < 200000; ++i)
        data.append(static_cast<char>((i * 131) & 0xFF));
    WriteAll(from, data, 0644);
    const QString to = from + ".bak";
    // The target exists with wider permissions, so the copy must replace both its contents and its
    // mode.
    WriteAll(to, "an older copy", 0644);
    ASSERT_TRUE(CopyListFile(from, to));
    EXPECT_EQ(ReadAll(to), data);
    EXPECT_EQ(Mode(to), 0400u) << "a copy may hold old clear passwords";
    EXPECT_FALSE(CopyListFile(from + ".none", to));
    EXPECT_EQ(ReadAll(to), data);  // a failed copy leaves the earlier one
}
