#pragma once
// One client connection of the simulated DVR: its socket, the lock and wake-up its thread
// waits on, and the state that commands on other connections change.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>

namespace dvrsim {

using Clock = std::chrono::steady_clock;

// What MODE 5 commands change on a running stream. Guarded by the connection's lock.
struct StreamControl {
    enum class Transport { Play, Pause, Fast, Slow, Reverse };

    bool channelOn[4] = {true, true, true, true};
    Transport transport = Transport::Play;
    int steps = 0;              // single steps asked for while paused: + next, - previous
    bool stopPlayback = false;  // OP 8 stop: the played file ends now
    bool ended = false;         // the stream has ended (read by the audio of a playback)
    std::uint64_t changes = 0;  // counts every change, so a waiting thread sees one
};

class Connection {
public:
    explicit Connection(int fd);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int Fd() const { return fd_; }

    // Ends the connection from any thread: blocked reads and writes return, waits wake up.
    void Close();
    bool Closing() const;

    // Sends all bytes; false when the peer has gone or the connection is closing.
    bool SendAll(std::span<const std::uint8_t> bytes);
    bool SendAll(std::string_view text);

    // Waits until `deadline`, a change of the control state after `seenChanges`, or Close.
    // False when closing.
    bool WaitUntil(Clock::time_point deadline, std::uint64_t seenChanges);
    // Ends a response: no more bytes from us, then what the peer still sends is read for a
    // moment, so that closing does not reset the connection under the response.
    void FinishResponse();
    // Blocks until the peer closes its side or the connection is closed; what the peer
    // sends meanwhile is read and dropped.
    void HoldUntilPeerCloses();

    // Runs `change` on the control state under the lock and wakes the connection's thread.
    template <typename F>
    void Update(F&& change) {
        {
            std::lock_guard lock(mutex_);
            change(control_);
            ++control_.changes;
        }
        wake_.notify_all();
    }
    StreamControl Control() const {
        std::lock_guard lock(mutex_);
        return control_;
    }
    // Takes the pending single steps (the playback's own change of the state).
    int TakeSteps();

private:
    int fd_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool closing_ = false;
    StreamControl control_;
};

}  // namespace dvrsim
