#pragma once
// Free space of the file systems the programs write to (statvfs), and the drives the
// disk dialog lists (the mount table).
#include "media/app/disk_usage.h"

#include <optional>

namespace media {

// Total and free bytes of the file system holding `path`; nothing when it cannot be asked.
std::optional<DriveSpace> QueryDriveSpace(const QString& path);

// True when the file system of the programs' data folder (recordings, stills, backups)
// has more than 50 MiB free; a failed query counts as full.
bool HasFreeDiskSpace();
bool HasFreeDiskSpaceAt(const QString& path);

// "/" and the mounted file systems the user can write to.
QStringList ListDrives();

}  // namespace media
