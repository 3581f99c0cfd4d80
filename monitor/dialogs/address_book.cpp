#include "monitor/dialogs/address_book.h"

#include <QByteArrayView>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace monitor {

namespace {

bool IsControl(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

// Free text of a field: no comma (it would split the line) and no control character
// (a line break would end it).
bool IsFreeTextPrefix(QStringView text, int maxLength) {
    if (text.size() > maxLength)
        return false;
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char(',') || IsControl(c); });
}

bool IsHostCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '-' ||
           u == '_';
}

bool IsAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

constexpr QFile::Permissions kReadOnly = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions kWritable = kReadOnly | QFile::WriteOwner | QFile::WriteUser;

// One line (without its line end): an entry, nothing (blank), or damage.
enum class LineKind { Entry, Blank, Damaged };

LineKind ParseLine(QByteArrayView bytes, AddressBookEntry& entry) {
    if (bytes.isEmpty())
        return LineKind::Blank;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString line = decoder.decode(bytes);
    if (decoder.hasError())
        return LineKind::Damaged;
    QString fields[3];
    int count = 0;
    for (QStringView field : QStringView(line).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        fields[count++] = field.toString();
        if (count == 3)
            break;  // further fields are ignored
    }
    if (count < 3)
        return LineKind::Damaged;
    entry = {fields[0], fields[1], fields[2]};
    return IsValidEntry(entry) ? LineKind::Entry : LineKind::Damaged;
}

}  // namespace

bool IsDvrNamePrefix(QStringView text) { return IsFreeTextPrefix(text, kDvrNameMaxLength); }
bool IsPasswordPrefix(QStringView text) { return IsFreeTextPrefix(text, kPasswordMaxLength); }

bool IsDvrAddressPrefix(QStringView text) {
    return text.size() <= kDvrAddressMaxLength && std::all_of(text.begin(), text.end(), IsHostCharacter);
}

bool IsPortPrefix(QStringView text) {
    return text.size() <= kPortMaxLength && std::all_of(text.begin(), text.end(), IsAsciiDigit);
}

bool IsValidDvrName(QStringView text) { return !text.isEmpty() && IsDvrNamePrefix(text); }
bool IsValidDvrAddress(QStringView text) { return !text.isEmpty() && IsDvrAddressPrefix(text); }
bool IsValidPort(QStringView text) { return !text.isEmpty() && IsPortPrefix(text); }
bool IsValidPassword(QStringView text) { return !text.isEmpty() && IsPasswordPrefix(text); }

bool IsValidEntry(const AddressBookEntry& entry) {
    return IsValidDvrName(entry.name) && IsValidDvrAddress(entry.address) && IsValidPort(entry.port);
}

int AddressBook::FindAddress(const QString& address) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const AddressBookEntry& entry) { return entry.address == address; });
    return found == entries_.end() ? -1 : static_cast<int>(found - entries_.begin());
}

AddressBook::AddResult AddressBook::Add(const AddressBookEntry& entry) {
    if (!IsValidEntry(entry))
        return AddResult::Invalid;
    if (FindAddress(entry.address) >= 0)
        return AddResult::DuplicateAddress;
    entries_.push_back(entry);
    return AddResult::Added;
}

bool AddressBook::Replace(int row, const AddressBookEntry& entry) {
    if (row < 0 || row >= Count() || !IsValidEntry(entry))
        return false;
    entries_[static_cast<std::size_t>(row)] = entry;
    return true;
}

bool AddressBook::Remove(int row) {
    if (row < 0 || row >= Count())
        return false;
    entries_.erase(entries_.begin() + row);
    return true;
}

AddressBookReading ParseAddressBook(const QByteArray& text) {
    AddressBookReading reading;
    if (static_cast<std::size_t>(text.size()) > kMaxAddressBookBytes) {
        reading.tooLarge = true;
        return reading;
    }
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line(text.constData() + start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        AddressBookEntry entry;
        switch (ParseLine(line, entry)) {
        case LineKind::Entry: reading.book.Add(entry); break;  // a known address adds nothing
        case LineKind::Blank: break;
        case LineKind::Damaged: ++reading.damagedLines; break;
        }
    }
    return reading;
}

QByteArray FormatAddressBook(const AddressBook& book) {
    QByteArray text;
    for (const AddressBookEntry& entry : book.Entries())
        text += entry.name.toUtf8() + ',' + entry.address.toUtf8() + ',' + entry.port.toUtf8() + "\r\n";
    return text;
}

AddressBookReading LoadAddressBookFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One byte more than a book may hold tells a file that is too large.
    const QByteArray text = file.read(static_cast<qint64>(kMaxAddressBookBytes) + 1);
    if (file.error() != QFileDevice::NoError)
        return {};
    return ParseAddressBook(text);
}

bool SaveAddressBookFile(const QString& path, const AddressBook& book) {
    const bool existed = QFile::exists(path);
    if (existed)
        QFile::setPermissions(path, kWritable);
    const QByteArray text = FormatAddressBook(book);
    QSaveFile file(path);
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
    if (saved || existed)
        QFile::setPermissions(path, kReadOnly);
    return saved;
}

bool CopyFileSafely(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 got = source.read(buffer, sizeof buffer);
        if (got < 0)
            return false;  // the temporary file is removed with `target`
        if (got == 0)
            break;
        if (target.write(buffer, got) != got)
            return false;
    }
    return target.commit();
}

}  // namespace monitor
