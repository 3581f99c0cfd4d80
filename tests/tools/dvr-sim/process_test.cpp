// The ktr-dvr-sim program run as a child process, as scripts and the later session tests
// use it, and the simulator spoken to through libcurl, the HTTP library of the client.
#include "dvr/request_body.h"
#include "tests/support/test_environment.h"
#include "tests/tools/dvr-sim/sim_client.h"
#include "tools/dvr-sim/process.h"

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <fstream>

using namespace simtest;

namespace {

TEST(SimulatorProcessTest, StartsOnAFreePortServesAndLogsCommands) {
    const auto log = testing_support::MakeTempDir("process") / "commands.log";
    dvrsim::SimulatorProcess process;
    std::string error;
    // The first connection id is fixed at 42 so that the command and the log line below can be
    // written out in full.
    ASSERT_TRUE(process.Start({"--time-scale", "0", "--command-log", log.string(), "--first-cid", "42"}, error))
        << error;
    ASSERT_NE(process.Port(), 0);

    StreamReader stream(process.Port(), kLiveLogin);
    ASSERT_EQ(stream.Status(), 200);
    // Two packets are needed because the connection id is checked on the one that follows the
    // DvrInfo packet.
    const auto packets = stream.Next(2);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].kind, dvr::PacketKind::DvrInfo);
    EXPECT_EQ(packets[1].header.connectionId, 42);

    const std::string body = dvr::CommandBody(dvr::CommandOp::ChannelSwitch, 42, 2, 0).text;
    EXPECT_EQ(PostAndStatus(process.Port(), body), 200);
    // The process is stopped before its log is opened, so the line is read after the writer has
    // finished with the file.
    EXPECT_EQ(process.Stop(), 0);
    std::ifstream in(log);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "MODE=5&CID=42&OP=3&CH=2&LEN=1&REQ=0");
}

TEST(SimulatorProcessTest, ABadArgumentIsReportedNotServed) {
    dvrsim::SimulatorProcess process;
    std::string error;
    // Start must return false and fill error for a value it doesn't know. The same object is then
    // started again with a missing content directory, so a failed start has to leave it fit for
    // another try.
    EXPECT_FALSE(process.Start({"--layout", "triple"}, error));
    EXPECT_NE(error, "");
    EXPECT_FALSE(process.Start({"--content", "/nonexistent"}, error));
}

// What the write callback gathers. The transfer is ended once bytes holds at least wanted bytes;
// with wanted left at 0 the first piece would end it.
struct CurlBytes {
    std::vector<std::uint8_t> bytes;
    std::size_t wanted = 0;
};

// The libcurl write callback. It stores the piece before it checks the limit, so bytes may end up
// larger than wanted, and the cut can fall in the middle of a packet.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<CurlBytes*>(user);
    sink->bytes.insert(sink->bytes.end(), data, data + size * count);
    // Returning less than given ends the transfer: the stream would never end by itself.
    return sink->bytes.size() >= sink->wanted ? 0 : size * count;
}

TEST(SimulatorCurlTest, AnHttp10PostWithTheFormBodyGetsTheStream) {
    auto sim = StartSimulator(TestConfig());
    const std::string body = dvr::LiveLoginBody("admin", "1234").text;
    const std::string url = "http://127.0.0.1:" + std::to_string(sim->Port()) + dvr::kRequestPath;
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    // The handle refers to this list without copying it, so it's freed only after the transfer has
    // run.
    curl_slist* headers = curl_slist_append(nullptr, dvr::kFormContentTypeHeader);
    CurlBytes sink;
    sink.wanted = 100000;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, dvr::AgentName(dvr::RequestMode::LiveStream));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // CURLOPT_POSTFIELDS keeps the pointer and makes no copy, so body must live until
    // curl_easy_perform returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    // The option is read as a long from a variable argument list, so the cast is needed for the
    // right type to be passed.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // Bounds the test at 20 seconds in case the stream stalls before wanted bytes have come.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    EXPECT_EQ(result, CURLE_WRITE_ERROR);  // we ended it
    EXPECT_EQ(status, 200);
    std::size_t media = 0;
    bool infoFirst = false;
    // The callback captures reader inside its own initialiser. That works because it isn't called
    // before Feed, when reader is fully built.
    dvr::StreamPacketReader reader([&](const dvr::StreamPacket& p) {
        // The count already includes the packet being delivered, so it is 1 during the first call.
        if (reader.Stats().packets == 1) {
            infoFirst = p.kind == dvr::PacketKind::DvrInfo;
        }
        media += p.kind == dvr::PacketKind::Media ? 1 : 0;
        return dvr::ReaderAction::Continue;
    });
    reader.Feed(sink.bytes);
    EXPECT_TRUE(infoFirst);
    // The 100000 bytes or more that were kept must hold at least four whole media packets.
    EXPECT_GT(media, 3u);
    EXPECT_EQ(sim->Requests().at(0).body, body);
}

}  // namespace
