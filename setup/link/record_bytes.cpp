/*
 * Turns fields of a part's byte image into texts, addresses and port numbers, and back. Each
 * reader and writer first passes its offset and full width to CheckRange, so a field that does not
 * fit throws before a byte is read or changed.
 */
#include "setup/link/record_bytes.h"

#include <algorithm>
#include <stdexcept>

namespace setup {

namespace {

void CheckRange(std::size_t partSize, std::size_t offset, std::size_t count) {
    // Subtracting after the first test cannot wrap, while offset + count could. In a part of 116
    // bytes, offset 112 with count 4 passes; offset 113 leaves 3 bytes and throws.
    if (offset > partSize || partSize - offset < count)
        throw std::out_of_range("record field outside its part");
}

}  // namespace

std::string ReadText(ConstPartBytes part, TextField field) {
    CheckRange(part.size(), field.offset, field.width);
    const auto begin = part.begin() + static_cast<std::ptrdiff_t>(field.offset);
    const auto end = begin + static_cast<std::ptrdiff_t>(field.width);
    return std::string(begin, std::find(begin, end, std::uint8_t{0}));
}

void WriteText(PartBytes part, TextField field, std::string_view value) {
    CheckRange(part.size(), field.offset, field.width);
    // A value as long as the field leaves no room for a NUL, which ReadText accepts: 13 characters
    // in a 13-byte field come back whole.
    const std::size_t length = std::min(value.size(), field.width);
    for (std::size_t i = 0; i < field.width; ++i)
        part[field.offset + i] = i < length ? static_cast<std::uint8_t>(value[i]) : 0;
}

Ipv4 ReadIpv4(ConstPartBytes part, std::size_t offset) {
    CheckRange(part.size(), offset, 4);
    return {part[offset], part[offset + 1], part[offset + 2], part[offset + 3]};
}

void WriteIpv4(PartBytes part, std::size_t offset, const Ipv4& address) {
    CheckRange(part.size(), offset, 4);
    std::copy(address.begin(), address.end(), part.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::uint32_t ReadPort(ConstPartBytes part, std::size_t offset) {
    CheckRange(part.size(), offset, 4);
    return BytesToLong(part.subspan(offset).first<4>());
}

void WritePort(PartBytes part, std::size_t offset, std::uint32_t value) {
    CheckRange(part.size(), offset, 4);
    LongToBytes(value, part.subspan(offset).first<4>());
}

void FillBytes(PartBytes part, std::size_t offset, std::size_t count, std::uint8_t value) {
    CheckRange(part.size(), offset, count);
    std::fill_n(part.begin() + static_cast<std::ptrdiff_t>(offset), count, value);
}

}  // namespace setup
