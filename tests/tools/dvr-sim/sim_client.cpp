/*
 * Drives an HTTP server on loopback through plain blocking sockets and hands its answers to the
 * tests as status codes, text or stream packets. Post wraps a form body in a request and passes it
 * to Raw, which connects and sends. All receiving goes through ReadSome, and ReadHead has to run
 * before the body is read, or the head's bytes would be taken for content. StreamReader keeps that
 * order in its constructor, then feeds the body to the packet reader and queues what it finds.
 * Socket failures are recorded as test failures rather than thrown, so callers carry on after
 * them.
 */
#include "tests/tools/dvr-sim/sim_client.h"

#include "dvr/request_body.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace simtest {
namespace {

// The descriptor is returned even when connecting failed, so that the TestConnection built from it
// owns and closes it. A failed socket() gives -1, which the destructor skips.
int Connect(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ADD_FAILURE() << "cannot connect to 127.0.0.1:" << port;
    }
    return fd;
}

void SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE
        // would end the whole test program. A send may take just part of the bytes, hence the loop
        // over the rest.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            ADD_FAILURE() << "send failed";
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

TestConnection TestConnection::Post(std::uint16_t port, std::string_view body) {
    std::string request =
        "POST /cgi-bin/webapp.cgi? HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n";
    request += body;
    return Raw(port, request);
}

TestConnection TestConnection::Raw(std::uint16_t port, std::string_view bytes) {
    TestConnection connection(Connect(port));
    SendAll(connection.fd_, bytes);
    return connection;
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs to
// this object.
TestConnection::TestConnection(TestConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pending_(std::move(other.pending_)) {}

TestConnection::~TestConnection() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::optional<std::vector<std::uint8_t>> TestConnection::ReadSome(std::chrono::milliseconds timeout, std::size_t max) {
    // Bytes that StaysQuiet caught come back before the socket is touched, which keeps the stream
    // in order.
    if (!pending_.empty()) {
        return std::exchange(pending_, {});
    }
    pollfd p{fd_, POLLIN, 0};
    int ready = 0;
    // A signal can interrupt the wait, so it is started again, with the full timeout each time.
    do {
        ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(max);
    const ssize_t n = ::recv(fd_, bytes.data(), bytes.size(), 0);
    // A receive error gives an empty result just like an orderly end, so a reset connection also
    // reads as the end of the response.
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

int TestConnection::ReadHead() {
    std::string head;
    for (;;) {
        const auto bytes = ReadSome(kPatience, 1);  // one byte at a time: leave the body unread
        if (!bytes || bytes->empty()) {
            return 0;
        }
        head.push_back(static_cast<char>(bytes->front()));
        // The head ends with its first blank line, and checking after each byte stops the loop
        // exactly in front of the body.
        if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) {
            break;
        }
    }
    int status = 0;
    // The starred %*d skips the minor version without being counted, so one conversion means
    // success: "HTTP/1.0 200 OK" gives 200.
    if (std::sscanf(head.c_str(), "HTTP/1.%*d %d", &status) != 1) {
        return 0;
    }
    // 100 is an interim answer with a head of its own; the final status is in the head that
    // follows it.
    if (status == 100) {
        return ReadHead();
    }
    return status;
}

std::string TestConnection::ReadToEnd() {
    std::string text;
    for (;;) {
        // The timeout applies to each read, not to the whole response, so a long answer may take
        // longer as long as bytes keep coming.
        const auto bytes = ReadSome();
        if (!bytes) {
            ADD_FAILURE() << "the response did not end";
            return text;
        }
        if (bytes->empty()) {
            return text;
        }
        text.append(bytes->begin(), bytes->end());
    }
}

bool TestConnection::StaysQuiet(std::chrono::milliseconds spell) {
    const auto bytes = ReadSome(spell);
    if (bytes) {
        // The probe had to consume the bytes to see them, so they are kept for the next ReadSome.
        // An end of the response is an empty result here and also counts as not quiet.
        pending_ = *bytes;
    }
    return !bytes;
}

// The parse result is dereferenced unchecked, so call this just for packets whose payload starts
// with a valid media frame header.
dvr::MediaFrameHeader Packet::Frame() const { return *dvr::ParseMediaFrameHeader(payload); }

// A view into this packet's payload: it must not outlive the packet, and the payload must be at
// least as long as the header.
std::span<const std::uint8_t> Packet::FrameData() const {
    return std::span(payload).subspan(dvr::kMediaFrameHeaderSize);
}

// Members are initialised in the order of their declaration, so the head is consumed before the
// packet reader can be fed. The callback holds `this`, so a StreamReader must stay at the address
// where it was built.
StreamReader::StreamReader(std::uint16_t port, std::string_view body)
    : connection_(TestConnection::Post(port, body)),
      status_(connection_.ReadHead()),
      reader_([this](const dvr::StreamPacket& p) {
          queue_.push_back({p.kind, p.header, std::vector<std::uint8_t>(p.payload.begin(), p.payload.end())});
          return dvr::ReaderAction::Continue;
      }) {}

std::vector<Packet> StreamReader::Next(std::size_t count) {
    // One read may complete several packets or none. Surplus packets stay queued for the next
    // call, and once the end is seen the socket is not read again.
    while (queue_.size() < count && !ended_) {
        const auto bytes = connection_.ReadSome();
        if (!bytes) {
            ADD_FAILURE() << "the stream stalled";
            break;
        }
        if (bytes->empty()) {
            ended_ = true;
            break;
        }
        reader_.Feed(*bytes);
    }
    const std::size_t n = std::min(count, queue_.size());
    std::vector<Packet> out(std::make_move_iterator(queue_.begin()),
                            std::make_move_iterator(queue_.begin() + static_cast<std::ptrdiff_t>(n)));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

std::string PlaybackLogin(const dvrsim::StoredRecording& recording) {
    return dvr::PlaybackLoginBody(dvrsim::RecordingPath(recording), "admin", "1234").text;
}

std::string AudioLogin(bool playback, std::uint8_t streamConnectionId) {
    return dvr::AudioLoginBody(playback, "admin", "1234", streamConnectionId).text;
}

dvrsim::Config TestConfig() {
    dvrsim::Config config;
    config.timeScale = 0;
    config.clock = dvrsim::CivilTime{2006, 11, 20, 9, 30, 0};
    config.sound = dvrsim::SoundKind::Tone;
    return config;
}

std::unique_ptr<dvrsim::Simulator> StartSimulator(const dvrsim::Config& config) {
    auto simulator = std::make_unique<dvrsim::Simulator>(config);
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(simulator->Start(error)) << error;
    return simulator;
}

int PostAndStatus(std::uint16_t port, std::string_view body) {
    TestConnection connection = TestConnection::Post(port, body);
    return connection.ReadHead();
}

CommandResult Run(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return result;
    }
    char buffer[4096];
    std::size_t n = 0;
    // Output is drained to its end before pclose waits, so the command cannot block on a full
    // pipe. Standard error is not captured unless the command redirects it.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not an exit code; a command ended by a signal is reported as -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace simtest
