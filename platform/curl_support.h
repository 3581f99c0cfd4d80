#pragma once
// What the libcurl-based clients (HTTP, background HTTP, FTP) share: the one-time library
// set-up, the checks on what goes into a request line or a header, deadlines as curl's
// millisecond waits, and where a response's final header ends.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <string_view>

namespace platform::curl_support {

using Clock = std::chrono::steady_clock;

inline void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The target goes into the request line: a path, printable, without spaces.
inline bool IsRequestTarget(std::string_view target) {
    if (target.empty() || target.front() != '/' || target.size() > 2048)
        return false;
    return std::all_of(target.begin(), target.end(), [](unsigned char c) { return c > 0x20 && c < 0x7F; });
}

// Text that goes into a header line: no line break or other control character.
inline bool IsHeaderText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c != 0x7F; });
}

inline long MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<long>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
}

// Follows a header callback's lines: a status line begins a response (interim ones come
// first), and the empty line after a final (2xx and above) response's header means the body
// follows. True when this line ended the final header.
inline bool FollowHeaderLine(CURL* easy, std::string_view line, bool& headerDone) {
    if (line.rfind("HTTP/", 0) == 0) {
        headerDone = false;
    } else if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 200) {
            headerDone = true;
            return true;
        }
    }
    return false;
}

}  // namespace platform::curl_support
