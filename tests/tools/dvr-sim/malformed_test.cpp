// Requests no client of the DVR sends: each gets a clear answer and the simulator serves on.
#include "tests/tools/dvr-sim/sim_client.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

using namespace simtest;

namespace {

TEST(MalformedRequestTest, EachGetsItsStatusAndTheSimulatorServesOn) {
    // One simulator takes all the cases in turn, so a request that upset it would also show in the
    // cases after it and in the login at the end.
    auto sim = StartSimulator(TestConfig());
    struct Case {
        std::string bytes;
        int status;
    };
    // The blank line that ends the head is left out, so a case can add header fields before it or
    // go straight to the body.
    const std::string post = "POST /cgi-bin/webapp.cgi? HTTP/1.0\r\n";
    // Where a Content-Length and a body are both given, they agree: "MODE=5&OP=8&R" is 13 bytes.
    // Those 400 answers therefore come from the form fields and not from the framing. The 413 case
    // sends no body at all, so the declared length must be enough to refuse it.
    const Case cases[] = {
        {"GET /cgi-bin/webapp.cgi? HTTP/1.0\r\n\r\n", 405},
        {"POST /index.html HTTP/1.0\r\nContent-Length: 6\r\n\r\nMODE=0", 404},
        {"POST /cgi-bin/webapp.cgiX HTTP/1.0\r\nContent-Length: 6\r\n\r\nMODE=0", 404},
        {post + "\r\nMODE=0", 411},
        {"\x16\x03\x01\x02\x01\x01\xfc\x03\x03\r\n\r\n", 400},
        {post + "Content-Length: 100000\r\n\r\n", 413},
        {post + "X: " + std::string(9000, 'x') + "\r\n\r\n", 431},
        {post + "Content-Length: 6\r\n\r\nMODE=9", 400},
        {post + "Content-Length: 8\r\n\r\nID=admin", 400},
        {post + "Content-Length: 7\r\n\r\nMODE=-1", 400},
        {"POST /cgi-bin/webapp.cgi? HTTP/3\r\nContent-Length: 6\r\n\r\nMODE=0", 505},
        {post + "Transfer-Encoding: chunked\r\n\r\n6\r\nMODE=0\r\n0\r\n\r\n", 501},
        {post + "Content-Length: 14\r\n\r\nMODE=5&OP=99&X", 400},
        {post + "Content-Length: 18\r\n\r\nMODE=5&OP=3&CH=7&R", 400},
        {post + "Content-Length: 13\r\n\r\nMODE=5&OP=8&R", 400},
    };
    for (const Case& c : cases) {
        // A new connection for each case keeps leftover bytes of one request from being read as
        // the start of the next.
        TestConnection connection = TestConnection::Raw(sim->Port(), c.bytes);
        EXPECT_EQ(connection.ReadHead(), c.status) << c.bytes.substr(0, 50);
    }
    {
        // A client that connects and goes away without a word, and one that sends half a head.
        TestConnection silent = TestConnection::Raw(sim->Port(), "");
        TestConnection half = TestConnection::Raw(sim->Port(), "POST /cgi-bin/webapp.cgi? HT");
    }
    // Both connections above went out of scope at the closing brace, so this login comes after the
    // silent client and the half head.
    StreamReader stream(sim->Port(), kLiveLogin);
    ASSERT_EQ(stream.Status(), 200);
    EXPECT_EQ(stream.Next(1).at(0).kind, dvr::PacketKind::DvrInfo);
}

TEST(MalformedRequestTest, AnHttp11ClientThatWaitsForContinueGetsIt) {
    auto sim = StartSimulator(TestConfig());
    const std::string body = "MODE=5&CID=1&OP=11";
    TestConnection connection = TestConnection::Raw(
        sim->Port(), "POST /cgi-bin/webapp.cgi? HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n\r\n");
    // The interim answer is exactly 25 bytes: 21 for the status line and 4 for the two line ends.
    // The body is held back until it has been read, as a waiting client would do.
    const auto interim = connection.ReadSome(kPatience, 25);
    ASSERT_TRUE(interim);
    EXPECT_EQ(std::string(interim->begin(), interim->end()), "HTTP/1.1 100 Continue\r\n\r\n");
    // MSG_NOSIGNAL turns a connection closed by the simulator into a failed send, where SIGPIPE
    // would end the whole test program.
    ASSERT_EQ(::send(connection.Fd(), body.data(), body.size(), MSG_NOSIGNAL), static_cast<ssize_t>(body.size()));
    EXPECT_EQ(connection.ReadHead(), 200);
    EXPECT_EQ(sim->CommandBodies(), std::vector<std::string>{body});
}

}  // namespace
