/*
 * Gives the threads of one client connection blocking sends, timed waits and drains that another
 * thread can cut short. Close sets the flag under the lock, then shuts the socket down and
 * notifies, so a thread blocked on the socket and one waiting on wake_ both return and find the
 * flag set.
 */
#include "tools/dvr-sim/connection.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dvrsim {

Connection::Connection(int fd) : fd_(fd) {}

Connection::~Connection() { ::close(fd_); }

void Connection::Close() {
    {
        std::lock_guard lock(mutex_);
        if (closing_) {
            return;
        }
        closing_ = true;
    }
    // Shutting the socket down (not closing it: the fd stays ours until the destructor)
    // makes a blocked recv, send or poll on it return.
    ::shutdown(fd_, SHUT_RDWR);
    wake_.notify_all();
}

bool Connection::Closing() const {
    std::lock_guard lock(mutex_);
    return closing_;
}

bool Connection::SendAll(std::span<const std::uint8_t> bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    // Rechecked because Close may have run during the last send: the result is then false though
    // the kernel took every byte.
    return !Closing();
}

bool Connection::SendAll(std::string_view text) {
    return SendAll(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool Connection::WaitUntil(Clock::time_point deadline, std::uint64_t seenChanges) {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so a change made since the caller read the counter
    // is not missed: with seenChanges 7 and the counter at 8, this returns at once. Timeout and
    // change both give true.
    wake_.wait_until(lock, deadline, [&] { return closing_ || control_.changes != seenChanges; });
    return !closing_;
}

void Connection::HoldUntilPeerCloses() {
    std::uint8_t sink[4096];
    while (!Closing()) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return;
        }
        const ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            return;
        }
    }
}

void Connection::FinishResponse() {
    ::shutdown(fd_, SHUT_WR);
    const auto deadline = Clock::now() + std::chrono::milliseconds(200);
    std::uint8_t sink[4096];
    while (!Closing()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Less than a millisecond left counts as 0 and ends the drain; a negative timeout would
        // make poll wait forever.
        if (left <= 0) {
            return;
        }
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || ::recv(fd_, sink, sizeof sink, 0) <= 0) {
            return;
        }
    }
}

int Connection::TakeSteps() {
    std::lock_guard lock(mutex_);
    const int steps = control_.steps;
    // Read and reset under one lock, so a step added by Update in between cannot be lost.
    control_.steps = 0;
    return steps;
}

}  // namespace dvrsim
