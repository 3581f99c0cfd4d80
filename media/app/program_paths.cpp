/*
 * Turns the platform's directories into text ending in one '/', so that callers can append a file
 * name directly.
 */
#include "media/app/program_paths.h"

#include "platform/paths.h"

namespace media {

namespace {

QString WithSlash(const std::filesystem::path& path) {
    QString text = QString::fromStdString(path.string());
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

}  // namespace

QString GetModuleDirectory() { return WithSlash(platform::ProgramDirectory()); }

QString DataFolder(const QString& name) {
    const auto base = platform::DataDirectory();
    // An empty name must not be appended; "Record" gives the folder Record inside the data
    // directory.
    const auto folder = name.isEmpty() ? base : base / name.toStdString();
    platform::EnsurePrivateDirectory(folder);
    return WithSlash(folder);
}

}  // namespace media
