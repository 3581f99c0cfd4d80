/*
 * Runs FTP calls one at a time on a libcurl multi handle and turns folder listings into entries.
 * The public operations check their arguments and hand over to Run, which sets up the easy handle,
 * drives it in a poll loop and maps the outcome to an FtpResult. Curl's callbacks share the
 * session's Impl with that loop: they move data, note activity and record a reason to stop, which
 * the loop acts on after each perform. Connect has to succeed before the other operations; Cancel
 * raises a flag and wakes the loop.
 */
#include "platform/ftp.h"

#include "platform/curl_support.h"
#include "platform/host_name.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes from 0x80 up pass, so names outside ASCII are kept; taking them as unsigned char keeps
// them from comparing as negative numbers.
bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// Paths and credentials travel inside FTP commands: a line break would start a command
// of its own.
bool IsCommandArgument(std::string_view text, std::size_t maxLength) {
    return text.size() <= maxLength && !HasControlCharacter(text);
}

constexpr std::size_t kMaxPath = 4096;
constexpr std::size_t kMaxCredential = 256;

// The path part of an FTP URL: every byte but unreserved ones and "/" percent-encoded.
std::string EncodePath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The worst case is three output characters for each input byte.
    out.reserve(path.size() * 3);
    for (unsigned char c : path) {
        if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high half of the byte comes first: a space, 0x20, becomes "%20".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

long MillisecondsOf(std::chrono::milliseconds duration) {
    // At least 1, because curl reads a zero in these options as its own default wait, not as no
    // wait.
    return static_cast<long>(std::clamp<long long>(duration.count(), 1, std::numeric_limits<int>::max()));
}

// --- Listing ------------------------------------------------------------------------------

std::vector<std::string_view> SplitWords(std::string_view line, std::size_t maxWords) {
    // Runs of spaces count as one separator. The words are views into the line itself, which
    // RestAfter needs to find their place in it.
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < line.size() && words.size() < maxWords) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        if (pos == line.size())
            break;
        std::size_t end = line.find(' ', pos);
        if (end == std::string_view::npos)
            end = line.size();
        words.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

std::optional<std::uint64_t> ParseSize(std::string_view text) {
    // The largest 64-bit value has 20 digits, so longer text is refused before any arithmetic.
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before the multiplication so that it cannot wrap. With 1844674407370955161 read
        // so far, a next digit of 5 still fits and gives the maximum; a 6 is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool IsMonth(std::string_view word) {
    static constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
    if (word.size() != 3)
        return false;
    // Compared in lower case, so "Nov" and "NOV" both match; only the English abbreviations are
    // known.
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::find(kMonths.begin(), kMonths.end(), lower) != kMonths.end();
}

bool IsDayOfMonth(std::string_view word) {
    // ParseSize accepts leading zeros, so "09" is day 9, while "0" and "32" fall outside the
    // range.
    const auto day = ParseSize(word);
    return day && *day >= 1 && *day <= 31;
}

// "09:30" or "2006".
bool IsTimeOrYear(std::string_view word) {
    if (word.size() == 4)
        return ParseSize(word).has_value();
    const std::size_t colon = word.find(':');
    return colon != std::string_view::npos && colon > 0 && ParseSize(word.substr(0, colon)) &&
           ParseSize(word.substr(colon + 1));
}

// The name after the word that ends at `wordEnd`: the rest of the line behind the single
// space that separates it (a name may begin with a space of its own).
std::string_view RestAfter(std::string_view line, std::string_view word) {
    // The word must be a view into this same line, as the pointer difference gives its offset. In
    // "Nov 20 09:30 a.xvr" the time starts at 7 and is 5 long, so it ends at 12 and the name
    // starts at 13.
    const std::size_t end = static_cast<std::size_t>(word.data() - line.data()) + word.size();
    // Nothing behind the separating space gives an empty name, which IsPlainEntryName later
    // refuses.
    if (end + 1 >= line.size())
        return {};
    return line.substr(end + 1);
}

// "-rw-r--r--   1 owner group   123456 Nov 20 09:30 20061120093000_002.xvr"; owner and
// group may be missing, so the date is found by its shape and the size stands before it.
std::optional<FtpEntry> ParseUnixLine(std::string_view line) {
    // Nine words reach from the mode to the first word of the name when owner and group are both
    // there. The name itself is cut from the line, so its inner spaces survive.
    const auto words = SplitWords(line, 9);
    if (words.size() < 5 || words[0].size() < 10)
        return std::nullopt;
    const char type = words[0][0];
    // Files, directories and links are listed; devices, sockets and pipes are passed over.
    if (type != '-' && type != 'd' && type != 'l')
        return std::nullopt;
    // Month, day and time have to follow one another. In the full form the month is word 5 and the
    // size word 4; without a group they are words 4 and 3. Starting at 2 leaves room for a size
    // behind the mode word.
    for (std::size_t month = 2; month + 2 < words.size(); ++month) {
        if (!IsMonth(words[month]) || !IsDayOfMonth(words[month + 1]) || !IsTimeOrYear(words[month + 2]))
            continue;
        const auto size = ParseSize(words[month - 1]);
        if (!size)
            return std::nullopt;
        std::string_view name = RestAfter(line, words[month + 2]);
        if (type == 'l') {
            // A link is shown as "name -> target"; only the name is kept, and the entry counts as
            // a file since its type is not 'd'.
            const std::size_t arrow = name.find(" -> ");
            if (arrow != std::string_view::npos)
                name = name.substr(0, arrow);
        }
        return FtpEntry{std::string(name), *size, type == 'd'};
    }
    return std::nullopt;
}

// "11-20-06  09:30AM       123456 name" or "11-20-06  09:30AM       <DIR>          name".
std::optional<FtpEntry> ParseDosLine(std::string_view line) {
    const auto words = SplitWords(line, 3);
    // The length test comes first, so that reading the dashes at positions 2 and 5 stays inside
    // the word. A four-digit year passes as well.
    if (words.size() < 3 || words[0].size() < 8 || words[0][2] != '-' || words[0][5] != '-')
        return std::nullopt;
    const std::string_view time = words[1];
    if (time.size() < 6 || time.find(':') == std::string_view::npos)
        return std::nullopt;
    const bool directory = words[2] == "<DIR>";
    // A directory has no size in this form and gets 0; otherwise the third word must be a number.
    std::optional<std::uint64_t> size = directory ? std::optional<std::uint64_t>(0) : ParseSize(words[2]);
    if (!size)
        return std::nullopt;
    std::string_view name = RestAfter(line, words[2]);
    // The blanks behind "<DIR>" only pad the column, so all leading spaces go, unlike in the Unix
    // form, where a second space belongs to the name.
    const std::size_t first = name.find_first_not_of(' ');
    name = first == std::string_view::npos ? std::string_view() : name.substr(first);
    return FtpEntry{std::string(name), *size, directory};
}

bool IsPlainEntryName(std::string_view name) {
    // An entry is one step below the listed folder: "." and ".." are not entries of it, and a
    // slash would point somewhere else.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           !HasControlCharacter(name);
}

FtpResult ResultOfCode(CURLcode code, bool anythingMoved) {
    switch (code) {
    case CURLE_OK: return FtpResult::Ok;
    case CURLE_LOGIN_DENIED: return FtpResult::LoginRefused;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED:
    case CURLE_QUOTE_ERROR:
        // The same code means two things: before the first byte the server refused the request,
        // after it a running transfer broke off.
        return anythingMoved ? FtpResult::Failed : FtpResult::Unavailable;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return FtpResult::TimedOut;
    default: return FtpResult::Failed;
    }
}

}  // namespace

const char* FtpResultName(FtpResult result) {
    switch (result) {
    case FtpResult::Ok: return "ok";
    case FtpResult::LoginRefused: return "login refused";
    case FtpResult::Unavailable: return "refused by the server";
    case FtpResult::Failed: return "failed";
    case FtpResult::TimedOut: return "timed out";
    case FtpResult::Cancelled: return "cancelled";
    case FtpResult::LocalFailed: return "local file failed";
    }
    return "?";
}

std::vector<FtpEntry> ParseFtpListing(std::string_view listing) {
    std::vector<FtpEntry> entries;
    std::size_t pos = 0;
    while (pos < listing.size()) {
        std::size_t end = listing.find('\n', pos);
        if (end == std::string_view::npos)
            end = listing.size();
        std::string_view line = listing.substr(pos, end - pos);
        pos = end + 1;
        // Lines may end in CR LF; a CR left in place would count as a control character and cost
        // the entry.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        // The Unix form is tried first, and the DOS form only for lines it does not match.
        auto entry = ParseUnixLine(line);
        if (!entry)
            entry = ParseDosLine(line);
        // Lines of neither form, such as "total 12", are dropped without failing the whole
        // listing.
        if (entry && IsPlainEntryName(entry->name))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

// --- Session ------------------------------------------------------------------------------

struct FtpSession::Impl {
    // Holds the connection cache, so it is kept between calls: the logged-in control connection
    // lives here, not in the easy handle.
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    // Curl uses this list without copying it, so it has to outlive the transfer that refers to it.
    curl_slist* quote = nullptr;
    // Curl writes here during a transfer, so the buffer has to live as long as the handle that is
    // given it.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    std::string hostPart;  // "name" or "[v6]"
    std::uint16_t port = 0;
    std::string user;
    std::string password;
    std::string url;
    std::string quoteCommand;

    // The call in progress.
    const std::atomic<bool>* cancelled = nullptr;
    Operation operation = Operation::Login;
    // The sink, source and tick belong to the caller and are borrowed for one call.
    const FtpSink* sink = nullptr;
    const FtpSource* source = nullptr;
    const FtpTick* tick = nullptr;
    std::string listing;
    // Bytes passed by file downloads and uploads; a listing does not count here, so its tick is
    // told 0.
    std::uint64_t moved = 0;
    Clock::time_point lastActivity;
    // Why a callback paused the transfer; it is then taken off the connection.
    std::optional<FtpResult> stop;
    std::string stopText;
    bool finished = false;
    CURLcode finalCode = CURLE_OK;
    int lastReplyCode = 0;

    ~Impl() { Release(); }

    bool Create() {
        // Handles left from an earlier call are used again; replacing the multi handle would drop
        // the login.
        if (!multi)
            multi = curl_multi_init();
        if (!easy)
            easy = curl_easy_init();
        return multi && easy;
    }

    // Ends every connection of the session (a logged-in idle one says QUIT).
    void Release() {
        // The easy handle goes first and the multi handle after it; the quote list goes last, when
        // no handle refers to it. The null pointers make a second call harmless and let Create
        // start afresh.
        if (easy)
            curl_easy_cleanup(easy);
        easy = nullptr;
        if (multi)
            curl_multi_cleanup(multi);
        multi = nullptr;
        if (quote)
            curl_slist_free_all(quote);
        quote = nullptr;
    }

    void Stop(FtpResult result, const char* text) {
        // The first reason wins: curl may call back again before the loop sees the stop, and that
        // must not replace it.
        if (!stop) {
            stop = result;
            stopText = text;
        }
    }

    // A callback that wants to stop pauses the transfer, which the loop then takes off its
    // connection; curl closes a connection left half way, so the next call starts clean.
    bool AfterChunk(std::size_t bytes) {
        // The chunk is counted before the checks, so the tick's total includes it.
        moved += bytes;
        lastActivity = Clock::now();
        if (cancelled->load()) {
            Stop(FtpResult::Cancelled, "cancelled");
            return false;
        }
        // Called with true for a chunk that moved; the loop in Run calls it with false on a timer.
        // Calls without a tick pass an empty function, hence the second test.
        if (tick && *tick && !(*tick)(moved, true)) {
            Stop(FtpResult::Cancelled, "cancelled");
            return false;
        }
        return true;
    }

    static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t bytes = size * count;
        // Once a stop is noted nothing more is taken, so the sink sees no data after it has
        // refused some.
        if (self->stop)
            return CURL_WRITEFUNC_PAUSE;
        if (self->operation == Operation::List) {
            self->lastActivity = Clock::now();
            // Checked before appending, so the stored text stays within the limit whatever the
            // server sends.
            if (self->listing.size() + bytes > kFtpMaxListing) {
                self->Stop(FtpResult::Failed, "the folder listing is too long");
                return CURL_WRITEFUNC_PAUSE;
            }
            self->listing.append(data, bytes);
            if (self->cancelled->load()) {
                self->Stop(FtpResult::Cancelled, "cancelled");
                return CURL_WRITEFUNC_PAUSE;
            }
            return bytes;
        }
        // Data nobody asked for is reported as taken, because a smaller count would make curl fail
        // the transfer.
        if (self->operation != Operation::Get || !self->sink)
            return bytes;
        if (!(*self->sink)(reinterpret_cast<const std::uint8_t*>(data), bytes)) {
            self->moved += bytes;
            self->Stop(FtpResult::LocalFailed, "the downloaded data could not be kept");
            return CURL_WRITEFUNC_PAUSE;
        }
        return self->AfterChunk(bytes) ? bytes : CURL_WRITEFUNC_PAUSE;
    }

    static size_t OnRead(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        if (self->stop)
            return CURL_READFUNC_PAUSE;
        // Zero tells curl that the upload is complete, so without a source an empty file would be
        // sent.
        if (!self->source)
            return 0;
        const std::ptrdiff_t got = (*self->source)(reinterpret_cast<std::uint8_t*>(data), size * count);
        // A negative count is a read error. Ending with 0 here would leave a shortened file on the
        // server that looks complete.
        if (got < 0) {
            self->Stop(FtpResult::LocalFailed, "the file to upload could not be read");
            return CURL_READFUNC_PAUSE;
        }
        // A source that reports more than the buffer holds is cut to the buffer's size, so curl
        // does not send bytes beyond it.
        const auto bytes = std::min(static_cast<size_t>(got), size * count);
        if (bytes == 0)
            return 0;
        return self->AfterChunk(bytes) ? bytes : CURL_READFUNC_PAUSE;
    }

    // Every reply line of the server counts as life on the connection; the code of the
    // last one tells how a command curl was told to let pass (MKD) went.
    static size_t OnReply(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t bytes = size * count;
        self->lastActivity = Clock::now();
        // Only the last line of a reply has a space behind the code: "257 " is taken, "257-" opens
        // a longer reply and is passed over. The digits 2, 5 and 7 give 200 + 50 + 7 = 257.
        if (bytes >= 4 && std::isdigit(static_cast<unsigned char>(data[0])) &&
            std::isdigit(static_cast<unsigned char>(data[1])) && std::isdigit(static_cast<unsigned char>(data[2])) &&
            data[3] == ' ')
            self->lastReplyCode = (data[0] - '0') * 100 + (data[1] - '0') * 10 + (data[2] - '0');
        return bytes;
    }

    void DrainMessages() {
        int left = 0;
        // The queue is read until empty. The result is copied out at once, since a message does
        // not outlive the removal of its handle.
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                finished = true;
                finalCode = message->data.result;
            }
        }
    }
};

// The library is set up here, before Run creates the first handle.
FtpSession::FtpSession(FtpOptions options) : options_(options), impl_(std::make_unique<Impl>()) { curl_support::InitOnce(); }

FtpSession::~FtpSession() {
    // With the flag down, Close releases the handles instead of putting it off. No call may still
    // be running, as Run works on impl_ to its end.
    busy_ = false;
    Close();
}

// Returns the result it was given, so a caller can set the text and leave in one statement; the
// connection is not touched.
FtpResult FtpSession::Fail(FtpResult result, std::string text) {
    errorText_ = std::move(text);
    return result;
}

void FtpSession::Cancel() {
    // Raised before the wake-up, so the woken loop finds it. Run lowers the flag when it starts,
    // so a cancel between calls does not affect the next one.
    cancelled_ = true;
    // The owner may be waiting in curl_multi_poll; a wake-up makes it look at the flag.
    // The multi handle is only replaced by the owner, never while a call runs.
    if (busy_ && impl_->multi)
        curl_multi_wakeup(impl_->multi);
}

void FtpSession::Close() {
    // During a call, as from a tick, the handles are in use: the call is only asked to end, and
    // Run closes the session once it has left its loop.
    if (busy_) {
        closeAfterCall_ = true;
        Cancel();
        return;
    }
    closeAfterCall_ = false;
    connected_ = false;
    impl_->Release();
    impl_->user.clear();
    impl_->password.clear();
}

FtpResult FtpSession::Connect(std::string_view host, std::uint16_t port, std::string_view user,
                              std::string_view password) {
    // Tested before Close, which would otherwise cancel the call in progress.
    if (busy_)
        return Fail(FtpResult::Failed, "another call is in progress");
    // The old connection ends even when the new arguments are then refused.
    Close();
    const bool ipv6 = IsIpv6Literal(host);
    if (!ipv6 && !IsHostName(host))
        return Fail(FtpResult::Failed, "not a host name or address");
    if (port == 0)
        return Fail(FtpResult::Failed, "no port");
    if (user.empty() || !IsCommandArgument(user, kMaxCredential) || !IsCommandArgument(password, kMaxCredential))
        return Fail(FtpResult::Failed, "the user name or password cannot be sent");
    // Brackets keep the colons of an IPv6 address apart from the port: "::1" becomes "[::1]".
    impl_->hostPart = ipv6 ? "[" + std::string(host) + "]" : std::string(host);
    impl_->port = port;
    impl_->user.assign(user);
    impl_->password.assign(password);
    const FtpResult result = Run(Operation::Login, {}, {});
    connected_ = result == FtpResult::Ok;
    // A failed login also drops the stored user name and password; the error text stays, as Close
    // does not touch it.
    if (!connected_)
        Close();
    return result;
}

FtpResult FtpSession::List(std::string_view folder, std::vector<FtpEntry>& entries, const FtpTick& tick) {
    entries.clear();
    std::string path(folder);  // empty: the folder the login landed in
    // The closing slash is what makes curl list a folder instead of fetching a file of that name,
    // so "video" is sent as "video/".
    if (!path.empty() && path.back() != '/')
        path += '/';
    const FtpResult result = Run(Operation::List, path, tick);
    // Parsed only after a complete transfer; on any other result the caller gets an empty list,
    // not a partial one.
    if (result == FtpResult::Ok)
        entries = ParseFtpListing(impl_->listing);
    impl_->listing.clear();
    // clear alone keeps the memory, which after a long listing would stay with the session.
    impl_->listing.shrink_to_fit();
    return result;
}

FtpResult FtpSession::MakeDirectory(std::string_view path) {
    if (path.empty())
        return Fail(FtpResult::Failed, "no folder name");
    return Run(Operation::MakeDirectory, path, {});
}

FtpResult FtpSession::Get(std::string_view remotePath, const FtpSink& sink, const FtpTick& tick) {
    // Curl would take a path that ends in a slash for a folder and list it.
    if (remotePath.empty() || remotePath.back() == '/')
        return Fail(FtpResult::Failed, "not a file path");
    // Only the address is kept, which is enough because Run returns before the caller's function
    // can go away.
    impl_->sink = &sink;
    const FtpResult result = Run(Operation::Get, remotePath, tick);
    impl_->sink = nullptr;
    return result;
}

FtpResult FtpSession::Put(std::string_view remotePath, const FtpSource& source, const FtpTick& tick) {
    if (remotePath.empty() || remotePath.back() == '/')
        return Fail(FtpResult::Failed, "not a file path");
    impl_->source = &source;
    const FtpResult result = Run(Operation::Put, remotePath, tick);
    impl_->source = nullptr;
    return result;
}

FtpResult FtpSession::Run(Operation operation, std::string_view path, const FtpTick& tick) {
    if (busy_)
        return Fail(FtpResult::Failed, "another call is in progress");
    // Login is the one operation that runs without a connection; it is what makes one.
    if (operation != Operation::Login && !connected_)
        return Fail(FtpResult::Failed, "not connected");
    if (!IsCommandArgument(path, kMaxPath))
        return Fail(FtpResult::Failed, "the path cannot be sent");
    errorText_.clear();
    moved_ = 0;
    cancelled_ = false;
    Impl& impl = *impl_;
    if (!impl.Create())
        return Fail(FtpResult::Failed, "no FTP handle");

    CURL* easy = impl.easy;
    // Clears the options of the last call, so an upload's settings do not reach a download. The
    // open connection stays with the multi handle.
    curl_easy_reset(easy);
    impl.operation = operation;
    impl.cancelled = &cancelled_;
    impl.tick = &tick;
    impl.listing.clear();
    impl.moved = 0;
    impl.stop.reset();
    impl.stopText.clear();
    impl.finished = false;
    impl.finalCode = CURLE_OK;
    impl.lastReplyCode = 0;
    impl.errorBuffer[0] = '\0';
    // Freed only after the reset, which made the easy handle forget the list.
    if (impl.quote)
        curl_slist_free_all(impl.quote);
    impl.quote = nullptr;

    // No CWD: every command carries the whole path, as given. The URL's path is the
    // given path behind the slash that ends the server part.
    const bool rootOnly = operation == Operation::Login || operation == Operation::MakeDirectory;
    // For "/a b" the URL ends in "//a%20b": the first slash closes the server part and the second
    // keeps the path absolute. Without a leading slash the path starts from the login folder.
    impl.url = "ftp://" + impl.hostPart + ":" + std::to_string(impl.port) + "/" + (rootOnly ? "" : EncodePath(path));
    curl_easy_setopt(easy, CURLOPT_URL, impl.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_USERNAME, impl.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, impl.password.c_str());
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(easy, CURLOPT_PROXY, "");  // straight to the DVR, never through a web proxy
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, impl.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, MillisecondsOf(options_.timeouts.connect));
    curl_easy_setopt(easy, CURLOPT_ACCEPTTIMEOUT_MS, MillisecondsOf(options_.timeouts.stall));
    // This option takes whole seconds, so the time is rounded up: 1500 ms become 2 s, and 200 ms
    // become 1 s instead of 0.
    const auto stallSeconds = (options_.timeouts.stall.count() + 999) / 1000;
    curl_easy_setopt(easy, CURLOPT_FTP_RESPONSE_TIMEOUT, static_cast<long>(std::clamp<long long>(stallSeconds, 1, 3600)));
    // A passive reply's address is never followed: data connections go to the server
    // the control connection reached.
    curl_easy_setopt(easy, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    if (!options_.passive)
        curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
    // Binary transfer, so line ends inside files arrive unchanged.
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnReply);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &impl);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &impl);
    switch (operation) {
    case Operation::Login:
        // No listing and no file: the transfer is over once the login has gone through.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        break;
    case Operation::MakeDirectory:
        // "*": a refused MKD does not count as a failed transfer, which would cost the
        // control connection; its reply code says how it went.
        impl.quoteCommand = "*MKD " + std::string(path);
        impl.quote = curl_slist_append(nullptr, impl.quoteCommand.c_str());
        if (!impl.quote)
            return Fail(FtpResult::Failed, "out of memory");
        curl_easy_setopt(easy, CURLOPT_QUOTE, impl.quote);
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        break;
    case Operation::List:
        // Needs no option of its own: the URL ends in a slash, also for an empty folder, and curl
        // then sends LIST.
        break;
    case Operation::Get:
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(kFtpDownloadChunk));
        break;
    case Operation::Put:
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Impl::OnRead);
        curl_easy_setopt(easy, CURLOPT_READDATA, &impl);
        // A missing folder makes the upload fail instead of being created on the way;
        // MakeDirectory has to come first.
        curl_easy_setopt(easy, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_NONE));
        break;
    }
    // From here to the removal below the multi handle drives the easy one; the returns above come
    // before that and have nothing to take back.
    if (curl_multi_add_handle(impl.multi, easy) != CURLM_OK)
        return Fail(FtpResult::Failed, "the transfer could not be started");

    // From now on Cancel wakes the poll and Close waits for the end of this call.
    busy_ = true;
    const auto start = Clock::now();
    // Only the login has a fixed end. A transfer may last as long as it needs while data or
    // replies keep coming, so its deadline lies out of reach.
    const auto deadline = operation == Operation::Login ? start + options_.timeouts.connect : Clock::time_point::max();
    impl.lastActivity = start;
    auto lastTick = start;
    std::optional<FtpResult> aborted;
    std::string abortText;
    for (;;) {
        if (cancelled_) {
            aborted = FtpResult::Cancelled;
            abortText = "cancelled";
            break;
        }
        int running = 0;
        const CURLMcode code = curl_multi_perform(impl.multi, &running);
        if (code != CURLM_OK) {
            aborted = FtpResult::Failed;
            abortText = curl_multi_strerror(code);
            break;
        }
        impl.DrainMessages();
        // Looked at before finished, so a callback's own reason wins over the code curl reports.
        if (impl.stop) {
            aborted = impl.stop;
            abortText = impl.stopText;
            break;
        }
        if (impl.finished)
            break;
        const auto now = Clock::now();
        if (now >= deadline) {
            aborted = FtpResult::TimedOut;
            abortText = "no answer in time";
            break;
        }
        // Every chunk and every reply line moves this point on; only silence lets it pass.
        const auto stallEnd = impl.lastActivity + options_.timeouts.stall;
        if (operation != Operation::Login && now >= stallEnd) {
            aborted = FtpResult::TimedOut;
            abortText = "the server stopped answering";
            break;
        }
        // Chunks do not reset lastTick, so the timed tick keeps its own pace during a busy
        // transfer and also runs while nothing moves.
        if (tick && now - lastTick >= options_.timeouts.tickInterval) {
            lastTick = now;
            if (!tick(impl.moved, false)) {
                aborted = FtpResult::Cancelled;
                abortText = "cancelled";
                break;
            }
            continue;  // the tick may have taken a while: look at the transfer again first
        }
        // Sleeps until whichever comes first: with the stall limit 30 s off and a tick due in 250
        // ms, the wait is 250 ms.
        auto wake = std::min(operation == Operation::Login ? deadline : stallEnd, lastTick + options_.timeouts.tickInterval);
        // Without a tick its interval must not cut the sleep short.
        if (!tick)
            wake = operation == Operation::Login ? deadline : stallEnd;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
        // At least 1 ms, as a remainder below that would round to 0 and spin; at most 1 s, so the
        // loop looks at the transfer regularly. Traffic or a wake-up from Cancel ends the wait
        // sooner.
        curl_multi_poll(impl.multi, nullptr, 0, static_cast<int>(std::clamp<long long>(wait, 1, 1000)), nullptr);
    }
    // Taken off before it ended, a transfer's connection is closed rather than kept.
    curl_multi_remove_handle(impl.multi, easy);
    // Lowered only after the handle is out, and before the Close below, which would otherwise put
    // itself off again.
    busy_ = false;
    moved_ = impl.moved;
    impl.tick = nullptr;

    FtpResult result;
    if (aborted) {
        result = Fail(*aborted, abortText);
    } else {
        result = ResultOfCode(impl.finalCode, impl.moved > 0);
        // Curl reports success even for a refused MKD, so the reply decides: 257 / 100 is 2 and
        // passes, 550 / 100 is 5 and does not.
        if (result == FtpResult::Ok && operation == Operation::MakeDirectory && impl.lastReplyCode / 100 != 2)
            result = Fail(FtpResult::Unavailable, "the server did not make the folder (" +
                                                      std::to_string(impl.lastReplyCode) + ")");
        else if (result != FtpResult::Ok)
            Fail(result, impl.errorBuffer[0] != '\0' ? impl.errorBuffer : curl_easy_strerror(impl.finalCode));
    }
    // Carries out a Close that was asked for during the call; the result and its error text are
    // already set and stay.
    if (closeAfterCall_)
        Close();
    return result;
}

}  // namespace platform
