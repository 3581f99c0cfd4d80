#pragma once
// The DVR's side of its HTTP interface: one request per connection, read into memory and
// checked before anything acts on it. Bodies are short form texts, so a request larger than
// a few kilobytes is refused rather than read.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dvrsim {

inline constexpr std::size_t kMaxHeaderBytes = 8192;
inline constexpr std::size_t kMaxBodyBytes = 16384;

struct HttpRequest {
    std::string method;
    std::string target;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name, compared without regard to case.
    const std::string* Header(std::string_view name) const;
};

struct HttpParse {
    enum class State {
        NeedMore,  // the request is not complete yet
        Done,      // `request` holds it, `consumed` bytes long
        Bad,       // answer `status` with `reason` and close
    };
    State state = State::NeedMore;
    HttpRequest request;
    bool headersDone = false;     // while NeedMore: the body is what is missing
    bool expectContinue = false;  // the client waits for "100 Continue" before its body
    std::size_t consumed = 0;
    int status = 0;
    std::string reason;
};

// Parses what has arrived so far of one request (request line, headers with CRLF line ends,
// a body of Content-Length bytes).
HttpParse ParseHttpRequest(std::string_view bytes);

// The name=value pairs of a form body, in order. Values are taken as they are, without
// percent-decoding, because that is how the DVR's clients send them.
class FormFields {
public:
    explicit FormFields(std::string_view body);

    // The value of the first field of that name.
    std::optional<std::string_view> Get(std::string_view name) const;
    // The same as a decimal number in [low, high]; nullopt when missing or not one.
    std::optional<long> Number(std::string_view name, long low, long high) const;

    const std::vector<std::pair<std::string, std::string>>& Items() const { return items_; }

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

// The reason phrase of the statuses the simulator answers with.
const char* StatusText(int status);

}  // namespace dvrsim
