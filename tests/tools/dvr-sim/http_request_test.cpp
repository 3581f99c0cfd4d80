/*
 * Feeds request text to ParseHttpRequest and checks the state it reports: NeedMore while bytes are
 * still due, Done with the fields filled in, or Bad with a status and a reason. The parser is
 * called afresh on the whole text so far, so a cut is tested by passing a shorter prefix, not by
 * continuing an earlier parse. The last test turns to FormFields, which splits a body into name
 * and value pairs and reads numbers from them within a given range.
 */
#include "tools/dvr-sim/http_request.h"

#include <gtest/gtest.h>

using namespace dvrsim;
using State = HttpParse::State;

namespace {

const std::string kHead = "POST /cgi-bin/webapp.cgi? HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n";

TEST(HttpRequestTest, ReadsAWholeRequestAndNeedsMoreUntilItsBodyIsThere) {
    const std::string body = "MODE=0&ID=admin&PW=1&VER=1000&CH=255";
    const std::string request = kHead + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;

    // The cuts fall before any byte, inside the request line, after the last complete header line
    // of kHead, and one byte short of the end of the body.
    for (std::size_t cut : {std::size_t{0}, std::size_t{20}, kHead.size(), request.size() - 1}) {
        const HttpParse partial = ParseHttpRequest(std::string_view(request).substr(0, cut));
        EXPECT_EQ(partial.state, State::NeedMore) << "cut at " << cut;
    }
    // The surplus bytes must not end up in the body: consumed stays at request.size(), which tells
    // a caller where the next data begins.
    const HttpParse done = ParseHttpRequest(request + "extra");
    ASSERT_EQ(done.state, State::Done);
    EXPECT_EQ(done.request.method, "POST");
    EXPECT_EQ(done.request.target, "/cgi-bin/webapp.cgi?");
    EXPECT_EQ(done.request.version, "HTTP/1.0");
    EXPECT_EQ(done.request.body, body);
    EXPECT_EQ(done.consumed, request.size());
    ASSERT_NE(done.request.Header("content-type"), nullptr);
    EXPECT_EQ(*done.request.Header("CONTENT-TYPE"), "application/x-www-form-urlencoded");
}

TEST(HttpRequestTest, AnHttp11ClientThatExpectsContinueIsToldItsHeadersArrived) {
    const HttpParse parse =
        ParseHttpRequest("POST /cgi-bin/webapp.cgi? HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 6\r\n\r\n");
    // The head is complete but none of the 6 body bytes has come, so headersDone is set while the
    // state still asks for more.
    EXPECT_EQ(parse.state, State::NeedMore);
    EXPECT_TRUE(parse.headersDone);
    EXPECT_TRUE(parse.expectContinue);
}

TEST(HttpRequestTest, RefusesMalformedOrOversizedRequestsWithTheirStatus) {
    struct Case {
        std::string request;
        int status;
    };
    // Name, value and line end come to kMaxHeaderBytes + 9 bytes, so this one field is over the
    // limit by itself.
    const std::string bigField = "X-Big: " + std::string(kMaxHeaderBytes, 'a') + "\r\n";
    const Case cases[] = {
        {"POST\r\n\r\n", 400},
        {"POST  /x HTTP/1.0\r\n\r\n", 400},
        {"POST /x HTTP/1.0 more\r\n\r\n", 400},
        {"PO\x01ST /x HTTP/1.0\r\n\r\n", 400},
        {"POST /x HTTP/2.0\r\nContent-Length: 0\r\n\r\n", 505},
        {"POST /x HTTP/1.0\r\nNo colon here\r\n\r\n", 400},
        {"POST /x HTTP/1.0\r\nBad Name: v\r\n\r\n", 400},
        {"POST /x HTTP/1.0\r\nX: a\x01b\r\n\r\n", 400},
        {"POST /x HTTP/1.0\r\n\r\n", 411},
        {"POST /x HTTP/1.0\r\nContent-Length: -1\r\n\r\n", 400},
        {"POST /x HTTP/1.0\r\nContent-Length: 12abc\r\n\r\n", 400},
        {"POST /x HTTP/1.0\r\nContent-Length: 99999999999999999999999\r\n\r\n", 400},
        {"POST /x HTTP/1.0\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", 400},
        {"POST /x HTTP/1.0\r\nContent-Length: " + std::to_string(kMaxBodyBytes + 1) + "\r\n\r\n", 413},
        {"POST /x HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
        {"POST /x HTTP/1.0\r\n" + bigField + "\r\n", 431},
        {"POST /x HTTP/1.0\r\n" + bigField, 431},  // no end of head in sight
    };
    // The label is cut to 60 characters so that the oversized cases don't flood the output of a
    // failure.
    for (const Case& c : cases) {
        const HttpParse parse = ParseHttpRequest(c.request);
        EXPECT_EQ(parse.state, State::Bad) << c.request.substr(0, 60);
        EXPECT_EQ(parse.status, c.status) << c.request.substr(0, 60);
        EXPECT_FALSE(parse.reason.empty());
    }
}

TEST(HttpRequestTest, FormFieldsKeepOrderAndValuesAsTheyAre) {
    const FormFields fields("MODE=5&CID=7&OP=3&EMPTY=&FLAG&REQ=a%20b&MODE=9&CH=0012");
    ASSERT_EQ(fields.Items().size(), 8u);
    EXPECT_EQ(fields.Items()[3], (std::pair<std::string, std::string>{"EMPTY", ""}));
    EXPECT_EQ(fields.Items()[4], (std::pair<std::string, std::string>{"FLAG", ""}));
    EXPECT_EQ(fields.Get("REQ"), "a%20b");               // no percent-decoding
    // The range ends at 5, so taking the later MODE=9 would give nullopt here.
    EXPECT_EQ(fields.Number("MODE", 0, 5), 5);           // the first of two
    EXPECT_EQ(fields.Number("CH", 0, 3), std::nullopt);  // 12: out of range
    EXPECT_EQ(fields.Number("CH", 0, 99), 12);
    EXPECT_EQ(fields.Number("CID", 0, 255), 7);
    EXPECT_EQ(fields.Number("EMPTY", 0, 9), std::nullopt);
    EXPECT_EQ(fields.Number("REQ", 0, 9), std::nullopt);
    EXPECT_EQ(fields.Number("MISSING", 0, 9), std::nullopt);
    EXPECT_TRUE(FormFields("").Items().empty());
}

}  // namespace
