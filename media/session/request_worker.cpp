#include "media/session/request_worker.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace media {

namespace {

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
            std::fill(body.begin(), body.end(), '\0');
            if (result != platform::HttpResult::Ok || !keepResponse)
                request.reset();  // closes it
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
        outcome.ended = state->done.wait_for(lock, wait, [&] { return state->finished; });
    }
    if (!outcome.ended)
        cancel->Cancel();  // the worker's blocked call returns and the worker ends
    worker.join();
    if (outcome.ended) {
        outcome.result = state->result;
        outcome.response = std::move(state->response);
    }
    return outcome;
}

}  // namespace media
