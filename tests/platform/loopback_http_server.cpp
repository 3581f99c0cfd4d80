/*
 * Serves POST requests on a loopback port, pairing each with a StreamedResponse that the test
 * feeds from its own thread. The handler records request and stream under the server's mutex,
 * waits there while responses are held, then asks the status rule for a code. For a 200, httplib
 * keeps calling the content provider, which blocks in WaitForPiece and passes on what Send, End or
 * Drop left for it. Each stream has its own mutex and condition variable, apart from the server's,
 * which guard the request lists, the flags and the count of open bodies. Stop releases every one
 * of these waits before it joins the listening thread.
 */
#include "tests/platform/loopback_http_server.h"

#include <httplib.h>

namespace testing_support {

void StreamedResponse::Send(std::vector<std::uint8_t> bytes) {
    {
        std::lock_guard lock(mutex_);
        pieces_.push_back(std::move(bytes));
    }
    changed_.notify_all();
}

void StreamedResponse::Send(const std::string& text) { Send(std::vector<std::uint8_t>(text.begin(), text.end())); }

void StreamedResponse::End() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
}

void StreamedResponse::Drop() {
    {
        std::lock_guard lock(mutex_);
        dropped_ = true;
    }
    changed_.notify_all();
}

bool StreamedResponse::Finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

StreamedResponse::Next StreamedResponse::WaitForPiece(std::vector<std::uint8_t>& piece) {
    std::unique_lock lock(mutex_);
    // The order of the checks below matters: a drop wins over queued pieces, and queued pieces win
    // over the end. Send("a"), Send("b"), End() therefore yields Piece, Piece, End, while a Drop()
    // at any point discards what is left.
    changed_.wait(lock, [this] { return dropped_ || ended_ || !pieces_.empty(); });
    if (dropped_)
        return Next::Drop;
    if (!pieces_.empty()) {
        piece = std::move(pieces_.front());
        pieces_.pop_front();
        return Next::Piece;
    }
    return Next::End;
}

LoopbackHttpServer::LoopbackHttpServer() : server_(std::make_unique<httplib::Server>()) {
    statusRule_ = [](const RecordedRequest&) { return 200; };
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        RecordedRequest recorded{request.method, request.target, request.version,
                                 request.get_header_value("User-Agent"),
                                 request.get_header_value("Content-Type"), request.body};
        auto stream = std::make_shared<StreamedResponse>();
        StatusRule rule;
        {
            std::unique_lock lock(mutex_);
            // Both lists grow together under one lock, so index n names the same request in each.
            requests_.push_back(recorded);
            responses_.push_back(stream);
            // Copied before the hold, so a rule set while this request waits applies only to later
            // ones.
            rule = statusRule_;
            // Wakes the test before the hold below, so it can see a request that is not answered
            // yet.
            changed_.notify_all();
            changed_.wait(lock, [this] { return !hold_ || stopping_; });
            if (stopping_)
                stream->Drop();
        }
        // Called without the lock, so a rule may itself use methods such as RequestCount().
        response.status = rule(recorded);
        if (response.status != 200)
            return;
        {
            std::lock_guard lock(mutex_);
            // Counted before the provider first runs, and taken back once when the provider gives
            // up the stream.
            ++open_;
            changed_.notify_all();
        }
        response.set_content_provider("application/octet-stream", [this, stream](std::size_t, httplib::DataSink& sink) {
            std::vector<std::uint8_t> piece;
            switch (stream->WaitForPiece(piece)) {
            case StreamedResponse::Next::Piece:
                if (sink.write(reinterpret_cast<const char*>(piece.data()), piece.size()))
                    return true;
                break;
            case StreamedResponse::Next::End:
                sink.done();
                break;
            case StreamedResponse::Next::Drop:
                break;
            }
            {
                // The stream's mutex is released before the server's is taken. The handler above
                // calls Drop() while holding the server's mutex, so nesting them the other way
                // round here could deadlock.
                std::lock_guard lock(stream->mutex_);
                stream->finished_ = true;
            }
            std::lock_guard lock(mutex_);
            --open_;
            changed_.notify_all();
            return false;
        });
    };
    // Only POST has a handler; httplib answers other methods itself and they are not recorded.
    server_->Post(".*", handler);
    // Bound before the thread starts, so Port() is valid as soon as the constructor returns.
    port_ = static_cast<std::uint16_t>(server_->bind_to_any_port("127.0.0.1"));
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Stopping a server that has not begun to listen would leave it listening for good.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer() { Stop(); }

void LoopbackHttpServer::SetStatusRule(StatusRule rule) {
    std::lock_guard lock(mutex_);
    statusRule_ = std::move(rule);
}

void LoopbackHttpServer::HoldResponses(bool hold) {
    {
        std::lock_guard lock(mutex_);
        hold_ = hold;
    }
    changed_.notify_all();
}

std::shared_ptr<StreamedResponse> LoopbackHttpServer::WaitForResponse(std::size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // `n` counts from 0, so n = 0 needs one request. The stream is available even while responses
    // are held, and pieces sent then stay queued until the body starts.
    if (!changed_.wait_for(lock, timeout, [&] { return responses_.size() > n; }))
        return nullptr;
    return responses_[n];
}

std::vector<RecordedRequest> LoopbackHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackHttpServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

bool LoopbackHttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

int LoopbackHttpServer::OpenResponses() const {
    std::lock_guard lock(mutex_);
    return open_;
}

bool LoopbackHttpServer::WaitForOpenResponses(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Waits for exactly `count`, not at least that many; 0 waits until no body is being streamed.
    return changed_.wait_for(lock, timeout, [&] { return open_ == count; });
}

void LoopbackHttpServer::Stop() {
    std::vector<std::shared_ptr<StreamedResponse>> responses;
    {
        std::lock_guard lock(mutex_);
        // A second call, such as the destructor's after an explicit Stop(), finds the thread
        // joined and has nothing to do.
        if (stopping_ && !thread_.joinable())
            return;
        stopping_ = true;
        // Requests recorded after this copy are covered too: their handler sees stopping_ and
        // drops the stream itself.
        responses = responses_;
    }
    changed_.notify_all();
    for (auto& response : responses)
        response->Drop();
    server_->stop();
    if (thread_.joinable())
        thread_.join();
}

}  // namespace testing_support
