#pragma once
// The client's address book of DVRs: the rows of the list and the text file "IPList.db"
// that keeps them, one "name,address,port" line per DVR. Passwords and user levels are
// never part of it. The file is read as untrusted text: a line that could not have been
// written by the dialog is counted as damaged and left out, never half read.
#include "media/app/dvr_entry_fields.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <vector>

namespace monitor {

// A file larger than this is not an address book (about 40 000 entries at most).
constexpr std::size_t kMaxAddressBookBytes = 1 << 20;

struct AddressBookEntry {
    QString name;
    QString address;
    QString port;
    friend bool operator==(const AddressBookEntry&, const AddressBookEntry&) = default;
};

// Whether an entry may stand in the book: its name, address and port follow the field
// rules of media/app/dvr_entry_fields.h.
bool IsValidEntry(const AddressBookEntry& entry);

// The rows of the list, in order. Two rows never share an address when they were added
// by Add; Replace keeps what the user typed at its place.
class AddressBook {
public:
    enum class AddResult { Added, DuplicateAddress, Invalid };

    const std::vector<AddressBookEntry>& Entries() const { return entries_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    // The row with that address (exact comparison), or -1.
    int FindAddress(const QString& address) const;

    // Appends the entry unless a row already has its address or a field is not valid.
    AddResult Add(const AddressBookEntry& entry);
    // Puts the entry in place of a row; false for a row that does not exist or an entry
    // that is not valid.
    bool Replace(int row, const AddressBookEntry& entry);
    // False for a row that does not exist.
    bool Remove(int row);

private:
    std::vector<AddressBookEntry> entries_;
};

// What reading a file gave: its entries (first of each address), the number of lines
// that were damaged and left out, and whether the file was too large to read at all.
struct AddressBookReading {
    AddressBook book;
    int damagedLines = 0;
    bool tooLarge = false;
    bool IsDamaged() const { return damagedLines > 0 || tooLarge; }
};

// Parses the text of a file. Lines end in LF or CR LF; fields are split at every comma,
// empty fields skipped; the first three are name, address and port and further fields
// are ignored. A line with fewer than three fields, a field that is not valid, or text
// that is not UTF-8 is damaged. Blank lines are skipped. A later line with an address
// already seen adds nothing.
AddressBookReading ParseAddressBook(const QByteArray& text);
// The file's text: "name,address,port" and CR LF per row, in order.
QByteArray FormatAddressBook(const AddressBook& book);

// Reads a file. A missing or unreadable file is an empty book.
AddressBookReading LoadAddressBookFile(const QString& path);
// Writes the whole book as a list file (media/app/list_file.h): a failed write leaves the
// previous file as it was, and the file is owner-only and read-only between saves.
bool SaveAddressBookFile(const QString& path, const AddressBook& book);

}  // namespace monitor
