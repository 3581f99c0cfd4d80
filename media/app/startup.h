#pragma once
// The start of a viewing program, up to and after its main window.
#include "media/app/language.h"

#include <functional>

namespace media {

// Stores the connection limit for our HTTP layer ("MaxConnectionsPerServer" under the
// given key of the user's settings; it changes nothing outside the suite).
// 0 on success, an error code otherwise.
int SetMaxConnectionsPerServer(const QString& subKey, const QString& valueName, std::uint32_t value);

// The key and value name of the connection limit.
inline const QString kInternetSettingsKey =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
inline const QString kMaxConnectionsValue = QStringLiteral("MaxConnectionsPerServer");

// Claims the program's single-instance lock, loads its language library, refuses a second
// start with the program's message (in the language just loaded), raises the connection
// limit (not in the player), then runs the main window and returns when it has ended.
// Returns the process's exit code.
int RunViewingProgram(ViewingProgram program, const std::function<void()>& runMainWindow);

}  // namespace media
