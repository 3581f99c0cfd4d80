#pragma once
// The files that keep the user's lists (the client's address book, the multi-viewer's DVR
// list). Each is read whole with a size limit and written whole, so that a failed write
// loses nothing; each is owner-only, because it names the user's DVRs and may hold their
// passwords, and so is every copy of it.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

namespace media {

// At most `maxBytes` + 1 bytes of a file: one byte more than a list may hold tells a
// file that is too large. Nothing when the file is missing or cannot be read.
std::optional<QByteArray> ReadListFile(const QString& path, std::size_t maxBytes);

// Writes `text` as the whole file through a temporary file and a rename, so that a failed
// write leaves the previous file as it was. The file is owner-only and read-only between
// saves: it is made writable first and read-only again afterwards (also when the write
// failed).
bool SaveListFile(const QString& path, const QByteArray& text);

// Keeps a copy of a file as it is now (through a temporary file and a rename), owner-only
// and read-only like the list it copies.
bool CopyListFile(const QString& from, const QString& to);

}  // namespace media
