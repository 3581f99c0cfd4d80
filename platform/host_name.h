#pragma once
// What a DVR's address may be before it goes into a URL: a host name, a dotted address or
// an IPv6 address, and nothing that could add a user part, a port, a path or a line break.
#include <algorithm>
#include <cctype>
#include <string_view>

namespace platform {

inline bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253)
        return false;
    return std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '.' || c == '-' || c == '_';
    });
}

inline bool IsIpv6Literal(std::string_view host) {
    if (host.size() < 2 || host.size() > 45 || host.find(':') == std::string_view::npos)
        return false;
    return std::all_of(host.begin(), host.end(),
                       [](unsigned char c) { return std::isxdigit(c) != 0 || c == ':' || c == '.'; });
}

}  // namespace platform
