// Any folder listing parses without harm, and every entry it yields is one plain name.
#include "platform/ftp.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view listing(reinterpret_cast<const char*>(data), size);
    for (const auto& entry : platform::ParseFtpListing(listing)) {
        const std::string& name = entry.name;
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
            name.size() > listing.size())
            std::abort();
        for (unsigned char c : name)
            if (c < 0x20 || c == 0x7F)
                std::abort();
    }
    return 0;
}
