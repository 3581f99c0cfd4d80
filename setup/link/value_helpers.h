#pragma once
// Small stateless helpers shared by the whole setup program: the key filters of its text
// boxes, the dotted IPv4 test, and the big-endian four-byte numbers of the record.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace setup {

// Key filters: true when a text box admits the character with this code. Backspace (8)
// is admitted by all four; any other control or non-ASCII character is refused.
bool IsNameKey(int code);           // letters, digits, space and - + = ( ) / . # $ _ @ ;
bool IsDigitKey(int code);          // 0-9
bool IsIpKey(int code);             // 0-9 and .
bool IsPasswordDigitKey(int code);  // 1-4, the DVR's system password keys

// True for "" and for four dot-separated parts of one to three decimal digits, each 0 to
// 255 ("01.002.3.4" passes). Converts nothing.
bool IsValidIpAddress(std::string_view text);

using Ipv4 = std::array<std::uint8_t, 4>;

// The four bytes of a non-empty valid address, in written order.
std::optional<Ipv4> ParseIpv4(std::string_view text);
// "192.168.1.200": decimal without leading zeros, the first byte first.
std::string DottedIpv4(const Ipv4& address);

// Four bytes, most significant first (ports of the network settings).
void LongToBytes(std::uint32_t value, std::span<std::uint8_t, 4> bytes);
// The inverse. Unsigned, so a first byte of 128 or more (only a file or the DVR can put
// one there) gives a large positive number rather than a negative one.
std::uint32_t BytesToLong(std::span<const std::uint8_t, 4> bytes);

}  // namespace setup
