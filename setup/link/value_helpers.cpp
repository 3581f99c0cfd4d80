/*
 * Filters single key codes, turns dotted IPv4 text into four bytes and back, and packs 32-bit
 * numbers into four bytes. Address text is cut at its dots, and one bad part refuses the whole
 * address.
 */
#include "setup/link/value_helpers.h"

#include <string_view>

namespace setup {

namespace {

constexpr int kBackspace = 8;

bool InRange(int code, char first, char last) { return code >= first && code <= last; }

// One part of a dotted address: one to three decimal digits, 0 to 255.
std::optional<std::uint8_t> AddressPart(std::string_view part) {
    // The three-digit cap keeps value at 999 or less, so it cannot overflow; "1234" stops here,
    // "256" at the range test.
    if (part.empty() || part.size() > 3)
        return std::nullopt;
    int value = 0;
    for (char c : part) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

}  // namespace

bool IsNameKey(int code) {
    if (code == kBackspace || InRange(code, 'a', 'z') || InRange(code, 'A', 'Z') || InRange(code, '0', '9'))
        return true;
    constexpr std::string_view signs = "-+=()/.#$_@; ";
    // The range is tested before the cast: 301 narrowed to a char would be 45 and pass as '-'.
    return code > 0 && code < 128 && signs.find(static_cast<char>(code)) != std::string_view::npos;
}

bool IsDigitKey(int code) { return code == kBackspace || InRange(code, '0', '9'); }

bool IsIpKey(int code) { return code == kBackspace || code == '.' || InRange(code, '0', '9'); }

bool IsPasswordDigitKey(int code) { return code == kBackspace || InRange(code, '1', '4'); }

std::optional<Ipv4> ParseIpv4(std::string_view text) {
    Ipv4 address{};
    std::size_t start = 0;
    for (std::size_t i = 0; i < address.size(); ++i) {
        // "1.2.3" has no dot after its third part and "1.2.3.4." has one after its fourth, so both
        // fail; "1.2.3." fails on its empty fourth part.
        const std::size_t dot = text.find('.', start);
        const bool last = i + 1 == address.size();
        // Exactly four parts: three dots, and none after the last part.
        if (last != (dot == std::string_view::npos))
            return std::nullopt;
        const auto part = AddressPart(text.substr(start, last ? std::string_view::npos : dot - start));
        if (!part)
            return std::nullopt;
        address[i] = *part;
        // After the last part this wraps from npos to 0, but start is not used again.
        start = dot + 1;
    }
    return address;
}

bool IsValidIpAddress(std::string_view text) { return text.empty() || ParseIpv4(text).has_value(); }

std::string DottedIpv4(const Ipv4& address) {
    std::string text;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i)
            text.push_back('.');
        text += std::to_string(address[i]);
    }
    return text;
}

// Each cast keeps the low eight bits: 8000 becomes 0, 0, 31, 64.
void LongToBytes(std::uint32_t value, std::span<std::uint8_t, 4> bytes) {
    bytes[0] = static_cast<std::uint8_t>(value >> 24);
    bytes[1] = static_cast<std::uint8_t>(value >> 16);
    bytes[2] = static_cast<std::uint8_t>(value >> 8);
    bytes[3] = static_cast<std::uint8_t>(value);
}

// Bytes are widened before shifting; as a promoted int, 128 << 24 would reach the sign bit.
std::uint32_t BytesToLong(std::span<const std::uint8_t, 4> bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

}  // namespace setup
