/*
 * Runs the simulator as a child process and learns its port from the first line it prints. Start
 * builds the arguments, spawns the program with its stdout on a pipe, and waits for that line
 * until a deadline. Stop asks the child to end, kills it if it takes too long, and collects its
 * exit code. pid_ marks whether a child is owned: Start refuses while it is positive, and Stop
 * clears it, after which Start may be called again.
 */
#include "tools/dvr-sim/process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dvrsim {
namespace {

using Clock = std::chrono::steady_clock;

// How long a program asked to end may take before it is killed.
constexpr auto kEndTimeout = std::chrono::seconds(20);

// Reads one line from `fd` until `deadline`; nullopt when the writer closed first or time ran out.
std::optional<std::string> ReadLine(int fd, Clock::time_point deadline) {
    std::string line;
    for (;;) {
        // Worked out anew on each pass, so interrupted polls and single bytes trickling in cannot
        // stretch the total wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return std::nullopt;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            continue;
        }
        char c = 0;
        // One byte per successful poll: asking for more is not needed, and the read does not block
        // past the deadline.
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return std::nullopt;
        }
        if (c == '\n') {
            return line;
        }
        // Bounds what a child that never sends a newline can pile up: with 257 characters held,
        // one more ends the read.
        if (line.size() > 256) {
            return std::nullopt;
        }
        line += c;
    }
}

// Waits for the child up to `timeout`; its wait status, or nullopt when it still runs.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds timeout) {
    // waitpid has no timeout of its own; a pidfd becomes readable when the child ends, so poll can
    // supply one. The child is not reaped by this, which is why waitpid still follows.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
        } while (ready < 0 && errno == EINTR);
        ::close(pidfd);
        if (ready == 0) {
            return std::nullopt;
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            // Not a normal exit status: WIFEXITED is false for it, so Stop reports -1.
            return -1;
        }
    }
    return status;
}

}  // namespace

std::filesystem::path SimulatorProgram() {
#ifdef KTR_DVR_SIM_PROGRAM
    return KTR_DVR_SIM_PROGRAM;
#else
    return "ktr-dvr-sim";
#endif
}

SimulatorProcess::~SimulatorProcess() { Stop(); }

bool SimulatorProcess::Start(const std::vector<std::string>& args, std::string& error,
                             std::chrono::milliseconds timeout) {
    if (pid_ > 0) {
        error = "already running";
        return false;
    }
    std::vector<std::string> all{SimulatorProgram().string()};
    all.insert(all.end(), args.begin(), args.end());
    const bool hasPort = std::any_of(args.begin(), args.end(),
                                     [](const std::string& a) { return a == "--port" || a.rfind("--port=", 0) == 0; });
    // Port 0 lets the system pick a free port, so several simulators can run side by side; the
    // real number comes back in the first line.
    if (!hasPort) {
        all.insert(all.end(), {"--port", "0"});
    }
    std::vector<char*> argv;
    for (std::string& a : all) {
        // These pointers lead into the strings of `all`, which must not change or go away before
        // posix_spawn returns.
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec drops both pipe ends in the child, while the copy that dup2 puts on stdout
    // stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // posix_spawn returns the error number itself, so errno is not consulted here.
    if (spawned != 0) {
        ::close(out[0]);
        error = "cannot start " + all[0] + ": " + std::strerror(spawned);
        return false;
    }
    // Set before the line is read, so that the Stop in the failure branch below has a child to
    // end.
    pid_ = pid;

    // The parent's write end is already closed, so a child that dies early shows up as end of file
    // instead of using up the timeout.
    const auto line = ReadLine(out[0], Clock::now() + timeout);
    // The program writes nothing else to stdout.
    ::close(out[0]);
    unsigned port = 0;
    char tail = 0;
    if (!line || std::sscanf(line->c_str(), "listening 127.0.0.1:%u%c", &port, &tail) != 1 || port == 0 ||
        port > 65535) {
        error = line ? "unexpected first line from the simulator: " + *line
                     : "the simulator did not say where it listens (see its message above)";
        Stop();
        return false;
    }
    port_ = static_cast<std::uint16_t>(port);
    return true;
}

int SimulatorProcess::Stop() {
    if (pid_ <= 0) {
        return -1;
    }
    const pid_t pid = pid_;
    // Cleared before the wait, so a second Stop, such as the destructor's, returns at once and
    // does not signal a process number that is no longer ours.
    pid_ = -1;
    port_ = 0;
    ::kill(pid, SIGTERM);
    auto status = WaitFor(pid, kEndTimeout);
    if (!status) {
        ::kill(pid, SIGKILL);
        // Collects the killed child so that it does not remain as a zombie; its status is dropped
        // because a killed program has no exit code.
        WaitFor(pid, kEndTimeout);
        return -1;
    }
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

}  // namespace dvrsim
