/*
 * Compares the text of the request bodies, character by character, with what is expected for
 * stream logins, commands and searches. Each builder returns a text together with an error, and a
 * body is usable only when the error is unset. Values go into the text without any escaping, so
 * one that holds a separator or control character is refused instead of altered. The tests
 * therefore cover both the exact order of the fields and the inputs that must produce no body.
 */
#include "dvr/request_body.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dvr;

TEST(RequestBody, StreamLogins) {
    EXPECT_EQ(LiveLoginBody("admin", "1234").text, "MODE=0&ID=admin&PW=1234&VER=1000&CH=255");
    // An empty password keeps its field, "PW=", rather than dropping it.
    EXPECT_EQ(PlaybackLoginBody("/hdda/rec/0001.dat", "user", "").text,
              "MODE=2&FILENAME=/hdda/rec/0001.dat&ID=user&PW=&VER=1000&CH=255");
    // The audio connection carries the stream's CID + 100, up to 355.
    EXPECT_EQ(AudioLoginBody(false, "admin", "pw", 7).text, "MODE=1&ID=admin&PW=pw&VER=1000&CH=255&CID=107");
    // The flag selects MODE 3 in place of 1; the rest of the text is the same, with 7 + 100 = 107
    // as CID.
    EXPECT_EQ(AudioLoginBody(true, "admin", "pw", 7).text, "MODE=3&ID=admin&PW=pw&VER=1000&CH=255&CID=107");
    EXPECT_EQ(AudioLoginBody(false, "a", "b", 255).text, "MODE=1&ID=a&PW=b&VER=1000&CH=255&CID=355");
}

TEST(RequestBody, Commands) {
    const auto stop = static_cast<std::uint8_t>(CameraAction::Stop);
    const auto reverse = static_cast<std::uint8_t>(PlaybackAction::Reverse);
    struct Case {
        RequestBody body;
        std::string text;
    };
    // Which fields appear depends on the operation: playback control leaves out CH although a
    // channel is passed, and logout has neither CH, LEN nor REQ. For the ramdisk notice, LEN is
    // the 27 characters of the path plus the 5 of "|1000", which makes 32.
    const Case cases[] = {
        {CommandBody(CommandOp::ChannelSwitch, 7, 1, 0), "MODE=5&CID=7&OP=3&CH=1&LEN=1&REQ=0"},
        {CommandBody(CommandOp::Logout, 7), "MODE=5&CID=7&OP=5"},
        {CommandBody(CommandOp::CameraControl, 7, 255, stop), "MODE=5&CID=7&OP=7&CH=255&LEN=1&REQ=8"},
        {CommandBody(CommandOp::PlaybackControl, 3, 0, reverse), "MODE=5&CID=3&OP=8&LEN=1&REQ=6"},
        {CommandBody(CommandOp::ToggleRecording, 0), "MODE=5&CID=0&OP=11"},
        {CommandBody(CommandOp::CloseAudio, 7), "MODE=5&CID=107&OP=14"},
        {CommandBody(CommandOp::CloseAudio, 255), "MODE=5&CID=355&OP=14"},
        // The firmware notices carry no CID; LEN counts the characters of REQ.
        {CommandBody(CommandOp::RamdiskUploaded, 7, 0, 0, "/hdda/upgrade/ramdisk/a.bin", 1000),
         "MODE=5&OP=12&LEN=32&REQ=/hdda/upgrade/ramdisk/a.bin|1000"},
        {CommandBody(CommandOp::KernelUploaded, 0, 0, 0, "/hdda/upgrade/kernel/k", 0),
         "MODE=5&OP=13&LEN=24&REQ=/hdda/upgrade/kernel/k|0"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.body.ok());
        EXPECT_EQ(c.body.text, c.text);
    }
    // The value 6 is no known operation, so the builder must reject it instead of sending a number
    // it cannot fill in.
    EXPECT_EQ(CommandBody(static_cast<CommandOp>(6), 7).error, BodyError::UnknownOperation);
    // The largest size accepted is 0x7FFFFFFF, the top of a signed 32-bit number, as the next line
    // confirms.
    EXPECT_EQ(CommandBody(CommandOp::KernelUploaded, 0, 0, 0, "/k", 0x80000000u).error, BodyError::OutOfRange);
    EXPECT_TRUE(CommandBody(CommandOp::KernelUploaded, 0, 0, 0, "/k", 0x7FFFFFFFu).ok());
}

TEST(RequestBody, Search) {
    SearchRequest request;
    request.start = {2006, 11, 5, 9, 3, 0};
    request.end = {2006, 11, 20, 23, 59, 59};
    request.channel = 2;
    request.event = SearchEvent::Motion;
    // Each part takes two digits with a leading zero, and the year drops its century: 2006, 11, 5,
    // 9, 3, 0 becomes 061105090300.
    EXPECT_EQ(SearchBody(request).text, "MODE=4&STARTTIME=061105090300&ENDTIME=061120235959&CH=2&EVENT=1");

    // Fields that could not travel as two digits, or name no channel or event, are refused.
    auto refused = [&](auto change) {
        // Each change is made to a fresh copy of the valid request, so a refusal can only be due
        // to that one field.
        SearchRequest r = request;
        change(r);
        return SearchBody(r).error == BodyError::OutOfRange;
    };
    // Cut to two digits, 1999 would read as 99 and 2100 as 00, both naming a different year.
    EXPECT_TRUE(refused([](SearchRequest& r) { r.start.year = 1999; }));
    EXPECT_TRUE(refused([](SearchRequest& r) { r.end.year = 2100; }));
    EXPECT_TRUE(refused([](SearchRequest& r) { r.start.month = 13; }));
    EXPECT_TRUE(refused([](SearchRequest& r) { r.end.second = 60; }));
    EXPECT_TRUE(refused([](SearchRequest& r) { r.channel = 4; }));
    EXPECT_TRUE(refused([](SearchRequest& r) { r.event = static_cast<SearchEvent>(3); }));
}

TEST(RequestBody, ValuesThatWouldChangeTheFieldsAreRefused) {
    // The length is given for the string with the NUL because the plain constructor would stop
    // there and leave "nul", which is acceptable. The first value shows the reason for the rule:
    // it would add a second MODE field.
    for (const std::string& bad : std::vector<std::string>{"a&MODE=5", "&", "line\r", "line\nX", std::string("nul\0x", 5), "tab\t", "\x7f"}) {
        EXPECT_FALSE(IsSafeFormValue(bad));
        EXPECT_EQ(LiveLoginBody("admin", bad).error, BodyError::UnsafeValue);
        EXPECT_EQ(LiveLoginBody(bad, "pw").error, BodyError::UnsafeValue);
        EXPECT_EQ(PlaybackLoginBody(bad, "admin", "pw").error, BodyError::UnsafeValue);
        EXPECT_EQ(AudioLoginBody(true, "admin", bad, 1).error, BodyError::UnsafeValue);
        EXPECT_EQ(CommandBody(CommandOp::RamdiskUploaded, 0, 0, 0, bad, 1).error, BodyError::UnsafeValue);
        // A refused body has no text at all, not the part built before the bad value.
        EXPECT_TRUE(LiveLoginBody("admin", bad).text.empty());
    }
    // Ordinary punctuation, "=" and text beyond ASCII pass as they are.
    for (const std::string& good : std::vector<std::string>{"", "p@ss w0rd!", "100%+?", "관리자", "/hdda/a b.dat", "a=b", "=="}) {
        EXPECT_TRUE(IsSafeFormValue(good)) << good;
    }
    // An "=" in a password travels as it is.
    EXPECT_EQ(LiveLoginBody("admin", "a=b=").text, "MODE=0&ID=admin&PW=a=b=&VER=1000&CH=255");
}
