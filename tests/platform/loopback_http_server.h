#pragma once
// A real HTTP server on 127.0.0.1 for the tests of everything that talks to a DVR over
// HTTP: it records each request as it arrived and streams a response body that the test
// feeds piece by piece, ends, or drops.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace testing_support {

struct RecordedRequest {
    std::string method;
    std::string target;   // as on the request line
    std::string version;  // "HTTP/1.0"
    std::string userAgent;
    std::string contentType;
    std::string body;
};

// One response being streamed. The test sends pieces; each is written as it comes.
class StreamedResponse {
public:
    void Send(std::vector<std::uint8_t> bytes);
    void Send(const std::string& text);
    // Ends the body normally (the connection closes after the last piece).
    void End();
    // Closes the connection at once, dropping pieces not yet written.
    void Drop();
    // True when the client has gone (a write failed) or the response ended.
    bool Finished() const;

private:
    friend class LoopbackHttpServer;
    enum class Next { Piece, End, Drop };
    Next WaitForPiece(std::vector<std::uint8_t>& piece);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<std::uint8_t>> pieces_;
    bool ended_ = false;
    bool dropped_ = false;
    bool finished_ = false;
};

class LoopbackHttpServer {
public:
    // What the server answers: a status code; a 200 response streams the body of the
    // request's StreamedResponse, others end at once.
    using StatusRule = std::function<int(const RecordedRequest&)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t Port() const { return port_; }
    void SetStatusRule(StatusRule rule);
    // While held, requests wait before any response is sent (a DVR that does not answer).
    void HoldResponses(bool hold);

    // The n-th request (from 0), waiting for it to arrive; nothing after `timeout`.
    std::shared_ptr<StreamedResponse> WaitForResponse(std::size_t n,
                                                      std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::vector<RecordedRequest> Requests() const;
    std::size_t RequestCount() const;
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Requests whose response is still being streamed.
    int OpenResponses() const;
    bool WaitForOpenResponses(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Ends every response and stops the server.
    void Stop();

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    StatusRule statusRule_;
    bool hold_ = false;
    bool stopping_ = false;
    int open_ = 0;
    std::vector<RecordedRequest> requests_;
    std::vector<std::shared_ptr<StreamedResponse>> responses_;
};

}  // namespace testing_support
