/*
 * Puts the simulated DVR behind a pseudo-terminal, so that a program can open it like a serial
 * port. One thread reads the master end, gathers characters from X to Y into a frame, passes it to
 * the DVR and writes the reply lines back. An eventfd wakes that thread for stopping, and the
 * descriptors are closed only after it has ended.
 */
#include "tools/dvr-sim/setup_serial.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace dvrsim {

SetupSerialLine::SetupSerialLine(SetupDvr& dvr) : dvr_(dvr) {}

SetupSerialLine::~SetupSerialLine() { Stop(); }

bool SetupSerialLine::Start(std::string& error) {
    if (master_ >= 0) {
        error = "already started";
        return false;
    }
    // Raw from the start: nothing is echoed or translated before the program sets its end.
    termios raw{};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    int master = -1;
    int slave = -1;
    char name[128] = {};
    if (::openpty(&master, &slave, name, &raw, nullptr) != 0) {
        error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // Lets Stop end a poll that has no timeout.
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) {
        error = std::string("eventfd: ") + std::strerror(errno);
        ::close(master);
        ::close(slave);
        return false;
    }
    master_ = master;
    // Holding the slave end open keeps the master from reporting a hangup whenever the program
    // closes its own end.
    slaveHold_ = slave;
    devicePath_ = name;
    stopping_ = false;
    // Started last, since the thread uses the descriptors and the stop flag set above.
    thread_ = std::thread([this] { Run(); });
    return true;
}

void SetupSerialLine::Stop() {
    if (master_ < 0) {
        return;
    }
    // The flag goes up before the wake-up because a thread busy in WriteAll watches only the flag.
    stopping_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(master_);
    ::close(slaveHold_);
    ::close(wake_);
    master_ = slaveHold_ = wake_ = -1;
}

void SetupSerialLine::Inject(std::string_view bytes) { WriteAll(bytes); }

// Repeats after partial writes. A full buffer is waited on for at most 100 ms at a time so that a
// stop is noticed; other errors drop the rest.
void SetupSerialLine::WriteAll(std::string_view bytes) {
    while (!bytes.empty() && !stopping_) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
}

void SetupSerialLine::Run() {
    // Kept across reads, as a frame may arrive in pieces.
    std::string frame;
    bool inFrame = false;
    while (!stopping_) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[1].revents != 0) {
            return;
        }
        char buffer[512];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            continue;  // EAGAIN, or the program's end closed for a moment
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            // An X always starts afresh, so X12X3030Y yields only X3030Y.
            if (c == 'X') {
                inFrame = true;
                frame.clear();
            }
            if (!inFrame) {
                continue;
            }
            frame += c;
            // After an overlong frame, input is skipped until the next X.
            if (frame.size() > kMaxFrameLength) {
                inFrame = false;
                frame.clear();
                continue;
            }
            if (c != 'Y') {
                continue;
            }
            inFrame = false;
            const SetupAnswer answer = dvr_.Answer(frame);
            frame.clear();
            if (answer.silent) {
                continue;
            }
            std::string out;
            for (const std::string& line : answer.lines) {
                out += '\n';
                out += line;
                out += "\r\n";
            }
            // A data packet has no reply lines, so nothing is written for it.
            WriteAll(out);
        }
    }
}

}  // namespace dvrsim
