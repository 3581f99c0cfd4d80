/*
 * Runs a Python FTP server script as a child process for tests, and offers two plain sockets for
 * peers that stay silent or refuse. The constructor starts the child and waits until it prints its
 * port; a failure is left as text in error_ instead of being thrown. The child's standard input is
 * a pipe held open by this object, and closing it is the signal to end. The served folder and the
 * event log are ordinary files in a temporary folder, so the helpers read and write them directly,
 * without FTP.
 */
#include "tests/platform/loopback_ftp_server.h"

#include "tests/support/test_environment.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {

// Gives ftp-0, ftp-1 and so on. The counter is atomic, so servers made on several threads still
// get different names.
std::filesystem::path NextFolder(const std::string& base) {
    static std::atomic<int> counter{0};
    return MakeTempDir(base + "-" + std::to_string(counter++));
}

std::uint16_t BoundPort(int socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// The port is left at 0, which lets the system pick a free one; BoundPort finds out which. The
// caller owns the descriptor, and -1 means failure.
int LoopbackSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

LoopbackFtpServer::LoopbackFtpServer(FtpServerOptions options) : options_(std::move(options)) {
    const auto folder = NextFolder("ftp");
    root_ = folder / "root";
    std::filesystem::create_directories(root_);
    events_ = folder / "events.txt";
    std::vector<std::string> args = {KTR_TEST_PYTHON3, KTR_TEST_FTP_SERVER_SCRIPT, "--root", root_.string(),
                                     "--user", options_.user, "--password", options_.password,
                                     "--events", events_.string()};
    if (!options_.readerUser.empty()) {
        args.push_back("--reader");
        args.push_back(options_.readerUser + ":" + options_.readerPassword);
    }
    if (options_.rate > 0) {
        args.push_back("--rate");
        args.push_back(std::to_string(options_.rate));
    }
    if (options_.hostileListing) {
        const auto listingFile = folder / "listing.bin";
        // The listing goes through a file because an argument would end at its first zero byte.
        // The temporary stream closes with this statement, so the file is complete before the
        // child starts.
        std::ofstream(listingFile, std::ios::binary) << options_.listing;
        args.push_back("--listing");
        args.push_back(listingFile.string());
    }
    // These pointers lead into the strings of args, which must not change from here until the
    // spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int in[2];
    int out[2];
    // Close-on-exec keeps the pipe ends out of every child. If one inherited in[1], the server's
    // input would never end and Stop would run to its deadline. The copies made below as
    // descriptors 0 and 1 do not carry the flag.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        error_ = "no pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // posix_spawn does not search PATH, so the interpreter must be given as a path.
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    if (spawned != 0) {
        pid_ = -1;
        ::close(out[0]);
        error_ = "cannot start " + std::string(KTR_TEST_PYTHON3);
        return;
    }
    // Python starts slowly on a loaded machine or under the sanitizers: a generous limit
    // that a healthy start never comes near.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The line may come in pieces, so reading goes on until the newline, each poll getting only
    // the time still left. A child that dies closes the pipe, and the read of 0 bytes ends the
    // loop early.
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd poll{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&poll, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[256];
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    if (line.rfind("PORT ", 0) != 0) {
        error_ = "the FTP server did not start (is python3-pyftpdlib installed?)";
        Stop();
        return;
    }
    // For "PORT 2121" the first five characters are skipped and stoi stops at the newline, giving
    // 2121.
    port_ = static_cast<std::uint16_t>(std::stoi(line.substr(5)));
}

LoopbackFtpServer::~LoopbackFtpServer() { Stop(); }

// Can be called again: both members are set to -1 once dealt with, so the destructor does nothing
// more after a failed start or an earlier Stop.
void LoopbackFtpServer::Stop() {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
    if (pid_ <= 0)
        return;
    // It ends by itself once its input closes; a server that does not is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
}

// Ends the server abruptly, without closing its input first. Waiting for it leaves no zombie, and
// the -1 keeps Stop from waiting for it again.
void LoopbackFtpServer::Kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

// Reads the log afresh on each call, so the result is what has been written so far. A missing file
// gives an empty list.
std::vector<std::string> LoopbackFtpServer::Events() const {
    std::vector<std::string> lines;
    std::ifstream file(events_);
    std::string line;
    while (std::getline(file, line))
        lines.push_back(line);
    return lines;
}

// The space after the kind makes it match as a whole word: "GET" does not count a line that starts
// with "GETX ".
int LoopbackFtpServer::Count(const std::string& kind) const {
    int count = 0;
    for (const auto& line : Events())
        if (line.rfind(kind + " ", 0) == 0)
            ++count;
    return count;
}

void LoopbackFtpServer::MakeFolder(const std::string& path) const {
    // Joining root_ with "/a/b" would yield "/a/b" itself, so the leading slash is removed to stay
    // under the root.
    std::filesystem::create_directories(root_ / std::filesystem::path(path).relative_path());
}

void LoopbackFtpServer::PutFile(const std::string& path, const std::string& bytes) const {
    const auto file = root_ / std::filesystem::path(path).relative_path();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Returns false and leaves bytes alone if the file cannot be opened; an empty file is a success
// with empty bytes.
bool LoopbackFtpServer::ReadFile(const std::string& path, std::string& bytes) const {
    std::ifstream file(root_ / std::filesystem::path(path).relative_path(), std::ios::binary);
    if (!file)
        return false;
    std::ostringstream content;
    content << file.rdbuf();
    bytes = content.str();
    return true;
}

// Nothing ever accepts, yet the system completes connections into the queue, so a client connects
// and then hears nothing.
SilentTcpServer::SilentTcpServer() {
    socket_ = LoopbackSocket();
    if (socket_ >= 0 && ::listen(socket_, 8) == 0)
        port_ = BoundPort(socket_);
}

SilentTcpServer::~SilentTcpServer() {
    if (socket_ >= 0)
        ::close(socket_);
}

std::uint16_t ClosedLoopbackPort() {
    // Bound but never listening: connections to it are refused.
    static const int holder = LoopbackSocket();
    return holder >= 0 ? BoundPort(holder) : 0;
}

}  // namespace testing_support
