#pragma once
// A command or a search: one HTTP POST to the DVR made on a short worker thread that the
// caller waits for, at most for a given time. A worker still busy when the wait ends is
// cancelled and joined (its network call returns at once), so no thread outlives the call.
#include "platform/http.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

}  // namespace media
