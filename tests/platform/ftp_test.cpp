/*
 * Drives the FTP client against a loopback server, and its listing parser against fixed text.
 * Uploads pull bytes from a source callback, downloads push them to a sink, and a tick callback
 * sees progress and can cancel; the helpers Pattern, From and Collect supply the data and both
 * callbacks. Tests on the fixture call Start first, since Login takes the port and credentials
 * from the running server. Many tests use the session again after a failure, because a refused or
 * cut transfer must not spoil it.
 */
#include "platform/ftp.h"

#include "tests/platform/loopback_ftp_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace platform;
using testing_support::FtpServerOptions;
using testing_support::LoopbackFtpServer;

namespace {

// Makes bytes that reveal lost, repeated or swapped blocks. It starts 0, 131, 6 (262 less 256).
// The i / 251 term breaks the period of 256: byte 256 is 1, while byte 0 is 0.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

// The sink holds references to the caller's string and chunk list, so both must outlive the
// transfer. Returning true asks for more data.
FtpSink Collect(std::string& into, std::vector<std::size_t>* chunks = nullptr) {
    return [&into, chunks](const std::uint8_t* data, std::size_t size) {
        into.append(reinterpret_cast<const char*>(data), size);
        if (chunks)
            chunks->push_back(size);
        return true;
    };
}

// Serves bytes in pieces of at most chunk, then returns 0 as the end. For 100000 bytes and the
// default chunk that is 33 reads of 3000 and one of 1000, if capacity allows. The string is held
// by reference and must outlive the source.
FtpSource From(const std::string& bytes, std::size_t chunk = 3000) {
    // Shared, so copies of the returned function continue from one position. A source is therefore
    // good for one upload; a second would find it at its end.
    auto offset = std::make_shared<std::size_t>(0);
    return [&bytes, offset, chunk](std::uint8_t* data, std::size_t capacity) -> std::ptrdiff_t {
        const std::size_t count = std::min({chunk, capacity, bytes.size() - *offset});
        std::memcpy(data, bytes.data() + *offset, count);
        *offset += count;
        return static_cast<std::ptrdiff_t>(count);
    };
}

FtpOptions Fast(bool passive = false) {
    FtpOptions options;
    options.passive = passive;
    options.timeouts.connect = std::chrono::seconds(20);
    return options;
}

class FtpServerTest : public ::testing::Test {
protected:
    void Start(FtpServerOptions options = {}) {
        // The options are moved into the server, which is why Login reads the user and password
        // back from server->Options().
        server = std::make_unique<LoopbackFtpServer>(std::move(options));
        ASSERT_TRUE(server->Started()) << server->Error();
    }
    FtpResult Login(FtpSession& session) {
        return session.Connect("127.0.0.1", server->Port(), server->Options().user, server->Options().password);
    }
    std::unique_ptr<LoopbackFtpServer> server;
};

}  // namespace

TEST(FtpListing, ReadsUnixAndDosLines) {
    // The odd lines matter most: 4294967296 is 2 to the power 32 and overflows a 32-bit size, one
    // line has no group column, and one name begins with a space that must be kept. A link loses
    // its arrow and target but keeps its size of 11, and a DOS folder gets size 0.
    const std::string listing =
        "total 12\r\n"
        "-rw-r--r--   1 root     root       123456 Nov 20 09:30 20061120093000_002.xvr\r\n"
        "-rw-r--r--   1 root     root   4294967296 Nov 20  2006 big file.xvr\n"
        "-rw-r--r-- 1 owner 77 Jan  1 00:00  leading space\n"
        "drwxr-xr-x   2 root     root         4096 Nov 20 09:30 rec\n"
        "lrwxrwxrwx   1 root     root           11 Nov 20 09:30 latest -> rec/a.xvr\n"
        "11-20-06  09:30AM                 2048 dos.xvr\n"
        "11-20-06  09:30AM       <DIR>          dosdir\n";
    const auto entries = ParseFtpListing(listing);
    ASSERT_EQ(entries.size(), 7u);
    const struct {
        const char* name;
        std::uint64_t size;
        bool directory;
    } expected[] = {
        {"20061120093000_002.xvr", 123456, false}, {"big file.xvr", 4294967296ull, false},
        {" leading space", 77, false},            {"rec", 4096, true},
        {"latest", 11, false},                     {"dos.xvr", 2048, false},
        {"dosdir", 0, true},
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].size, expected[i].size);
        EXPECT_EQ(entries[i].directory, expected[i].directory);
    }
}

TEST(FtpListing, SkipsWhatNoFolderEntryCanBe) {
    // Each bad line has one main defect: a dot name, a path, a control character, a size beyond 64
    // bits, an empty name, missing fields or an unknown month. They are dropped one by one, so the
    // valid last line must still come through.
    const std::string listing =
        "-rw-r--r-- 1 a b 10 Nov 20 09:30 .\n"
        "-rw-r--r-- 1 a b 10 Nov 20 09:30 ..\n"
        "-rw-r--r-- 1 a b 10 Nov 20 09:30 ../../etc/passwd\n"
        "-rw-r--r-- 1 a b 10 Nov 20 09:30 tab\there\n"
        "-rw-r--r-- 1 a b 99999999999999999999999 Nov 20 09:30 huge\n"
        "-rw-r--r-- 1 a b 10 Nov 20 09:30 \n"
        "garbage line without fields\n"
        "-rw-r--r-- 1 a b 10 Xyz 20 09:30 nomonth\n"
        "\x01\x02\xff\n"
        "-rw-r--r-- 1 a b 5 Nov 20 09:30 good.xvr";  // last line without a line end
    const auto entries = ParseFtpListing(listing);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "good.xvr");
    EXPECT_EQ(entries[0].size, 5u);
}

// The whole round of the upgrade and the backup over one login, in both modes.
TEST_F(FtpServerTest, FoldersUploadListAndDownloadOverOneLogin) {
    Start();
    for (bool passive : {false, true}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        FtpSession session(Fast(passive));
        ASSERT_EQ(Login(session), FtpResult::Ok) << session.ErrorText();
        EXPECT_TRUE(session.IsConnected());
        // Both modes share one server, so each needs its own folder; otherwise the first
        // MakeDirectory of the second round would be refused as already existing.
        const std::string folder = passive ? "/p" : "/a";
        EXPECT_EQ(session.MakeDirectory(folder), FtpResult::Ok) << session.ErrorText();
        EXPECT_EQ(session.MakeDirectory(folder + "/ramdisk"), FtpResult::Ok);
        EXPECT_EQ(session.MakeDirectory(folder), FtpResult::Unavailable);  // exists already

        const std::string image = Pattern(100000);
        std::vector<std::uint64_t> progress;
        // Ticks also come when no data has moved. Recording only those with chunk set makes the
        // first and last entries below exact.
        const FtpTick record = [&progress](std::uint64_t moved, bool chunk) {
            if (chunk)
                progress.push_back(moved);
            return true;
        };
        ASSERT_EQ(session.Put(folder + "/ramdisk/image 1.bin", From(image), record), FtpResult::Ok)
            << session.ErrorText();
        EXPECT_EQ(session.Moved(), image.size());
        ASSERT_FALSE(progress.empty());
        // moved is a running total, so the first entry is one source read of 3000 bytes and the
        // last is the whole 100000.
        EXPECT_EQ(progress.front(), 3000u);
        EXPECT_EQ(progress.back(), image.size());
        std::string stored;
        ASSERT_TRUE(server->ReadFile(folder + "/ramdisk/image 1.bin", stored));
        EXPECT_EQ(stored, image);

        std::vector<FtpEntry> entries;
        ASSERT_EQ(session.List(folder + "/ramdisk/", entries), FtpResult::Ok) << session.ErrorText();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, "image 1.bin");
        EXPECT_EQ(entries[0].size, image.size());

        std::string downloaded;
        std::vector<std::size_t> chunks;
        ASSERT_EQ(session.Get(folder + "/ramdisk/image 1.bin", Collect(downloaded, &chunks)), FtpResult::Ok)
            << session.ErrorText();
        EXPECT_EQ(downloaded, image);
        for (std::size_t chunk : chunks)
            EXPECT_LE(chunk, kFtpDownloadChunk);
        session.Close();
        EXPECT_FALSE(session.IsConnected());
    }
    EXPECT_EQ(server->Count("LOGIN"), 2);  // one per session, whatever it did
    // Three requests per mode over two modes. The refused one counts as well, since it did reach
    // the server.
    EXPECT_EQ(server->Count("MKD"), 6);
}

TEST_F(FtpServerTest, EmptyFilesTravelBothWays) {
    Start();
    FtpSession session(Fast());
    ASSERT_EQ(Login(session), FtpResult::Ok);
    const std::string empty;
    int ticks = 0;
    // The comma expression adds 1 for a chunk tick, 0 for any other, and then returns true to
    // continue.
    ASSERT_EQ(session.Put("/empty.bin", From(empty), [&](std::uint64_t, bool chunk) { return ticks += chunk, true; }),
              FtpResult::Ok);
    EXPECT_EQ(ticks, 0);  // no chunk was sent
    // Starts non-empty, so the check below shows that ReadFile really replaced it with the empty
    // file.
    std::string bytes = "x";
    ASSERT_TRUE(server->ReadFile("/empty.bin", bytes));
    EXPECT_TRUE(bytes.empty());
    std::string downloaded;
    EXPECT_EQ(session.Get("/empty.bin", Collect(downloaded)), FtpResult::Ok) << session.ErrorText();
    EXPECT_TRUE(downloaded.empty());
}

TEST_F(FtpServerTest, RefusedFilesAndFoldersAreUnavailable) {
    FtpServerOptions options;
    options.readerUser = "viewer";
    options.readerPassword = "look";
    Start(options);
    server->PutFile("/rec/a.xvr", "abc");
    FtpSession session(Fast());
    ASSERT_EQ(Login(session), FtpResult::Ok);
    bool sinkCalled = false;
    // The assignment's value is also the return value, so the sink would record the call and let
    // the transfer continue.
    const FtpSink sink = [&](const std::uint8_t*, std::size_t) { return sinkCalled = true; };
    EXPECT_EQ(session.Get("/rec/missing.xvr", sink), FtpResult::Unavailable);
    EXPECT_FALSE(sinkCalled);
    bool sourceCalled = false;
    // Records the call and returns 0, the end of the data. The same flag serves the read-only user
    // further down, so it must still be false there.
    const FtpSource source = [&](std::uint8_t*, std::size_t) -> std::ptrdiff_t { return sourceCalled = true, 0; };
    EXPECT_EQ(session.Put("/no/such/folder/x.bin", source), FtpResult::Unavailable);
    EXPECT_FALSE(sourceCalled);
    std::vector<FtpEntry> entries;
    EXPECT_NE(session.List("/no/such/folder/", entries), FtpResult::Ok);
    // The session is still good after each refusal.
    std::string bytes;
    EXPECT_EQ(session.Get("/rec/a.xvr", Collect(bytes)), FtpResult::Ok);
    EXPECT_EQ(bytes, "abc");

    FtpSession reader(Fast());
    // A second login with the reader account while the first session is open; refusals here come
    // from its rights, not from a bad path.
    ASSERT_EQ(reader.Connect("127.0.0.1", server->Port(), "viewer", "look"), FtpResult::Ok);
    EXPECT_EQ(reader.Put("/rec/b.xvr", source), FtpResult::Unavailable);
    EXPECT_EQ(reader.MakeDirectory("/new"), FtpResult::Unavailable);
    EXPECT_FALSE(sourceCalled);
}

TEST_F(FtpServerTest, RefusedLoginNamesNoPassword) {
    Start();
    FtpSession session(Fast());
    EXPECT_EQ(session.Connect("127.0.0.1", server->Port(), "admin", "wrong-Pa55"), FtpResult::LoginRefused);
    EXPECT_FALSE(session.IsConnected());
    EXPECT_EQ(session.ErrorText().find("wrong-Pa55"), std::string::npos);
    std::string bytes;
    // The refused login leaves no connection, and a transfer must fail on that instead of trying
    // the same credentials again.
    EXPECT_EQ(session.Get("/x", Collect(bytes)), FtpResult::Failed);  // not connected
}

TEST(FtpSession, ConnectTimesOutOnAServerThatNeverGreets) {
    testing_support::SilentTcpServer silent;
    ASSERT_NE(silent.Port(), 0);
    FtpOptions options;
    options.timeouts.connect = std::chrono::milliseconds(200);
    FtpSession session(options);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(session.Connect("127.0.0.1", silent.Port(), "admin", "pw"), FtpResult::TimedOut);
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound sits 10 ms under the 200 ms limit to allow for timer rounding. The upper one
    // is wide, for slow machines, and only has to catch a wait that ignores the limit.
    EXPECT_GE(took, std::chrono::milliseconds(190));
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_FALSE(session.IsConnected());
}

TEST(FtpSession, ConnectFailsOnAClosedPortAndBadArguments) {
    FtpSession session(Fast());
    EXPECT_EQ(session.Connect("127.0.0.1", testing_support::ClosedLoopbackPort(), "admin", "pw"), FtpResult::Failed);
    // Hosts with an @ or a slash would change the meaning of an address, and a line break in a
    // name or password would end the FTP command early. Empty hosts and users are refused too.
    // Each must give Failed, not LoginRefused.
    const struct {
        const char* host;
        const char* user;
        const char* password;
    } refused[] = {
        {"dvr@evil", "admin", "pw"},   {"host/path", "admin", "pw"}, {"", "admin", "pw"},
        {"127.0.0.1", "", "pw"},        {"127.0.0.1", "admin\r\nDELE x", "pw"},
        {"127.0.0.1", "admin", "pw\nQUIT"},
    };
    for (const auto& bad : refused) {
        SCOPED_TRACE(bad.host);
        EXPECT_EQ(session.Connect(bad.host, 21, bad.user, bad.password), FtpResult::Failed);
        // Each case with a password uses one containing pw, so this also covers the one with a
        // line break in it.
        EXPECT_EQ(session.ErrorText().find("pw"), std::string::npos);
    }
}

TEST_F(FtpServerTest, PathsThatWouldAddCommandsAreRefusedBeforeSending) {
    Start();
    FtpSession session(Fast());
    ASSERT_EQ(Login(session), FtpResult::Ok);
    std::string bytes;
    // FTP commands end at a line break, so this path would otherwise be sent as two commands. A
    // lone CR or LF is refused as well, and so is a download path ending in a slash, which names a
    // folder.
    EXPECT_EQ(session.MakeDirectory("/a\r\nDELE /b"), FtpResult::Failed);
    EXPECT_EQ(session.Get("/a\nb", Collect(bytes)), FtpResult::Failed);
    EXPECT_EQ(session.Put("/a\rb", From(bytes)), FtpResult::Failed);
    EXPECT_EQ(session.Get("/folder/", Collect(bytes)), FtpResult::Failed);
    // Shows that the refusal happened locally: the server never saw the command, and the
    // connection was not given up.
    EXPECT_EQ(server->Count("MKD"), 0);
    EXPECT_TRUE(session.IsConnected());
}

TEST_F(FtpServerTest, TickCancelsAfterTheFirstChunkAndTheSessionGoesOn) {
    Start();
    const std::string file = Pattern(200000);
    server->PutFile("/rec/big.xvr", file);
    FtpSession session(Fast());
    ASSERT_EQ(Login(session), FtpResult::Ok);
    std::string downloaded;
    std::vector<std::size_t> chunks;
    // The callback returns false on the first tick that carries a chunk, so exactly one chunk
    // reaches the sink. Its size is not fixed, hence the comparison with a prefix of the file.
    EXPECT_EQ(session.Get("/rec/big.xvr", Collect(downloaded, &chunks), [](std::uint64_t, bool chunk) { return !chunk; }),
              FtpResult::Cancelled);
    EXPECT_EQ(chunks.size(), 1u);
    EXPECT_EQ(downloaded, file.substr(0, downloaded.size()));

    // The next transfer logs in again on its own if the cut connection had to go.
    downloaded.clear();
    EXPECT_EQ(session.Get("/rec/big.xvr", Collect(downloaded)), FtpResult::Ok) << session.ErrorText();
    EXPECT_EQ(downloaded, file);

    int chunksSent = 0;
    // After the first chunk 1 < 2 continues; after the second 2 < 2 is false and cancels, so the
    // count stops at exactly 2.
    EXPECT_EQ(session.Put("/rec/up.bin", From(file), [&](std::uint64_t, bool chunk) { return chunksSent += chunk, chunksSent < 2; }),
              FtpResult::Cancelled);
    EXPECT_EQ(chunksSent, 2);
}

TEST_F(FtpServerTest, SinkAndSourceFailuresStopTheTransfer) {
    Start();
    server->PutFile("/f.bin", Pattern(50000));
    FtpSession session(Fast());
    ASSERT_EQ(Login(session), FtpResult::Ok);
    EXPECT_EQ(session.Get("/f.bin", [](const std::uint8_t*, std::size_t) { return false; }), FtpResult::LocalFailed);
    int reads = 0;
    EXPECT_EQ(session.Put("/g.bin",
                          [&](std::uint8_t* data, std::size_t) -> std::ptrdiff_t {
                              data[0] = 1;
                              // The first read supplies one byte and the second returns -1, which
                              // a source uses to report failure, as opposed to 0 for the end.
                              return ++reads == 1 ? 1 : -1;
                          }),
              FtpResult::LocalFailed);
    // A stream-mode upload cannot tell the server it was cut: depending on how far the data
    // connection got, the server holds nothing or the one byte read before the failure.
    std::string stored;
    if (server->ReadFile("/g.bin", stored)) {
        EXPECT_LE(stored.size(), 1u);
    }
    EXPECT_TRUE(session.IsConnected());
}

TEST_F(FtpServerTest, AStalledTransferTimesOut) {
    FtpServerOptions options;
    options.rate = 16384;  // a burst, then a pause of most of a second
    Start(options);
    server->PutFile("/slow.xvr", Pattern(200000));
    FtpOptions fast = Fast();
    // Shorter than the pause the server makes between bursts, so the gap itself must trigger the
    // timeout although the connection stays open.
    fast.timeouts.stall = std::chrono::milliseconds(150);
    FtpSession session(fast);
    ASSERT_EQ(Login(session), FtpResult::Ok);
    std::string downloaded;
    EXPECT_EQ(session.Get("/slow.xvr", Collect(downloaded)), FtpResult::TimedOut);
    EXPECT_LT(downloaded.size(), 200000u);
}

TEST_F(FtpServerTest, CancelFromAnotherThreadEndsAWaitingTransfer) {
    FtpServerOptions options;
    options.rate = 8192;
    Start(options);
    server->PutFile("/slow.xvr", Pattern(100000));
    FtpSession session(Fast());
    ASSERT_EQ(Login(session), FtpResult::Ok);
    std::string downloaded;
    std::thread canceller;
    const FtpResult result = session.Get("/slow.xvr", Collect(downloaded), [&](std::uint64_t, bool chunk) {
        // joinable is false until the thread has been started, so later chunks do not start
        // another; assigning over a running thread would end the program.
        if (chunk && !canceller.joinable())
            canceller = std::thread([&session] { session.Cancel(); });
        return true;
    });
    // Needs at least one chunk to have arrived, since joining a thread that was never started
    // throws. It also keeps the session alive until Cancel has returned.
    canceller.join();
    EXPECT_EQ(result, FtpResult::Cancelled);
}

TEST_F(FtpServerTest, AServerThatDiesMidTransferFailsIt) {
    FtpServerOptions options;
    options.rate = 65536;
    Start(options);
    server->PutFile("/f.xvr", Pattern(1 << 20));
    FtpSession session(Fast());
    ASSERT_EQ(Login(session), FtpResult::Ok);
    std::string downloaded;
    const FtpResult get = session.Get("/f.xvr", Collect(downloaded), [&](std::uint64_t, bool chunk) {
        if (chunk)
            server->Kill();
        return true;
    });
    // Which result appears depends on how the loss is noticed, as a broken connection or as
    // silence. Either is accepted, but the file of 1048576 bytes must be incomplete.
    EXPECT_TRUE(get == FtpResult::Failed || get == FtpResult::TimedOut) << FtpResultName(get);
    EXPECT_LT(downloaded.size(), std::size_t{1} << 20);
}

TEST_F(FtpServerTest, AHostileListingYieldsOnlyPlainNames) {
    FtpServerOptions options;
    options.hostileListing = true;
    // The first name contains slashes and the last line has no fields, so both are dropped. The
    // size in between is the largest 64-bit value and must be kept. The bad lines do not make List
    // itself fail.
    options.listing =
        "-rw-r--r-- 1 a b 10 Nov 20 09:30 ../../../home/user/.bashrc\r\n"
        "-rw-r--r-- 1 a b 18446744073709551615 Nov 20 09:30 max.xvr\r\n"
        "-rw-r--r-- 1 a b 10 Nov 20 09:30 ok.xvr\r\n" +
        std::string(5000, 'x') + "\r\n";
    Start(options);
    FtpSession session(Fast());
    ASSERT_EQ(Login(session), FtpResult::Ok);
    std::vector<FtpEntry> entries;
    ASSERT_EQ(session.List("/rec/", entries), FtpResult::Ok) << session.ErrorText();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "max.xvr");
    EXPECT_EQ(entries[0].size, 18446744073709551615ull);
    EXPECT_EQ(entries[1].name, "ok.xvr");
}
