/*
 * Checks the calculations behind the disk displays: the free-space limit, the split of the usage
 * bar, the grouping of digits and the choice of drives from a mount table. Those tests work on
 * fixed values and touch no disk. The DiskSpace tests then query the real file system under the
 * test root, where the figures are unknown, so they compare results with each other instead of
 * with constants.
 */
#include "media/app/disk_space.h"
#include "media/app/disk_usage.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace media;

namespace {
constexpr std::uint64_t MiB = 1024 * 1024;
constexpr std::uint64_t GiB = 1024 * MiB;
}  // namespace

// Free space is cut to whole MiB and must then exceed 50, so 51 MiB less one byte still counts as
// 50 and fails. The values from 4 GiB up catch a cut to 32 bits, which would turn 4 GiB into 0,
// and the largest value catches a signed reading, which would make it -1.
TEST(DiskUsage, FreeSpaceTest) {
    const struct {
        std::uint64_t freeBytes;
        bool enough;
    } cases[] = {
        {0, false},
        {50 * MiB, false},
        {50 * MiB + 1, false},  // rounded down to 50 MiB
        {51 * MiB - 1, false},
        {51 * MiB, true},
        {4 * GiB, true},
        {4 * GiB + 17, true},
        {~std::uint64_t{0}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsEnoughFreeSpace(c.freeBytes), c.enough) << c.freeBytes;
}

TEST(DiskUsage, BarsAndAmounts) {
    const struct {
        DriveSpace space;
        int width;
        // In order: used width, free width, used percent, free percent. The two widths add up to
        // the bar: of 350 pixels at 75 %, used gets 262.5 rounded up to 263 and free the other 87.
        UsageBar bar;
    } cases[] = {
        // The disk dialog's 350-pixel bar and the main windows' 162- and 120-pixel bars.
        {{1'000'000'000, 250'000'000}, 350, {263, 87, 75, 25}},
        {{1'000'000'000, 750'000'000}, 162, {41, 121, 25, 75}},
        {{1'000'000'000, 750'000'000}, 120, {30, 90, 25, 75}},
        {{1'000'000'000, 0}, 350, {350, 0, 100, 0}},
        {{1'000'000'000, 1'000'000'000}, 350, {0, 350, 0, 100}},
        {{99'999, 50'000}, 350, {350, 0, 100, 0}},         // under 100,000 bytes: shown full
        {{0, 0}, 350, {350, 0, 100, 0}},
        {{1'000'000'000, 5'000'000'000}, 350, {0, 350, 0, 100}},  // free beyond total: never past the bar
        {{1'000'000'000, 250'000'000}, 0, {0, 0, 0, 0}},  // no width, no division
        {{1'000'000'000, 250'000'000}, -5, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const UsageBar bar = ComputeUsageBar(c.space, c.width);
        EXPECT_EQ(bar.usedWidth, c.bar.usedWidth) << c.space.totalBytes << "/" << c.space.freeBytes << "/" << c.width;
        EXPECT_EQ(bar.freeWidth, c.bar.freeWidth) << c.space.totalBytes << "/" << c.space.freeBytes << "/" << c.width;
        EXPECT_EQ(bar.usedPercent, c.bar.usedPercent) << c.space.totalBytes << "/" << c.space.freeBytes;
        EXPECT_EQ(bar.freePercent, c.bar.freePercent) << c.space.totalBytes << "/" << c.space.freeBytes;
    }
    const DriveAmounts amounts = ComputeAmounts({1'000'000'000, 250'000'000});
    EXPECT_EQ(FormatThousands(amounts.totalKiB), QStringLiteral("976,562"));
    EXPECT_EQ(FormatThousands(amounts.usedKiB), QStringLiteral("732,422"));
    EXPECT_EQ(FormatThousands(amounts.freeKiB), QStringLiteral("244,140"));
    // 1 KiB less 4 KiB would wrap round to a huge unsigned number; used must stop at 0.
    EXPECT_EQ(ComputeAmounts({1024, 4096}).usedKiB, 0u);  // a drive that lies about its free space
    EXPECT_EQ(FormatThousands(0), QStringLiteral("0"));
    EXPECT_EQ(FormatThousands(999), QStringLiteral("999"));
    EXPECT_EQ(FormatThousands(1000), QStringLiteral("1,000"));
    // The largest 64-bit value, with a leading group of only two digits.
    EXPECT_EQ(FormatThousands(18446744073709551615ull), QStringLiteral("18,446,744,073,709,551,615"));
}

TEST(DiskUsage, DrivesFromTheMountTable) {
    const QByteArray table =
        "sysfs /sys sysfs rw,nosuid 0 0\n"
        "proc /proc proc rw 0 0\n"
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n"
        "tmpfs /run/user/1000 tmpfs rw 0 0\n"
        "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
        "garbage\n"
        "/dev/sda2 /home ext4 rw 0 0\n";
    // The second field of a line is the mount point, in which \040 is an octal escape for a space.
    // The sysfs and proc lines are dropped, the tmpfs one stays, and a line with a single word
    // gives nothing. The repeated /home is still there at this stage.
    const QStringList points = ParseMountPoints(table);
    EXPECT_EQ(points, (QStringList{"/", "/media/usb stick", "/home", "/run/user/1000", "/media/cdrom", "/home"}));
    const QStringList writable = {"/home", "/media/usb stick", "/run/user/1000"};
    // After the system drive the result is in alphabetical order, with the second /home gone.
    const QStringList drives = ChooseDrives(points, [&](const QString& point) { return writable.contains(point); });
    // The system drive first, even where the user cannot write; the read-only disc left out.
    EXPECT_EQ(drives, (QStringList{"/", "/home", "/media/usb stick", "/run/user/1000"}));
    // Without mount points the system drive is still offered, and the empty predicate must not be
    // called for it.
    EXPECT_EQ(ChooseDrives({}, {}), QStringList{"/"});
}

TEST(DiskSpace, QueriesTheRealFileSystem) {
    const auto space = QueryDriveSpace(QString::fromStdString(testing_support::TestRoot().string()));
    ASSERT_TRUE(space);
    EXPECT_GT(space->totalBytes, 0u);
    EXPECT_LE(space->freeBytes, space->totalBytes);
    EXPECT_FALSE(QueryDriveSpace(QStringLiteral("/no/such/folder/anywhere")));
    EXPECT_FALSE(QueryDriveSpace(QString()));
    EXPECT_FALSE(HasFreeDiskSpaceAt(QStringLiteral("/no/such/folder/anywhere")));  // a failed query means full
    // The verdicts are compared, not the byte counts, which can change between the two queries.
    EXPECT_EQ(HasFreeDiskSpace(), IsEnoughFreeSpace(space->freeBytes));  // the data folder is under the test root
    // value(0) gives an empty string for an empty list, so that case fails the check instead of
    // reading out of range.
    EXPECT_EQ(ListDrives().value(0), QStringLiteral("/"));
}

TEST(DiskSpace, ANewUsersDataFolderIsMadeForItsFirstCheck) {
    const auto folder = testing_support::TestRoot() / "new-user" / "KTR-204";
    testing_support::ScopedEnv data("KTR_DATA_DIR", folder.string());
    // Asks about the test root, since the new folder beneath it need not exist yet and should
    // share its free space.
    const auto space = QueryDriveSpace(QString::fromStdString(testing_support::TestRoot().string()));
    ASSERT_TRUE(space);
    // This call has to create the folder: a query on a missing path fails, and a failed query
    // counts as a full disk.
    EXPECT_EQ(HasFreeDiskSpace(), IsEnoughFreeSpace(space->freeBytes));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}
