#pragma once
// Reading and writing the fields of the record's byte images: NUL-padded fixed-width
// texts (one byte per character), IPv4 addresses in written order and big-endian
// four-byte ports. Every access is checked against the part's size; a field outside
// its part is a programming error and throws std::out_of_range.
#include "setup/link/value_helpers.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace setup {

using PartBytes = std::span<std::uint8_t>;
using ConstPartBytes = std::span<const std::uint8_t>;

// A fixed-width text field: `width` bytes at `offset`.
struct TextField {
    std::size_t offset;
    std::size_t width;
    // The same field inside a repeated block that starts at `base`.
    constexpr TextField At(std::size_t base) const { return {base + offset, width}; }
};

// The text up to the first NUL; all `width` characters when the field has none.
std::string ReadText(ConstPartBytes part, TextField field);
// The value (cut to the width), then NULs up to the width: "CH-01" in 13 bytes is the
// five characters and eight NULs.
void WriteText(PartBytes part, TextField field, std::string_view value);

Ipv4 ReadIpv4(ConstPartBytes part, std::size_t offset);
void WriteIpv4(PartBytes part, std::size_t offset, const Ipv4& address);

// Four-byte big-endian numbers (ports).
std::uint32_t ReadPort(ConstPartBytes part, std::size_t offset);
void WritePort(PartBytes part, std::size_t offset, std::uint32_t value);

// Fills `count` bytes from `offset` with `value`.
void FillBytes(PartBytes part, std::size_t offset, std::size_t count, std::uint8_t value);

}  // namespace setup
