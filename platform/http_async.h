#pragma once
// An HTTP/1.0 POST that runs in the background and reports its end, once, on the thread of
// a Qt object (a window's object: the GUI thread), with the whole response body.
//
// The request carries exactly the header lines its caller gives, besides the Host and
// Content-Length lines that HTTP needs: no user agent, no accepted types or encodings, no
// keep-alive, no "100-continue". A DVR's small web server sees nothing it has to
// understand beyond them. The request goes straight to the DVR, never through a proxy.
//
// Bodies may carry passwords: nothing here writes a body, a header or a URL to any log,
// and error texts never contain them; the body is wiped when the request ends.
#include "platform/http.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QObject;

namespace platform {

struct HttpPostRequest {
    std::string host;          // a name, a dotted address or an IPv6 address
    std::uint16_t port = 80;
    std::string target = "/";  // the request line's target, e.g. "/cgi-bin/webapp.cgi"
    // Sent as they stand, e.g. "Content-Type:application/x-www-form-urlencoded".
    std::vector<std::string> headerLines;
    std::string body;
    HttpTimeouts timeouts;
    // More body than this is not read: the answer keeps what came and says it was cut.
    std::size_t maxBodyBytes = 1 << 20;
};

struct HttpPostAnswer {
    // Ok: the response came whole, or up to maxBodyBytes (`cut`), whatever its status.
    HttpResult result = HttpResult::Failed;
    int statusCode = 0;  // 0 when no response header came
    std::string body;    // the body, or as much of it as came before a failure
    bool cut = false;
    std::string errorText;
};

class AsyncHttpPost {
public:
    using Done = std::function<void(HttpPostAnswer)>;

    // Sends `request` at once. `done` runs once, through the event loop of `receiver`'s
    // thread, when the exchange has ended (also when the request could not even start).
    // `receiver` must outlive this object.
    AsyncHttpPost(HttpPostRequest request, QObject* receiver, Done done);
    // Cancels; returns once the background work has stopped (it stops at once).
    ~AsyncHttpPost();
    AsyncHttpPost(const AsyncHttpPost&) = delete;
    AsyncHttpPost& operator=(const AsyncHttpPost&) = delete;

    // From the receiver's thread: the exchange is dropped and `done` never runs.
    void Cancel();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

}  // namespace platform
