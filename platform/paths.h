#pragma once
// Where the programs find their own files and keep the user's data.
#include <filesystem>

namespace platform {

// The folder of the running program: the files shipped with it (language libraries,
// the default watermark) live here. KTR_PROGRAM_DIR overrides it (tests).
std::filesystem::path ProgramDirectory();

// Where the programs keep writable data (address books, "Record", "Frame", "Backup"):
// beside the program when that folder is writable (a portable install), else
// $XDG_DATA_HOME/KTR-204. One rule for all programs, so the player finds what the
// client recorded. KTR_DATA_DIR overrides it (tests).
std::filesystem::path DataDirectory();

// The folder of the settings store: $XDG_CONFIG_HOME/KTR-204, or KTR_CONFIG_DIR.
std::filesystem::path ConfigDirectory();

// The folder of the single-instance locks: $XDG_RUNTIME_DIR, else a private folder
// under /tmp; KTR_RUNTIME_DIR overrides it.
std::filesystem::path RuntimeDirectory();

// Creates the folder and its parents with owner-only access when missing.
bool EnsurePrivateDirectory(const std::filesystem::path& dir);

}  // namespace platform
