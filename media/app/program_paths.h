#pragma once
// Program-relative folders as the dialogs use them: text ending in '/'.
#include <QString>

namespace media {

// The folder of the running program, ending in '/': shipped files (language libraries,
// "Mark4015.raw", the other programs of the suite).
QString GetModuleDirectory();

// A folder of the user's data ("Record", "Frame", "Backup"), ending in '/'; empty name:
// the data folder itself (address books live there). The folder is created on first use,
// with the data folder above it, owner-only: recordings, pictures and lists of DVRs are
// the user's alone. A folder that cannot be made shows when a file is written there.
QString DataFolder(const QString& name = {});

}  // namespace media
