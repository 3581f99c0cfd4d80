/*
 * Keeps a validated list of DVR entries and converts it to and from comma-separated text. Loading
 * passes the file's bytes to ParseAddressBook, which cuts them into lines, has ParseLine check
 * each and puts the good ones into the book through Add. Saving formats the rows in order and
 * hands the whole text to the list file writer. IsValidEntry guards both ways into the book, Add
 * and Replace, so text and dialog input meet the same rules.
 */
#include "monitor/dialogs/address_book.h"

#include "media/app/list_file.h"

#include <QByteArrayView>
#include <QList>
#include <QStringDecoder>

#include <algorithm>

namespace monitor {

namespace {

// One line (without its line end): an entry, nothing (blank), or damage.
enum class LineKind { Entry, Blank, Damaged };

// Writes entry before validating it, so the caller may use it only when the result is Entry. A
// line of spaces is not Blank: it has one field and counts as Damaged.
LineKind ParseLine(QByteArrayView bytes, AddressBookEntry& entry) {
    if (bytes.isEmpty())
        return LineKind::Blank;
    // Stateless makes a character cut off at the line's end an error instead of holding it for a
    // next call. The error flag is valid only after the conversion to QString below.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString line = decoder.decode(bytes);
    if (decoder.hasError())
        return LineKind::Damaged;
    QString fields[3];
    int count = 0;
    for (QStringView field : QStringView(line).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // For "a,,b,c,d" the fields are a, b and c. Stopping at three also keeps count within the
        // array.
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

bool IsValidEntry(const AddressBookEntry& entry) {
    return media::IsValidDvrName(entry.name) && media::IsValidDvrAddress(entry.address) &&
           media::IsValidPort(entry.port);
}

int AddressBook::FindAddress(const QString& address) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const AddressBookEntry& entry) { return entry.address == address; });
    return found == entries_.end() ? -1 : static_cast<int>(found - entries_.begin());
}

// Validity is tested first, so an invalid entry with a known address reports Invalid.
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
    // Later rows move up by one, so row numbers held from before no longer fit them.
    entries_.erase(entries_.begin() + row);
    return true;
}

AddressBookReading ParseAddressBook(const QByteArray& text) {
    AddressBookReading reading;
    // A text of exactly 1048576 bytes is still parsed.
    if (static_cast<std::size_t>(text.size()) > kMaxAddressBookBytes) {
        reading.tooLarge = true;
        return reading;
    }
    qsizetype start = 0;
    // A last line without LF is read up to the end of the text, and a final LF adds no extra blank
    // line.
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

// Nothing is quoted or escaped, so a row reads back unchanged only if its fields contain no comma
// or line end.
QByteArray FormatAddressBook(const AddressBook& book) {
    QByteArray text;
    for (const AddressBookEntry& entry : book.Entries())
        text += entry.name.toUtf8() + ',' + entry.address.toUtf8() + ',' + entry.port.toUtf8() + "\r\n";
    return text;
}

AddressBookReading LoadAddressBookFile(const QString& path) {
    const auto text = media::ReadListFile(path, kMaxAddressBookBytes);
    return text ? ParseAddressBook(*text) : AddressBookReading{};
}

bool SaveAddressBookFile(const QString& path, const AddressBook& book) {
    return media::SaveListFile(path, FormatAddressBook(book));
}

}  // namespace monitor
