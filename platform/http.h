#pragma once
// One HTTP exchange with a DVR: an HTTP/1.0 POST of a form body, the status code, then a
// streaming read of the response body, as long as the DVR keeps sending.
//
// Every request has its own connection. A request belongs to the thread that made it
// (its owner): only the owner sends, reads and closes it. Any other thread may cancel it
// through an HttpCancel that it shares with the owner; the owner's blocked call then
// returns Cancelled at once and the owner closes the request itself, so nothing is ever
// closed under a reader's feet.
//
// The number of connections open at once to one server (host and port) is limited within
// the process by the user setting "MaxConnectionsPerServer" under
// kInternetSettingsKey (the programs store 32 at start-up; 4 when it is missing). A
// request beyond the limit waits for a free connection, within its connect time-out.
//
// Bodies may carry passwords: nothing here writes a body, a header or a URL to any log,
// and error texts never contain them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace platform {

// The agent names by which the DVR tells its clients' requests apart.
inline constexpr std::string_view kAgentStream = "HTTPCONNECT";   // stream and audio logins
inline constexpr std::string_view kAgentSearch = "MPEGSEARCH";    // searches
inline constexpr std::string_view kAgentCommand = "MPEGCGITEST";  // commands
// The DVR's web interface; the "?" stays on the request line.
inline constexpr std::string_view kDvrRequestPath = "/cgi-bin/webapp.cgi?";

inline constexpr std::string_view kInternetSettingsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
inline constexpr std::string_view kMaxConnectionsValue = "MaxConnectionsPerServer";
inline constexpr int kDefaultMaxConnectionsPerServer = 4;

struct HttpTimeouts {
    // Connecting, including the wait for a free connection to the server.
    std::chrono::milliseconds connect{15000};
    // From the moment the request goes out to the end of the response's header.
    std::chrono::milliseconds response{30000};
    // A wait for more body bytes; zero waits as long as the server keeps the connection.
    std::chrono::milliseconds idle{0};
};

enum class HttpResult {
    Ok,
    EndOfBody,     // the server ended the response; everything sent has been read
    Failed,        // refused, unreachable, reset, malformed reply, or a bad argument
    TimedOut,
    Cancelled,
};

const char* HttpResultName(HttpResult result);

class HttpRequest;

// Cancels the requests it is shared with, from any thread. Cancelling is sticky: a
// request made with a cancelled HttpCancel fails at once, until Reset.
class HttpCancel {
public:
    void Cancel();
    bool IsCancelled() const;
    void Reset();

private:
    friend class HttpRequest;
    void Attach(HttpRequest* request);
    void Detach(HttpRequest* request);

    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::set<HttpRequest*> requests_;
};

class HttpRequest {
public:
    // `agent` is sent as the User-Agent. Without `cancel` the request has one of its own
    // (see Cancel()).
    explicit HttpRequest(std::string_view agent, HttpTimeouts timeouts = {},
                         std::shared_ptr<HttpCancel> cancel = nullptr);
    ~HttpRequest();  // Close()
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Connects to `host` (a name, a dotted address or an IPv6 address) and `port`, sends
    // "POST <target> HTTP/1.0" with the body as application/x-www-form-urlencoded, and
    // waits for the response's status line and header. Ok once they have arrived, whatever
    // the status code; a request is sent once.
    HttpResult Post(std::string_view host, std::uint16_t port, std::string_view target, std::string_view formBody);
    // The response's status code; 0 before a response.
    int StatusCode() const { return statusCode_; }

    // Blocks until body bytes are waiting, the body ends, an error, the idle time-out or a
    // cancel. Ok: `available` bytes (at least 1) can be read without waiting.
    HttpResult WaitForData(std::size_t& available);
    // Reads up to `capacity` body bytes, waiting for the first as WaitForData does.
    // Ok: `got` bytes (at least 1) were copied.
    HttpResult Read(std::uint8_t* destination, std::size_t capacity, std::size_t& got);

    // Cancels a blocked or later call of this request; safe from any thread while the
    // request exists (use a shared HttpCancel when the request may be going away).
    void Cancel();
    // Ends the exchange and frees the connection (owner only). Idempotent.
    void Close();

    // What went wrong last, for a message or a log; never holds the body.
    const std::string& ErrorText() const { return errorText_; }

private:
    friend class HttpCancel;
    struct Impl;

    void Wake();  // from HttpCancel, under its mutex
    HttpResult Fail(HttpResult result, std::string text);
    // Runs the transfer until `done`, its end, the deadline (asked anew on each turn) or a
    // cancel.
    HttpResult Pump(const std::function<std::chrono::steady_clock::time_point()>& deadline,
                    const std::function<bool()>& done);

    std::string agent_;
    HttpTimeouts timeouts_;
    std::shared_ptr<HttpCancel> cancel_;
    std::unique_ptr<Impl> impl_;
    int statusCode_ = 0;
    std::string errorText_;
};

// The form body with the value of every "PW" field replaced by "***": the only way a body
// may appear in a trace.
std::string RedactFormBody(std::string_view body);

// The connection limit per server that requests follow now (read from the settings).
int MaxConnectionsPerServer();

}  // namespace platform
