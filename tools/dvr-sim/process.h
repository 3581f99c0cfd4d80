#pragma once
// Runs the ktr-dvr-sim program as a child process, for tests that want the simulator outside
// their own process (and its faults, such as a connection that never answers, with it).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace dvrsim {

// The ktr-dvr-sim program of this build.
std::filesystem::path SimulatorProgram();

class SimulatorProcess {
public:
    SimulatorProcess() = default;
    ~SimulatorProcess();  // ends the program if it still runs
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Starts the program with `args` (plus "--port 0" unless a port is given) and waits for
    // its "listening 127.0.0.1:PORT" line. False with the reason when it does not come within
    // `timeout`; the program's own complaint is then on stderr.
    bool Start(const std::vector<std::string>& args, std::string& error,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Asks the program to end (SIGTERM) and waits for it; its exit status, or -1 when it did
    // not end by itself and was killed, or was not running.
    int Stop();

    std::uint16_t Port() const { return port_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace dvrsim
