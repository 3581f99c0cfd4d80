/*
 * Turns the bytes received so far into a checked request, and a form body into name and value
 * pairs. ParseHttpRequest keeps nothing between calls: the caller passes the buffer from the
 * request's first byte each time, and gets NeedMore until header and body are complete. Checks run
 * in order, from header size and request line through fields to body length, and the first that
 * fails decides the status. FormFields then works on the finished body and answers lookups from
 * its own copies.
 */
#include "tools/dvr-sim/http_request.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace dvrsim {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: tolower is undefined for negative values, which a plain char
               // above 0x7F can have.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        // Space is refused too, so a field written "Host : x" fails here instead of being stored
        // under a name with a trailing blank.
        return b > 0x20 && b < 0x7F && c != ':' && c != '(' && c != ')' && c != ',' && c != ';' && c != '"';
    });
}

bool HasControlCharacters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        // Lines are split at CRLF pairs only, so a lone CR or LF would still be inside the text;
        // this is what catches it.
        return (b < 0x20 && c != '\t') || b == 0x7F;
    });
}

HttpParse Bad(int status, std::string reason) {
    HttpParse result;
    result.state = HttpParse::State::Bad;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

std::optional<std::size_t> ParseLength(std::string_view text) {
    std::size_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so the end pointer must be
    // compared: "12abc" parses 12 but is refused. A minus sign or a value too big for size_t sets
    // the error code.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

const std::string* HttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualNoCase(key, name)) {
            // Points into the request's own list, so it holds only while the request lives and its
            // headers stay unchanged.
            return &value;
        }
    }
    return nullptr;
}

HttpParse ParseHttpRequest(std::string_view bytes) {
    const std::size_t headerEnd = bytes.find("\r\n\r\n");
    if (headerEnd == std::string_view::npos) {
        // An unfinished header is given up once it exceeds the limit: 8192 bytes without the blank
        // line still ask for more, 8193 are answered with 431.
        if (bytes.size() > kMaxHeaderBytes) {
            return Bad(431, "request header too large");
        }
        return {};
    }
    if (headerEnd + 4 > kMaxHeaderBytes) {
        return Bad(431, "request header too large");
    }

    HttpParse result;
    HttpRequest& request = result.request;
    const std::string_view head = bytes.substr(0, headerEnd);

    // Request line: METHOD SP TARGET SP VERSION.
    const std::size_t lineEnd = std::min(head.find("\r\n"), head.size());
    const std::string_view line = head.substr(0, lineEnd);
    if (HasControlCharacters(line)) {
        return Bad(400, "control characters in the request line");
    }
    const std::size_t sp1 = line.find(' ');
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    // Exactly two spaces must separate three parts that are not empty. In "GET / HTTP/1.0" they
    // stand at 3 and 5; a doubled space, a missing target or a trailing space is refused.
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != line.npos ||
        sp1 == 0 || sp2 == sp1 + 1 || sp2 + 1 == line.size()) {
        return Bad(400, "malformed request line");
    }
    request.method = line.substr(0, sp1);
    request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    request.version = line.substr(sp2 + 1);
    if (!IsToken(request.method)) {
        return Bad(400, "malformed method");
    }
    if (request.version != "HTTP/1.0" && request.version != "HTTP/1.1") {
        return Bad(505, "only HTTP/1.0 and HTTP/1.1 are spoken here");
    }

    // Header fields.
    std::size_t pos = lineEnd;
    while (pos < head.size()) {
        // At this point pos is always at the CRLF that ended the line before, so the step cannot
        // pass the end of head. A continuation line, starting with a blank, fails the name check
        // below.
        pos += 2;  // past the CRLF
        const std::size_t end = std::min(head.find("\r\n", pos), head.size());
        const std::string_view field = head.substr(pos, end - pos);
        pos = end;
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos || !IsToken(field.substr(0, colon))) {
            return Bad(400, "malformed header field");
        }
        const std::string_view value = Trim(field.substr(colon + 1));
        if (HasControlCharacters(value)) {
            return Bad(400, "control characters in a header field");
        }
        request.headers.emplace_back(field.substr(0, colon), value);
    }

    // Refused before any length is looked at, which leaves Content-Length as the one thing that
    // decides where the body ends.
    if (request.Header("Transfer-Encoding")) {
        return Bad(501, "transfer codings are not supported");
    }
    std::optional<std::size_t> length;
    for (const auto& [key, value] : request.headers) {
        if (!EqualNoCase(key, "Content-Length")) {
            continue;
        }
        const auto parsed = ParseLength(value);
        // Repeated lengths are accepted if they agree: 5 and 5 pass, 5 and 6 are refused because
        // the end of the body would be ambiguous.
        if (!parsed || (length && *length != *parsed)) {
            return Bad(400, "bad Content-Length");
        }
        length = parsed;
    }
    if (!length && request.method == "POST") {
        return Bad(411, "a POST needs a Content-Length");
    }
    // Also keeps bodyStart + bodyLength below from overflowing, so this check has to stay ahead of
    // that sum.
    if (length && *length > kMaxBodyBytes) {
        return Bad(413, "request body too large");
    }

    result.headersDone = true;
    const std::string* expect = request.Header("Expect");
    result.expectContinue = expect && EqualNoCase(*expect, "100-continue") && request.version == "HTTP/1.1";
    const std::size_t bodyStart = headerEnd + 4;
    const std::size_t bodyLength = length.value_or(0);
    // The subtraction cannot wrap, since the blank line was found within bytes. With 10 bytes
    // declared and 4 present, the result stays NeedMore with headersDone set, and expectContinue
    // tells whether the client awaits a go-ahead.
    if (bytes.size() - bodyStart < bodyLength) {
        return result;  // NeedMore, headers known
    }
    request.body = bytes.substr(bodyStart, bodyLength);
    // Bytes after the body are neither copied nor counted.
    result.consumed = bodyStart + bodyLength;
    result.state = HttpParse::State::Done;
    return result;
}

FormFields::FormFields(std::string_view body) {
    while (!body.empty()) {
        const std::size_t amp = std::min(body.find('&'), body.size());
        const std::string_view pair = body.substr(0, amp);
        const std::size_t eq = pair.find('=');
        // Only the first '=' splits: "a=1&b&c=x=y" gives a with "1", b with an empty value and c
        // with "x=y".
        if (eq == std::string_view::npos) {
            items_.emplace_back(pair, std::string());
        } else {
            items_.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
        }
        // For the last pair amp is already the size of the body, and the cap keeps remove_prefix
        // within bounds.
        body.remove_prefix(std::min(amp + 1, body.size()));
    }
}

std::optional<std::string_view> FormFields::Get(std::string_view name) const {
    for (const auto& [key, value] : items_) {
        if (key == name) {
            // The view refers to the stored string, so it must not outlive this object.
            return std::string_view(value);
        }
    }
    return std::nullopt;
}

std::optional<long> FormFields::Number(std::string_view name, long low, long high) const {
    const auto text = Get(name);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    long value = 0;
    const auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be one number within the limits: "-5" can pass if low allows it, while
    // "+5", " 5" and "5x" give nullopt, as does a value too large for long.
    if (ec != std::errc() || ptr != text->data() + text->size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

const char* StatusText(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Status";
    }
}

}  // namespace dvrsim
