#include "media/app/disk_space.h"

#include "media/app/program_paths.h"

#include <QFile>

#include <sys/statvfs.h>
#include <unistd.h>

namespace media {

std::optional<DriveSpace> QueryDriveSpace(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    const auto unit = static_cast<std::uint64_t>(info.f_frsize ? info.f_frsize : info.f_bsize);
    DriveSpace space;
    space.totalBytes = static_cast<std::uint64_t>(info.f_blocks) * unit;
    // What an ordinary user may still write: the blocks kept for root do not count.
    space.freeBytes = static_cast<std::uint64_t>(info.f_bavail) * unit;
    return space;
}

bool HasFreeDiskSpaceAt(const QString& path) {
    const auto space = QueryDriveSpace(path);
    return space && IsEnoughFreeSpace(space->freeBytes);
}

bool HasFreeDiskSpace() {
    // DataFolder() makes the folder: a new user's first recording is a first use.
    return HasFreeDiskSpaceAt(DataFolder());
}

QStringList ListDrives() {
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    QByteArray table;
    if (mounts.open(QIODevice::ReadOnly))
        table = mounts.readAll();
    return ChooseDrives(ParseMountPoints(table), [](const QString& point) {
        return ::access(QFile::encodeName(point).constData(), W_OK) == 0;
    });
}

}  // namespace media
