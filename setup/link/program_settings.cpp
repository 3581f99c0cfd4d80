/*
 * Reads and writes text values in the current user's part of the settings store; both directions
 * build their path through ProgramSettingsKey, so a value is read back from where it was written.
 */
#include "setup/link/program_settings.h"

#include "platform/settings_store.h"

namespace setup {

QString ProgramSettingsKey(const QString& section) { return QStringLiteral("Software\\Kovant\\") + section; }

std::optional<QString> ReadProgramSetting(const QString& section, const QString& key) {
    return platform::SettingsStore::Read(platform::SettingsRoot::CurrentUser, ProgramSettingsKey(section), key);
}

bool WriteProgramSetting(const QString& section, const QString& key, const QString& value) {
    return platform::SettingsStore::Write(platform::SettingsRoot::CurrentUser, ProgramSettingsKey(section), key,
                                          value);
}

}  // namespace setup
