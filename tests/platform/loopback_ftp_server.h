#pragma once
// A real FTP server on the loopback for the tests of everything that speaks FTP to a DVR:
// pyftpdlib in a child process, serving a fresh temporary folder on a free port.
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

struct FtpServerOptions {
    std::string user = "admin";
    std::string password = "s3cret-Pw";
    // A second account that may only read and list (empty: none).
    std::string readerUser;
    std::string readerPassword;
    // Bytes per second each way; 0 = as fast as it goes.
    int rate = 0;
    // When set, every LIST is answered with these bytes instead of the folder's entries.
    std::string listing;
    bool hostileListing = false;
};

class LoopbackFtpServer {
public:
    explicit LoopbackFtpServer(FtpServerOptions options = {});
    ~LoopbackFtpServer();
    LoopbackFtpServer(const LoopbackFtpServer&) = delete;
    LoopbackFtpServer& operator=(const LoopbackFtpServer&) = delete;

    // False when the server did not start (the reason is in Error()).
    bool Started() const { return port_ != 0; }
    const std::string& Error() const { return error_; }
    std::uint16_t Port() const { return port_; }
    const FtpServerOptions& Options() const { return options_; }
    // The folder the server serves as "/".
    const std::filesystem::path& Root() const { return root_; }

    // What the server did so far, one "<KIND> <detail>" line each: LOGIN user, MKD /path,
    // SENT /path, SENT-INCOMPLETE /path, RECEIVED /path, RECEIVED-INCOMPLETE /path.
    std::vector<std::string> Events() const;
    // How many events of `kind` there were.
    int Count(const std::string& kind) const;

    // Makes a folder under the root (with its parents).
    void MakeFolder(const std::string& path) const;
    // Writes a file under the root (folders made as needed).
    void PutFile(const std::string& path, const std::string& bytes) const;
    // The bytes of a file under the root; nothing when it does not exist.
    bool ReadFile(const std::string& path, std::string& bytes) const;

    // Kills the server at once, as a DVR that loses its power.
    void Kill();

private:
    void Stop();

    FtpServerOptions options_;
    std::filesystem::path root_;
    std::filesystem::path events_;
    pid_t pid_ = -1;
    int input_ = -1;  // the server's standard input: it ends when this closes
    std::uint16_t port_ = 0;
    std::string error_;
};

// A port that takes TCP connections and never says a word: a DVR that hangs.
class SilentTcpServer {
public:
    SilentTcpServer();
    ~SilentTcpServer();
    SilentTcpServer(const SilentTcpServer&) = delete;
    SilentTcpServer& operator=(const SilentTcpServer&) = delete;
    std::uint16_t Port() const { return port_; }

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

// A loopback port on which nothing listens.
std::uint16_t ClosedLoopbackPort();

}  // namespace testing_support
