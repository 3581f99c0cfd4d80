/*
 * Puts the settings store behind calls with a size limit, and adds shared values whose defaults
 * are stored on first reading. The named values at the end go through ReadEnvironmentValue, so a
 * reading call may also write.
 */
#include "media/app/registry_setting.h"

#include "media/app/program_paths.h"

namespace media {

int CRegistrySetting::WriteString(SettingsRoot root, const QString& subKey, const QString& valueName,
                                  const QString& text) {
    return platform::SettingsStore::Write(root, subKey, valueName, text) ? 1 : 0;
}

int CRegistrySetting::ReadString(SettingsRoot root, const QString& subKey, const QString& valueName, QString& out,
                                 std::size_t capacity) {
    out.clear();
    const auto value = platform::SettingsStore::Read(root, subKey, valueName);
    if (!value)
        return 0;
    // The limit counts UTF-8 bytes, not characters: with a capacity of 256, 255 bytes fit and 256
    // do not.
    if (static_cast<std::size_t>(value->toUtf8().size()) + 1 > capacity)
        return 0;
    out = *value;
    return 1;
}

QString ReadEnvironmentValue(const QString& valueName, const QString& fallback, std::size_t capacity) {
    CRegistrySetting registry;
    QString value;
    if (registry.ReadString(SettingsRoot::LocalMachine, kEnvironmentsKey, valueName, value, capacity))
        return value;
    // The result is not looked at, so the caller gets the fallback even when it could not be
    // stored.
    registry.WriteString(SettingsRoot::LocalMachine, kEnvironmentsKey, valueName, fallback);
    return fallback;
}

bool WriteEnvironmentValue(const QString& valueName, const QString& text) {
    return CRegistrySetting().WriteString(SettingsRoot::LocalMachine, kEnvironmentsKey, valueName, text) == 1;
}

QString CapturePath() {
    // The default is worked out before the lookup, so the Frame folder is requested even when
    // another path is stored.
    return ReadEnvironmentValue(QStringLiteral("CapturePath"), DataFolder(QStringLiteral("Frame")), kPathCapacity);
}

QString WaterMarkPath() {
    return ReadEnvironmentValue(QStringLiteral("WaterMark"), GetModuleDirectory() + QStringLiteral("Mark4015.raw"),
                                kPathCapacity);
}

bool EventSoundEnabled() {
    return ReadEnvironmentValue(QStringLiteral("EventSound"), QStringLiteral("0")) == QLatin1String("1");
}

}  // namespace media
