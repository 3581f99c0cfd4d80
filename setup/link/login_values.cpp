/*
 * Judges the text of a DVR address and port without contacting anything. An address passes as an
 * IP address or as a host name built from valid labels, and a port becomes a number or nothing.
 */
#include "setup/link/login_values.h"

#include "setup/link/value_helpers.h"

#include <algorithm>

namespace setup {

namespace {

constexpr std::size_t kMaxHostLength = 253;
constexpr std::size_t kMaxLabelLength = 63;

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsHostLabel(std::string_view label) {
    if (label.empty() || label.size() > kMaxLabelLength || label.front() == '-' || label.back() == '-')
        return false;
    return std::all_of(label.begin(), label.end(),
                       [](char c) { return IsAsciiDigit(c) || IsAsciiLetter(c) || c == '-'; });
}

}  // namespace

bool IsDvrAddress(std::string_view address) {
    if (address.empty() || address.size() > kMaxHostLength)
        return false;
    // Digits and dots alone are judged only as an IP address. As a host name "1.2.3" would pass,
    // since each of its labels is valid.
    if (std::all_of(address.begin(), address.end(), [](char c) { return IsAsciiDigit(c) || c == '.'; }))
        return IsValidIpAddress(address);
    std::size_t start = 0;
    // Takes one label per round. A doubled or trailing dot, as in "dvr.", leaves an empty label,
    // which IsHostLabel rejects.
    for (;;) {
        const std::size_t dot = address.find('.', start);
        if (!IsHostLabel(address.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start)))
            return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

std::optional<int> ParseDvrPort(std::string_view text) {
    if (text.empty())
        return 80;
    // Five digits give at most 99999, so the sum below cannot overflow. Leading zeros count
    // towards the limit: "00080" is 80, "000080" is refused.
    if (text.size() > 5 || !std::all_of(text.begin(), text.end(), IsAsciiDigit))
        return std::nullopt;
    int port = 0;
    for (char c : text)
        port = port * 10 + (c - '0');
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

}  // namespace setup
