#include "media/app/list_file.h"

#include <QFile>
#include <QSaveFile>

namespace media {

namespace {

constexpr QFile::Permissions kWritable = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kReadOnly = QFile::ReadOwner;

// Writes through `write` into a temporary file made owner-only before the first byte
// (a new file would otherwise take the umask's modes, and a replaced one its old modes),
// then renames it over `path` and makes it read-only.
template <typename Write>
bool ReplaceFile(const QString& path, Write write) {
    const bool existed = QFile::exists(path);
    if (existed)
        QFile::setPermissions(path, kWritable);
    QSaveFile file(path);
    const bool saved = file.open(QIODevice::WriteOnly) && file.setPermissions(kWritable) && write(file) &&
                       file.commit();
    if (saved || existed)
        QFile::setPermissions(path, kReadOnly);
    return saved;
}

}  // namespace

std::optional<QByteArray> ReadListFile(const QString& path, std::size_t maxBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray text = file.read(static_cast<qint64>(maxBytes) + 1);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return text;
}

bool SaveListFile(const QString& path, const QByteArray& text) {
    return ReplaceFile(path, [&](QSaveFile& file) { return file.write(text) == text.size(); });
}

bool CopyListFile(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    return ReplaceFile(to, [&](QSaveFile& target) {
        char buffer[64 * 1024];
        for (;;) {
            const qint64 got = source.read(buffer, sizeof buffer);
            if (got < 0)
                return false;  // the temporary file is removed with `target`
            if (got == 0)
                return true;
            if (target.write(buffer, got) != got)
                return false;
        }
    });
}

}  // namespace media
