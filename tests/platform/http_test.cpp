/*
 * Checks the blocking HTTP client against small servers run on loopback by the test itself, then
 * the stored connection limit and the masking of passwords in form bodies. A typical test calls
 * Post, which returns once the answer's status is known, and then takes the response from the
 * server by its index, counted from 0, to feed, end or drop the body while the client reads. Tests
 * of blocking calls put the client on a second thread and steer it from the first through the
 * server or a shared HttpCancel. Requests that must never leave the client are proved by the
 * server's request count.
 */
#include "platform/http.h"

#include "platform/settings_store.h"
#include "tests/platform/loopback_http_server.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace std::chrono_literals;
using platform::HttpCancel;
using platform::HttpRequest;
using platform::HttpResult;
using testing_support::LoopbackHttpServer;

namespace {

// The password in it is a distinct word, so a test can search other text for it and know that it
// leaked from here.
constexpr std::string_view kLoginBody = "MODE=0&ID=admin&PW=s3cret&VER=1000&CH=255";

// Collects pieces until Read returns something other than Ok and hands that result back in last,
// so the caller can tell a proper end from a failure. Bodies longer than the 64-byte buffer simply
// take more rounds.
std::string ReadAll(HttpRequest& request, HttpResult& last) {
    std::string body;
    std::uint8_t buffer[64];
    std::size_t got = 0;
    while ((last = request.Read(buffer, sizeof buffer, got)) == HttpResult::Ok)
        body.append(reinterpret_cast<const char*>(buffer), got);
    return body;
}

// The value is text, so a test can store things that are not numbers. A failed write marks the
// test as failed but returns only from this helper, not from the test that called it.
void SetConnectionLimit(const QString& value) {
    // fromUtf8 gets a bare pointer here, so both constants must end in a terminating zero.
    ASSERT_TRUE(platform::SettingsStore::Write(platform::SettingsRoot::CurrentUser,
                                               QString::fromUtf8(platform::kInternetSettingsKey.data()),
                                               QString::fromUtf8(platform::kMaxConnectionsValue.data()), value));
}

}  // namespace

TEST(HttpRequest, SendsTheDvrsFormPostAsHttp10) {
    LoopbackHttpServer server;
    for (std::string_view agent : {platform::kAgentStream, platform::kAgentSearch, platform::kAgentCommand}) {
        HttpRequest request(agent);
        ASSERT_EQ(request.Post("127.0.0.1", server.Port(), platform::kDvrRequestPath, kLoginBody), HttpResult::Ok)
            << request.ErrorText();
        EXPECT_EQ(request.StatusCode(), 200);
        // One server serves the whole loop, so the newest entry is the one for this agent.
        const auto seen = server.Requests().back();
        EXPECT_EQ(seen.method, "POST");
        EXPECT_EQ(seen.target, "/cgi-bin/webapp.cgi?");  // the "?" stays
        EXPECT_EQ(seen.version, "HTTP/1.0");
        EXPECT_EQ(seen.userAgent, agent);
        EXPECT_EQ(seen.contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(seen.body, kLoginBody);  // as built, no terminating zero, no encoding
        server.WaitForResponse(server.RequestCount() - 1)->End();
    }
}

TEST(HttpRequest, ReportsAnyStatusCode) {
    LoopbackHttpServer server;
    for (int status : {200, 401, 404, 500}) {
        server.SetStatusRule([status](const auto&) { return status; });
        HttpRequest request(platform::kAgentStream);
        // Ok says only that an answer came. A 404 or 500 passes here too, and its status is
        // checked separately.
        ASSERT_EQ(request.Post("localhost", server.Port(), platform::kDvrRequestPath, "MODE=4"), HttpResult::Ok);
        EXPECT_EQ(request.StatusCode(), status);
        if (status == 200)
            server.WaitForResponse(server.RequestCount() - 1)->End();
    }
}

TEST(HttpRequest, StreamsTheBodyAsItArrives) {
    LoopbackHttpServer server;
    HttpRequest request(platform::kAgentStream);
    ASSERT_EQ(request.Post("127.0.0.1", server.Port(), platform::kDvrRequestPath, kLoginBody), HttpResult::Ok);
    auto stream = server.WaitForResponse(0);
    ASSERT_TRUE(stream);

    // The zero at the end shows that lengths are counted and not found by a terminator: all 5
    // bytes must be reported.
    stream->Send(std::vector<std::uint8_t>{0xFB, 0xFB, 0xFB, 0xFC, 0x00});
    std::size_t available = 0;
    ASSERT_EQ(request.WaitForData(available), HttpResult::Ok);
    EXPECT_EQ(available, 5u);
    std::uint8_t buffer[8] = {};
    std::size_t got = 0;
    ASSERT_EQ(request.Read(buffer, 3, got), HttpResult::Ok);  // less than is waiting
    EXPECT_EQ(got, 3u);
    // Three of the five bytes are gone, so this call asks for 5 and gets the remaining 2. Read
    // hands over what is there instead of waiting to fill the buffer.
    ASSERT_EQ(request.Read(buffer + 3, 5, got), HttpResult::Ok);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buffer[3], 0xFC);

    // A reader that waits is woken by the next piece.
    auto reader = std::async(std::launch::async, [&] {
        // Until reader.get() returns, the request belongs to this thread and the test touches only
        // the stream. ReadAll joins the pieces, so the check does not depend on how they are split
        // on the way.
        HttpResult last;
        std::string body = ReadAll(request, last);
        return std::make_pair(body, last);
    });
    stream->Send("second ");
    stream->Send("third");
    stream->End();
    const auto [body, last] = reader.get();
    EXPECT_EQ(body, "second third");
    EXPECT_EQ(last, HttpResult::EndOfBody);
}

TEST(HttpRequest, AConnectionDroppedByTheServerEndsTheRead) {
    LoopbackHttpServer server;
    HttpRequest request(platform::kAgentStream);
    ASSERT_EQ(request.Post("127.0.0.1", server.Port(), platform::kDvrRequestPath, kLoginBody), HttpResult::Ok);
    auto stream = server.WaitForResponse(0);
    stream->Send("abc");
    stream->Drop();
    HttpResult last;
    ReadAll(request, last);
    // EndOfBody and Failed both pass. What matters is that the drop itself ends the read, and not
    // the time-out.
    EXPECT_NE(last, HttpResult::Ok);
    EXPECT_NE(last, HttpResult::TimedOut);
}

TEST(HttpRequest, RefusedConnectionFailsWithoutTheBodyInTheError) {
    std::uint16_t port;
    {
        // The server lives only for this block. Its port is read while it is up and has no
        // listener once the block ends.
        LoopbackHttpServer gone;
        port = gone.Port();
    }
    HttpRequest request(platform::kAgentStream);
    EXPECT_EQ(request.Post("127.0.0.1", port, platform::kDvrRequestPath, kLoginBody), HttpResult::Failed);
    EXPECT_EQ(request.StatusCode(), 0);
    EXPECT_FALSE(request.ErrorText().empty());
    EXPECT_EQ(request.ErrorText().find("s3cret"), std::string::npos);
    std::size_t available = 0;
    // After a failed Post there is no body to wait for, so this must report the failure at once.
    EXPECT_EQ(request.WaitForData(available), HttpResult::Failed);
}

TEST(HttpRequest, RefusesHostsAndTargetsThatWouldChangeTheRequest) {
    LoopbackHttpServer server;
    // The first five cases pair a bad host with a good target, the last three a good host with a
    // bad target: no leading slash, a space, a line break.
    struct Case {
        std::string host;
        std::string target;
    } const cases[] = {
        {"", "/x"},
        {"evil.example/steal?", "/x"},
        {"user@127.0.0.1", "/x"},
        {"127.0.0.1 ", "/x"},
        {"127.0.0.1\r\nX-Injected: 1", "/x"},
        {"127.0.0.1", "cgi-bin/webapp.cgi"},
        {"127.0.0.1", "/a b"},
        {"127.0.0.1", "/a\r\nX-Injected: 1"},
    };
    for (const auto& c : cases) {
        HttpRequest request(platform::kAgentCommand);
        EXPECT_EQ(request.Post(c.host, server.Port(), c.target, "MODE=5"), HttpResult::Failed) << c.host << c.target;
    }
    HttpRequest noPort(platform::kAgentCommand);
    EXPECT_EQ(noPort.Post("127.0.0.1", 0, platform::kDvrRequestPath, ""), HttpResult::Failed);
    // The constructor has no result to return, so a bad agent shows up only when Post is called.
    HttpRequest badAgent("agent\r\nX-Injected: 1");
    EXPECT_EQ(badAgent.Post("127.0.0.1", server.Port(), platform::kDvrRequestPath, ""), HttpResult::Failed);
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(HttpRequest, TimesOutWhenTheServerDoesNotAnswer) {
    LoopbackHttpServer server;
    server.HoldResponses(true);
    // The time-outs are, in order, for the connection, for the answer and for silence in the body.
    // Only the 50 ms one can end this Post, and the 4 s bound below stays under the 5 s of the
    // first.
    HttpRequest request(platform::kAgentCommand, platform::HttpTimeouts{5s, 50ms, 0ms});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(request.Post("127.0.0.1", server.Port(), platform::kDvrRequestPath, "MODE=5&CID=1&OP=11"),
              HttpResult::TimedOut);
    // The response time-out counts from the request going out, not from the connect's.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    EXPECT_TRUE(server.WaitForRequests(1));  // it was sent
    server.HoldResponses(false);
}

TEST(HttpRequest, TimesOutWhenTheStreamGoesQuiet) {
    LoopbackHttpServer server;
    // The answer gets a full 5 s so that Post succeeds; only the wait for body data is short.
    HttpRequest request(platform::kAgentStream, platform::HttpTimeouts{5s, 5s, 50ms});
    ASSERT_EQ(request.Post("127.0.0.1", server.Port(), platform::kDvrRequestPath, kLoginBody), HttpResult::Ok);
    std::size_t available = 0;
    EXPECT_EQ(request.WaitForData(available), HttpResult::TimedOut);
    // A later piece is still read: the time-out only ends the wait.
    server.WaitForResponse(0)->Send("x");
    std::uint8_t byte = 0;
    std::size_t got = 0;
    EXPECT_EQ(request.Read(&byte, 1, got), HttpResult::Ok);
    EXPECT_EQ(byte, 'x');
}

TEST(HttpRequest, AnotherThreadCancelsABlockedReadAndTheOwnerCloses) {
    LoopbackHttpServer server;
    auto cancel = std::make_shared<HttpCancel>();
    HttpRequest request(platform::kAgentStream, {}, cancel);
    ASSERT_EQ(request.Post("127.0.0.1", server.Port(), platform::kDvrRequestPath, kLoginBody), HttpResult::Ok);
    ASSERT_EQ(server.WaitForOpenResponses(1), true);

    std::promise<void> waiting;
    auto reader = std::async(std::launch::async, [&] {
        waiting.set_value();
        std::size_t available = 0;
        const HttpResult result = request.WaitForData(available);
        request.Close();  // the owner closes, after its call has returned
        return result;
    });
    // This proves that the thread has started, not that it already waits for data. Either order
    // gives Cancelled, because a cancel that comes first still holds when the wait begins.
    waiting.get_future().wait();
    cancel->Cancel();
    // Getting the result also waits for the Close on the other thread.
    EXPECT_EQ(reader.get(), HttpResult::Cancelled);

    // Cancelling is sticky until reset: nothing more is sent.
    HttpRequest later(platform::kAgentCommand, {}, cancel);
    EXPECT_EQ(later.Post("127.0.0.1", server.Port(), platform::kDvrRequestPath, "MODE=5"), HttpResult::Cancelled);
    EXPECT_EQ(server.RequestCount(), 1u);
    cancel->Reset();
    HttpRequest again(platform::kAgentCommand, {}, cancel);
    EXPECT_EQ(again.Post("127.0.0.1", server.Port(), platform::kDvrRequestPath, "MODE=5"), HttpResult::Ok);
    // Index 1 is the second request the server saw; the cancelled one never reached it.
    server.WaitForResponse(1)->End();
}

TEST(HttpRequest, ACancelReleasesAPostWaitingForItsAnswer) {
    LoopbackHttpServer server;
    server.HoldResponses(true);
    auto cancel = std::make_shared<HttpCancel>();
    auto poster = std::async(std::launch::async, [&] {
        HttpRequest request(platform::kAgentCommand, {}, cancel);
        return request.Post("127.0.0.1", server.Port(), platform::kDvrRequestPath, "MODE=5&CID=3&OP=5");
    });
    // Without this wait the cancel could come before the request is sent, and the test would no
    // longer cover a Post that waits for its answer.
    ASSERT_TRUE(server.WaitForRequests(1));
    cancel->Cancel();
    EXPECT_EQ(poster.get(), HttpResult::Cancelled);
    server.HoldResponses(false);
}

TEST(HttpConnectionLimit, ReadFromTheUserSettings) {
    struct Case {
        const char* stored;
        int limit;
    } const cases[] = {{"32", 32}, {" 2 ", 2}, {"0", 4}, {"-3", 4}, {"many", 4}, {"99999", 1024}};
    // Has to run before the loop writes a value, as it checks the limit that applies when none is
    // stored.
    EXPECT_EQ(platform::MaxConnectionsPerServer(), platform::kDefaultMaxConnectionsPerServer);
    // Spaces around a number are ignored, zero, negative and non-numeric values give 4, and 99999
    // is cut to 1024.
    for (const auto& c : cases) {
        SetConnectionLimit(c.stored);
        EXPECT_EQ(platform::MaxConnectionsPerServer(), c.limit) << c.stored;
    }
}

TEST(HttpConnectionLimit, ARequestBeyondTheLimitWaitsForAFreeConnection) {
    SetConnectionLimit("1");
    LoopbackHttpServer server;
    // Held by pointer so that its connection can be given back in the middle of the test. Its
    // response is never ended, so until then it occupies the single connection allowed.
    auto first = std::make_unique<HttpRequest>(platform::kAgentStream);
    ASSERT_EQ(first->Post("127.0.0.1", server.Port(), platform::kDvrRequestPath, kLoginBody), HttpResult::Ok);

    HttpRequest refused(platform::kAgentCommand, platform::HttpTimeouts{50ms, 1000ms, 0ms});
    EXPECT_EQ(refused.Post("127.0.0.1", server.Port(), platform::kDvrRequestPath, "MODE=5"), HttpResult::TimedOut);
    EXPECT_EQ(server.RequestCount(), 1u);

    // Another server has connections of its own.
    LoopbackHttpServer other;
    HttpRequest elsewhere(platform::kAgentCommand);
    EXPECT_EQ(elsewhere.Post("127.0.0.1", other.Port(), platform::kDvrRequestPath, "MODE=5"), HttpResult::Ok);
    other.WaitForResponse(0)->End();

    // The thread may reach Post before or after the connection is freed; both must end in Ok.
    auto waiter = std::async(std::launch::async, [&] {
        HttpRequest request(platform::kAgentCommand);
        return request.Post("127.0.0.1", server.Port(), platform::kDvrRequestPath, "MODE=5");
    });
    first.reset();  // frees the connection
    EXPECT_EQ(waiter.get(), HttpResult::Ok);
    // The two are the first request and the waiter's. The refused one was never sent, and the
    // other server keeps its own count.
    EXPECT_EQ(server.RequestCount(), 2u);
    // The setting is stored outside this test, so the limit of 1 is replaced before leaving.
    SetConnectionLimit("32");
}

// The value is masked up to the next "&", and an empty one gets the same three stars, so the
// result does not show whether a password was given. The field name matches in either case but
// only as a whole: "pw=x" is masked, "PWD=y" is not.
TEST(RedactFormBody, HidesOnlyThePassword) {
    struct Case {
        const char* body;
        const char* redacted;
    } const cases[] = {
        {"MODE=0&ID=admin&PW=s3cret&VER=1000&CH=255", "MODE=0&ID=admin&PW=***&VER=1000&CH=255"},
        {"MODE=1&ID=user&PW=", "MODE=1&ID=user&PW=***"},
        {"pw=x&PWD=y", "pw=***&PWD=y"},
        {"MODE=5&CID=107&OP=14", "MODE=5&CID=107&OP=14"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::RedactFormBody(c.body), c.redacted);
}
