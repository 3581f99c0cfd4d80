#pragma once
// The arithmetic of disk space: whether a drive has room for another recording or
// capture, how the usage bars split, the amounts in KiB, and which mounted file systems
// the disk dialog lists. Plain logic, no widgets and no system calls.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace media {

struct DriveSpace {
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;  // the bytes the user can still write
};

// Free space must exceed 50 MiB once rounded down to whole MiB (so 51 MiB are needed).
constexpr std::uint64_t kMinimumFreeBytes = 0x3200000;
bool IsEnoughFreeSpace(std::uint64_t freeBytes);

struct UsageBar {
    int usedWidth = 0;
    int freeWidth = 0;
    int usedPercent = 0;
    int freePercent = 0;
};
// Splits a bar of `width` pixels between used and free space, in steps of 100,000 bytes
// as the programs always have. A drive smaller than that shows as full; no width, no bar.
UsageBar ComputeUsageBar(const DriveSpace& space, int width);

struct DriveAmounts {
    std::uint64_t totalKiB = 0;
    std::uint64_t usedKiB = 0;
    std::uint64_t freeKiB = 0;
};
DriveAmounts ComputeAmounts(const DriveSpace& space);

// "976,562": decimal with "," between groups of three digits.
QString FormatThousands(std::uint64_t value);

// Mount points from a mount table in the form of /proc/self/mounts (octal escapes such
// as "\040" decoded), leaving out the kernel's own file systems.
QStringList ParseMountPoints(const QByteArray& mountTable);

// The drives the disk dialog offers: the system drive "/" first, then every listed mount
// point the user can write to, each once.
QStringList ChooseDrives(const QStringList& mountPoints, const std::function<bool(const QString&)>& canWrite);

}  // namespace media
