/*
 * Runs CDiskInfoDlg against made-up drives and checks its texts, bar geometry, messages and
 * closing. FakeDrives supplies the two functions the dialog is built with, one for a drive's space
 * and one for the list of drives. Both read the live object, so a test can take drives away while
 * the dialog is open. MessageInterceptor collects the message texts, which lets the tests count
 * how often the user is told of a failure.
 */
#include "media/app/disk_info_dlg.h"
#include "platform/message_box.h"
#include "tests/media/skin/skin_test_support.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace media;

namespace {

// Drives as a test wants them: "/" and "/home" answer, "/media/cdrom" is an empty drive.
struct FakeDrives {
    // Total bytes first, then free bytes. A drive without an entry is unavailable, even if it is
    // in the list below.
    std::map<QString, DriveSpace> spaces = {
        {"/", {1'000'000'000, 250'000'000}},
        {"/home", {4'000'000'000, 3'000'000'000}},
    };
    QStringList list = {"/", "/home", "/media/cdrom"};
    int queries = 0;

    // The function keeps a pointer to this object, so the FakeDrives must outlive the dialog. The
    // tests declare it first, which destroys it last.
    DriveSpaceQuery Query() {
        return [this](const QString& drive) -> std::optional<DriveSpace> {
            // Counted before the lookup, so failed queries count too.
            ++queries;
            const auto it = spaces.find(drive);
            if (it == spaces.end())
                return std::nullopt;
            return it->second;
        };
    }
    DriveLister Lister() {
        return [this] { return list; };
    }
};

QString Text(CDiskInfoDlg& dialog, int id) { return dialog.Control(id)->text(); }

}  // namespace

TEST(DiskInfoDlg, OpensOnTheSystemDriveWithItsFigures) {
    FakeDrives drives;
    drives.list = {"/home", "/", "/media/cdrom"};  // the system drive need not come first
    CDiskInfoDlg dialog(DiskDialogVariant::Monitor(), nullptr, drives.Query(), drives.Lister());
    dialog.EnsureInitialised();
    EXPECT_EQ(dialog.DriveCombo()->currentText(), QStringLiteral("/"));
    EXPECT_EQ(dialog.size(), QSize(400, 240));
    EXPECT_EQ(Text(dialog, 1027), QStringLiteral("Total Space : 976,562  KByte"));
    // Used is the difference of the two rounded figures: 976,562 - 244,140 = 732,422. Dividing the
    // 750,000,000 used bytes by 1024 and rounding down would give 732,421.
    EXPECT_EQ(Text(dialog, 1028), QStringLiteral("Used Space : 732,422  KByte"));
    EXPECT_EQ(Text(dialog, 1029), QStringLiteral("Free Space : 244,140  KByte"));
    EXPECT_EQ(Text(dialog, 1025), QStringLiteral("75 %"));
    EXPECT_EQ(Text(dialog, 1026), QStringLiteral("25 %"));
    // The bar is 350 pixels wide: 75 % is 262.5, rounded up to 263. The free part takes the
    // remaining 87 and starts at 20 + 263 = 283.
    EXPECT_EQ(dialog.Control(1025)->geometry(), QRect(20, 150, 263, 20));
    EXPECT_EQ(dialog.Control(1026)->geometry(), QRect(283, 150, 87, 20));
    EXPECT_EQ(Text(dialog, 1023), QStringLiteral("Used"));
    EXPECT_TRUE(dialog.Control(1025)->font().bold());
}

TEST(DiskInfoDlg, AnUnavailableDriveFallsBackToTheSystemDriveOnce) {
    FakeDrives drives;
    CDiskInfoDlg dialog(DiskDialogVariant::Monitor(), nullptr, drives.Query(), drives.Lister());
    dialog.EnsureInitialised();
    platform::MessageInterceptor messages;
    // Changing the index makes the combo box signal its change, as a user's choice would, and the
    // figures follow.
    dialog.DriveCombo()->setCurrentIndex(1);  // /home
    EXPECT_EQ(Text(dialog, 1027), QStringLiteral("Total Space : 3,906,250  KByte"));
    EXPECT_TRUE(messages.Texts().isEmpty());

    dialog.DriveCombo()->setCurrentIndex(2);  // the empty drive
    EXPECT_EQ(messages.Texts(), QStringList{"The selected drive is unavailable!!"});
    // The fallback moves the combo box as well, so the drive shown and the figures stay together.
    EXPECT_EQ(dialog.DriveCombo()->currentText(), QStringLiteral("/"));
    EXPECT_EQ(Text(dialog, 1027), QStringLiteral("Total Space : 976,562  KByte"));
}

TEST(DiskInfoDlg, WhenEveryDriveFailsTheMessageShowsOnce) {
    FakeDrives drives;
    CDiskInfoDlg dialog(DiskDialogVariant::Monitor(), nullptr, drives.Query(), drives.Lister());
    dialog.EnsureInitialised();
    // Cleared only after the dialog has opened normally, so the fallback to the system drive fails
    // too. That second failure must neither show another message nor start another fallback.
    drives.spaces.clear();  // the system drive is gone as well
    platform::MessageInterceptor messages;
    // Opening the dialog has already queried a drive, so the count starts afresh here.
    drives.queries = 0;
    dialog.DriveCombo()->setCurrentIndex(1);
    EXPECT_EQ(messages.Texts().size(), 1);
    EXPECT_EQ(drives.queries, 2);  // the chosen drive, then the system drive, and no more
    EXPECT_EQ(dialog.DriveCombo()->currentText(), QStringLiteral("/"));
    // The figures of the drive shown before must not stay behind under a drive that failed.
    EXPECT_TRUE(Text(dialog, 1027).isEmpty());

    // Opening on a failing system drive: one message, nothing else asked.
    messages.Clear();
    drives.queries = 0;
    CDiskInfoDlg failing(DiskDialogVariant::Monitor(), nullptr, drives.Query(), drives.Lister());
    failing.EnsureInitialised();
    EXPECT_EQ(messages.Texts().size(), 1);
    // The system drive is itself the fallback, so there is no second drive to try.
    EXPECT_EQ(drives.queries, 1);
}

TEST(DiskInfoDlg, OkClosesTheDialog) {
    FakeDrives drives;
    CDiskInfoDlg dialog(DiskDialogVariant::Monitor(), nullptr, drives.Query(), drives.Lister());
    dialog.show();
    // Guards the click further down, which would otherwise be sent to a null button.
    ASSERT_NE(dialog.Skin()->ButtonById(763), nullptr);
    QTest::keyClick(&dialog, Qt::Key_Escape);  // swallowed
    // Neither key may close the dialog; the click on the button does, with Accepted as the result.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(dialog.Skin()->ButtonById(763), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.IsClosing());
}

TEST(DiskInfoDlg, MainWindowBar) {
    FakeDrives drives;
    drives.spaces["/"] = {1'000'000'000, 750'000'000};
    QWidget window;
    // The window owns both labels as their parent and deletes them.
    auto* used = new QLabel(&window);
    auto* free = new QLabel(&window);
    EXPECT_TRUE(CDiskInfoDlg::ShowSystemDriveUsage(used, free, DiskDialogVariant::Monitor(), drives.Query()));
    // A bar of 162 pixels from x = 689: 25 % is 40.5, rounded up to 41, so the free part starts at
    // 730 and takes 121.
    EXPECT_EQ(used->geometry(), QRect(689, 144, 41, 18));
    EXPECT_EQ(free->geometry(), QRect(730, 144, 121, 18));
    EXPECT_EQ(used->text(), QStringLiteral("25 %"));
    EXPECT_EQ(free->text(), QStringLiteral("75 %"));
    EXPECT_TRUE(CDiskInfoDlg::ShowSystemDriveUsage(used, free, DiskDialogVariant::Viewer(), drives.Query()));
    // The same share on a bar of 120 pixels from x = 874 gives 30 and 90.
    EXPECT_EQ(used->geometry(), QRect(874, 154, 30, 18));
    EXPECT_EQ(free->geometry(), QRect(904, 154, 90, 18));

    drives.spaces.clear();
    platform::MessageInterceptor messages;
    // On failure the function returns false after one message and leaves the labels as they were.
    EXPECT_FALSE(CDiskInfoDlg::ShowSystemDriveUsage(used, free, DiskDialogVariant::Monitor(), drives.Query()));
    EXPECT_EQ(messages.Texts(), QStringList{"The selected drive is unavailable!!"});
    EXPECT_EQ(used->text(), QStringLiteral("25 %"));  // nothing else changes
}

// A small share is a narrow part of the bar: its percent still shows whole, in bold.
TEST(DiskInfoDlg, APercentFitsItsPartOfTheBar) {
    FakeDrives drives;
    QWidget window;
    auto* used = new QLabel(&window);
    auto* free = new QLabel(&window);
    for (const auto& variant : {DiskDialogVariant::Monitor(), DiskDialogVariant::Viewer()}) {
        // Free shares of 20, 50 and 80 %. The tightest case is 20 % of the 120-pixel bar, where
        // the text has 24 pixels.
        for (const std::uint64_t freeBytes : {200'000'000ull, 500'000'000ull, 800'000'000ull}) {
            drives.spaces["/"] = {1'000'000'000, freeBytes};
            ASSERT_TRUE(CDiskInfoDlg::ShowSystemDriveUsage(used, free, variant, drives.Query()));
            for (QLabel* part : {used, free}) {
                // Measured in the font the label ends up with, since the width needed depends on
                // it.
                EXPECT_LE(QFontMetrics(part->font()).horizontalAdvance(part->text()), part->width())
                    << part->text().toStdString() << " in " << part->width() << " pixels";
                EXPECT_EQ(part->font().weight(), QFont::Bold);
            }
        }
    }
}

TEST(DiskInfoDlg, Screenshots) {
    const struct {
        const DiskDialogVariant& variant;
        const char* library;
        const char* name;
        const char* total;
    } shots[] = {
        {DiskDialogVariant::Monitor(), "TAVO_4CH_LangEng.DLL", "disk-space-TAVO_4CH-Eng", "Total Space"},
        {DiskDialogVariant::Monitor(), "TAVO_4CH_LangKor.DLL", "disk-space-TAVO_4CH-Kor", "전체 용량"},
        {DiskDialogVariant::Viewer(), "Brenlo_4CH_LangGerman.DLL", "disk-space-Brenlo_4CH-German", "Gesamtspeicher"},
    };
    for (const auto& shot : shots) {
        // Set up before the dialog is built, because the dialog's texts are expected in this
        // library's language. It lasts for one pass of the loop.
        skin_test::ScopedResources resources(skin_test::LoadLibrary(QString::fromLatin1(shot.library)));
        FakeDrives drives;
        drives.spaces["/"] = {512'110'190'592, 187'904'819'200};
        CDiskInfoDlg dialog(shot.variant, nullptr, drives.Query(), drives.Lister());
        dialog.show();
        // Only the start is compared, as the figure follows the caption. The caption needs
        // fromUtf8 because one of them is Korean, which Latin-1 cannot hold.
        EXPECT_TRUE(Text(dialog, shot.variant.totalTextId).startsWith(QString::fromUtf8(shot.total)));
        EXPECT_FALSE(Text(dialog, shot.variant.usedLegendId).isEmpty());
        EXPECT_FALSE(Text(dialog, shot.variant.freeLegendId).isEmpty());
        skin_test::SaveScreenshot(skin_test::Render(dialog), QString::fromLatin1(shot.name));
    }
}
