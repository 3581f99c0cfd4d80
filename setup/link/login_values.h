#pragma once
// The DVR address and port typed at login, checked before anything is sent to them.
#include <optional>
#include <string_view>

namespace setup {

// A host name (letters, digits and hyphens in dot-separated labels of 1 to 63 characters,
// no label starting or ending with a hyphen, at most 253 characters) or a dotted IPv4
// address. Nothing else: no scheme, port, path, user or blank, which would change what
// the request reaches. Numbers only (like "192.168.1.300") must be a valid IPv4 address.
bool IsDvrAddress(std::string_view address);

// The port box: empty gives 80; otherwise decimal digits of a number from 1 to 65535.
std::optional<int> ParseDvrPort(std::string_view text);

}  // namespace setup
