#pragma once
// A bare TCP peer on 127.0.0.1 for the tests of HTTP clients: it keeps the bytes of every
// request exactly as they arrived (the header and as much body as its Content-Length
// names), then answers each with whatever the test's responder writes to the socket, one
// connection after the other.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class RawHttpPeer {
public:
    // Writes the answer to `socket`, or holds it; `stop` becomes readable when the peer
    // goes away. Afterwards the peer ends its side and waits for the client to hang up.
    using Responder = std::function<void(int socket, int stop)>;

    explicit RawHttpPeer(Responder responder = Answer("HTTP/1.0 200 OK\r\n\r\n"));
    ~RawHttpPeer();
    RawHttpPeer(const RawHttpPeer&) = delete;
    RawHttpPeer& operator=(const RawHttpPeer&) = delete;

    std::uint16_t Port() const { return port_; }
    std::vector<std::string> Requests() const;
    // Waits until `count` requests have arrived whole; false when `timeout` passed first.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until the client has closed the connection of the request being answered
    // (a responder that holds returns then); false when `timeout` passed first.
    bool WaitForHangUp(std::chrono::milliseconds timeout) const;

    // Responders.
    static Responder Answer(std::string bytes);
    // Holds the connection, sending nothing more, until the client hangs up or the peer
    // goes away.
    static Responder Hold(std::string head = {});
    // `head`, then `chunk` again and again until the client hangs up.
    static Responder Endless(std::string head, std::string chunk);

private:
    void Serve();

    Responder responder_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    int wake_[2] = {-1, -1};  // a pipe that ends every wait of the serving thread
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> requests_;
    std::size_t hangUps_ = 0;
};

}  // namespace testing_support
