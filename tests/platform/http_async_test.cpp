// The background HTTP POST: the exact bytes it sends, every way its exchange can end, the
// end reported on the receiver's thread, and cancelling.
#include "platform/http_async.h"

#include "tests/platform/raw_http_peer.h"
#include "tests/support/test_environment.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;
using platform::AsyncHttpPost;
using platform::HttpPostAnswer;
using platform::HttpPostRequest;
using platform::HttpResult;
using testing_support::RawHttpPeer;

namespace {

constexpr auto kPatience = 20s;
constexpr std::string_view kContentType = "Content-Type:application/x-www-form-urlencoded";

HttpPostRequest PostTo(std::uint16_t port, std::string body = "MODE=5&OP=16&LEN=6&REQ=X3030Y") {
    HttpPostRequest request;
    request.host = "127.0.0.1";
    request.port = port;
    request.target = "/cgi-bin/webapp.cgi";
    request.headerLines = {std::string(kContentType)};
    request.body = std::move(body);
    return request;
}

// Runs one request to its end in this thread's event loop.
class Exchange {
public:
    explicit Exchange(HttpPostRequest request)
        : post_(std::move(request), &receiver_, [this](HttpPostAnswer answer) {
              onReceiverThread_ = QThread::currentThread() == receiver_.thread();
              answer_ = std::move(answer);
          }) {}
    const HttpPostAnswer& Wait() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return answer_.has_value(); }, static_cast<int>(kPatience / 1ms)));
        if (!answer_)
            answer_.emplace();
        return *answer_;
    }
    bool Answered() const { return answer_.has_value(); }
    bool OnReceiverThread() const { return onReceiverThread_; }
    AsyncHttpPost& Post() { return post_; }

private:
    QObject receiver_;
    std::optional<HttpPostAnswer> answer_;
    bool onReceiverThread_ = false;
    AsyncHttpPost post_;
};

// Nothing is listening there.
std::uint16_t ClosedPort() {
    std::uint16_t port = 0;
    {
        RawHttpPeer peer;
        port = peer.Port();
    }
    return port;
}

// A DVR's small server reads a request line, a few header lines it knows, and the body:
// nothing else is sent, and no proxy is asked even when the environment names one.
TEST(AsyncHttpPost, SendsExactlyTheRequestAndNothingMore) {
    testing_support::ScopedEnv proxy("http_proxy", "http://127.0.0.1:9");
    testing_support::ScopedEnv allProxy("ALL_PROXY", "http://127.0.0.1:9");
    RawHttpPeer peer(RawHttpPeer::Answer("HTTP/1.0 200 OK\r\n\r\n<start>\nX3102454BC3Y\n<end>\n"));
    Exchange exchange(PostTo(peer.Port()));
    const HttpPostAnswer& answer = exchange.Wait();
    EXPECT_EQ(answer.result, HttpResult::Ok) << answer.errorText;
    EXPECT_EQ(answer.statusCode, 200);
    EXPECT_EQ(answer.body, "<start>\nX3102454BC3Y\n<end>\n");
    EXPECT_FALSE(answer.cut);
    EXPECT_TRUE(exchange.OnReceiverThread());

    ASSERT_EQ(peer.Requests().size(), 1u);
    const std::string expected = "POST /cgi-bin/webapp.cgi HTTP/1.0\r\n"
                                 "Host: 127.0.0.1:" + std::to_string(peer.Port()) + "\r\n"
                                 "Content-Type:application/x-www-form-urlencoded\r\n"
                                 "Content-Length: 29\r\n"
                                 "\r\n"
                                 "MODE=5&OP=16&LEN=6&REQ=X3030Y";
    EXPECT_EQ(peer.Requests()[0], expected);
}

// Every end an exchange can have. The time-outs are the request's own, in milliseconds.
TEST(AsyncHttpPost, EveryEndOfAnExchange) {
    struct Case {
        const char* name;
        RawHttpPeer::Responder responder;
        HttpResult result;
        int status;
        std::string body;
        bool cut = false;
    };
    const std::string tail(100, 'Z');
    Case cases[] = {
        {"any status is an answer", RawHttpPeer::Answer("HTTP/1.0 404 Not Found\r\n\r\nmissing"), HttpResult::Ok, 404,
         "missing"},
        {"a body with its length", RawHttpPeer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd"),
         HttpResult::Ok, 200, "abcd"},
        {"a body cut short", RawHttpPeer::Answer("HTTP/1.0 200 OK\r\nContent-Length: 40\r\n\r\n<start>\n"),
         HttpResult::Failed, 200, "<start>\n"},
        {"closed without an answer", RawHttpPeer::Answer(""), HttpResult::Failed, 0, ""},
        {"no status line", RawHttpPeer::Answer("<start>\nX1717Y\n<end>\n"), HttpResult::Failed, 0, ""},
        {"no answer in time", RawHttpPeer::Hold(), HttpResult::TimedOut, 0, ""},
        {"silence inside the body", RawHttpPeer::Hold("HTTP/1.0 200 OK\r\n\r\n<start>\n"), HttpResult::TimedOut, 200,
         "<start>\n"},
        {"a body longer than wanted", RawHttpPeer::Endless("HTTP/1.0 200 OK\r\n\r\n", tail), HttpResult::Ok, 200,
         std::string(1000, 'Z'), true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpPeer peer(std::move(c.responder));
        HttpPostRequest request = PostTo(peer.Port());
        request.timeouts = {5000ms, 150ms, 150ms};
        request.maxBodyBytes = 1000;
        Exchange exchange(std::move(request));
        const HttpPostAnswer& answer = exchange.Wait();
        EXPECT_EQ(answer.result, c.result) << answer.errorText;
        EXPECT_EQ(answer.statusCode, c.status);
        EXPECT_EQ(answer.body, c.body);
        EXPECT_EQ(answer.cut, c.cut);
        EXPECT_EQ(answer.errorText.empty(), c.result == HttpResult::Ok);
        EXPECT_TRUE(peer.WaitForHangUp(kPatience)) << "the connection is closed";
    }
}

// A request that cannot start, or finds nobody listening, still ends through the event loop.
TEST(AsyncHttpPost, RequestsThatCannotBeMadeEndLater) {
    struct Case {
        const char* name;
        HttpPostRequest request;
    };
    HttpPostRequest badHost = PostTo(80);
    badHost.host = "dvr/../x";
    HttpPostRequest badTarget = PostTo(80);
    badTarget.target = "/cgi-bin/webapp.cgi\r\nX: y";
    HttpPostRequest badHeader = PostTo(80);
    badHeader.headerLines.push_back("Broken\r\nX: y");
    HttpPostRequest noPort = PostTo(0);
    const Case cases[] = {
        {"not a host", badHost},          {"not a target", badTarget},      {"not a header line", badHeader},
        {"no port", noPort},              {"nobody listening", PostTo(ClosedPort())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exchange exchange(c.request);
        EXPECT_FALSE(exchange.Answered()) << "never from inside the call that starts it";
        const HttpPostAnswer& answer = exchange.Wait();
        EXPECT_EQ(answer.result, HttpResult::Failed);
        EXPECT_EQ(answer.statusCode, 0);
        EXPECT_FALSE(answer.errorText.empty());
    }
}

// Cancelled, the exchange ends at once: its connection closes, and its end is never reported,
// not even when the answer was already on its way.
TEST(AsyncHttpPost, CancelledExchangesAreNeverReported) {
    RawHttpPeer peer(RawHttpPeer::Hold());
    {
        Exchange exchange(PostTo(peer.Port()));
        ASSERT_TRUE(peer.WaitForRequests(1, kPatience));
        exchange.Post().Cancel();
        EXPECT_TRUE(peer.WaitForHangUp(kPatience));
        QCoreApplication::processEvents();
        EXPECT_FALSE(exchange.Answered());
    }

    RawHttpPeer answering(RawHttpPeer::Answer("HTTP/1.0 200 OK\r\n\r\n<start>\n<end>\n"));
    auto exchange = std::make_unique<Exchange>(PostTo(answering.Port()));
    ASSERT_TRUE(answering.WaitForHangUp(kPatience)) << "answered and closed";
    // The answer may wait in the event queue now; cancelling still silences it.
    exchange->Post().Cancel();
    QCoreApplication::processEvents();
    EXPECT_FALSE(exchange->Answered());
    exchange.reset();
    QCoreApplication::processEvents();
}

}  // namespace
