/*
 * Runs one HTTP POST on a worker thread with libcurl and hands the answer to the receiver's event
 * loop. The constructor starts the thread, which calls Run to check the request and set up the
 * curl handles; Run calls Pump, which drives the transfer until it ends, runs out of time or is
 * cancelled. Curl calls the callbacks in Exchange from inside Pump, so the answer is filled on the
 * worker thread alone. Only the cancel flag and the multi handle in Shared are touched from both
 * threads.
 */
#include "platform/http_async.h"

#include "platform/curl_support.h"
#include "platform/host_name.h"

#include <QMetaObject>
#include <QObject>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>

namespace platform {

namespace {

using Clock = curl_support::Clock;
using curl_support::IsRequestTarget;
using curl_support::MillisecondsUntil;

// A header line of its own: printable, with a name before a colon.
bool IsHeaderLine(std::string_view line) {
    const std::size_t colon = line.find(':');
    // ":value" has no name and "value" has no colon; both are refused before the characters are
    // looked at.
    if (colon == 0 || colon == std::string_view::npos)
        return false;
    return curl_support::IsHeaderText(line);
}

// Headers curl would add by itself and that are removed ("Name:" with nothing behind it
// drops curl's own line).
constexpr const char* kSuppressedHeaders[] = {"Accept:", "Expect:", "Connection:"};

// What curl's callbacks and Pump share during one transfer. It refers to Run's request and answer,
// so it must not outlive that call.
struct Exchange {
    const HttpPostRequest& request;
    HttpPostAnswer& answer;
    CURL* easy = nullptr;
    // Switches Pump from the response time-out to the idle time-out.
    bool headerDone = false;
    Clock::time_point lastBody{};

    // Appends a piece of the body to the answer, up to maxBodyBytes in all.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Exchange*>(user);
        const size_t bytes = size * count;
        std::string& body = self->answer.body;
        // The inner min keeps the unsigned subtraction from wrapping. With a limit of 1000 and 900
        // bytes held, room is 100: of a 300-byte piece 100 bytes are kept and the answer is marked
        // cut. A body of exactly 1000 bytes is not cut.
        const size_t room = self->request.maxBodyBytes - std::min(body.size(), self->request.maxBodyBytes);
        body.append(data, std::min(bytes, room));
        self->headerDone = true;
        self->lastBody = Clock::now();
        if (bytes > room) {
            self->answer.cut = true;
            // Returning less than was offered makes curl fail with CURLE_WRITE_ERROR, which Pump
            // turns into Ok because `cut` is set.
            return 0;  // ends the transfer: the rest is not read
        }
        return bytes;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Exchange*>(user);
        const size_t bytes = size * count;
        if (curl_support::FollowHeaderLine(self->easy, std::string_view(data, bytes), self->headerDone))
            self->lastBody = Clock::now();
        // Any other count would make curl give up the transfer.
        return bytes;
    }
};

}  // namespace

// Owned jointly by the AsyncHttpPost, its worker and the queued call, so a call still in the event
// queue can read `cancelled` after the AsyncHttpPost is gone.
struct AsyncHttpPost::Shared {
    std::atomic<bool> cancelled{false};
    std::mutex mutex;        // guards `multi` for a wake-up from another thread
    CURLM* multi = nullptr;  // while the exchange runs

    // Ends a curl_multi_poll in progress. The lock is held during the call so that Run cannot free
    // the handle meanwhile. A null handle needs no wake-up: Pump looks at `cancelled` before it
    // first waits.
    void Wake() {
        std::lock_guard lock(mutex);
        if (multi)
            curl_multi_wakeup(multi);
    }

    HttpPostAnswer Run(HttpPostRequest& request);
    HttpResult Pump(CURLM* multi, CURL* easy, Exchange& exchange, const HttpTimeouts& timeouts, std::string& error);
};

// Carries out the whole exchange on the worker thread and blocks until it is over. The request
// must stay unchanged meanwhile, because curl reads the body straight from it.
HttpPostAnswer AsyncHttpPost::Shared::Run(HttpPostRequest& request) {
    HttpPostAnswer answer;
    // Used only before a curl handle exists, so these early returns have nothing to free; the
    // status code stays 0.
    const auto fail = [&answer](HttpResult result, std::string text) {
        answer.result = result;
        answer.errorText = std::move(text);
        return answer;
    };
    const bool ipv6 = IsIpv6Literal(request.host);
    if (!ipv6 && !IsHostName(request.host))
        return fail(HttpResult::Failed, "not a host name or address");
    if (request.port == 0)
        return fail(HttpResult::Failed, "no port");
    if (!IsRequestTarget(request.target))
        return fail(HttpResult::Failed, "not a request target");
    if (!std::all_of(request.headerLines.begin(), request.headerLines.end(), IsHeaderLine))
        return fail(HttpResult::Failed, "not a header line");

    curl_support::InitOnce();
    CURLM* multi = curl_multi_init();
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    bool listed = true;
    // A failed curl_slist_append returns null and leaves the old list intact. `headers` therefore
    // keeps pointing to what must be freed, and `listed` stops further appends and later the
    // request.
    const auto list = [&headers, &listed](const char* line) {
        if (curl_slist* longer = listed ? curl_slist_append(headers, line) : nullptr)
            headers = longer;
        else
            listed = false;
    };
    for (const std::string& line : request.headerLines)
        list(line.c_str());
    for (const char* line : kSuppressedHeaders)
        list(line);

    Exchange exchange{request, answer, easy};
    const std::string hostPart = ipv6 ? "[" + request.host + "]" : request.host;
    const std::string url = "http://" + hostPart + ":" + std::to_string(request.port) + "/";
    // Curl writes here during the transfer, so it has to live until the easy handle is cleaned up.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string error;
    HttpResult result = HttpResult::Failed;
    if (!multi || !easy || !listed) {
        error = "no HTTP handle";
    } else {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_REQUEST_TARGET, request.target.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // Curl keeps this pointer without copying the data. The explicit size lets the body
        // contain zero bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // Straight to the DVR: its configuration is not handed to a proxy.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        // Zero would select curl's own default time-out, so anything below 1 ms becomes 1 ms.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         std::max(1L, static_cast<long>(request.timeouts.connect.count())));
        // Keeps curl from using signals for time-outs, which does not go with a program of several
        // threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
        // A cancelled look-up of the DVR's name is left to finish on its own.
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
#endif
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Exchange::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Exchange::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            error = "the request could not be started";
        } else {
            {
                // From here on Cancel can wake the poll in Pump.
                std::lock_guard lock(mutex);
                this->multi = multi;
            }
            result = Pump(multi, easy, exchange, request.timeouts, error);
            {
                // Withdrawn before the handle is freed below, so a late Cancel finds null.
                std::lock_guard lock(mutex);
                this->multi = nullptr;
            }
            // Curl's own message, when it left one, says more than the general text from Pump.
            if (result != HttpResult::Ok && result != HttpResult::Cancelled && errorBuffer[0] != '\0')
                error = errorBuffer;
            // Read for failed and cut transfers too, so a status that did arrive is still
            // reported.
            long code = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
            answer.statusCode = static_cast<int>(code);
            curl_multi_remove_handle(multi, easy);
        }
    }
    // The easy handle has left the multi handle by now and goes first. The header list goes last,
    // because curl only pointed to it.
    if (easy)
        curl_easy_cleanup(easy);
    if (multi)
        curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
    answer.result = result;
    answer.errorText = result == HttpResult::Ok ? std::string() : error;
    return answer;
}

// Each round lets curl work, looks for the end of the transfer, works out the deadline that
// applies and then sleeps until there is something to do. Returns Ok for a cut body as well;
// `error` is set on failure and time-out.
HttpResult AsyncHttpPost::Shared::Pump(CURLM* multi, CURL* easy, Exchange& exchange, const HttpTimeouts& timeouts,
                                       std::string& error) {
    // The zero time means that the request has not gone out yet.
    Clock::time_point sentAt{};
    for (;;) {
        if (cancelled)
            return HttpResult::Cancelled;
        int running = 0;
        if (const CURLMcode code = curl_multi_perform(multi, &running); code != CURLM_OK) {
            error = curl_multi_strerror(code);
            return HttpResult::Failed;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE || message->easy_handle != easy)
                continue;
            const CURLcode code = message->data.result;
            // A write error together with `cut` is the stop that OnBody asked for, not a failure.
            if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && exchange.answer.cut))
                return HttpResult::Ok;
            error = curl_easy_strerror(code);
            return code == CURLE_OPERATION_TIMEDOUT ? HttpResult::TimedOut : HttpResult::Failed;
        }
        // Until the connection stands curl's connect time-out applies; then the response
        // time-out runs from the moment the request went out, and the idle time-out from
        // the last bytes of the response.
        if (sentAt == Clock::time_point{}) {
            // Stays 0 until the connection is ready for the request. sentAt is the time of the
            // round that notices the change.
            curl_off_t pretransfer = 0;
            if (curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) == CURLE_OK && pretransfer > 0)
                sentAt = Clock::now();
        }
        // Without a deadline of its own this stays at max: while connecting, or with an idle
        // time-out of 0. Otherwise, a request sent at second 2 with a response time-out of 10 s
        // expires at second 12.
        Clock::time_point deadline = Clock::time_point::max();
        if (exchange.headerDone) {
            if (timeouts.idle.count() > 0)
                deadline = exchange.lastBody + timeouts.idle;
        } else if (sentAt != Clock::time_point{}) {
            deadline = sentAt + timeouts.response;
        }
        if (Clock::now() >= deadline) {
            error = "no answer in time";
            return HttpResult::TimedOut;
        }
        // A deadline 250 ms away gives a wait of 250 ms, one 4 s away a wait of 1000 ms and
        // another round. Socket activity or Wake ends the wait sooner.
        const long wait = deadline == Clock::time_point::max() ? 1000L : std::min(MillisecondsUntil(deadline), 1000L);
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait), nullptr);
    }
}

AsyncHttpPost::AsyncHttpPost(HttpPostRequest request, QObject* receiver, Done done)
    : shared_(std::make_shared<Shared>()) {
    // The worker gets its own reference to Shared and owns the request, so it needs nothing from
    // `this`.
    worker_ = std::thread([shared = shared_, request = std::move(request), receiver, done = std::move(done)]() mutable {
        HttpPostAnswer answer = shared->Run(request);
        // The body may hold a password: it goes with the exchange.
        std::fill(request.body.begin(), request.body.end(), '\0');
        if (shared->cancelled)
            return;
        // The owner joins this thread before it (and so the receiver) goes away.
        QMetaObject::invokeMethod(
            receiver,
            [shared, done = std::move(done), answer = std::move(answer)]() mutable {
                // Checked again because Cancel may come after the call was queued. Both run on the
                // receiver's thread, so `cancelled` cannot change between this check and done.
                if (!shared->cancelled)
                    done(std::move(answer));
            },
            Qt::QueuedConnection);
    });
}

// The join waits until Run has freed its curl handles. A call still queued then finds `cancelled`
// set and does nothing.
AsyncHttpPost::~AsyncHttpPost() {
    Cancel();
    if (worker_.joinable())
        worker_.join();
}

void AsyncHttpPost::Cancel() {
    // The flag goes first: a poll woken before it was set would find nothing to do and could sleep
    // for up to another second.
    shared_->cancelled = true;
    shared_->Wake();
}

}  // namespace platform
