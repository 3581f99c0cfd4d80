/*
 * Computes what the disk dialog and the free-space check show or decide from plain byte counts and
 * the text of a mount table. The byte counts feed three independent results: the yes or no for
 * recording, the bar's split and the KiB amounts. The mount table goes through ParseMountPoints,
 * which filters by file system type, and then ChooseDrives, which removes duplicates and asks the
 * caller's write test.
 */
#include "media/app/disk_usage.h"

#include <algorithm>
#include <set>

namespace media {

namespace {

// File systems that hold no user data: the kernel's views and the like.
const std::set<QString> kPseudoFileSystems = {
    "proc",   "sysfs",     "devtmpfs", "devpts",  "cgroup",   "cgroup2",   "securityfs", "pstore",  "bpf",
    "debugfs", "tracefs",  "configfs", "fusectl", "mqueue",   "hugetlbfs", "autofs",     "binfmt_misc",
    "rpc_pipefs", "nsfs",  "efivarfs", "selinuxfs", "ramfs",  "overlay_internal"};

// Decodes the "\ooo" escapes the kernel writes for blanks and other bytes in paths.
QString Unescape(const QByteArray& field) {
    // Bytes are collected first and read as UTF-8 at the end, so a character escaped as several
    // bytes is put together correctly. "/media/My\040Disk" becomes "/media/My Disk"; a backslash
    // without three octal digits after it stays.
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '7'; })) {
                out.append(static_cast<char>(digits.toInt(nullptr, 8) & 0xFF));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

}  // namespace

bool IsEnoughFreeSpace(std::uint64_t freeBytes) {
    constexpr std::uint64_t kWholeMiB = ~static_cast<std::uint64_t>(0xFFFFF);
    // Clearing the low 20 bits drops the part of a MiB: 53,477,375 bytes, one short of 51 MiB,
    // become exactly 50 MiB and are refused.
    return (freeBytes & kWholeMiB) > kMinimumFreeBytes;
}

UsageBar ComputeUsageBar(const DriveSpace& space, int width) {
    UsageBar bar;
    if (width <= 0)
        return bar;
    const std::uint64_t total = space.totalBytes / 100000;
    const std::uint64_t free = space.freeBytes / 100000;
    std::uint64_t freeWidth = 0;
    // Multiplying before dividing keeps the fraction: 2500 * 350 / 10000 is 87, while dividing
    // first gives 0. The minimum keeps the part inside the bar if free exceeds total.
    if (total != 0)
        freeWidth = std::min<std::uint64_t>(free * static_cast<std::uint64_t>(width) / total, width);
    bar.freeWidth = static_cast<int>(freeWidth);
    bar.usedWidth = width - bar.freeWidth;
    // The factor is 1/width in single precision, as the programs have always rounded it.
    const float factor = 1.0f / static_cast<float>(width);
    // Taken from the rounded pixels, not the bytes, so text and bar agree: 20 free steps of 10000
    // in 350 pixels give 0 free pixels and 100 % used.
    bar.usedPercent = static_cast<int>(static_cast<float>(bar.usedWidth) * factor * 100.0f + 0.5f);
    bar.freePercent = 100 - bar.usedPercent;
    return bar;
}

DriveAmounts ComputeAmounts(const DriveSpace& space) {
    DriveAmounts amounts;
    amounts.totalKiB = space.totalBytes >> 10;
    amounts.freeKiB = space.freeBytes >> 10;
    // The guard keeps the unsigned difference from wrapping to a huge amount.
    amounts.usedKiB = amounts.totalKiB >= amounts.freeKiB ? amounts.totalKiB - amounts.freeKiB : 0;
    return amounts;
}

QString FormatThousands(std::uint64_t value) {
    QString digits = QString::number(value);
    // Working from the right leaves the remaining positions valid: 1234567 gets commas at 4, then
    // 1, giving "1,234,567".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

QStringList ParseMountPoints(const QByteArray& mountTable) {
    QStringList points;
    for (const QByteArray& line : mountTable.split('\n')) {
        // Splitting comes before Unescape; a decoded blank in a path would otherwise break it into
        // two fields.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || fields[1].isEmpty() || !fields[1].startsWith('/'))
            continue;
        if (kPseudoFileSystems.count(QString::fromLatin1(fields[2])))
            continue;
        points << Unescape(fields[1]);
    }
    return points;
}

QStringList ChooseDrives(const QStringList& mountPoints, const std::function<bool(const QString&)>& canWrite) {
    // "/" is offered without asking canWrite and stays ahead of the sorted rest.
    QStringList drives = {QStringLiteral("/")};
    QStringList others;
    for (const QString& point : mountPoints) {
        if (point == QLatin1String("/") || others.contains(point))
            continue;
        if (canWrite && canWrite(point))
            others << point;
    }
    others.sort();
    return drives + others;
}

}  // namespace media
