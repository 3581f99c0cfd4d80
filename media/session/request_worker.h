#pragma once
// The DVR's short requests. A command: one HTTP POST made on a short worker thread that the
// caller waits for, at most for a given time; a worker still busy when the wait ends is
// cancelled and joined (its network call returns at once), so no thread outlives the call.
// A search: the POST and the whole reply read on a worker of its own, so that the caller
// never waits for a DVR that dribbles its answer.
#include "platform/http.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace media {

struct WorkerOutcome {
    // The worker finished within the wait.
    bool ended = false;
    // The POST's result: Ok once the DVR answered (whatever its status code).
    platform::HttpResult result = platform::HttpResult::Failed;
    // With `keepResponse`, the answered request, its body still to be read by the caller
    // (the request is the caller's from now on); otherwise null.
    std::unique_ptr<platform::HttpRequest> response;

    // Sent and answered in time: what a command reports as success.
    bool Delivered() const { return ended && result == platform::HttpResult::Ok; }
};

WorkerOutcome PostOnWorker(std::string_view agent, std::string_view host, std::uint16_t port, std::string body,
                           const platform::HttpTimeouts& timeouts, std::chrono::milliseconds wait,
                           bool keepResponse);

// Waits for body bytes of `request` in slices (its idle time-out), asking `expired` after
// each quiet slice whether to give up; TimedOut when it said so.
platform::HttpResult WaitForDataWhile(platform::HttpRequest& request, std::size_t& available,
                                      const std::function<bool()>& expired);

// One request at a time whose whole reply is read on a worker thread.
class ReplyFetch {
public:
    struct Request {
        std::string agent;
        std::string host;
        std::uint16_t port = 0;
        std::string body;
        // Connecting and the answer's head (each bounded by `headWait` too), and the longest
        // pause inside the reply.
        platform::HttpTimeouts timeouts;
        std::chrono::milliseconds headWait{7000};
        // The whole exchange, from the request to the reply's end.
        std::chrono::milliseconds deadline{60000};
        // A reply is cut off here.
        std::size_t maxBytes = 4u << 20;
    };
    // The reply, on the worker; empty when none came whole in time.
    using Done = std::function<void(std::string reply)>;

    ReplyFetch() = default;
    ~ReplyFetch();  // Cancel
    ReplyFetch(const ReplyFetch&) = delete;
    ReplyFetch& operator=(const ReplyFetch&) = delete;

    // Cancels a fetch still in flight (its `done` is not called) and starts this one. False
    // when no thread could be made.
    bool Start(Request request, Done done);
    // Ends a fetch in flight at once; its `done` is not called afterwards.
    void Cancel();

private:
    struct State;
    std::mutex mutex_;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace media
