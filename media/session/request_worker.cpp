/*
 * Runs blocking HTTP POSTs on worker threads and joins each worker before its owner lets go of it.
 * PostOnWorker waits on a condition variable for one POST; when the wait runs out, it cancels the
 * call and joins. ReplyFetch runs FetchReply on its thread, which posts and then reads the body
 * through WaitForDataWhile in short slices, so that the deadline is checked even while the DVR is
 * silent. Each worker shares a reference-counted state with its starter, and a cancel object
 * unblocks the network call before a join.
 */
#include "media/session/request_worker.h"

#include <algorithm>
#include <vector>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace media {

namespace {

// The worker stores result and response before it sets finished, all under mutex, so a caller that
// sees finished also sees the other two.
struct WorkerState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    platform::HttpResult result = platform::HttpResult::Failed;
    std::unique_ptr<platform::HttpRequest> response;
};

}  // namespace

WorkerOutcome PostOnWorker(std::string_view agent, std::string_view host, std::uint16_t port, std::string body,
                           const platform::HttpTimeouts& timeouts, std::chrono::milliseconds wait,
                           bool keepResponse) {
    auto state = std::make_shared<WorkerState>();
    auto cancel = std::make_shared<platform::HttpCancel>();
    std::thread worker;
    try {
        worker = std::thread([state, cancel, agent = std::string(agent), host = std::string(host), port,
                              body = std::move(body), timeouts, keepResponse]() mutable {
            auto request = std::make_unique<platform::HttpRequest>(agent, timeouts, cancel);
            const platform::HttpResult result = request->Post(host, port, platform::kDvrRequestPath, body);
            // Overwritten once Post returns, whatever its result; the lambda is mutable because it
            // changes its own copy.
            std::fill(body.begin(), body.end(), '\0');
            if (result != platform::HttpResult::Ok || !keepResponse)
                request.reset();  // closes it
            // Locked after the reset above, so that closing a connection does not hold the mutex.
            std::lock_guard lock(state->mutex);
            state->result = result;
            state->response = std::move(request);
            state->finished = true;
            state->done.notify_all();
        });
    } catch (const std::system_error&) {
        return {};  // nothing was sent
    }

    WorkerOutcome outcome;
    {
        std::unique_lock lock(state->mutex);
        // The predicate also covers a worker that finished before the wait began, and spurious
        // wake-ups.
        outcome.ended = state->done.wait_for(lock, wait, [&] { return state->finished; });
    }
    if (!outcome.ended)
        cancel->Cancel();  // the worker's blocked call returns and the worker ends
    // The mutex is free by now: the worker needs it to store its result, so joining with it held
    // would deadlock.
    worker.join();
    // A worker that finishes just after the wait ran out still counts as not ended: result stays
    // Failed and a kept request is destroyed with the state.
    if (outcome.ended) {
        outcome.result = state->result;
        outcome.response = std::move(state->response);
    }
    return outcome;
}

platform::HttpResult WaitForDataWhile(platform::HttpRequest& request, std::size_t& available,
                                      const std::function<bool()>& expired) {
    for (;;) {
        const platform::HttpResult result = request.WaitForData(available);
        if (result != platform::HttpResult::TimedOut || expired())
            return result;
    }
}

// The worker holds mutex while it calls done, so Cancel waits for a done already running. For the
// same reason done must not call Start or Cancel on its own fetch: it would wait for itself.
struct ReplyFetch::State {
    std::shared_ptr<platform::HttpCancel> cancel = std::make_shared<platform::HttpCancel>();
    std::mutex mutex;
    bool cancelled = false;  // no reply is handed on any more
};

namespace {

using Clock = std::chrono::steady_clock;

// How often a quiet reply looks at its deadlines.
constexpr std::chrono::milliseconds kReplySlice{100};

// The reply as far as it came: empty when the deadline passed before it was whole.
std::string FetchReply(ReplyFetch::Request& request, const std::shared_ptr<platform::HttpCancel>& cancel) {
    const auto deadline = Clock::now() + request.deadline;
    // Saved before idle is replaced by the slice below; zero means no limit on pauses.
    const std::chrono::milliseconds longestPause = request.timeouts.idle;
    platform::HttpTimeouts timeouts = request.timeouts;
    timeouts.connect = std::min(timeouts.connect, request.headWait);
    timeouts.response = std::min(timeouts.response, request.headWait);
    timeouts.idle = std::min(kReplySlice, request.deadline);
    platform::HttpRequest http(request.agent, timeouts, cancel);
    const platform::HttpResult posted = http.Post(request.host, request.port, platform::kDvrRequestPath, request.body);
    std::fill(request.body.begin(), request.body.end(), '\0');
    std::string reply;
    if (posted != platform::HttpResult::Ok)
        return reply;
    auto lastPart = Clock::now();
    bool late = false;
    std::vector<std::uint8_t> chunk;
    while (reply.size() < request.maxBytes) {
        std::size_t available = 0;
        const platform::HttpResult waited = WaitForDataWhile(http, available, [&] {
            const auto now = Clock::now();
            // A long pause and the deadline both end the wait as TimedOut; late tells them apart,
            // since a pause keeps what was read and the deadline discards it.
            late = now >= deadline;
            return late || (longestPause.count() > 0 && now - lastPart >= longestPause);
        });
        if (waited != platform::HttpResult::Ok)
            break;  // the end of the reply, a long pause, a failure or the deadline
        // With 1000 bytes available and 304 left up to maxBytes, 304 are read and the loop ends.
        // The loop condition keeps the subtraction from wrapping.
        chunk.resize(std::min(available, request.maxBytes - reply.size()));
        std::size_t got = 0;
        if (http.Read(chunk.data(), chunk.size(), got) != platform::HttpResult::Ok)
            break;
        reply.append(reinterpret_cast<const char*>(chunk.data()), got);
        lastPart = Clock::now();
        // Checked here too, because a reply that keeps trickling in has no quiet slice and so
        // never reaches the check in the lambda.
        late = lastPart >= deadline;
        if (late)
            break;
    }
    http.Close();
    // A reply still arriving when the deadline passed counts as none: a DVR that dribbles
    // holds nobody up.
    if (late)
        reply.clear();
    return reply;
}

}  // namespace

ReplyFetch::~ReplyFetch() { Cancel(); }

bool ReplyFetch::Start(Request request, Done done) {
    // Called before mutex_ is locked, as Cancel locks it itself. It also empties thread_;
    // assigning to a thread still joinable would terminate the program.
    Cancel();
    auto state = std::make_shared<State>();
    std::lock_guard lock(mutex_);
    try {
        thread_ = std::thread([state, request = std::move(request), done = std::move(done)]() mutable {
            std::string reply = FetchReply(request, state->cancel);
            std::lock_guard handing(state->mutex);
            if (!state->cancelled && done)
                done(std::move(reply));
        });
    } catch (const std::system_error&) {
        return false;
    }
    state_ = std::move(state);
    return true;
}

void ReplyFetch::Cancel() {
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        if (state_) {
            {
                std::lock_guard handing(state_->mutex);
                // Set before the network call is cancelled; otherwise the aborted fetch could
                // still hand its empty reply to done.
                state_->cancelled = true;
            }
            state_->cancel->Cancel();
            state_.reset();
        }
        worker = std::move(thread_);
    }
    if (worker.joinable())
        worker.join();
}

}  // namespace media
