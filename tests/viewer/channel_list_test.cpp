/*
 * Checks the channel list from the key that seals its passwords up to the file it is kept in.
 * Entry builds rows, and MakeProtector and Codec supply real encryption with a key in a test
 * folder. The list tests run calls in sequence on one DvrChannelList, so an expected screen
 * follows from the ticks made before it. The file tests turn rows into comma-separated lines and
 * back through the codec, and check that a refused save leaves the earlier file readable.
 */
#include "viewer/channels/channel_list.h"

#include "platform/data_protection.h"
#include "tests/support/test_environment.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace viewer;

namespace {

// The defaults make a row that Add accepts: port 80 and a non-empty password. The channel counts
// from 0, so 0 to 3 are the usable values, and the user type stays at the struct's own default
// unless a test sets it.
DvrChannelEntry Entry(const QString& name, const QString& address, int channel, bool checked = false, int screen = 0,
                      const QString& password = QStringLiteral("pw")) {
    DvrChannelEntry entry;
    entry.checked = checked;
    entry.cameraName = name;
    entry.screen = screen;
    entry.address = address;
    entry.channel = channel;
    entry.port = QStringLiteral("80");
    entry.password = password;
    return entry;
}

// A codec over a real protector whose key lives in a folder of the test.
PasswordCodec Codec(const platform::DataProtector& protector) {
    // Both lambdas hold their own copy of the protector, so the codec may outlive the argument.
    // Base64 turns the sealed bytes into plain ASCII without commas or line ends, which would
    // otherwise break up a line of the list file. An empty optional from the protector is passed
    // on, so the caller can tell a failure from an empty password.
    PasswordCodec codec;
    codec.protect = [protector](const QString& password) -> std::optional<QString> {
        const auto sealed = protector.Protect(password.toUtf8());
        return sealed ? std::optional(QString::fromLatin1(sealed->toBase64())) : std::nullopt;
    };
    codec.unprotect = [protector](const QString& field) -> std::optional<QString> {
        const auto plain = protector.Unprotect(QByteArray::fromBase64(field.toLatin1()));
        return plain ? std::optional(QString::fromUtf8(*plain)) : std::nullopt;
    };
    return codec;
}

// Constructing a protector writes no key; the first Protect does. Protectors made under different
// folder names therefore have different keys.
platform::DataProtector MakeProtector(const char* folder) {
    return platform::DataProtector(
        QString::fromStdString((testing_support::MakeTempDir(folder) / "protection.key").string()));
}

std::vector<int> Screens(const DvrChannelList& list) {
    std::vector<int> screens;
    // A ticked row gives its screen as it is. An unticked one gives -100 less its screen: -100
    // when it holds none, -104 if it still holds screen 4. A plain 0 would mean a ticked row
    // without a screen.
    for (const auto& row : list.Rows())
        screens.push_back(row.checked ? row.screen : -row.screen - 100);  // unticked rows stand out
    return screens;
}

}  // namespace

TEST(DataProtection, SealsForTheKeyOwnerOnly) {
    const auto protector = MakeProtector("protect");
    const auto sealed = protector.Protect("secret");
    ASSERT_TRUE(sealed);
    EXPECT_FALSE(sealed->contains("secret"));
    EXPECT_EQ(protector.Unprotect(*sealed), QByteArray("secret"));
    // Each sealing is different; both open.
    const auto again = protector.Protect("secret");
    EXPECT_NE(*again, *sealed);
    EXPECT_EQ(protector.Unprotect(*again), QByteArray("secret"));
    // The key file is the user's alone.
    struct stat status {};
    ASSERT_EQ(::stat(protector.KeyFile().toLocal8Bit().constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // Changed bytes, another key, and short or empty data are refused.
    QByteArray changed = *sealed;
    // XOR with 1 flips a single bit, so the byte surely differs from before, and that one bit has
    // to be enough for a refusal.
    changed[changed.size() - 20] = static_cast<char>(changed[changed.size() - 20] ^ 1);
    EXPECT_FALSE(protector.Unprotect(changed));
    EXPECT_FALSE(MakeProtector("other").Unprotect(*sealed));
    EXPECT_FALSE(protector.Unprotect(sealed->left(10)));
    EXPECT_FALSE(protector.Unprotect({}));
    // Sealing nothing still gives data that opens, to an empty array. Callers must test the
    // optional and not the length of its contents, because empty input on the line above is a
    // refusal.
    EXPECT_EQ(protector.Unprotect(*protector.Protect({})), QByteArray());
}

TEST(DataProtection, AKeyOthersCanReadIsNotUsedNorReplaced) {
    const auto protector = MakeProtector("loose-key");
    ASSERT_TRUE(protector.Protect("x"));
    ASSERT_EQ(::chmod(protector.KeyFile().toLocal8Bit().constData(), 0644), 0);
    // Mode 0644 lets the group and others read the key, and Protect then fails instead of making a
    // new one. Replacing the key would leave passwords sealed with the old one impossible to open.
    EXPECT_FALSE(protector.Protect("x"));
    EXPECT_TRUE(QFile::exists(protector.KeyFile()));
    // Unprotecting never makes a key.
    const auto fresh = MakeProtector("no-key");
    EXPECT_FALSE(fresh.Unprotect(QByteArray(40, '\1')));
    EXPECT_FALSE(QFile::exists(fresh.KeyFile()));
}

TEST(ChannelList, AddRefusesIncompleteAndDuplicateRows) {
    DvrChannelList list;
    EXPECT_EQ(list.Add(Entry("Gate", "10.0.0.5", 1, true, 3)), DvrChannelList::AddResult::Added);
    EXPECT_TRUE(list.IsScreenTaken(3));
    struct Case {
        const char* name;
        DvrChannelEntry entry;
        DvrChannelList::AddResult result;
    };
    // The cases share the list that already holds Gate, so their order counts. A duplicate is the
    // same address with the same channel; the name plays no part. Addresses are compared letter by
    // letter, so the two spellings of the host name are two different rows.
    const Case cases[] = {
        {"same address and channel", Entry("Other", "10.0.0.5", 1), DvrChannelList::AddResult::Duplicate},
        {"other channel", Entry("Gate2", "10.0.0.5", 2), DvrChannelList::AddResult::Added},
        {"address differs in case", Entry("Gate3", "dvr.example", 1), DvrChannelList::AddResult::Added},
        {"case is a different text", Entry("Gate4", "DVR.example", 1), DvrChannelList::AddResult::Added},
        {"empty password", Entry("Cam", "10.0.0.6", 0, false, 0, ""), DvrChannelList::AddResult::Incomplete},
        {"empty name", Entry("", "10.0.0.6", 0), DvrChannelList::AddResult::Incomplete},
        {"address with a path", Entry("Cam", "10.0.0.6/x", 0), DvrChannelList::AddResult::Incomplete},
        {"name of 13", Entry("ABCDEFGHIJKLM", "10.0.0.6", 0), DvrChannelList::AddResult::Incomplete},
        {"channel 4", Entry("Cam", "10.0.0.6", 4), DvrChannelList::AddResult::Incomplete},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.Add(c.entry), c.result) << c.name;
    // Gate and the three added cases make 4; the refused rows leave nothing behind.
    EXPECT_EQ(list.Count(), 4);
}

TEST(ChannelList, TicksTakeTheLowestFreeScreenAndGiveItBack) {
    DvrChannelList list;
    list.Add(Entry("A", "a", 0, true, 1));
    list.Add(Entry("B", "b", 0, true, 2));
    list.Add(Entry("C", "c", 0, true, 4));
    list.Add(Entry("D", "d", 0));
    // Screens 1, 2 and 4 are held by the first three rows, so the lowest free one is 3 and not the
    // 5 that follows the highest.
    EXPECT_EQ(list.SetTicked(3, true), DvrChannelList::TickResult::Done);
    EXPECT_EQ(list.Rows()[3].screen, 3);
    EXPECT_TRUE(list.IsScreenTaken(3));
    // Unticking gives the screen back, and the next tick takes it again.
    list.SetTicked(1, false);
    // Screen 0 stands for no screen.
    EXPECT_EQ(list.Rows()[1].screen, 0);
    EXPECT_FALSE(list.IsScreenTaken(2));
    list.SetTicked(1, true);
    EXPECT_EQ(list.Rows()[1].screen, 2);
}

TEST(ChannelList, ASeventeenthTickIsUndone) {
    DvrChannelList list;
    // The addresses differ, so no row is refused as a duplicate, and 17 rows are one more than
    // there are screens.
    for (int row = 0; row < 17; ++row)
        list.Add(Entry(QStringLiteral("C%1").arg(row), QStringLiteral("10.0.0.%1").arg(row), 0));
    for (int row = 0; row < 16; ++row)
        ASSERT_EQ(list.SetTicked(row, true), DvrChannelList::TickResult::Done);
    // The sixteen ticks have used up the screens, so the last tick finds none. The row has to end
    // as it began, unticked and with screen 0.
    EXPECT_EQ(list.SetTicked(16, true), DvrChannelList::TickResult::MaxExceeded);
    EXPECT_FALSE(list.Rows()[16].checked);
    EXPECT_EQ(list.Rows()[16].screen, 0);
    EXPECT_EQ(list.TickedCount(), 16);

    // With a ticked row that has no screen, the seventeenth tick had found one free: it is
    // given back with the tick.
    DvrChannelList loose;
    // This row counts as ticked but occupies no screen, which lets the number of ticks and the
    // number of taken screens drift apart.
    loose.Add(Entry("S", "s", 0, true, 0));
    for (int row = 0; row < 16; ++row)
        loose.Add(Entry(QStringLiteral("C%1").arg(row), QStringLiteral("10.0.0.%1").arg(row), 0));
    // Fifteen ticks take screens 1 to 15. With the row above, that makes 16 ticked rows while
    // screen 16 is still free.
    for (int row = 1; row < 16; ++row)
        loose.SetTicked(row, true);
    EXPECT_EQ(loose.SetTicked(16, true), DvrChannelList::TickResult::MaxExceeded);
    // Were the screen kept after the refusal, 16 would be marked as taken with no row showing it.
    EXPECT_FALSE(loose.IsScreenTaken(16));
}

TEST(ChannelList, ChoosingAScreenTakesItFromAnotherRow) {
    DvrChannelList list;
    list.Add(Entry("A", "a", 0, true, 2));
    list.Add(Entry("B", "b", 0, true, 5));
    list.Add(Entry("C", "c", 0));
    // Screen 5 for the row that showed 2: the other row loses 5, screen 2 is free again.
    list.ChooseScreen(0, 5);
    // Row 0 shows 5, and the row that had it is unticked with screen 0, hence -100. The third row
    // was never ticked.
    EXPECT_EQ(Screens(list), (std::vector<int>{5, -100, -100}));
    EXPECT_FALSE(list.IsScreenTaken(2));
    // Only 5 is in use now, so this row gets 1 and the next tick gets 2. A row that lost its
    // screen does not get the old one back.
    list.SetTicked(2, true);
    EXPECT_EQ(list.Rows()[2].screen, 1);
    list.SetTicked(1, true);
    EXPECT_EQ(list.Rows()[1].screen, 2);
    // A free screen: taken, the row ticked, the old one given back.
    list.ChooseScreen(2, 9);
    EXPECT_EQ(Screens(list), (std::vector<int>{5, 2, 9}));
    EXPECT_FALSE(list.IsScreenTaken(1));
    // 0 unticks and gives back; -1 and out-of-range choices change nothing.
    list.ChooseScreen(2, 0);
    EXPECT_EQ(Screens(list), (std::vector<int>{5, 2, -100}));
    EXPECT_FALSE(list.IsScreenTaken(9));
    // -1 is what the cell editor reports when it is cancelled, 17 is past the last screen, and row
    // 7 is past the three rows here.
    list.ChooseScreen(1, -1);
    list.ChooseScreen(1, 17);
    list.ChooseScreen(7, 3);
    EXPECT_EQ(Screens(list), (std::vector<int>{5, 2, -100}));
}

TEST(ChannelList, ModifyAndRemove) {
    DvrChannelList list;
    list.Add(Entry("A", "a", 0, true, 4));
    list.Add(Entry("B", "b", 1, false, 0, "bpw"));
    // These fields are unticked and name screen 0, yet the modified row keeps its own screen 4.
    DvrChannelEntry fields = Entry("A2", "a2", 3, false, 0, "new");
    // An empty port does not make the fields incomplete; Modify stores 80 for it.
    fields.port.clear();
    fields.userType = UserType::User;
    EXPECT_EQ(list.Modify(0, fields), DvrChannelList::ModifyResult::Modified);
    const DvrChannelEntry& row = list.Rows()[0];
    EXPECT_EQ(row.cameraName, "A2");
    EXPECT_EQ(row.port, "80");
    EXPECT_EQ(row.userType, UserType::User);
    EXPECT_FALSE(row.checked);
    EXPECT_EQ(row.screen, 4);  // the screen stays, and stays taken
    EXPECT_TRUE(list.IsScreenTaken(4));
    EXPECT_EQ(list.Rows()[1].password, "bpw");

    // Row 1 already has this address and channel, so row 0 may not take them.
    EXPECT_EQ(list.Modify(0, Entry("X", "b", 1)), DvrChannelList::ModifyResult::Duplicate);
    // A row is not compared with itself, so a new password under an unchanged address and channel
    // is accepted.
    EXPECT_EQ(list.Modify(1, Entry("B", "b", 1, false, 0, "chg")), DvrChannelList::ModifyResult::Modified);
    EXPECT_EQ(list.Modify(-1, Entry("X", "x", 1)), DvrChannelList::ModifyResult::NoRow);
    EXPECT_EQ(list.Modify(0, Entry("X", "x", 1, false, 0, "")), DvrChannelList::ModifyResult::Incomplete);

    // Removing a row gives its screen back even when the row is unticked, as this one is since the
    // Modify. The other row moves up to index 0, which is why removing index 1 fails afterwards.
    EXPECT_TRUE(list.Remove(0));
    EXPECT_FALSE(list.IsScreenTaken(4));
    EXPECT_FALSE(list.Remove(1));
    EXPECT_EQ(list.Count(), 1);
}

TEST(ChannelList, ConnectionsOfTickedRowsWithScreens) {
    DvrChannelList list;
    list.Add(Entry("Two", "10.0.0.2", 1, true, 2, "p2"));
    list.Add(Entry("Nine", "10.0.0.9", 3, true, 9, "p9"));
    list.Add(Entry("Off", "10.0.0.3", 0, false, 3));
    list.Add(Entry("None", "10.0.0.4", 0, true, 0));
    const ScreenConnectionTable table = list.Connections();
    // A screen's slot is its number less one: screens 2 and 9 fill slots 1 and 8. The unticked row
    // and the ticked row with screen 0 get no slot, and an unused slot has an empty address.
    for (int slot = 0; slot < kScreenCount; ++slot)
        EXPECT_EQ(table.address[slot].isEmpty(), slot != 1 && slot != 8) << slot;
    EXPECT_EQ(table.cameraName[1], "Two");
    // The table holds channels as text counted from 1, so channel 1 of the row becomes "2" and
    // channel 3 becomes "4".
    EXPECT_EQ(table.channel[1], "2");
    EXPECT_EQ(table.channel[8], "4");
    EXPECT_EQ(table.userType[8], "0");
    EXPECT_EQ(table.password[8], "p9");
    EXPECT_EQ(table.port[8], "80");
}

TEST(ChannelListFile, LinesAreReadAsTheDialogWritesThem) {
    const auto protector = MakeProtector("lines");
    const PasswordCodec codec = Codec(protector);
    const QString sealed = *codec.protect("gpw");
    struct Case {
        const char* name;
        QByteArray line;
        bool sound;
    };
    // A line holds the tick, name, screen, address, channel, port, user type and password, in that
    // order. Neither "abc" nor the foreign sealed text opens with this codec, yet the reader takes
    // the short one as a clear password and counts the long one as damage, so an unreadable
    // password never becomes a login text.
    const Case cases[] = {
        {"protected password", "1,Gate,3,10.0.0.5,1,8080,0," + sealed.toLatin1(), true},
        {"old clear password", "0,Yard,0,dvr-2.local,3,80,1,abc", true},
        {"more than eight values", "0,Yard,0,dvr,3,80,1,abc,extra,more", true},
        {"empty screen field shifts the values", "1,Gate,,10.0.0.5,1,8080,0,abc", false},
        {"seven values", "1,Gate,3,10.0.0.5,1,8080,0", false},
        {"channel 4", "1,Gate,3,10.0.0.5,4,8080,0,abc", false},
        {"screen 17", "1,Gate,17,10.0.0.5,1,8080,0,abc", false},
        {"checked 2", "2,Gate,3,10.0.0.5,1,8080,0,abc", false},
        {"user type 2", "1,Gate,3,10.0.0.5,1,8080,2,abc", false},
        {"name of 13", "1,ABCDEFGHIJKLM,3,10.0.0.5,1,8080,0,abc", false},
        {"address with a slash", "1,Gate,3,10.0.0.5/cgi,1,8080,0,abc", false},
        {"port of letters", "1,Gate,3,10.0.0.5,1,80a,0,abc", false},
        {"foreign protected password", "1,Gate,3,10.0.0.5,1,80,0," +
                                           Codec(MakeProtector("foreign")).protect("x")->toLatin1(), false},
        {"not UTF-8", "1,G\xff,3,10.0.0.5,1,80,0,abc", false},
        {"control character", "1,G\x01,3,10.0.0.5,1,80,0,abc", false},
    };
    for (const Case& c : cases) {
        const ChannelListReading reading = ParseChannelList(c.line + "\r\n", codec);
        // A damaged line gives no partly filled row: it is left out whole and counted once.
        EXPECT_EQ(reading.entries.size(), c.sound ? 1u : 0u) << c.name;
        EXPECT_EQ(reading.damagedLines, c.sound ? 0 : 1) << c.name;
    }
    const auto gate = ParseChannelList("1,Gate,3,10.0.0.5,1,8080,0," + sealed.toLatin1() + "\n", codec);
    ASSERT_EQ(gate.entries.size(), 1u);
    // The file keeps the channel counted from 0, unlike the connection table, so the 1 in the line
    // is channel 1 of the entry.
    DvrChannelEntry expected = Entry("Gate", "10.0.0.5", 1, true, 3, "gpw");
    expected.port = "8080";
    EXPECT_EQ(gate.entries[0], expected);
    // Blank lines and a last line without an end are fine.
    const auto two = ParseChannelList("\r\n0,A,0,a,0,80,0,p\n\n0,B,0,b,0,80,1,q", codec);
    EXPECT_EQ(two.entries.size(), 2u);
    EXPECT_FALSE(two.IsDamaged());
    // A file one byte over the limit is reported through a flag of its own.
    EXPECT_TRUE(ParseChannelList(QByteArray(kMaxChannelListBytes + 1, 'a'), codec).tooLarge);
}

TEST(ChannelListFile, SavedFilesReadBackWithPasswordsProtected) {
    const auto protector = MakeProtector("round-trip");
    const PasswordCodec codec = Codec(protector);
    const QString path = QString::fromStdString((testing_support::MakeTempDir("list") / "MultiIPList.db").string());
    std::vector<DvrChannelEntry> rows = {Entry("Gate", "10.0.0.5", 1, true, 3, "s%1e"), Entry("Yard%2", "yard", 0)};
    rows[1].userType = UserType::User;  // "%1" and "%2" in texts are what a chain of arg() would replace
    // The highest port number there is has to survive the round trip.
    rows[1].port = "65535";
    ASSERT_TRUE(SaveChannelListFile(path, rows, codec));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    EXPECT_FALSE(text.contains("s%1e"));
    // The comparison stops before the password, because sealing the same text twice gives
    // different bytes.
    EXPECT_TRUE(text.startsWith("1,Gate,3,10.0.0.5,1,80,0,"));
    EXPECT_TRUE(text.endsWith("\r\n"));
    EXPECT_EQ(text.count("\r\n"), 2);
    const auto reading = LoadChannelListFile(path, codec);
    EXPECT_FALSE(reading.IsDamaged());
    // Whole rows are compared in order, so this also covers the user type and the passwords after
    // they are opened again.
    EXPECT_EQ(reading.entries, rows);

    // Owner-only and read-only between saves; the next save still succeeds.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
    // With one row fewer, the second save has different contents, so reading them back proves that
    // the read-only file really was replaced.
    rows.pop_back();
    ASSERT_TRUE(SaveChannelListFile(path, rows, codec));
    EXPECT_EQ(LoadChannelListFile(path, codec).entries, rows);

    // Without a way to protect a password nothing is written, and the file stays whole.
    PasswordCodec broken = codec;
    broken.protect = [](const QString&) { return std::nullopt; };
    // The save must fail before it touches the file: the row from the last good save is still what
    // loads.
    EXPECT_FALSE(SaveChannelListFile(path, {Entry("New", "new", 0)}, broken));
    EXPECT_EQ(LoadChannelListFile(path, codec).entries, rows);
    // A missing file is an empty list.
    EXPECT_TRUE(LoadChannelListFile(path + ".none", codec).entries.empty());
}

TEST(ChannelListFile, AFailedSaveLeavesThePreviousFile) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "a folder's write protection does not hold for root";
    const auto protector = MakeProtector("failed-save");
    const PasswordCodec codec = Codec(protector);
    const auto folder = testing_support::MakeTempDir("locked");
    const QString path = QString::fromStdString((folder / "MultiIPList.db").string());
    const std::vector<DvrChannelEntry> rows = {Entry("A", "a", 0)};
    ASSERT_TRUE(SaveChannelListFile(path, rows, codec));
    // Mode 0500 lets the folder be read and entered, but nothing in it can be created, renamed or
    // removed. The first save needed to happen before this.
    ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    // This is an EXPECT so that a failure still reaches the line that unlocks the folder; an
    // ASSERT would leave it locked.
    EXPECT_FALSE(SaveChannelListFile(path, {Entry("B", "b", 0)}, codec));
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(LoadChannelListFile(path, codec).entries, rows);
}
