/*
 * Serves HTTP/1.0 on the loopback address, one request per connection and one worker thread per
 * connection. The accept thread hands each socket to a worker, which reads a POST form, picks a
 * handler by its MODE field and closes the connection when that handler returns. Stream handlers
 * stay in their worker while the stream runs and register under an id, so that commands arriving
 * on other connections can find and change them. State shared by the workers sits behind
 * `stateMutex`, the worker list behind `workersMutex`. Start must succeed before clients can
 * connect, and the destructor calls Stop, which joins every thread.
 */
#include "tools/dvr-sim/simulator.h"

#include "dvr/request_body.h"
#include "dvr/stream_format.h"
#include "tools/dvr-sim/connection.h"
#include "tools/dvr-sim/content.h"
#include "tools/dvr-sim/http_request.h"
#include "tools/dvr-sim/packet_writer.h"
#include "tools/dvr-sim/recordings.h"
#include "tools/dvr-sim/streams.h"

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <list>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace dvrsim {
namespace {

// A request that has not arrived whole by then is answered 408.
constexpr auto kRequestTimeout = std::chrono::seconds(10);

// The values are those of the MODE form field: Serve casts the number straight to this type after
// limiting it to 0-5, so they must not be renumbered.
enum class Mode { Live = 0, LiveAudio = 1, Playback = 2, PlaybackAudio = 3, Search = 4, Command = 5 };

// MODE 5 OP 16: the setup program's configuration transfer.
constexpr long kSetupTransferOp = 16;

// `length` has to be the exact byte count of the body that follows, also when the body is sent
// later in pieces.
std::string ResponseHead(int status, std::size_t length) {
    return "HTTP/1.0 " + std::to_string(status) + " " + StatusText(status) +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(length) +
           "\r\nConnection: close\r\n\r\n";
}

// Head and body go out in one send. The result is ignored because the connection is closed after
// the answer whether or not it arrived.
void Respond(Connection& connection, int status, std::string_view body) {
    std::string text = ResponseHead(status, body.size());
    text += body;
    connection.SendAll(text);
}

// The head at once, then the body a byte at a time, each after `gap`.
void RespondDribbled(Connection& connection, int status, std::string_view body, std::chrono::milliseconds gap) {
    if (!connection.SendAll(ResponseHead(status, body.size()))) {
        return;
    }
    // The head has already announced the full length, so a client has to keep reading through the
    // gaps. If a wait or a send fails, the body stays shorter than announced.
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (!connection.WaitUntil(Clock::now() + gap, connection.Control().changes) ||
            !connection.SendAll(body.substr(i, 1))) {
            return;
        }
    }
}

// A login answered and hung up at once: the head of a stream, and nothing after it.
void CloseAtOnce(Connection& connection) { connection.SendAll(std::string_view(kStreamResponseHead)); }

// A body as one line of the command log: control characters (and the backslash) escaped,
// so that every body stays one line whatever it holds.
std::string LogLine(std::string_view body) {
    std::string line;
    for (char c : body) {
        // Where `char` is signed, bytes from 0x80 up would be negative and pass the `< 0x20` test.
        // As unsigned values they are copied through unchanged.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '\\') {
            // An escape is four characters and a terminator: a line feed becomes \x0A. Escaping
            // the backslash too keeps a literal "\x0A" in a body distinct from an escaped line
            // feed.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            line += escaped;
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace

struct Simulator::Impl {
    // Members are initialised in declaration order, so `config` is ready before `content`,
    // `recording` and `setup` read it. They must read the member and not `c`, which has been moved
    // from by then.
    explicit Impl(Config c)
        : config(std::move(c)), content(ContentDirectory(config)), recording(config.recording), setup(config.setup) {
        faults = config.faults;
        nextConnectionId = config.firstConnectionId;
    }

    // Static because it runs in the constructor's initialiser list, before the object is complete.
    static std::filesystem::path ContentDirectory(const Config& config) {
        return config.contentDirectory.empty() ? BuiltContentDirectory() : config.contentDirectory;
    }

    // One accepted connection and the thread serving it. The connection is shared, so Stop can
    // close it while the thread still uses it; `done` is set as the thread's last step, so a join
    // after it returns almost at once.
    struct Worker {
        std::shared_ptr<Connection> connection;
        std::shared_ptr<std::atomic<bool>> done;
        std::thread thread;
    };

    // Never changes after construction, so the workers read it without a lock.
    const Config config;
    ContentLibrary content;
    int listenFd = -1;
    int wakeFd = -1;
    // The port really bound, read back from the socket; it differs from `config.port` when that is
    // 0 and the system picks one.
    std::uint16_t port = 0;
    // Used by Start and Stop without a lock, so those two must not run at the same time as each
    // other.
    bool started = false;
    std::atomic<bool> stopping{false};
    std::thread acceptThread;

    std::mutex workersMutex;
    std::list<Worker> workers;

    // Guards the request lists, the command log, the faults, the login counters, the next id and
    // both stream tables. It is mutable so that the const getters can lock it.
    mutable std::mutex stateMutex;
    mutable std::condition_variable commandArrived;
    std::vector<RecordedRequest> requests;
    std::vector<std::string> commands;
    std::ofstream commandLog;
    Faults faults;
    // Stream logins since the last SetFaults, compared with `faults.loginCount` to decide whether
    // the next one still gets the faults.
    std::uint32_t faultyLogins = 0;
    std::size_t streamLogins = 0;
    std::size_t audioLogins = 0;
    std::uint8_t nextConnectionId = 1;
    // Weak pointers, so an entry does not keep a connection alive once its worker has let go of
    // it.
    std::map<int, std::weak_ptr<Connection>> streams;  // by connection id
    std::map<int, std::weak_ptr<Connection>> audio;    // by the audio login's CID
    // Atomic because streams read it through a pointer while a command on another thread toggles
    // it.
    std::atomic<bool> recording;
    SetupDvr setup;

    // Separate from `stateMutex`; it only keeps lines from different threads from mixing on
    // stderr.
    std::mutex logMutex;

    void Log(const std::string& line) {
        std::lock_guard lock(logMutex);
        std::cerr << "ktr-dvr-sim: " << line << std::endl;
    }
    void Verbose(const std::string& line) {
        if (config.verbose) {
            Log(line);
        }
    }

    bool Start(std::string& error);
    void Stop();
    void AcceptLoop();
    void ReapFinished();
    void Serve(const std::shared_ptr<Connection>& connection);
    std::optional<HttpRequest> ReadRequest(Connection& connection);
    // `toLog`: also append it to the command log on disk.
    void Record(int mode, const std::string& body, bool toLog = true);
    // `streamLogin` is true for live and playback video, which use up a connection id and count
    // towards the faults; audio passes false.
    StreamSetup NewStream(bool streamLogin);
    // Returns the status code to refuse with, or nothing when the login is accepted.
    std::optional<std::uint8_t> LoginRefusal(const FormFields& fields) const;
    bool Refused(Connection& connection, const StreamSetup& setup, const FormFields& fields);
    void ServeLive(const std::shared_ptr<Connection>& connection, const FormFields& fields);
    void ServePlayback(const std::shared_ptr<Connection>& connection, const FormFields& fields);
    void ServeAudio(const std::shared_ptr<Connection>& connection, const FormFields& fields, bool playback);
    void ServeSearch(Connection& connection, const FormFields& fields);
    void ServeCommand(Connection& connection, const FormFields& fields, const std::string& body);
    void ServeSetup(Connection& connection, const FormFields& fields, const std::string& body);
    std::shared_ptr<Connection> Find(const std::map<int, std::weak_ptr<Connection>>& table, long id);
    // Registers a running stream under its id for the commands, for as long as it runs.
    class Registration;
};

// Adds the table entry on construction and removes it on destruction, so each way out of a
// handler, exceptions included, unregisters the stream.
class Simulator::Impl::Registration {
public:
    Registration(Impl& impl, std::map<int, std::weak_ptr<Connection>>& table, int id,
                 const std::shared_ptr<Connection>& connection)
        : impl_(impl), table_(table), id_(id), connection_(connection) {
        std::lock_guard lock(impl_.stateMutex);
        // Replaces an entry already held under this id; commands then reach the newer connection
        // only.
        table_[id_] = connection;
    }
    ~Registration() {
        std::lock_guard lock(impl_.stateMutex);
        const auto it = table_.find(id_);
        // A later stream may have taken the id over (ids wrap around): leave that one.
        if (it != table_.end() && it->second.lock() == connection_) {
            table_.erase(it);
        }
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    Impl& impl_;
    std::map<int, std::weak_ptr<Connection>>& table_;
    int id_;
    std::shared_ptr<Connection> connection_;
};

// `started` becomes true only at the very end, and each failure after the socket is opened closes
// it again, so a failed Start leaves nothing for Stop to release.
bool Simulator::Impl::Start(std::string& error) {
    if (started) {
        error = "already started";
        return false;
    }
    if (content.Directory().empty()) {
        error = "no content folder: give --content, or build the ktr_dvr_sim_content target";
        return false;
    }
    if (!LoadConfiguredContent(content, config, error)) {
        return false;
    }
    if (!config.commandLog.empty()) {
        // Opened for appending, so lines from earlier runs are kept.
        commandLog.open(config.commandLog, std::ios::app);
        if (!commandLog) {
            error = "cannot open the command log " + config.commandLog.string();
            return false;
        }
    }

    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // SO_REUSEADDR lets a new run bind the same port while connections of the previous one are
    // still in TIME_WAIT.
    const int on = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(config.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // In and out parameter of getsockname: the size of the buffer before the call, the size of the
    // address after it.
    socklen_t length = sizeof address;
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd, 64) != 0 ||
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = "cannot serve on 127.0.0.1:" + std::to_string(config.port) + ": " + std::strerror(errno);
        ::close(listenFd);
        listenFd = -1;
        return false;
    }
    port = ntohs(address.sin_port);
    // Lets Stop wake the accept thread, which otherwise sleeps in poll with no timeout.
    wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (wakeFd < 0) {
        error = std::string("eventfd: ") + std::strerror(errno);
        ::close(listenFd);
        listenFd = -1;
        return false;
    }
    started = true;
    // Has to be false before the thread starts, because AcceptLoop tests it first and would return
    // at once. The thread comes last, when both descriptors it polls are open.
    stopping = false;
    acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

// The order matters: end the accept thread, so that no worker can be added, then close the
// connections, then join the workers, and only then close the descriptors. A second call, or one
// without a Start, does nothing.
void Simulator::Impl::Stop() {
    if (!started) {
        return;
    }
    started = false;
    stopping = true;
    // An eventfd takes writes of exactly eight bytes, hence the 64-bit integer.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    acceptThread.join();
    // The accept thread has ended, so the list no longer grows.
    std::list<Worker> all;
    {
        std::lock_guard lock(workersMutex);
        // Taking the list out lets the closing and joining below run without holding the lock.
        all.swap(workers);
    }
    // All connections are closed before the first join, so the workers wind down side by side and
    // not one after another.
    for (Worker& worker : all) {
        worker.connection->Close();
    }
    for (Worker& worker : all) {
        worker.thread.join();
    }
    ::close(listenFd);
    ::close(wakeFd);
    // By now no thread polls these numbers, so the system may give them to other files without
    // harm.
    listenFd = wakeFd = -1;
}

void Simulator::Impl::AcceptLoop() {
    while (!stopping) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            Log(std::string("poll: ") + std::strerror(errno));
            return;
        }
        // Tested before the listening socket, so a stop wins over a client that connects at the
        // same moment.
        if (fds[1].revents != 0) {
            return;
        }
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;  // the peer gave up before we took it, or we ran out of descriptors for now
        }
        // Finished workers are joined only here and in Stop, so they stay in the list until the
        // next client connects. The call must come before the lock below, since ReapFinished takes
        // the same non-recursive mutex.
        ReapFinished();
        auto connection = std::make_shared<Connection>(fd);
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard lock(workersMutex);
        // The thread captures its own shared pointers and never touches its Worker entry, which
        // may not be in the list yet when it starts running.
        workers.push_back({connection, done, std::thread([this, connection, done] {
                               // An exception leaving a thread function would end the whole
                               // process; here it ends only this connection.
                               try {
                                   Serve(connection);
                               } catch (const std::exception& e) {
                                   Log(std::string("connection ended by an error: ") + e.what());
                               }
                               // Every answer ends with the connection (HTTP/1.0).
                               connection->FinishResponse();
                               connection->Close();
                               *done = true;
                           })});
    }
}

void Simulator::Impl::ReapFinished() {
    std::lock_guard lock(workersMutex);
    for (auto it = workers.begin(); it != workers.end();) {
        if (*it->done) {
            it->thread.join();
            // `erase` returns the next element; the iterator to the erased one is no longer valid.
            it = workers.erase(it);
        } else {
            ++it;
        }
    }
}

// Collects bytes until the parser calls the request whole, parsing the entire buffer again after
// each read. An empty result means there is nothing left to do: an error was already answered, or
// the peer is gone.
std::optional<HttpRequest> Simulator::Impl::ReadRequest(Connection& connection) {
    std::string buffer;
    bool continueSent = false;
    // One deadline for the whole request, not one per read: a client sending a byte every second
    // is still answered 408 after ten seconds.
    const auto deadline = Clock::now() + kRequestTimeout;
    for (;;) {
        HttpParse parse = ParseHttpRequest(buffer);
        if (parse.state == HttpParse::State::Done) {
            return std::move(parse.request);
        }
        if (parse.state == HttpParse::State::Bad) {
            Verbose("bad request: " + parse.reason);
            Respond(connection, parse.status, parse.reason + "\n");
            return std::nullopt;
        }
        // A client that sent "Expect: 100-continue" may hold its body back until it gets this
        // interim reply. The flag keeps it to one, since the headers are parsed again on every
        // pass.
        if (parse.headersDone && parse.expectContinue && !continueSent) {
            continueSent = true;
            if (!connection.SendAll(std::string_view("HTTP/1.1 100 Continue\r\n\r\n"))) {
                return std::nullopt;
            }
        }
        // Rounds down to whole milliseconds, so a remainder of 0.4 ms counts as expired and does
        // not become a poll of zero length.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            Respond(connection, 408, "the request did not arrive in time\n");
            return std::nullopt;
        }
        pollfd p{connection.Fd(), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            continue;  // the deadline check above answers
        }
        char chunk[4096];
        const ssize_t n = ::recv(connection.Fd(), chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes means the peer closed its sending side; a request cut off like this gets no
        // answer.
        if (n <= 0 || connection.Closing()) {
            return std::nullopt;  // the peer gave up, or we are stopping
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

void Simulator::Impl::Serve(const std::shared_ptr<Connection>& connection) {
    const auto request = ReadRequest(*connection);
    if (!request) {
        return;
    }
    if (request->method != "POST") {
        Respond(*connection, 405, "the DVR answers POST only\n");
        return;
    }
    const std::string_view path = request->target;
    const std::string_view cgi = "/cgi-bin/webapp.cgi";
    // Accepts the page alone or with a query string: "/cgi-bin/webapp.cgi?a=1" matches,
    // "/cgi-bin/webapp.cgix" does not.
    if (path.substr(0, cgi.size()) != cgi || (path.size() > cgi.size() && path[cgi.size()] != '?')) {
        Respond(*connection, 404, "no such page\n");
        return;
    }
    const FormFields fields(request->body);
    const auto mode = fields.Number("MODE", 0, 5);
    // A command is recorded once it has taken effect, so that whoever waits for it finds
    // its effect too; everything else as it arrives.
    if (mode != static_cast<long>(Mode::Command)) {
        // A missing or out-of-range MODE is recorded as -1, before the 400 below, so rejected
        // requests show up in the list too.
        Record(mode ? static_cast<int>(*mode) : -1, request->body);
    }
    if (!mode) {
        Respond(*connection, 400, "MODE must be 0-5\n");
        return;
    }
    switch (static_cast<Mode>(*mode)) {
        case Mode::Live:
            ServeLive(connection, fields);
            break;
        case Mode::Playback:
            ServePlayback(connection, fields);
            break;
        case Mode::LiveAudio:
        case Mode::PlaybackAudio:
            ServeAudio(connection, fields, *mode == static_cast<long>(Mode::PlaybackAudio));
            break;
        case Mode::Search:
            ServeSearch(*connection, fields);
            break;
        case Mode::Command:
            ServeCommand(*connection, fields, request->body);
            break;
    }
}

// Keeps every request in `requests`, and command bodies in `commands` as well, which is what
// WaitForCommands counts.
void Simulator::Impl::Record(int mode, const std::string& body, bool toLog) {
    {
        std::lock_guard lock(stateMutex);
        requests.push_back({mode, body});
        if (mode == static_cast<int>(Mode::Command)) {
            commands.push_back(body);
            if (toLog && commandLog.is_open()) {
                // Flushed line by line, so another process reading the log sees a command as soon
                // as it is recorded.
                commandLog << LogLine(body) << '\n' << std::flush;
            }
        }
    }
    // Notified after the lock is released, so a woken waiter does not run straight into a held
    // mutex.
    commandArrived.notify_all();
    Verbose("MODE " + std::to_string(mode) + " request");
}

StreamSetup Simulator::Impl::NewStream(bool streamLogin) {
    StreamSetup setup;
    // These pointers lead into this object. They stay valid for the stream because Stop joins the
    // workers before the object is destroyed.
    setup.config = &config;
    setup.content = &content;
    setup.recording = &recording;
    setup.clockStart = config.clock.value_or(LocalNow());
    setup.log = [this](const std::string& line) { Log(line); };
    std::lock_guard lock(stateMutex);
    if (streamLogin) {
        ++streamLogins;
        // Eight bits wide, so the id after 255 is 0. The number is taken here even if the login is
        // then refused.
        setup.connectionId = nextConnectionId++;
        // A `loginCount` of 0 means no limit. With 2, the logins that find the counter at 0 and 1
        // get the faults, and the third keeps the default ones.
        if (faults.loginCount == 0 || faultyLogins < faults.loginCount) {
            setup.faults = faults;
        }
        ++faultyLogins;
    }
    return setup;
}

std::optional<std::uint8_t> Simulator::Impl::LoginRefusal(const FormFields& fields) const {
    // A missing VER compares unequal as well and is refused the same way.
    if (fields.Get("VER") != std::optional<std::string_view>("1000")) {
        return static_cast<std::uint8_t>(dvr::StreamStatusCode::ProtocolVersion);
    }
    // With no accounts configured, any ID and password will do as long as the version matches.
    if (config.accounts.empty()) {
        return std::nullopt;
    }
    const std::string_view id = fields.Get("ID").value_or("");
    const std::string_view password = fields.Get("PW").value_or("");
    for (const Account& account : config.accounts) {
        // The first account with this id decides; a later one with the same id is not looked at.
        if (account.id == id) {
            if (account.password == password) {
                return std::nullopt;
            }
            return static_cast<std::uint8_t>(dvr::StreamStatusCode::WrongPassword);
        }
    }
    return static_cast<std::uint8_t>(dvr::StreamStatusCode::UnknownUser);
}

// Answers a refused login (by a fault, or by the account and version checks) and says so.
bool Simulator::Impl::Refused(Connection& connection, const StreamSetup& setup, const FormFields& fields) {
    // The order sets which fault wins: hanging up, then an HTTP error, then a forced status code.
    // The real version and account checks run only when none of these is set.
    if (setup.faults.closeAtOnce) {
        CloseAtOnce(connection);
        return true;
    }
    if (setup.faults.loginHttpStatus) {
        Respond(connection, *setup.faults.loginHttpStatus, "login refused\n");
        return true;
    }
    auto status = setup.faults.loginStatus;
    if (!status) {
        status = LoginRefusal(fields);
    }
    if (!status) {
        return false;
    }
    Verbose("login refused with status " + std::to_string(*status));
    PacketWriter writer(connection, setup.faults);
    const std::uint8_t payload[1] = {*status};
    // This refusal travels inside a stream: the usual stream head, then a single status packet.
    if (writer.SendHead(kStreamResponseHead)) {
        writer.Send(setup.connectionId, dvr::kStatusPacketType, payload, false);
    }
    return true;
}

void Simulator::Impl::ServeLive(const std::shared_ptr<Connection>& connection, const FormFields& fields) {
    // Runs before the login check because the faults that may refuse the login come from it.
    const StreamSetup setup = NewStream(true);
    if (Refused(*connection, setup, fields)) {
        return;
    }
    // "CH" 1-4 asks for one camera alone (the multi-viewer's views); 255 or none for all four.
    if (const auto wanted = fields.Number("CH", 1, 4)) {
        // CH counts from 1 here: CH 3 leaves only `channelOn[2]` set. This happens before the
        // stream is registered, so it cannot overwrite an OP 3 command.
        connection->Update([&](StreamControl& c) {
            for (int ch = 0; ch < 4; ++ch) {
                c.channelOn[ch] = ch == *wanted - 1;
            }
        });
    }
    // Needs a name: an unnamed temporary would be destroyed at once, and the stream would be
    // unregistered before it ran.
    const Registration registration(*this, streams, setup.connectionId, connection);
    Verbose("CID " + std::to_string(setup.connectionId) + ": live stream");
    RunLiveStream(*connection, setup);
    Verbose("CID " + std::to_string(setup.connectionId) + ": live stream ended");
}

void Simulator::Impl::ServePlayback(const std::shared_ptr<Connection>& connection, const FormFields& fields) {
    StreamSetup setup = NewStream(true);
    if (Refused(*connection, setup, fields)) {
        return;
    }
    const auto recording = ParseRecordingPath(fields.Get("FILENAME").value_or(""));
    if (!recording) {
        // Not a recording of this DVR: the stream ends at once with "no video data".
        PacketWriter writer(*connection, setup.faults);
        const std::uint8_t payload[1] = {static_cast<std::uint8_t>(dvr::StreamStatusCode::NoVideoData)};
        if (writer.SendHead(kStreamResponseHead)) {
            writer.Send(setup.connectionId, dvr::kStatusPacketType, payload, false);
        }
        return;
    }
    const Registration registration(*this, streams, setup.connectionId, connection);
    Verbose("CID " + std::to_string(setup.connectionId) + ": playback of " + RecordingPath(*recording));
    RunPlayback(*connection, setup, *recording);
}

void Simulator::Impl::ServeAudio(const std::shared_ptr<Connection>& connection, const FormFields& fields,
                                 bool playback) {
    // Audio gets no id of its own, since the client names it in CID, and `setup.faults` keeps its
    // defaults. The one audio fault is therefore read from the shared faults below.
    StreamSetup setup = NewStream(false);
    bool closeAtOnce = false;
    {
        std::lock_guard lock(stateMutex);
        ++audioLogins;
        closeAtOnce = faults.audioCloseAtOnce;
    }
    if (closeAtOnce) {
        CloseAtOnce(*connection);
        return;
    }
    const auto cid = fields.Number("CID", 0, 65535);
    // A login refusal takes precedence; an accepted login without a valid CID is answered with
    // OtherError.
    if (const auto refusal = LoginRefusal(fields); refusal || !cid) {
        PacketWriter writer(*connection, setup.faults);
        const std::uint8_t payload[1] = {
            refusal.value_or(static_cast<std::uint8_t>(dvr::StreamStatusCode::OtherError))};
        if (writer.SendHead(kStreamResponseHead)) {
            writer.Send(0, dvr::kStatusPacketType, payload, false);
        }
        return;
    }
    // Packets carry only the low byte while the table uses the full number: CID 300 is sent as 44
    // but found for closing as 300.
    setup.connectionId = static_cast<std::uint8_t>(*cid & 0xFF);
    const Registration registration(*this, audio, static_cast<int>(*cid), connection);
    // A playback sound track's CID is its video stream's id plus a fixed offset. The result is
    // null when no such stream is running, and RunAudio is told so by its last argument.
    const std::shared_ptr<Connection> played = playback ? Find(streams, *cid - dvr::kAudioConnectionIdOffset) : nullptr;
    Verbose("CID " + std::to_string(*cid) + ": audio");
    RunAudio(*connection, setup, played, played != nullptr);
}

void Simulator::Impl::ServeSearch(Connection& connection, const FormFields& fields) {
    // Copied under the lock and used after it, so that a hanging or slow answer does not block the
    // other requests.
    Faults now;
    {
        std::lock_guard lock(stateMutex);
        now = faults;
    }
    if (now.hangSearch) {
        connection.HoldUntilPeerCloses();
        return;
    }
    std::string error;
    // A configured reply skips the parsing altogether, so it is returned even for a query that
    // would otherwise get a 400.
    const auto query = config.searchReply ? std::nullopt : ParseSearchQuery(fields, error);
    if (!config.searchReply && !query) {
        Respond(connection, 400, error + "\n");
        return;
    }
    const std::string reply = config.searchReply ? *config.searchReply : SearchReplyText(*query);
    if (now.searchDribbleGap.count() > 0) {
        RespondDribbled(connection, 200, reply, now.searchDribbleGap);
    } else {
        Respond(connection, 200, reply);
    }
}

std::shared_ptr<Connection> Simulator::Impl::Find(const std::map<int, std::weak_ptr<Connection>>& table, long id) {
    std::lock_guard lock(stateMutex);
    const auto it = table.find(static_cast<int>(id));
    // The weak pointer is turned into an owning one under the lock, so the connection cannot
    // disappear while the caller works on it. An expired entry gives null, like a missing one.
    return it == table.end() ? nullptr : it->second.lock();
}

// Carries out the command, then records it, then answers. A malformed command is recorded too, and
// one for a stream that no longer runs changes nothing but is still answered OK.
void Simulator::Impl::ServeCommand(Connection& connection, const FormFields& fields, const std::string& body) {
    const auto op = fields.Number("OP", 0, 255);
    if (op == kSetupTransferOp) {
        ServeSetup(connection, fields, body);
        return;
    }
    // A missing CID becomes -1, which matches no entry because ids in both tables start at 0.
    const auto cid = fields.Number("CID", 0, 65535).value_or(-1);
    std::string problem;
    using Op = dvr::CommandOp;
    // A missing OP goes through the switch as 0; the default branch looks at `op` again to choose
    // the right message.
    switch (static_cast<Op>(op.value_or(0))) {
        case Op::ChannelSwitch: {
            // Counts from 0, unlike the CH of a live login: camera 3 is CH 2 here.
            const auto channel = fields.Number("CH", 0, 3);
            const auto on = fields.Number("REQ", 0, 1);
            if (!channel || !on) {
                problem = "OP 3 needs CH 0-3 and REQ 0-1";
            } else if (const auto stream = Find(streams, cid)) {
                stream->Update([&](StreamControl& c) { c.channelOn[*channel] = *on == 1; });
            }
            break;
        }
        case Op::Logout:
            if (const auto stream = Find(streams, cid)) {
                stream->Close();
            }
            break;
        case Op::PlaybackControl: {
            const auto action = fields.Number("REQ", 1, 8);
            if (!action) {
                problem = "OP 8 needs REQ 1-8";
                break;
            }
            const auto stream = Find(streams, cid);
            if (!stream) {
                break;
            }
            using Transport = StreamControl::Transport;
            stream->Update([&](StreamControl& c) {
                switch (static_cast<dvr::PlaybackAction>(*action)) {
                    case dvr::PlaybackAction::Stop:
                        c.stopPlayback = true;
                        break;
                    case dvr::PlaybackAction::Slow:
                        c.transport = Transport::Slow;
                        break;
                    case dvr::PlaybackAction::Fast:
                        c.transport = Transport::Fast;
                        break;
                    case dvr::PlaybackAction::Play:
                        c.transport = Transport::Play;
                        break;
                    case dvr::PlaybackAction::Pause:
                        c.transport = Transport::Pause;
                        break;
                    case dvr::PlaybackAction::Reverse:
                        c.transport = Transport::Reverse;
                        break;
                    case dvr::PlaybackAction::NextFrame:
                        c.transport = Transport::Pause;
                        // Steps add up with their sign, so two forward and one back leave +1 if
                        // nothing has used them in between. Both kinds also pause the playback.
                        ++c.steps;
                        break;
                    case dvr::PlaybackAction::PreviousFrame:
                        c.transport = Transport::Pause;
                        --c.steps;
                        break;
                }
            });
            break;
        }
        case Op::ToggleRecording:
            // Takes no CID: the switch belongs to the whole DVR, and running streams see it
            // through their pointer.
            recording = !recording;
            break;
        case Op::CloseAudio:
            if (const auto stream = Find(audio, cid)) {
                stream->Close();
            }
            break;
        case Op::CameraControl:
        case Op::RamdiskUploaded:
        case Op::KernelUploaded:
            break;  // nothing to move and nothing to flash: the body is recorded, that is all
        default:
            problem = op ? "unknown OP " + std::to_string(*op) : "OP must be 0-255";
            break;
    }
    Record(static_cast<int>(Mode::Command), body);
    bool hang = false;
    {
        std::lock_guard lock(stateMutex);
        hang = faults.hangCommands;
    }
    if (hang) {
        // Only the answer is withheld; the command has already taken effect and been recorded.
        connection.HoldUntilPeerCloses();
    } else if (!problem.empty()) {
        Respond(connection, 400, problem + "\n");
    } else {
        Respond(connection, 200, "OK\n");
    }
}

// The configuration transfer: REQ holds frames back to back, LEN their length. The answer
// is every reply line between "<start>" and "<end>". Its bodies can hold the DVR password
// (in start frames), so they stay out of the command log on disk.
void Simulator::Impl::ServeSetup(Connection& connection, const FormFields& fields, const std::string& body) {
    const auto frames = fields.Get("REQ");
    const auto length = fields.Number("LEN", 0, static_cast<long>(kMaxBodyBytes));
    // LEN must match exactly: a REQ of 12 bytes with LEN 11 gets a 400, and its frames are not
    // carried out.
    if (!frames || !length || static_cast<std::size_t>(*length) != frames->size()) {
        Record(static_cast<int>(Mode::Command), body, false);
        Respond(connection, 400, "OP 16 needs REQ and its length in LEN\n");
        return;
    }
    const SetupAnswer answer = setup.Answer(*frames);
    // Recorded after the frames were answered, so whoever waits for this command finds the
    // settings already changed.
    Record(static_cast<int>(Mode::Command), body, false);
    if (answer.silent) {
        connection.HoldUntilPeerCloses();
        return;
    }
    // Two reply lines A and B without `crlf` give "<start>\nA\nB\n<end>\n".
    const std::string lineEnd = setup.Faults().crlf ? "\r\n" : "\n";
    std::string text = "<start>" + lineEnd;
    for (const std::string& line : answer.lines) {
        text += line + lineEnd;
    }
    text += "<end>" + lineEnd;
    Respond(connection, 200, text);
}

Simulator::Simulator(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}

// Needed even after a failed Start or an earlier Stop, where it does nothing; destroying a thread
// that is still joinable would end the process.
Simulator::~Simulator() { Stop(); }

bool Simulator::Start(std::string& error) { return impl_->Start(error); }

void Simulator::Stop() { impl_->Stop(); }

// Zero until a Start has bound the socket, and unchanged by Stop.
std::uint16_t Simulator::Port() const { return impl_->port; }

// Returns a copy, since workers may add to the list as soon as the lock is released.
std::vector<RecordedRequest> Simulator::Requests() const {
    std::lock_guard lock(impl_->stateMutex);
    return impl_->requests;
}

std::vector<std::string> Simulator::CommandBodies() const {
    std::lock_guard lock(impl_->stateMutex);
    return impl_->commands;
}

// `count` is the total since construction, not since this call, so it returns true at once if that
// many have already come. False means the time ran out first.
bool Simulator::WaitForCommands(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->stateMutex);
    return impl_->commandArrived.wait_for(lock, timeout, [&] { return impl_->commands.size() >= count; });
}

// Counts refused logins too.
std::size_t Simulator::StreamLogins() const {
    std::lock_guard lock(impl_->stateMutex);
    return impl_->streamLogins;
}

std::size_t Simulator::AudioLogins() const {
    std::lock_guard lock(impl_->stateMutex);
    return impl_->audioLogins;
}

void Simulator::SetFaults(const Faults& faults) {
    std::lock_guard lock(impl_->stateMutex);
    impl_->faults = faults;
    // Starts the count afresh, so the new faults cover their full `loginCount`. Streams already
    // running keep the copy they got at login.
    impl_->faultyLogins = 0;
}

bool Simulator::Recording() const { return impl_->recording; }

// A reference to the live object, valid only as long as this Simulator.
SetupDvr& Simulator::Setup() { return impl_->setup; }

}  // namespace dvrsim
