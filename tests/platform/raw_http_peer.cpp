/*
 * Plays the server side of HTTP over plain sockets, on one thread that takes a connection, reads
 * the request, runs the responder and waits for the client to hang up before it accepts the next.
 * Every blocking step goes through WaitFor, which also watches the read end of a pipe; closing the
 * write end ends them all. The serving thread appends requests and counts closed connections under
 * the mutex, and the waiting methods sleep on the condition variable until those numbers suffice.
 */
#include "tests/platform/raw_http_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace testing_support {

namespace {

// A request that reaches this size, 1 MiB, is handed over as it stands, even when its body is not
// complete.
constexpr std::size_t kMostRequestBytes = 1 << 20;

// Waits until `socket` is ready for `events` or `stop` is readable; false for the latter.
bool WaitFor(int socket, short events, int stop) {
    for (;;) {
        pollfd fds[2] = {{socket, events, 0}, {stop, POLLIN, 0}};
        // There is no timeout; a failed poll, for example one interrupted by a signal, is simply
        // tried again.
        if (::poll(fds, 2, -1) < 0)
            continue;
        // Looked at first, so shutting down wins when both are ready. Any event counts, including
        // the hang-up that closing the pipe's write end causes.
        if (fds[1].revents != 0)
            return false;
        if (fds[0].revents != 0)
            return true;
    }
}

// The body length a request header names; 0 without one.
std::size_t ContentLength(const std::string& header) {
    std::size_t pos = 0;
    // Starts at the first line break, so the request line is never taken for a header. Names match
    // in any case, and strtoul skips the blank after the colon: "Content-Length: 12" gives 12.
    while ((pos = header.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        constexpr std::string_view kName = "content-length:";
        if (header.size() - pos > kName.size() && ::strncasecmp(header.c_str() + pos, kName.data(), kName.size()) == 0)
            return std::strtoul(header.c_str() + pos + kName.size(), nullptr, 10);
    }
    return 0;
}

// The request's header and body as they came; empty when the client went before.
std::string ReadRequest(int socket, int stop) {
    std::string bytes;
    std::size_t end = std::string::npos;
    while (bytes.size() < kMostRequestBytes) {
        if (end == std::string::npos && (end = bytes.find("\r\n\r\n")) != std::string::npos)
            end += 4;
        // With a header of 40 bytes, blank line included, and a Content-Length of 5, the request
        // is whole at 45 bytes. Without that header it is whole at 40.
        if (end != std::string::npos && bytes.size() >= end + ContentLength(bytes.substr(0, end)))
            return bytes;
        if (!WaitFor(socket, POLLIN, stop))
            return {};
        char buffer[4096];
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            return {};
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

}  // namespace

RawHttpPeer::RawHttpPeer(Responder responder) : responder_(std::move(responder)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still 0 here, so the system picks a free one, which getsockname then reports.
    // Clients that connect while another is served wait in the listen queue.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0)
        std::abort();
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (::pipe2(wake_, O_CLOEXEC) != 0)
        std::abort();
    thread_ = std::thread([this] { Serve(); });
}

RawHttpPeer::~RawHttpPeer() {
    ::close(wake_[1]);  // the read end turns readable: every wait ends
    // The thread still polls the listener and the pipe's read end, so both stay open until it has
    // finished.
    thread_.join();
    ::close(wake_[0]);
    ::close(listener_);
}

void RawHttpPeer::Serve() {
    const int stop = wake_[0];
    while (WaitFor(listener_, POLLIN, stop)) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::string request = ReadRequest(client, stop);
        if (!request.empty()) {
            {
                std::lock_guard lock(mutex_);
                // Stored before the responder runs, so a test can see the request while its answer
                // is held back.
                requests_.push_back(std::move(request));
            }
            changed_.notify_all();
            responder_(client, stop);
            // The end of the answer; then the client's hang-up.
            ::shutdown(client, SHUT_WR);
            char buffer[4096];
            // Discards whatever else the client sends; recv returns 0 once it has closed its side.
            while (WaitFor(client, POLLIN, stop) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
            }
        }
        ::close(client);
        {
            std::lock_guard lock(mutex_);
            ++hangUps_;
        }
        changed_.notify_all();
    }
}

std::vector<std::string> RawHttpPeer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool RawHttpPeer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

bool RawHttpPeer::WaitForHangUp(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Before the first request 0 >= 0 would already hold, hence the second condition.
    return changed_.wait_for(lock, timeout, [&] { return hangUps_ >= requests_.size() && !requests_.empty(); });
}

RawHttpPeer::Responder RawHttpPeer::Answer(std::string bytes) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the test program.
    return [bytes = std::move(bytes)](int socket, int) {
        ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    };
}

RawHttpPeer::Responder RawHttpPeer::Hold(std::string head) {
    return [head = std::move(head)](int socket, int stop) {
        if (!head.empty())
            ::send(socket, head.data(), head.size(), MSG_NOSIGNAL);
        WaitFor(socket, POLLIN, stop);  // the client's hang-up
    };
}

RawHttpPeer::Responder RawHttpPeer::Endless(std::string head, std::string chunk) {
    return [head = std::move(head), chunk = std::move(chunk)](int socket, int stop) {
        if (::send(socket, head.data(), head.size(), MSG_NOSIGNAL) < 0)
            return;
        // Ends when the peer stops or send fails because the client has gone. An empty `chunk`
        // would also end it, as send then returns 0.
        while (WaitFor(socket, POLLOUT, stop) && ::send(socket, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
        }
    };
}

}  // namespace testing_support
