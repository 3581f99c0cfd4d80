#pragma once
// Named string values kept under key paths, shared by all the suite's programs.
//
// Keys keep the paths the programs have always used ("Software\Qeltro\DVR\Environments\",
// "Software\KTR-204\TAVO_4CH\Settings"); numbers and flags are stored as decimal text.
// Each root is one INI file in ConfigDirectory(), owner-only; every read and write goes to
// the file, so several programs running at once see each other's values.
#include <QString>

#include <optional>

namespace platform {

enum class SettingsRoot {
    LocalMachine,  // values shared by every program of the suite
    CurrentUser,   // per-program profiles and choices
};

class SettingsStore {
public:
    // The stored text, or nothing when the key or the value does not exist.
    static std::optional<QString> Read(SettingsRoot root, const QString& key, const QString& valueName);
    // Creates the key when needed; false when the file cannot be written.
    static bool Write(SettingsRoot root, const QString& key, const QString& valueName, const QString& text);
    // Removes one value; true when it is gone afterwards.
    static bool Remove(SettingsRoot root, const QString& key, const QString& valueName);
    // The INI file behind a root.
    static QString FilePath(SettingsRoot root);
};

}  // namespace platform
