#pragma once
// String values of the settings store, read and written the way every dialog of the
// viewing programs expects: through a caller-sized buffer, with defaults written back.
#include "platform/settings_store.h"

#include <QString>

#include <cstddef>

namespace media {

using platform::SettingsRoot;

// The key under which the three viewing programs share their settings.
inline const QString kEnvironmentsKey = QStringLiteral("Software\\Qeltro\\DVR\\Environments\\");

// The buffer the programs read values into: a value and its terminating zero must fit.
constexpr std::size_t kValueCapacity = 256;
// Path values get room for a full path: a Linux path may well be longer than 255 bytes.
constexpr std::size_t kPathCapacity = 4096;

class CRegistrySetting {
public:
    CRegistrySetting() = default;
    virtual ~CRegistrySetting() = default;

    // 1 when the value was stored, 0 otherwise.
    int WriteString(SettingsRoot root, const QString& subKey, const QString& valueName, const QString& text);
    // 1 when the value exists and it and its terminating zero fit in `capacity` bytes
    // (UTF-8); 0 otherwise, leaving `out` empty.
    int ReadString(SettingsRoot root, const QString& subKey, const QString& valueName, QString& out,
                   std::size_t capacity);
};

// Reads a shared value under kEnvironmentsKey; a missing (or oversized) value takes
// `fallback`, which is written back. Used for every value with a default.
QString ReadEnvironmentValue(const QString& valueName, const QString& fallback,
                             std::size_t capacity = kValueCapacity);
bool WriteEnvironmentValue(const QString& valueName, const QString& text);

// The shared values with their defaults.
QString CapturePath();          // "CapturePath": folder of stills, ending in '/'
QString WaterMarkPath();        // "WaterMark": full path of the mark file
bool EventSoundEnabled();       // "EventSound": "1" loops the event sound

}  // namespace media
