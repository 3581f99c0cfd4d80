#pragma once
// An FTP session with one server: log in once, then list folders, make folders, and
// download and upload files in binary mode over the same control connection, with
// progress, cancel and time-outs. Every call blocks its caller; a transfer calls the
// caller's tick after every chunk and while it waits, so a window thread can keep its
// window alive and let the user cancel.
//
// A session belongs to the thread that made it: only that thread calls it. Cancel() is
// the one call that is safe from any thread.
//
// Paths are sent as given ("/hdda/upgrade" is absolute, anything else is relative to the
// folder the login lands in); no folder is changed into. Credentials travel only in the
// USER and PASS commands: nothing here logs them, and error texts never contain them.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FtpTimeouts {
    // Reaching the server and logging in.
    std::chrono::milliseconds connect{7000};
    // The longest a transfer, a listing or a command may go without a byte or a reply
    // moving; also how long the server may take to open a data connection.
    std::chrono::milliseconds stall{30000};
    // How often a waiting transfer calls its tick.
    std::chrono::milliseconds tickInterval{20};
};

struct FtpOptions {
    FtpTimeouts timeouts;
    // Passive mode (the client opens the data connections); active mode by default, as
    // the DVRs have always been reached.
    bool passive = false;
};

enum class FtpResult {
    Ok,
    LoginRefused,  // the server refused the user name or the password
    Unavailable,   // the server refused the file or folder: missing, not allowed, exists
    Failed,        // refused or dropped connection, unreadable reply, bad argument, not connected
    TimedOut,
    Cancelled,     // by Cancel() or by the caller's tick
    LocalFailed,   // the caller's sink or source failed
};

const char* FtpResultName(FtpResult result);

struct FtpEntry {
    std::string name;
    std::uint64_t size = 0;
    bool directory = false;
};

// Reads a LIST reply in the Unix "ls -l" layout or the DOS layout. Lines it cannot read
// are skipped, and so are ".", ".." and names holding "/" or control characters, which no
// entry of a single folder can have.
std::vector<FtpEntry> ParseFtpListing(std::string_view listing);

// Called after every chunk moved (chunk = true) and about every tickInterval while the
// transfer waits (chunk = false), with the bytes moved so far. False stops the transfer:
// Cancelled.
using FtpTick = std::function<bool(std::uint64_t moved, bool chunk)>;
// Takes one downloaded chunk (at most kFtpDownloadChunk bytes); false: it could not be
// kept, the transfer stops with LocalFailed.
using FtpSink = std::function<bool(const std::uint8_t* data, std::size_t size)>;
// Fills up to `capacity` bytes of an upload: the count, 0 at the end, -1 when the source
// cannot be read (LocalFailed).
using FtpSource = std::function<std::ptrdiff_t(std::uint8_t* data, std::size_t capacity)>;

inline constexpr std::size_t kFtpDownloadChunk = 8192;
// A listing longer than this is not a DVR's folder: Failed.
inline constexpr std::size_t kFtpMaxListing = 8u << 20;

class FtpSession {
public:
    explicit FtpSession(FtpOptions options = {});
    ~FtpSession();  // Close()
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // Connects to `host` (a name, a dotted address or an IPv6 address) on `port` and logs
    // in, within the connect time-out. A session already connected is closed first.
    FtpResult Connect(std::string_view host, std::uint16_t port, std::string_view user, std::string_view password);
    bool IsConnected() const { return connected_; }

    // The entries of a folder.
    FtpResult List(std::string_view folder, std::vector<FtpEntry>& entries, const FtpTick& tick = {});
    FtpResult MakeDirectory(std::string_view path);
    // Unavailable when the file could not be opened; nothing reached the sink then.
    FtpResult Get(std::string_view remotePath, const FtpSink& sink, const FtpTick& tick = {});
    // Unavailable when the server would not create the file; nothing was read then.
    FtpResult Put(std::string_view remotePath, const FtpSource& source, const FtpTick& tick = {});

    // Stops the call in progress (and only that one) with Cancelled; from any thread, as
    // long as the session is not being closed or destroyed at the same time.
    void Cancel();
    // Logs out and closes the connection. From inside a tick it only cancels, and the
    // connection is closed when the call returns.
    void Close();

    // Bytes moved by the last transfer.
    std::uint64_t Moved() const { return moved_; }
    // What went wrong last, for a message or a log.
    const std::string& ErrorText() const { return errorText_; }

private:
    struct Impl;
    enum class Operation { Login, List, MakeDirectory, Get, Put };

    FtpResult Run(Operation operation, std::string_view path, const FtpTick& tick);
    FtpResult Fail(FtpResult result, std::string text);

    FtpOptions options_;
    std::unique_ptr<Impl> impl_;
    bool connected_ = false;
    std::atomic<bool> busy_{false};
    bool closeAfterCall_ = false;
    std::atomic<bool> cancelled_{false};
    std::uint64_t moved_ = 0;
    std::string errorText_;
};

}  // namespace platform
