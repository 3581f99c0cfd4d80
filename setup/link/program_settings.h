#pragma once
// Kovant's choices that survive a restart: text values in the per-user settings store,
// under "Software\Kovant\<section>" ("Language", "VideoType", "Communication",
// "Properties", "Defaults"), each value under its key.
#include <QString>

#include <optional>

namespace setup {

QString ProgramSettingsKey(const QString& section);

// The stored text, or nothing when it was never written.
std::optional<QString> ReadProgramSetting(const QString& section, const QString& key);
// False when the settings file cannot be written.
bool WriteProgramSetting(const QString& section, const QString& key, const QString& value);

}  // namespace setup
