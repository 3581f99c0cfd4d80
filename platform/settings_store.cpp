#include "platform/settings_store.h"

#include "platform/paths.h"

#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace platform {

namespace {

// QSettings treats "\" and "/" alike as group separators; keep one form and no empty groups.
QString SettingsKey(const QString& key, const QString& valueName) {
    QString path = key;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.append(valueName);
    return parts.join(QLatin1Char('/'));
}

// The file is created owner-only before QSettings ever writes it: it may hold paths and,
// for the multi-viewer, a password digest.
bool PrepareFile(const QString& file) {
    const QByteArray native = file.toLocal8Bit();
    if (!EnsurePrivateDirectory(std::filesystem::path(native.constData()).parent_path()))
        return false;
    int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

// QSettings objects are cheap and reentrant; one per call keeps each access a fresh sync.
// The mutex orders writers inside this process; QSettings' own lock file orders processes.
std::mutex& StoreMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

QString SettingsStore::FilePath(SettingsRoot root) {
    const char* name = root == SettingsRoot::LocalMachine ? "machine.ini" : "user.ini";
    return QString::fromStdString((ConfigDirectory() / name).string());
}

std::optional<QString> SettingsStore::Read(SettingsRoot root, const QString& key, const QString& valueName) {
    std::lock_guard lock(StoreMutex());
    QSettings settings(FilePath(root), QSettings::IniFormat);
    const QVariant value = settings.value(SettingsKey(key, valueName));
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

bool SettingsStore::Write(SettingsRoot root, const QString& key, const QString& valueName, const QString& text) {
    std::lock_guard lock(StoreMutex());
    const QString file = FilePath(root);
    if (!PrepareFile(file))
        return false;
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(SettingsKey(key, valueName), text);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool SettingsStore::Remove(SettingsRoot root, const QString& key, const QString& valueName) {
    std::lock_guard lock(StoreMutex());
    QSettings settings(FilePath(root), QSettings::IniFormat);
    settings.remove(SettingsKey(key, valueName));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace platform
