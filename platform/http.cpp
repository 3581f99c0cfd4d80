/*
 * Sends a form POST through libcurl's multi interface and lets the caller pull the response body
 * at its own pace. Post checks its arguments, takes a per-server slot from ConnectionLimiter, sets
 * up the easy handle and then runs Pump until the header is in. WaitForData and Read run Pump
 * again when the buffer filled by the curl callbacks is empty, so curl moves data only inside the
 * owner's calls. HttpCancel sets a flag under its mutex and wakes both Pump's poll and the
 * limiter's waiters. Close gives the slot back and ends the reading; a request cannot be posted
 * again.
 */
#include "platform/http.h"

#include "platform/curl_support.h"
#include "platform/host_name.h"
#include "platform/settings_store.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

namespace platform {

namespace {

using Clock = curl_support::Clock;
using curl_support::IsHeaderText;
using curl_support::IsRequestTarget;
using curl_support::MillisecondsUntil;

// --- Connections per server ---------------------------------------------------------------

class ConnectionLimiter {
public:
    // A single instance serves the whole process, which is what makes the limit count across
    // requests. Initialising the local static is thread-safe, so first use may come from several
    // threads at once.
    static ConnectionLimiter& Instance() {
        static ConnectionLimiter limiter;
        return limiter;
    }

    // Waits for a free connection to `server`; false when `deadline` passes or `cancelled`
    // says so first.
    template <typename Cancelled>
    bool Acquire(const std::string& server, int limit, Clock::time_point deadline, Cancelled cancelled) {
        std::unique_lock lock(mutex_);
        for (;;) {
            // This runs with the limiter's mutex held and, as Post uses it, takes HttpCancel's
            // mutex inside it. Code that holds HttpCancel's mutex must therefore not lock the
            // limiter, or the two could deadlock.
            if (cancelled())
                return false;
            // Looked up anew on every turn, because Release may erase the entry during the wait
            // and leave an older reference dangling. A server not yet in the map starts at 0.
            int& used = inUse_[server];
            if (used < limit) {
                ++used;
                return true;
            }
            if (freed_.wait_until(lock, deadline) == std::cv_status::timeout && Clock::now() >= deadline)
                return false;
        }
    }

    void Release(const std::string& server) {
        {
            std::lock_guard lock(mutex_);
            auto it = inUse_.find(server);
            // With 2 in use the count drops to 1 and the entry stays; with 1 it drops to 0 and the
            // entry goes, so the map does not keep servers without connections.
            if (it != inUse_.end() && --it->second <= 0)
                inUse_.erase(it);
        }
        // Waiters for different servers share this one condition variable, so waking a single one
        // could pick a thread whose server has no free slot and leave the right one asleep.
        freed_.notify_all();
    }

    // Lets waiters look at their cancel flags again.
    void WakeAll() { freed_.notify_all(); }

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    // Slots in use, keyed by lower-case host and port as Post builds them, such as "dvr1:80".
    std::map<std::string, int> inUse_;
};

// --- Argument checks ------------------------------------------------------------------------
// The host and the target become part of the request line and the URL: nothing in them
// may change what is asked of whom (no user part, path, query or line break in a host).

// Proxies from the environment are honoured, as the system's settings were; the loopback
// never goes through one.
std::string NoProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            list += ',';
            list += value;
            break;
        }
    }
    return list;
}

}  // namespace

const char* HttpResultName(HttpResult result) {
    switch (result) {
    case HttpResult::Ok: return "ok";
    case HttpResult::EndOfBody: return "end of body";
    case HttpResult::Failed: return "failed";
    case HttpResult::TimedOut: return "timed out";
    case HttpResult::Cancelled: return "cancelled";
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new result is missing above.
    return "?";
}

// Read again for each Post, so a changed setting applies to the next request. Missing, non-numeric
// or below 1 ("abc", "0", "-3") gives the default of 4; 5000 is cut to 1024. The result is at
// least 1, without which Acquire could never succeed.
int MaxConnectionsPerServer() {
    const auto stored = SettingsStore::Read(SettingsRoot::CurrentUser, QString::fromUtf8(kInternetSettingsKey.data(),
                                                                                         kInternetSettingsKey.size()),
                                            QString::fromUtf8(kMaxConnectionsValue.data(), kMaxConnectionsValue.size()));
    if (!stored)
        return kDefaultMaxConnectionsPerServer;
    bool ok = false;
    const long value = stored->trimmed().toLong(&ok);
    if (!ok || value < 1)
        return kDefaultMaxConnectionsPerServer;
    return static_cast<int>(std::min<long>(value, 1024));
}

// Copies the body field by field and compares names without regard to case, keeping the spelling:
// "ID=me&pw=abc&X=1" becomes "ID=me&pw=***&X=1". A field without "=" is copied unchanged.
std::string RedactFormBody(std::string_view body) {
    std::string out;
    out.reserve(body.size());
    std::size_t pos = 0;
    // The test is <= so that a trailing "&" still yields its last, empty field and "a=1&" comes
    // out whole. After the last field pos is size + 1, which ends the loop; an empty body makes
    // one turn and returns an empty string.
    while (pos <= body.size()) {
        std::size_t end = body.find('&', pos);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view field = body.substr(pos, end - pos);
        if (pos > 0)
            out += '&';
        const std::size_t eq = field.find('=');
        std::string_view name = field.substr(0, eq);
        std::string upper(name);
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        if (eq != std::string_view::npos && upper == "PW") {
            out.append(name);
            out += "=***";
        } else {
            out.append(field);
        }
        pos = end + 1;
    }
    return out;
}

// --- HttpCancel -------------------------------------------------------------------------------

void HttpCancel::Cancel() {
    {
        // The lock is held across the Wake calls so that Detach, and with it a request's
        // destructor, cannot complete while its pointer is in use here. The flag is set first, so
        // a woken Pump finds it.
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        for (HttpRequest* request : requests_)
            request->Wake();
    }
    ConnectionLimiter::Instance().WakeAll();
}

bool HttpCancel::IsCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

// Call this only once the cancelled calls have returned: a Pump that has not yet looked at the
// flag would otherwise carry on as if nothing had happened.
void HttpCancel::Reset() {
    std::lock_guard lock(mutex_);
    cancelled_ = false;
}

void HttpCancel::Attach(HttpRequest* request) {
    std::lock_guard lock(mutex_);
    requests_.insert(request);
}

void HttpCancel::Detach(HttpRequest* request) {
    std::lock_guard lock(mutex_);
    requests_.erase(request);
}

// --- HttpRequest ------------------------------------------------------------------------------

struct HttpRequest::Impl {
    CURLM* multi = nullptr;  // lives as long as the request, so a wake-up always finds it
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string url;
    std::string target;
    std::string body;
    std::string noProxy;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    std::vector<std::uint8_t> received;  // body bytes not yet read, from readPos on
    // Never greater than received.size(), since Buffered() subtracts the two unsigned values;
    // whoever clears received must also set this to 0.
    std::size_t readPos = 0;
    bool headerDone = false;
    bool finished = false;
    CURLcode finalCode = CURLE_OK;

    std::string server;  // the connection slot held, empty when none
    bool sent = false;

    std::size_t Buffered() const { return received.size() - readPos; }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t bytes = size * count;
        // Space is reclaimed only when everything has been read, so unread bytes are never moved.
        // WaitForData asks curl for more only when the buffer is empty, so that case comes up
        // regularly and the buffer does not grow with the length of the stream.
        if (self->readPos == self->received.size()) {
            self->received.clear();
            self->readPos = 0;
        }
        self->received.insert(self->received.end(), data, data + bytes);
        self->headerDone = true;  // the body follows the header
        // curl treats any count other than the one it passed as a write error and aborts the
        // transfer.
        return bytes;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t bytes = size * count;
        curl_support::FollowHeaderLine(self->easy, std::string_view(data, bytes), self->headerDone);
        return bytes;
    }

    // curl reports a transfer's end once, through this queue, so the result is copied into
    // finished and finalCode, where later Pump calls still find it.
    void DrainMessages() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                finished = true;
                finalCode = message->data.result;
            }
        }
    }
};

HttpRequest::HttpRequest(std::string_view agent, HttpTimeouts timeouts, std::shared_ptr<HttpCancel> cancel)
    : agent_(agent), timeouts_(timeouts), cancel_(cancel ? std::move(cancel) : std::make_shared<HttpCancel>()),
      impl_(std::make_unique<Impl>()) {
    curl_support::InitOnce();
    impl_->multi = curl_multi_init();
    // Attached last: from here on another thread may call Wake, which needs the multi handle
    // already in place.
    cancel_->Attach(this);
}

HttpRequest::~HttpRequest() {
    Close();
    // Detach waits for a Cancel that is in progress, and no Wake can come after it. Only then may
    // the multi handle be freed.
    cancel_->Detach(this);
    if (impl_->multi)
        curl_multi_cleanup(impl_->multi);
}

void HttpRequest::Wake() {
    if (impl_->multi)
        curl_multi_wakeup(impl_->multi);
}

void HttpRequest::Cancel() { cancel_->Cancel(); }

HttpResult HttpRequest::Fail(HttpResult result, std::string text) {
    errorText_ = std::move(text);
    return result;
}

HttpResult HttpRequest::Post(std::string_view host, std::uint16_t port, std::string_view target,
                             std::string_view formBody) {
    if (impl_->sent)
        return Fail(HttpResult::Failed, "the request was already sent");
    // Set before the arguments are checked, so a call rejected for a bad host or port uses up the
    // request as well.
    impl_->sent = true;
    errorText_.clear();
    statusCode_ = 0;
    const bool ipv6 = IsIpv6Literal(host);
    if (!impl_->multi)
        return Fail(HttpResult::Failed, "no HTTP session");
    if (!ipv6 && !IsHostName(host))
        return Fail(HttpResult::Failed, "not a host name or address");
    if (port == 0)
        return Fail(HttpResult::Failed, "no port");
    if (!IsRequestTarget(target))
        return Fail(HttpResult::Failed, "not a request target");
    if (!IsHeaderText(agent_))
        return Fail(HttpResult::Failed, "not an agent name");
    if (cancel_->IsCancelled())
        return Fail(HttpResult::Cancelled, "cancelled");

    // One deadline covers both the wait for a slot and the connecting: with 15000 ms allowed and
    // 4000 ms spent waiting, curl gets about 11000 ms.
    const auto start = Clock::now();
    const auto connectDeadline = start + timeouts_.connect;
    std::string server(host);
    std::transform(server.begin(), server.end(), server.begin(), [](unsigned char c) { return std::tolower(c); });
    server += ':' + std::to_string(port);
    if (!ConnectionLimiter::Instance().Acquire(server, MaxConnectionsPerServer(), connectDeadline,
                                               [this] { return cancel_->IsCancelled(); })) {
        if (cancel_->IsCancelled())
            return Fail(HttpResult::Cancelled, "cancelled");
        return Fail(HttpResult::TimedOut, "no free connection to the server (MaxConnectionsPerServer)");
    }
    // From here the slot belongs to this request and Close returns it, so every failure below has
    // to call Close.
    impl_->server = server;

    Impl& impl = *impl_;
    impl.easy = curl_easy_init();
    if (!impl.easy) {
        Close();
        return Fail(HttpResult::Failed, "no HTTP handle");
    }
    const std::string hostPart = ipv6 ? "[" + std::string(host) + "]" : std::string(host);
    impl.url = "http://" + hostPart + ":" + std::to_string(port) + "/";
    impl.target.assign(target);
    impl.body.assign(formBody);
    impl.noProxy = NoProxyList();
    impl.headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    // A header name with nothing after the colon tells curl to leave out the header it would add
    // itself. Dropping Expect keeps it from holding the body back for a "100 Continue".
    impl.headers = curl_slist_append(impl.headers, "Accept:");  // the DVR is sent no accept types
    impl.headers = curl_slist_append(impl.headers, "Expect:");
    if (!impl.headers) {
        Close();
        return Fail(HttpResult::Failed, "out of memory");
    }

    CURL* easy = impl.easy;
    curl_easy_setopt(easy, CURLOPT_URL, impl.url.c_str());
    curl_easy_setopt(easy, CURLOPT_REQUEST_TARGET, impl.target.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent_.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, impl.headers);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // curl does not copy these bytes, so impl.body must stay unchanged until Close has released
    // the handle. The size is passed separately, so a zero byte does not end the body early.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, impl.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(impl.body.size()));
    curl_easy_setopt(easy, CURLOPT_NOPROXY, impl.noProxy.c_str());
    // Zero would select curl's own, much longer default, so a deadline that has just passed is
    // given as 1 ms.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, MillisecondsUntil(connectDeadline)));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The connection closes with its transfer instead of staying in curl's pool, where it would
    // remain open without being counted by the limiter.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, impl.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &impl);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &impl);
    if (curl_multi_add_handle(impl.multi, easy) != CURLM_OK) {
        Close();
        return Fail(HttpResult::Failed, "the request could not be started");
    }

    // Until the connection stands, curl's own connect time-out applies; the response
    // time-out runs from the moment the request goes out.
    Clock::time_point sentAt{};
    // With the default times, the limit is 45 s after the start while connecting, well past curl's
    // own 15 s, so curl reports that time-out. If the request is seen to go out after 2 s, the
    // limit becomes 32 s after the start.
    auto deadline = [&] {
        if (sentAt == Clock::time_point{}) {
            curl_off_t pretransfer = 0;
            if (curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) == CURLE_OK && pretransfer > 0)
                sentAt = Clock::now();
        }
        return (sentAt == Clock::time_point{} ? connectDeadline : sentAt) + timeouts_.response;
    };
    // Ok leaves the transfer open and the slot held, perhaps with the first body bytes already
    // buffered. EndOfBody here means the transfer ended without a complete header, which counts as
    // a failure.
    HttpResult result = Pump(deadline, [&impl] { return impl.headerDone; });
    if (result == HttpResult::EndOfBody)
        result = Fail(HttpResult::Failed, "the server sent no response");
    if (result != HttpResult::Ok) {
        Close();  // what was opened is closed again, as after any failure here
        return result;
    }
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    statusCode_ = static_cast<int>(code);
    return HttpResult::Ok;
}

HttpResult HttpRequest::Pump(const std::function<Clock::time_point()>& deadlineNow,
                             const std::function<bool()>& done) {
    Impl& impl = *impl_;
    for (;;) {
        if (cancel_->IsCancelled())
            return Fail(HttpResult::Cancelled, "cancelled");
        if (!impl.finished) {
            int running = 0;
            const CURLMcode code = curl_multi_perform(impl.multi, &running);
            if (code != CURLM_OK)
                return Fail(HttpResult::Failed, curl_multi_strerror(code));
            impl.DrainMessages();
        }
        // Tested before finished: a short response may deliver its data and its end in the same
        // turn, and the data must be handed out before the end or an error is reported.
        if (done())
            return HttpResult::Ok;
        if (impl.finished) {
            if (impl.finalCode == CURLE_OK)
                return HttpResult::EndOfBody;
            const HttpResult result =
                impl.finalCode == CURLE_OPERATION_TIMEDOUT ? HttpResult::TimedOut : HttpResult::Failed;
            return Fail(result, impl.errorBuffer[0] != '\0' ? impl.errorBuffer : curl_easy_strerror(impl.finalCode));
        }
        const Clock::time_point deadline = deadlineNow();
        if (Clock::now() >= deadline)
            return Fail(HttpResult::TimedOut, "no answer in time");
        // The cap of one second brings the loop round regularly to check the cancel flag and ask
        // for the deadline again. A Wake that arrives just before the poll is not lost, as curl
        // makes the next poll return early.
        const int wait = static_cast<int>(std::min(MillisecondsUntil(deadline), 1000L));
        curl_multi_poll(impl.multi, nullptr, 0, wait, nullptr);
    }
}

HttpResult HttpRequest::WaitForData(std::size_t& available) {
    available = 0;
    Impl& impl = *impl_;
    if (!impl.easy || !impl.headerDone)
        return Fail(HttpResult::Failed, "no response to read");
    // Checked before the buffer, so after a cancel even bytes already received are no longer
    // handed out.
    if (cancel_->IsCancelled())
        return Fail(HttpResult::Cancelled, "cancelled");
    if (impl.Buffered() == 0) {
        // Fixed once for each wait, not for the whole body: with idle at 5000 ms, a stream that
        // sends something every 4 s can run on without limit.
        const auto deadline =
            timeouts_.idle.count() > 0 ? Clock::now() + timeouts_.idle : Clock::time_point::max();
        const HttpResult result = Pump([deadline] { return deadline; }, [&impl] { return impl.Buffered() > 0; });
        if (result != HttpResult::Ok)
            return result;
    }
    available = impl.Buffered();
    return HttpResult::Ok;
}

HttpResult HttpRequest::Read(std::uint8_t* destination, std::size_t capacity, std::size_t& got) {
    got = 0;
    if (destination == nullptr || capacity == 0)
        return Fail(HttpResult::Failed, "no room to read into");
    std::size_t available = 0;
    const HttpResult result = WaitForData(available);
    if (result != HttpResult::Ok)
        return result;
    Impl& impl = *impl_;
    // What does not fit stays for the next call: with 100 bytes buffered and room for 64, the
    // first Read gives 64 and the next gives 36 without going to curl.
    got = std::min(available, capacity);
    std::memcpy(destination, impl.received.data() + impl.readPos, got);
    impl.readPos += got;
    return HttpResult::Ok;
}

void HttpRequest::Close() {
    Impl& impl = *impl_;
    if (impl.easy) {
        // The easy handle leaves the multi handle before it is freed, and the header list and body
        // follow later because curl uses both in place.
        curl_multi_remove_handle(impl.multi, impl.easy);
        curl_easy_cleanup(impl.easy);
        impl.easy = nullptr;
    }
    if (impl.headers) {
        curl_slist_free_all(impl.headers);
        impl.headers = nullptr;
    }
    // The name is cleared after the release, so a second Close, such as the destructor's, does not
    // give back a slot twice.
    if (!impl.server.empty()) {
        ConnectionLimiter::Instance().Release(impl.server);
        impl.server.clear();
    }
    // The body may hold a password: it goes with the connection.
    std::fill(impl.body.begin(), impl.body.end(), '\0');
    impl.body.clear();
    impl.received.clear();
    impl.readPos = 0;
    // Makes a later WaitForData or Read fail with "no response to read". The status code and error
    // text are left alone, so both can still be asked for after closing.
    impl.headerDone = false;
}

}  // namespace platform
