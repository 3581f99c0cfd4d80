#pragma once
// ".kvf" settings files: a little-endian 16-bit version word, then the seven parts of the
// record back to back in the layout the word names, with no padding and no checksum.
//
//   word 0 / 1: old layout, NTSC / PAL, 1753 bytes in all
//   word 2 / 3: new layout, NTSC / PAL, 1885 bytes in all
//
// A file is read whole and checked before anything changes; a file that is not exactly
// one of these is refused and the record keeps every byte. A save writes a temporary
// file beside the target and renames it over the old one, so a failed save never leaves
// half a file; the saved file is owner-only and read-only (the format keeps passwords
// in clear).
#include "setup/link/settings_record.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace setup {

inline constexpr std::size_t kSettingsFileSizeOld = 1753;
inline constexpr std::size_t kSettingsFileSizeNew = 1885;

enum class SettingsFileError {
    None,
    CannotOpen,      // missing, a folder, or no permission
    ReadFailed,
    UnknownVersion,  // a version word other than 0 to 3
    WrongSize,       // truncated, or longer than its layout
    WriteFailed,     // the temporary file could not be written or renamed
};

// What a checked file holds: its video standard, its layout and its parts. Only the
// event and network copies of the file's layout are filled.
struct LoadedSettings {
    VideoType videoType = VideoType::Ntsc;
    SettingsRecord parts;
};

// The file image of the record in the layout in use.
std::vector<std::uint8_t> SerializeSettingsFile(const SettingsRecord& record, VideoType videoType);

// Checks and decodes a whole file image. `out` is written only when the result is None.
SettingsFileError ParseSettingsFile(std::span<const std::uint8_t> bytes, LoadedSettings& out);

// Puts a loaded file into the record: every part, the event and network copies of the
// file's layout, and the layout itself. The other layout's copies stay as they were.
void ApplyLoadedSettings(const LoadedSettings& loaded, SettingsRecord& record);

// Reads and checks a file; `out` is written only on success. Files are never changed by
// reading (their read-only protection stays).
SettingsFileError ReadSettingsFile(const std::filesystem::path& file, LoadedSettings& out);

// Writes the record (layout in use) to `file`, replacing it, through a temporary file in
// the same folder. On failure the old file, if any, is left as it was.
SettingsFileError WriteSettingsFile(const std::filesystem::path& file, const SettingsRecord& record,
                                    VideoType videoType);

}  // namespace setup
