#pragma once
// The tests' side of the simulated DVR: one HTTP request per connection over a real socket
// on loopback, and the packets of a response stream as the client's packet reader finds them.
#include "dvr/packet_reader.h"
#include "tools/dvr-sim/recordings.h"
#include "tools/dvr-sim/simulator.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simtest {

using namespace std::chrono_literals;

// How long a test waits for bytes it expects before it fails (never a fixed sleep).
inline constexpr auto kPatience = 20s;
// How long the tests watch a connection that should stay quiet.
inline constexpr auto kQuietSpell = 200ms;

inline constexpr const char* kLiveLogin = "MODE=0&ID=admin&PW=1234&VER=1000&CH=255";
// The logins of a playback and of its sound, as the client's body builders write them.
std::string PlaybackLogin(const dvrsim::StoredRecording& recording);
std::string AudioLogin(bool playback, std::uint8_t streamConnectionId);

class TestConnection {
public:
    // Connects and sends "POST /cgi-bin/webapp.cgi?" with the form body, as the client does.
    static TestConnection Post(std::uint16_t port, std::string_view body);
    // Connects and sends the bytes as they are.
    static TestConnection Raw(std::uint16_t port, std::string_view bytes);

    TestConnection(TestConnection&& other) noexcept;
    TestConnection& operator=(TestConnection&&) = delete;
    ~TestConnection();

    // Reads the response head; the HTTP status, or 0 when none came.
    int ReadHead();
    // The bytes of the next read: empty at the end of the response, nullopt when nothing came
    // within `timeout`.
    std::optional<std::vector<std::uint8_t>> ReadSome(std::chrono::milliseconds timeout = kPatience,
                                                      std::size_t max = 65536);
    // Everything up to the end of the response (after the head when it was read).
    std::string ReadToEnd();
    // True when neither a byte nor the end arrives within `spell`.
    bool StaysQuiet(std::chrono::milliseconds spell = kQuietSpell);
    int Fd() const { return fd_; }

private:
    explicit TestConnection(int fd) : fd_(fd) {}
    int fd_ = -1;
    std::vector<std::uint8_t> pending_;  // read past the head
};

struct Packet {
    dvr::PacketKind kind = dvr::PacketKind::Media;
    dvr::StreamPacketHeader header;
    std::vector<std::uint8_t> payload;

    dvr::MediaFrameHeader Frame() const;
    std::span<const std::uint8_t> FrameData() const;
};

// Posts a stream login, reads the response head and then the stream through the client's
// packet reader.
class StreamReader {
public:
    StreamReader(std::uint16_t port, std::string_view body);

    // The HTTP status of the answer, 0 when none came.
    int Status() const { return status_; }
    TestConnection& Connection() { return connection_; }

    // The next `count` packets; fewer when the stream ends first. Fails the test when the
    // stream stalls for kPatience.
    std::vector<Packet> Next(std::size_t count);
    // Media packets until `accept` says stop; at most `limit` packets are read.
    template <typename Pred>
    std::vector<Packet> Until(Pred stop, std::size_t limit = 20000) {
        std::vector<Packet> out;
        while (out.size() < limit) {
            auto one = Next(1);
            if (one.empty()) {
                break;
            }
            out.push_back(std::move(one.front()));
            if (stop(out.back())) {
                break;
            }
        }
        return out;
    }
    // The packets already found but not yet taken.
    std::size_t Queued() const { return queue_.size(); }
    bool Ended() const { return ended_; }
    const dvr::PacketReaderStats& Stats() const { return reader_.Stats(); }

private:
    TestConnection connection_;
    int status_ = 0;
    dvr::StreamPacketReader reader_;
    std::vector<Packet> queue_;
    bool ended_ = false;
};

// A simulator in this process with what most tests want: no pacing, a fixed clock, the tone.
dvrsim::Config TestConfig();
std::unique_ptr<dvrsim::Simulator> StartSimulator(const dvrsim::Config& config);

// Posts a body and returns the HTTP status of the answer (0 when none came).
int PostAndStatus(std::uint16_t port, std::string_view body);

// Runs a shell command; its exit status and standard output.
struct CommandResult {
    int status = -1;
    std::string output;
};
CommandResult Run(const std::string& command);

}  // namespace simtest
