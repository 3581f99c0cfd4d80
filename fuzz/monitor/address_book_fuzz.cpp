// "IPList.db" of any shape: read without a fault, and what is read is a book the dialog
// could have written, which reads back the same.
#include "monitor/dialogs/address_book.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const monitor::AddressBookReading reading = monitor::ParseAddressBook(text);
    const auto& entries = reading.book.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!monitor::IsValidEntry(entries[i]))
            std::abort();
        for (std::size_t j = 0; j < i; ++j)
            if (entries[j].address == entries[i].address)
                std::abort();
    }
    const monitor::AddressBookReading again = monitor::ParseAddressBook(monitor::FormatAddressBook(reading.book));
    if (again.IsDamaged() || again.book.Entries() != entries)
        std::abort();
    return 0;
}
