// The transfer to and from the DVR as a state machine: replies and ticks in, actions out.
#include "setup/link/command_frames.h"
#include "setup/link/login_values.h"
#include "setup/link/message_ids.h"
#include "setup/link/serial_reply_gatherer.h"
#include "setup/link/transfer_engine.h"

#include "record_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

using namespace setup;
using namespace std::string_literals;
namespace tr = setup::transfer;

namespace {

// A reply frame: "X", the code and fields as hex pairs, their checksum, "Y". Written here
// from the frame rule, apart from the program's own builders.
std::string Frame(std::initializer_list<int> pairs, int checksumError = 0) {
    // The whole pair goes into the sum but only its low byte into the text; the result is the
    // same, since the checksum keeps just the low byte. Frame({0x31, 1, 'E'}) adds 0x31 + 0x01 +
    // 0x45 = 0x77 and gives "X31014577Y".
    std::string text = "X";
    int sum = 0;
    // Room for two hex digits and the terminating zero, which is why each pair is masked to 0xFF
    // before it is printed.
    char digits[3];
    for (int pair : pairs) {
        std::snprintf(digits, sizeof digits, "%02X", pair & 0xFF);
        text += digits;
        sum += pair;
    }
    // A nonzero checksumError shifts only the checksum, so the fields stay readable and a test can
    // tell a damaged frame from an unreadable one.
    std::snprintf(digits, sizeof digits, "%02X", (sum + checksumError) & 0xFF);
    return text + digits + "Y";
}

// The count travels as two bytes, high byte first. Accepted(0x12, 1, 122) sums 0x12 + 0x01 + 0x00
// + 0x00 + 0x7A = 0x8D and gives "X120100007A8DY", the literal several write tests use directly.
std::string Accepted(int code, int generation, int count, int checksumError = 0) {
    return Frame({code, generation, 0, count >> 8, count & 0xFF}, checksumError);
}

const std::string kReadEnd = "X05000005Y";

// The data replies a DVR sends for `record` in its layout, numbered from 0.
std::vector<std::string> DataReplies(const SettingsRecord& record) {
    // The block hands out chunks from a moving cursor, so they have to be built in order from 0
    // after a fresh Pack. The number goes into both calls because the checksum at the end of the
    // chunk covers it too.
    TransferBlock block;
    block.Pack(record);
    std::vector<std::string> replies;
    for (int n = 0; n < PacketTotal(record.layout); ++n)
        replies.push_back(BuildDataPacketFrame(n, block.BuildDataChunk(n)));
    return replies;
}

// Collects copies of the actions of one type in the order they were issued. Tests use it to look
// at one kind of action without fixing what stands between them; where the order across types
// matters, they compare the whole list instead.
template <class T>
std::vector<T> All(const TransferActions& actions) {
    std::vector<T> found;
    for (const TransferAction& action : actions) {
        // get_if gives a null pointer when the action holds another type, so those are skipped.
        if (const T* a = std::get_if<T>(&action))
            found.push_back(*a);
    }
    return found;
}

template <class T>
bool Has(const TransferActions& actions) {
    return !All<T>(actions).empty();
}

// Sees only frames for the serial line. Over HTTP the frames leave in PostFrames actions, which
// tests have to collect separately.
std::vector<std::string> SentFrames(const TransferActions& actions) {
    std::vector<std::string> frames;
    for (const auto& send : All<tr::SendFrame>(actions))
        frames.push_back(send.frame);
    return frames;
}

// Takes its second list by value so that the actions can be moved out of it; the order across
// several replies is kept.
void Append(TransferActions& into, TransferActions more) {
    for (TransferAction& action : more)
        into.push_back(std::move(action));
}

// Holds one engine with the record and block it works on. Tests play the DVR and the clock: they
// start a transfer, feed in replies or timer ticks, and compare the returned actions as well as
// the record. GoogleTest builds a new fixture for each test, but cases looped inside one test
// share the engine, so each of them has to end its transfer before the next starts.
class TransferEngineTest : public ::testing::Test {
protected:
    // The language is set to 'E' before the snapshot is taken, so before_ includes it. The write
    // tests depend on this: a language list confirms the write when it contains 'E' and ends it
    // when it doesn't.
    TransferEngineTest() : record_(setup_test::PatternedRecord(SettingsLayout::New, 5)) {
        record_.system[systemset::kOsdLanguage] = 'E';
        before_ = record_;
    }

    // Feeds the replies one after another and joins their actions. It doesn't stop when the
    // transfer ends; later replies then add no actions, so the last action is still the one that
    // ended the transfer.
    TransferActions Serial(std::initializer_list<std::string> replies) {
        TransferActions all;
        for (const std::string& reply : replies)
            Append(all, engine_.OnSerialReply(reply));
        return all;
    }
    TransferActions SerialAll(const std::vector<std::string>& replies) {
        TransferActions all;
        for (const std::string& reply : replies)
            Append(all, engine_.OnSerialReply(reply));
        return all;
    }

    // The transfer has ended: no flag, no timer, nothing awaited.
    void ExpectEnded() {
        // Looks at each timer by index, so a timer left running by either link is caught, not just
        // the one the test used.
        EXPECT_FALSE(engine_.Busy());
        for (int t = 0; t < kTransferTimerCount; ++t)
            EXPECT_FALSE(engine_.TimerRunning(static_cast<TransferTimer>(t))) << t;
    }

    // Members are built in the order of declaration, so record_ and block_ have to stay above
    // engine_, which is constructed from them. Tests change record_ directly between transfers and
    // the engine works with the changed record.
    SettingsRecord record_;
    SettingsRecord before_;
    TransferBlock block_;
    TransferEngine engine_{record_, block_};
};

// A whole read over the serial line: the DVR answers in the old layout, the record takes
// the DVR's bytes and the window is switched to that layout only at the end.
TEST_F(TransferEngineTest, SerialReadTakesTheDvrsLayoutAndBytes) {
    // The DVR's record has the other layout and another pattern than the window's, so bytes that
    // were not taken over show up in the final comparison.
    const SettingsRecord dvr = setup_test::PatternedRecord(SettingsLayout::Old, 77);
    const TransferActions start = engine_.StartRead(TransferLink::Serial, "4CH DVR", "324132");
    ASSERT_EQ(start.size(), 3u);
    // In this frame 007A is 122, the packet count of the window's layout, and 06 is followed by
    // the six characters of "324132" as hex pairs. The sum of the pairs is 0x27C, so the checksum
    // is 7C.
    EXPECT_EQ(start[0], TransferAction(tr::SendFrame{"X0100CC007A063332343133327CY", true}));
    EXPECT_EQ(start[1], TransferAction(tr::StartTimer{TransferTimer::Receive}));
    // The bar starts with the 122 packets of the window's own layout, because the DVR's layout is
    // known only from its acceptance.
    EXPECT_EQ(start[2], TransferAction(tr::OpenProgress{msg::kReadFromDvrTitle, 122}));
    EXPECT_TRUE(engine_.ReadInProgress());

    // Generation 0 with 113 packets announces the old layout. The engine has to remember this
    // until the end frame while record_ still says New, so that a read that fails later leaves
    // nothing to undo.
    TransferActions during = Serial({Accepted(0x02, 0, 113)});
    EXPECT_FALSE(Has<tr::SwitchLayout>(during)) << "the layout waits for a successful read";
    EXPECT_EQ(record_.layout, SettingsLayout::New);
    EXPECT_TRUE(engine_.TimerRunning(TransferTimer::Receive));

    const std::vector<std::string> packets = DataReplies(dvr);
    ASSERT_EQ(packets.size(), 113u);
    during = SerialAll(packets);
    // Each packet re-arms the time-out and moves the bar to its number.
    EXPECT_EQ(All<tr::StartTimer>(during).size(), 113u);
    const auto progress = All<tr::SetProgress>(during);
    ASSERT_EQ(progress.size(), 113u);
    // Packets are numbered from 0, so the last of 113 carries 112.
    EXPECT_EQ(progress.back().value, 112);

    const TransferActions end = Serial({kReadEnd});
    // The order is part of the check: the time-out stops first, the window changes layout before
    // it shows the record, and the message comes only after the progress window is closed.
    const TransferActions expectedTail = {tr::StopTimer{TransferTimer::Receive}, tr::SwitchLayout{SettingsLayout::Old},
                                          tr::ShowRecord{}, tr::CloseProgress{}, tr::ShowMessage{msg::kReadFinished}};
    EXPECT_EQ(end, expectedTail);
    ExpectEnded();

    // Starts from the old contents and replaces only the parts an old-layout read carries.
    // eventNew and networkNew are left out on purpose, so the comparison also proves that they
    // were not touched.
    SettingsRecord expected = before_;
    expected.layout = SettingsLayout::Old;
    expected.camera = dvr.camera;
    expected.record = dvr.record;
    expected.eventOld = dvr.eventOld;
    expected.playback = dvr.playback;
    expected.display = dvr.display;
    expected.networkOld = dvr.networkOld;
    expected.system = dvr.system;
    EXPECT_EQ(record_, expected) << "the new layout's copies stay as they were";
}

// Every way a read can fail ends it with its message, never with "finished", and leaves
// the record and the window's layout as they were.
TEST_F(TransferEngineTest, FailedReadsChangeNothing) {
    const SettingsRecord dvr = setup_test::PatternedRecord(SettingsLayout::New, 9);
    const std::vector<std::string> packets = DataReplies(dvr);
    // The other packets keep their numbers, so the gap stays at n and the total drops to 121.
    const auto without = [&](int n) {
        std::vector<std::string> p = packets;
        p.erase(p.begin() + n);
        return p;
    };
    const auto withTwice = [&](int n) {  // n twice, n + 1 never: the count still matches
        std::vector<std::string> p = packets;
        p[static_cast<std::size_t>(n) + 1] = p[static_cast<std::size_t>(n)];
        return p;
    };
    // The last checksum digit stands just before the closing "Y". Turning '0' into '1' and any
    // other digit into '0' guarantees a change while the frame keeps its length.
    const auto damaged = [&](int n) {
        std::vector<std::string> p = packets;
        std::string& frame = p[static_cast<std::size_t>(n)];
        frame[frame.size() - 2] = frame[frame.size() - 2] == '0' ? '1' : '0';
        return p;
    };
    // Position 7 is just past "X", the code "15" and the four digits of the number; pop_back drops
    // the "Y". What is left is the chunk with the checksum made for number n. Packet n itself is
    // then missing as well, yet the read has to report the number outside the table.
    const auto renumbered = [&](int n, int number) {
        std::vector<std::string> p = packets;
        std::string chunk = p[static_cast<std::size_t>(n)].substr(7);
        chunk.pop_back();
        p[static_cast<std::size_t>(n)] = BuildDataPacketFrame(number, chunk);
        return p;
    };
    const std::string accepted = Accepted(0x02, 1, 122);

    struct Case {
        const char* name;
        std::vector<std::string> replies;
        TransferAction message;
    };
    // Puts an acceptance before the data and the end frame after them, so that the data are the
    // only thing wrong in the cases built with it.
    const auto read = [&](std::vector<std::string> data) {
        std::vector<std::string> r{accepted};
        r.insert(r.end(), data.begin(), data.end());
        r.push_back(kReadEnd);
        return r;
    };
    // The count is judged before the single packets: with one packet missing the total is wrong
    // and the general failure message appears, while a doubled packet keeps the total at 122 and
    // the message can name packet 57.
    const Case cases[] = {
        {"refused, reason 1", {"X0301Y"}, tr::ShowMessage{msg::kRefusedReasonOne}},
        {"refused, reason 2", {"X0302Y"}, tr::ShowMessage{msg::kRefused}},
        {"refused, reason 9", {"X0309Y"}, tr::ShowMessage{msg::kRefused}},
        {"refusal not readable", {"X03Y"}, tr::ShowMessage{msg::kBadChecksum}},
        {"acceptance damaged", {Accepted(0x02, 0, 113, 1)}, tr::ShowMessage{msg::kBadChecksum}},
        {"end damaged", [&] {
             // The end frame's pairs add up to 05, so 06 makes only the end wrong after 122 sound
             // packets. Even then nothing may reach the record.
             std::vector<std::string> r = read(packets);
             r.back() = "X05000006Y";
             return r;
         }(), tr::ShowMessage{msg::kReadEndBadChecksum}},
        {"one packet missing", read(without(40)), tr::ShowMessage{msg::kTransferFailed}},
        {"no acceptance", [&] {
             // All packets and the end frame are sound here. Without an acceptance the read still
             // fails, because nothing has told the engine which layout and count to expect.
             std::vector<std::string> r = packets;
             r.push_back(kReadEnd);
             return r;
         }(), tr::ShowMessage{msg::kTransferFailed}},
        {"packet twice, next missing", read(withTwice(57)), tr::ShowPacketProblem{57}},
        {"packet damaged", read(damaged(57)), tr::ShowPacketProblem{57}},
        {"number outside the table", read(renumbered(121, 122)), tr::ShowPacketProblem{122}},
        {"number not readable", read([&] {
             // Index 4 is the second digit of the packet number. With no number to name, the
             // message is the general checksum one and not a packet problem.
             std::vector<std::string> p = packets;
             p[3][4] = 'Z';
             return p;
         }()), tr::ShowMessage{msg::kBadChecksum}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine is used again for each case, so the record is put back first; otherwise one
        // faulty case would make the following ones fail too.
        record_ = before_;
        engine_.StartRead(TransferLink::Serial, "4CH DVR", "324132");
        const TransferActions actions = SerialAll(c.replies);
        ExpectEnded();
        EXPECT_EQ(record_, before_);
        EXPECT_FALSE(Has<tr::SwitchLayout>(actions));
        EXPECT_FALSE(Has<tr::ShowRecord>(actions));
        ASSERT_FALSE(actions.empty());
        // The failure may come in the middle of the list, and the rest of the replies are still
        // fed in. The message is last only if the engine stays silent after it.
        EXPECT_EQ(actions.back(), c.message);
        EXPECT_EQ(All<tr::CloseProgress>(actions).size(), 1u);
        // A packet problem is an action of its own type, so this list may be empty; the loop only
        // makes sure that no failed read also claims to have finished.
        const auto messages = All<tr::ShowMessage>(actions);
        for (const auto& m : messages)
            EXPECT_NE(m.id, msg::kReadFinished);
    }
}

// A read's packets are its own: a packet of an earlier read never fills a gap.
TEST_F(TransferEngineTest, EveryReadStartsFromNothing) {
    const SettingsRecord first = setup_test::PatternedRecord(SettingsLayout::New, 21);
    std::vector<std::string> replies{Accepted(0x02, 1, 122)};
    const std::vector<std::string> firstPackets = DataReplies(first);
    replies.insert(replies.end(), firstPackets.begin(), firstPackets.end());
    replies.push_back(kReadEnd);
    engine_.StartRead(TransferLink::Serial, "4CH DVR", "324132");
    EXPECT_EQ(SerialAll(replies).back(), TransferAction(tr::ShowMessage{msg::kReadFinished}));

    // The second read's packet 10 is lost and 11 comes twice.
    const SettingsRecord afterFirst = record_;
    std::vector<std::string> second = DataReplies(setup_test::PatternedRecord(SettingsLayout::New, 99));
    // The second read still delivers 122 packets, so its count is right and only the numbers show
    // the gap. If packet 10 of the first read were still stored, the gap would be filled with old
    // data unnoticed.
    second[10] = second[11];
    replies = {Accepted(0x02, 1, 122)};
    replies.insert(replies.end(), second.begin(), second.end());
    replies.push_back(kReadEnd);
    engine_.StartRead(TransferLink::Serial, "4CH DVR", "324132");
    // The block is already all zeros after StartRead, before any reply has come, so bytes from the
    // first read can't remain in it.
    EXPECT_TRUE(std::all_of(block_.Bytes().begin(), block_.Bytes().end(), [](std::uint8_t b) { return b == 0; }));
    // Both 10 and 11 are wrong, one absent and one doubled; the lower number is the one reported.
    EXPECT_EQ(SerialAll(replies).back(), TransferAction(tr::ShowPacketProblem{10}));
    EXPECT_EQ(record_, afterFirst);
}

// Over HTTP one body carries the whole read; lines are cut from between the markers.
TEST_F(TransferEngineTest, HttpReadFromOneBody) {
    const SettingsRecord dvr = setup_test::PatternedRecord(SettingsLayout::New, 33);
    const TransferActions start = engine_.StartRead(TransferLink::Network, "4CH DVR", "1234");
    const auto posts = All<tr::PostFrames>(start);
    ASSERT_EQ(posts.size(), 1u);
    // "1234" is shorter than the six places announced by 06, so two 00 pairs fill it up. The pairs
    // add up to 0x217, hence the checksum 17. A serial read sends the same kind of frame.
    EXPECT_EQ(posts[0].frames, "X0100CC007A0631323334000017Y");
    EXPECT_EQ(posts[0].frames.size(), 28u);
    // A network answer arrives in one piece, so there are no single packets to count while
    // waiting. The bar's range is the number of timer ticks until the time-out.
    EXPECT_EQ(start.back(), TransferAction(tr::OpenProgress{msg::kReadFromDvrTitle, TransferEngine::kNetworkTickLimit}));
    EXPECT_TRUE(engine_.TimerRunning(TransferTimer::Network));

    // CR LF line ends, empty lines, and text outside the markers.
    std::string body = "HTTP noise <start>\r\n" + Accepted(0x02, 1, 122) + "\r\n\r\n";
    for (const std::string& packet : DataReplies(dvr))
        body += packet + "\n";
    // The refusal after the end marker would be a valid reply if it were read, so it shows that
    // the cut at the marker works.
    body += kReadEnd + "\n<end>\nX0301Y\n";
    // The answer has to carry the request number from the post, which is how the engine tells it
    // from answers to other requests.
    const TransferActions done = engine_.OnHttpAnswer(posts[0].request, body);
    EXPECT_EQ(done.back(), TransferAction(tr::ShowMessage{msg::kReadFinished}));
    EXPECT_FALSE(Has<tr::SetProgress>(done)) << "over HTTP the bar counts seconds";
    ExpectEnded();
    EXPECT_EQ(record_.camera, dvr.camera);
    EXPECT_EQ(record_.networkNew, dvr.networkNew);
    EXPECT_EQ(record_.system, dvr.system);
}

// A body counts as an answer only if a start marker is followed by an end marker; the other shapes
// are treated like silence, even when a readable refusal is inside. In each case the read ends
// with exactly one message and an unchanged record.
TEST_F(TransferEngineTest, HttpAnswersThatEndARead) {
    struct Case {
        const char* name;
        std::optional<std::string> body;
        TransferAction last;
    };
    const Case cases[] = {
        {"no response at all", std::nullopt, tr::ShowMessage{msg::kNoAnswer}},
        {"empty body", std::string(), tr::ShowMessage{msg::kNoAnswer}},
        {"no start marker", "X0301Y\n<end>", tr::ShowMessage{msg::kNoAnswer}},
        {"no end marker", "<start>\nX0301Y\n", tr::ShowMessage{msg::kNoAnswer}},
        {"end before start", "<end><start>\nX0301Y\n", tr::ShowMessage{msg::kNoAnswer}},
        // The first line ends the read; the rest of the body is not read.
        {"refusal, then more", "<start>\nX0301Y\nX0302Y\n" + Accepted(0x02, 1, 122) + "\n<end>",
         tr::ShowMessage{msg::kRefusedReasonOne}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number is taken from the post just made, since each StartRead makes its own request
        // and the engine ignores answers with another number.
        const auto request = All<tr::PostFrames>(engine_.StartRead(TransferLink::Network, "4CH DVR", "1")).at(0).request;
        const TransferActions actions = engine_.OnHttpAnswer(request, c.body);
        ASSERT_FALSE(actions.empty());
        EXPECT_EQ(actions.back(), c.last);
        EXPECT_EQ(All<tr::ShowMessage>(actions).size(), 1u);
        ExpectEnded();
        EXPECT_EQ(record_, before_);
    }
    // An answer to an earlier request, or after the transfer ended, changes nothing.
    const auto request = All<tr::PostFrames>(engine_.StartRead(TransferLink::Network, "4CH DVR", "1")).at(0).request;
    // The body is a valid refusal that would end the read under the current number. With the
    // number before it nothing happens and the read goes on.
    EXPECT_TRUE(engine_.OnHttpAnswer(request - 1, std::string("<start>\nX0301Y\n<end>")).empty());
    EXPECT_TRUE(engine_.ReadInProgress());
    // Closing the window during a network read also asks for the open request to be dropped. The
    // serial link has no such request, so there only a timer is stopped.
    EXPECT_EQ(engine_.OnProgressClosed(),
              (TransferActions{tr::StopTimer{TransferTimer::Network}, tr::AbortRequest{}}));
    // This time the number is right but the read is over, so the answer is ignored because of the
    // state and not because of the number.
    EXPECT_TRUE(engine_.OnHttpAnswer(request, std::string("<start>\nX0301Y\n<end>")).empty());
    EXPECT_TRUE(engine_.OnTimer(TransferTimer::Network).empty());
}

// The new layout's whole write over the serial line: the language check, then the data
// paced by the send timer, then the end frame.
TEST_F(TransferEngineTest, SerialWriteWithLanguageCheck) {
    TransferActions a = engine_.StartWrite(TransferLink::Serial, "4CH DVR", "324132");
    // This is the read's start frame with code 11 in place of 01, which raises the checksum by
    // 0x10 from 7C to 8C.
    EXPECT_EQ(SentFrames(a), std::vector<std::string>{"X1100CC007A063332343133328CY"});
    EXPECT_EQ(a.back(), TransferAction(tr::OpenProgress{msg::kWriteToDvrTitle, 122}));

    // Not yet confirmed: an end frame with no data, the DVR's "failed", the language query.
    a = Serial({"X120100007A8DY"});
    // The end frame carries the layout's packet count, 007A for 122, even though no data went
    // before it: 0x16 + 0x7A = 0x90.
    EXPECT_EQ(SentFrames(a), std::vector<std::string>{"X16007A90Y"});
    a = Serial({"X1818Y"});
    EXPECT_EQ(SentFrames(a), std::vector<std::string>{"X3030Y"});
    // The list gives its length and then one letter for each language. 'E' is among the three, so
    // the language is confirmed and the same start frame goes out a second time, now for the real
    // write.
    a = Serial({Frame({0x31, 3, 'K', 'E', 'J'})});
    EXPECT_TRUE(engine_.LanguageConfirmed());
    EXPECT_EQ(engine_.LanguageList(), "KEJ");
    EXPECT_EQ(SentFrames(a), std::vector<std::string>{"X1100CC007A063332343133328CY"});

    // Confirmed: the packets come from the send timer, whatever count the DVR announced.
    a = Serial({Accepted(0x12, 1, 5)});
    // The announced count of 5 is plainly wrong, and over the serial line it is passed over: the
    // layout alone decides how many packets are sent. The network write below does hold the DVR to
    // its count.
    EXPECT_TRUE(SentFrames(a).empty());
    EXPECT_TRUE(engine_.TimerRunning(TransferTimer::Send));
    EXPECT_FALSE(engine_.TimerRunning(TransferTimer::Receive));
    // A second block packed from the same record serves as the reference. Its cursor moves once
    // for each data packet, in step with the engine's, so each frame can be compared as it is
    // sent.
    TransferBlock expectedBlock;
    expectedBlock.Pack(record_);
    std::vector<std::string> data;
    // The limit of 200 only keeps the test from running forever if the timer never stops; 123
    // ticks are needed, 122 for the data and one for the end frame.
    for (int tick = 0; tick < 200 && engine_.TimerRunning(TransferTimer::Send); ++tick) {
        a = engine_.OnTimer(TransferTimer::Send);
        const auto sent = SentFrames(a);
        ASSERT_EQ(sent.size(), 1u);
        // The state after the tick tells the two kinds apart: while the send timer still runs, the
        // tick sent a data packet; the tick that stops it sent the end frame, and from then on a
        // reply is awaited.
        if (engine_.TimerRunning(TransferTimer::Send)) {
            EXPECT_EQ(sent[0], BuildDataPacketFrame(tick, expectedBlock.BuildDataChunk(tick)));
            EXPECT_EQ(a.front(), TransferAction(tr::SetProgress{tick}));
            EXPECT_FALSE(Has<tr::StartTimer>(a)) << "a data packet awaits no reply";
            data.push_back(sent[0]);
        } else {
            EXPECT_EQ(sent[0], "X16007A90Y");
            EXPECT_TRUE(engine_.TimerRunning(TransferTimer::Receive));
        }
    }
    EXPECT_EQ(data.size(), 122u);
    EXPECT_EQ(Serial({"X1717Y"}).back(), TransferAction(tr::ShowMessage{msg::kWriteFinished}));
    ExpectEnded();
    EXPECT_EQ(record_, before_);
}

// Runs the same exchange as the serial write, but each step is one post and one answer, and each
// answer has to carry the number of the latest post. The data go out together in a single body, so
// the DVR's announced count is checked before anything is sent.
TEST_F(TransferEngineTest, HttpWriteSendsExactlyTheLayoutsPackets) {
    const auto post = [&](const TransferActions& actions) { return All<tr::PostFrames>(actions).at(0); };
    auto step = post(engine_.StartWrite(TransferLink::Network, "4CH DVR", "324132"));
    EXPECT_EQ(step.frames, "X1100CC007A063332343133328CY");
    step = post(engine_.OnHttpAnswer(step.request, "<start>\nX120100007A8DY\n<end>"));
    EXPECT_EQ(step.frames, "X16007A90Y");
    // Five ticks bring the counter above zero first; otherwise the check for 0 after the language
    // query would prove nothing.
    for (int tick = 0; tick < 5; ++tick)
        engine_.OnTimer(TransferTimer::Network);
    step = post(engine_.OnHttpAnswer(step.request, "<start>\nX1818Y\n<end>"));
    EXPECT_EQ(step.frames, "X3030Y");
    EXPECT_EQ(engine_.NetworkTickCount(), 0) << "the language query starts the time-out again";
    engine_.OnTimer(TransferTimer::Network);
    step = post(engine_.OnHttpAnswer(step.request, "<start>\n" + Frame({0x31, 1, 'E'}) + "\n<end>"));
    EXPECT_EQ(engine_.NetworkTickCount(), 0);
    EXPECT_EQ(step.frames, "X1100CC007A063332343133328CY");
    step = post(engine_.OnHttpAnswer(step.request, "<start>\nX120100007A8DY\n<end>"));

    std::string expected;
    TransferBlock block;
    block.Pack(record_);
    for (int n = 0; n < 122; ++n)
        expected += BuildDataPacketFrame(n, block.BuildDataChunk(n));
    // All 122 packets and the end frame form one body with nothing between them, as no send timer
    // paces a network write.
    expected += "X16007A90Y";
    EXPECT_EQ(step.frames, expected);
    EXPECT_EQ(engine_.OnHttpAnswer(step.request, "<start>\nX1717Y\n<end>").back(),
              TransferAction(tr::ShowMessage{msg::kWriteFinished}));
    ExpectEnded();

    // A DVR announcing another count gets nothing: no partial write to confirm.
    for (int count : {100, 124}) {
        SCOPED_TRACE(count);
        // The language check has to be gone through again although the write before was confirmed:
        // StartWrite begins unconfirmed each time, so the first acceptance leads only to the bare
        // end frame.
        step = post(engine_.StartWrite(TransferLink::Network, "4CH DVR", "324132"));
        step = post(engine_.OnHttpAnswer(step.request, "<start>\nX120100007A8DY\n<end>"));
        step = post(engine_.OnHttpAnswer(step.request, "<start>\nX1818Y\n<end>"));
        step = post(engine_.OnHttpAnswer(step.request, "<start>\n" + Frame({0x31, 1, 'E'}) + "\n<end>"));
        // One count is below 122 and one above it, so the check has to be for equality and not
        // just for enough packets. The answer itself is sound, which leaves the count as the only
        // reason to stop.
        const TransferActions last = engine_.OnHttpAnswer(step.request, "<start>\n" + Accepted(0x12, 1, count) + "\n<end>");
        EXPECT_FALSE(Has<tr::PostFrames>(last));
        EXPECT_EQ(last.back(), TransferAction(tr::ShowMessage{msg::kTransferFailed}));
        ExpectEnded();
    }
}

// Every other end of a write, over the serial line.
TEST_F(TransferEngineTest, WriteEndings) {
    // Contains 'E', the language in the record, so this list always confirms the write.
    const std::string confirmList = Frame({0x31, 2, 'E', 'K'});
    struct Case {
        const char* name;
        SettingsLayout layout;
        std::vector<std::string> replies;
        std::vector<std::string> framesAfterStart;
        TransferActions tail;
    };
    // The frames listed leave out the start frame, because the actions of StartWrite are not
    // collected. The loop runs no timer ticks either, so no data packets appear, even where the
    // language is confirmed and sending has begun. Only the tail of the actions is compared, since
    // the timer actions before it differ from case to case.
    const Case cases[] = {
        {"refused, reason 1", SettingsLayout::New, {"X1301Y"}, {}, {tr::ShowMessage{msg::kRefusedReasonOne}}},
        {"refused, reason 2", SettingsLayout::New, {"X1302Y"}, {}, {tr::ShowMessage{msg::kRefused}}},
        {"refusal not readable", SettingsLayout::New, {"X13+1Y"}, {}, {tr::ShowMessage{msg::kBadChecksum}}},
        {"other generation", SettingsLayout::New, {Accepted(0x12, 0, 113)}, {"X16007A90Y"},
         {tr::ShowText{"Version Error"}}},
        // Only the acceptance that data would follow is held to its checksum.
        {"acceptance before the data damaged", SettingsLayout::New,
         {Accepted(0x12, 1, 122, 1), "X1818Y", confirmList, Accepted(0x12, 1, 122, 1)},
         {"X16007A90Y", "X3030Y", "X1100CC007A063332343133328CY"}, {tr::ShowMessage{msg::kBadChecksum}}},
        {"other generation, damaged", SettingsLayout::New, {Accepted(0x12, 0, 113, 1)}, {"X16007A90Y"},
         {tr::ShowText{"Version Error"}}},
        {"language list damaged", SettingsLayout::New, {"X120100007A8DY", "X1818Y", Frame({0x31, 1, 'E'}, 1)},
         {"X16007A90Y", "X3030Y"}, {tr::ShowMessage{msg::kBadChecksum}}},
        {"language not offered", SettingsLayout::New, {"X120100007A8DY", "X1818Y", Frame({0x31, 3, 'K', 'G', 'Q'})},
         {"X16007A90Y", "X3030Y"}, {tr::ShowText{"Language Error!! Selected Language - KoreanGerman"}}},
        {"failed after the data", SettingsLayout::New, {"X120100007A8DY", "X1818Y", confirmList, "X120100007A8DY", "X1818Y"},
         {"X16007A90Y", "X3030Y", "X1100CC007A063332343133328CY"}, {tr::ShowMessage{msg::kTransferFailed}}},
        // The old layout never sends data: its writes end with the failure message.
        {"old layout", SettingsLayout::Old, {Accepted(0x12, 0, 113), "X1818Y"}, {"X16007187Y"},
         {tr::ShowMessage{msg::kTransferFailed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record_ = before_;
        record_.layout = c.layout;
        // The layout was changed just above, so before_ no longer fits as the reference for an
        // unchanged record.
        const SettingsRecord start = record_;
        engine_.StartWrite(TransferLink::Serial, "4CH DVR", "324132");
        TransferActions actions = SerialAll(c.replies);
        EXPECT_EQ(SentFrames(actions), c.framesAfterStart);
        ExpectEnded();
        EXPECT_EQ(record_, start);
        ASSERT_GE(actions.size(), c.tail.size());
        // The size check before this line is needed: with fewer actions than the tail, the
        // iterator would point before the beginning.
        EXPECT_EQ(TransferActions(actions.end() - static_cast<std::ptrdiff_t>(c.tail.size()), actions.end()), c.tail);
        EXPECT_EQ(All<tr::CloseProgress>(actions).size(), 1u);
    }
}

// Replies that decide nothing are passed over, and on the serial line the reply time-out
// is armed again after each, so the write still ends. A damaged "failed" decides nothing
// once the language is confirmed, nor in the old layout.
TEST_F(TransferEngineTest, IgnoredSerialRepliesKeepATimeOut) {
    // The old layout has no language query, so here a "failed" with a wrong checksum has nothing
    // to set off. The list also has a damaged "finished", unknown codes, an empty frame and a
    // read's refusal, which means nothing during a write.
    record_.layout = SettingsLayout::Old;
    engine_.StartWrite(TransferLink::Serial, "4CH DVR", "324132");
    for (const char* reply : {"X1716Y", "X1819Y", "X18Y", "X9999Y", "X2200Y", "XY", "X0301Y"}) {
        SCOPED_TRACE(reply);
        const TransferActions a = engine_.OnSerialReply(reply);
        EXPECT_EQ(a, (TransferActions{tr::StopTimer{TransferTimer::Receive}, tr::StartTimer{TransferTimer::Receive}}));
        EXPECT_TRUE(engine_.WriteInProgress());
    }
    EXPECT_EQ(engine_.OnTimer(TransferTimer::Receive, true), TransferActions{}) << "characters are still coming";
    // Without the flag for characters still arriving, the same timer ends the write. The call
    // before it shows that a slow reply is not cut off halfway.
    EXPECT_EQ(engine_.OnTimer(TransferTimer::Receive),
              (TransferActions{tr::StopTimer{TransferTimer::Receive}, tr::CloseProgress{}, tr::ShowMessage{msg::kNoAnswer}}));
    ExpectEnded();
    EXPECT_TRUE(engine_.OnSerialReply("X1717Y").empty()) << "late replies are dropped";
}

// Before the language is confirmed (new layout) the DVR's "failed" asks for the language
// query and its acceptance for the bare end frame, whatever their checksums say; over
// either link.
TEST_F(TransferEngineTest, HandshakeRepliesWithAnyChecksum) {
    for (const TransferLink link : {TransferLink::Serial, TransferLink::Network}) {
        for (const char* failed : {"X1818Y", "X1819Y", "X1800Y", "X18ZZY", "X18Y"}) {
            SCOPED_TRACE(std::string(failed) + (link == TransferLink::Serial ? " serial" : " network"));
            // Used only over HTTP. The lambda updates it after each reply, because the next answer
            // is accepted only with the number of the newest post.
            std::uint64_t request = 0;
            // Hides the link from the checks below: it delivers the text in the link's own form
            // and returns the frames sent by either route as one list.
            const auto reply = [&](const std::string& text) {
                const TransferActions a = link == TransferLink::Serial
                                              ? engine_.OnSerialReply(text)
                                              : engine_.OnHttpAnswer(request, "<start>\n" + text + "\n<end>");
                const auto posts = All<tr::PostFrames>(a);
                if (!posts.empty())
                    request = posts.back().request;
                std::vector<std::string> sent = SentFrames(a);
                for (const auto& post : posts)
                    sent.push_back(post.frames);
                return sent;
            };
            const TransferActions start = engine_.StartWrite(link, "4CH DVR", "324132");
            if (link == TransferLink::Network)
                request = All<tr::PostFrames>(start).at(0).request;
            // The checksum is off by 7 and the bare end frame still follows, as nothing is written
            // to the DVR at this point.
            EXPECT_EQ(reply(Accepted(0x12, 1, 122, 7)), std::vector<std::string>{"X16007A90Y"});
            EXPECT_EQ(reply(failed), std::vector<std::string>{"X3030Y"});
            EXPECT_EQ(reply(Frame({0x31, 1, 'E'})), std::vector<std::string>{"X1100CC007A063332343133328CY"});
            EXPECT_TRUE(engine_.LanguageConfirmed());
            EXPECT_TRUE(engine_.WriteInProgress());
            // Ends the write so that the next combination starts from an idle engine with the
            // language unconfirmed.
            engine_.OnProgressClosed();
        }
    }
}

// A refusal reads its reason with or without the frame's checksum; a checksum that is there
// must be right.
TEST_F(TransferEngineTest, RefusalsWithAndWithoutAChecksum) {
    struct Case {
        TransferKind kind;
        const char* reply;
        TransferAction last;
    };
    // With a checksum the code and the reason have to add up: 03 + 01 = 04 and 13 + 02 = 15 are
    // accepted, while 06 after "0302" is not. A lone digit or letters that are not hex count as a
    // wrong checksum, not as a missing one. Reason 3 leads to the retry question only in a write.
    const Case cases[] = {
        {TransferKind::Read, "X0301Y", tr::ShowMessage{msg::kRefusedReasonOne}},
        {TransferKind::Read, "X030104Y", tr::ShowMessage{msg::kRefusedReasonOne}},
        {TransferKind::Read, "X030206Y", tr::ShowMessage{msg::kBadChecksum}},
        {TransferKind::Read, "X03090CY", tr::ShowMessage{msg::kRefused}},
        {TransferKind::Read, "X03091Y", tr::ShowMessage{msg::kBadChecksum}},
        {TransferKind::Write, "X130114Y", tr::ShowMessage{msg::kRefusedReasonOne}},
        {TransferKind::Write, "X130215Y", tr::ShowMessage{msg::kRefused}},
        {TransferKind::Write, "X1302Y", tr::ShowMessage{msg::kRefused}},
        {TransferKind::Write, "X130216Y", tr::ShowMessage{msg::kBadChecksum}},
        {TransferKind::Write, "X1302ZZY", tr::ShowMessage{msg::kBadChecksum}},
        {TransferKind::Write, "X130316Y", tr::AskRetry{}},
        {TransferKind::Write, "X1303Y", tr::AskRetry{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        if (c.kind == TransferKind::Read)
            engine_.StartRead(TransferLink::Serial, "4CH DVR", "324132");
        else
            engine_.StartWrite(TransferLink::Serial, "4CH DVR", "324132");
        const TransferActions a = engine_.OnSerialReply(c.reply);
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a.back(), c.last);
        // Answers No to the retry question in the cases that ask it. In the others the transfer
        // has already ended and the call changes nothing.
        engine_.OnRetryAnswer(false);
        ExpectEnded();
    }
}

// The question suspends the write without ending it. Over the serial line the time-out stops until
// the answer comes, while over HTTP it keeps counting, so the write may be over by the time the
// user answers.
TEST_F(TransferEngineTest, RetryQuestion) {
    // Yes: the retry start frame over the link in use, the write goes on.
    engine_.StartWrite(TransferLink::Serial, "4CH DVR", "324132");
    TransferActions a = engine_.OnSerialReply("X1303Y");
    EXPECT_EQ(a, (TransferActions{tr::StopTimer{TransferTimer::Receive}, tr::AskRetry{}})) << "no time-out under the question";
    a = engine_.OnRetryAnswer(true);
    // The retry frame is the start frame with code 14 in place of 11, so the checksum rises by 3
    // from 8C to 8F.
    EXPECT_EQ(SentFrames(a), std::vector<std::string>{"X1400CC007A063332343133328FY"});
    EXPECT_TRUE(engine_.TimerRunning(TransferTimer::Receive));

    // No: the write ends without a message.
    engine_.OnSerialReply("X1355Y");
    // There is no timer left to stop, since the question already stopped it; only the progress
    // window remains.
    EXPECT_EQ(engine_.OnRetryAnswer(false), (TransferActions{tr::CloseProgress{}}));
    ExpectEnded();

    // Over HTTP the question does not stop the network time-out; a Yes that comes after the
    // time-out has ended the write sends nothing.
    const auto request = All<tr::PostFrames>(engine_.StartWrite(TransferLink::Network, "4CH DVR", "1")).at(0).request;
    EXPECT_EQ(engine_.OnHttpAnswer(request, "<start>\nX1303Y\n<end>"), (TransferActions{tr::AskRetry{}}));
    TransferActions ticks;
    for (int i = 0; i < TransferEngine::kNetworkTickLimit; ++i)
        Append(ticks, engine_.OnTimer(TransferTimer::Network));
    // Each tick moves the bar, the sixtieth included, and that same tick then ends the write with
    // the message.
    EXPECT_EQ(All<tr::SetProgress>(ticks).size(), 60u);
    EXPECT_EQ(All<tr::SetProgress>(ticks).back().value, 60);
    EXPECT_EQ(ticks.back(), TransferAction(tr::ShowMessage{msg::kNoAnswer}));
    EXPECT_TRUE(engine_.OnRetryAnswer(true).empty());
    ExpectEnded();
}

// The user closing the progress window ends the transfer like any other end, without a
// window to close or a message.
TEST_F(TransferEngineTest, ClosingTheProgressWindowEndsTheTransfer) {
    engine_.StartWrite(TransferLink::Serial, "4CH DVR", "324132");
    // The language list comes before the DVR was asked for it and still confirms the language, so
    // the next acceptance starts the data at once. This is a short way to reach the running send
    // timer.
    engine_.OnSerialReply(Frame({0x31, 1, 'E'}));
    engine_.OnSerialReply("X120100007A8DY");
    ASSERT_TRUE(engine_.TimerRunning(TransferTimer::Send));
    // Only the send timer is running while data go out, so it is the only one to stop. There is no
    // action to close the window, because the user has already done that.
    EXPECT_EQ(engine_.OnProgressClosed(), (TransferActions{tr::StopTimer{TransferTimer::Send}}));
    ExpectEnded();
    EXPECT_TRUE(engine_.OnTimer(TransferTimer::Send).empty());
    EXPECT_TRUE(engine_.OnProgressClosed().empty());
}

// Characters arrive one at a time, and Push returns a reply only on the "Y" that completes one.
// Line ends and anything else outside a frame are dropped, and what lies inside is passed on
// unjudged, zero bytes included.
TEST(SerialReplyGatherer, RepliesFromXThroughY) {
    struct Case {
        std::string line;
        std::vector<std::string> replies;
    };
    // The s suffix is needed where the text contains zero bytes; a plain literal would be cut at
    // the first one. In the last case the overlong start is given up before its "Y" arrives, so
    // that "Y" completes nothing and the next "X" begins a new reply.
    const Case cases[] = {
        {"\nX1717Y\r\n", {"X1717Y"}},
        {"Y\nX1818Y", {"X1818Y"}},               // a "Y" before any "X" is dropped
        {"X12X1717Y", {"X12X1717Y"}},            // an "X" inside a started reply is kept
        {"X1717YX1818Y\n", {"X1717Y", "X1818Y"}},
        {"\0X15\0Y"s, {"X15\0Y"s}},
        {"X" + std::string(2000, '1') + "Y X1717Y", {"X1717Y"}},  // noise that never ended
    };
    for (const Case& c : cases) {
        SerialReplyGatherer gatherer;
        std::vector<std::string> replies;
        for (char ch : c.line) {
            if (auto reply = gatherer.Push(ch))
                replies.push_back(*reply);
        }
        EXPECT_EQ(replies, c.replies) << c.line;
    }
    // Without the reset the "Y" would complete "X1Y", and the start of an old reply could be taken
    // for the answer to the frame just sent.
    SerialReplyGatherer gatherer;
    gatherer.Push('X');
    gatherer.Push('1');
    gatherer.Reset();
    EXPECT_FALSE(gatherer.Push('Y').has_value()) << "a frame sent drops the half-gathered reply";
}

// An address is a bare host name or a full four-part number, with no scheme, port, path or user
// name. Text of digits and dots alone has to be a valid number, so "1234" is refused while "a1"
// passes as a name.
TEST(LoginValues, AddressAndPort) {
    for (const char* good : {"192.168.1.200", "dvr", "dvr-1.example.com", "a1", "0.0.0.0", "DVR.Local"})
        EXPECT_TRUE(IsDvrAddress(good)) << good;
    for (const char* bad : {"", "192.168.1.300", "192.168.1", "1234", "http://dvr", "dvr:8080", "dvr/x", "dvr x",
                            "-dvr", "dvr-", "dvr..local", ".dvr", "dvr.", "user@dvr", "dvr?a=b", "dvr#"})
        EXPECT_FALSE(IsDvrAddress(bad)) << bad;
    // One part of a host name may have at most 63 characters, so the two lengths on either side of
    // that limit are tried.
    EXPECT_FALSE(IsDvrAddress(std::string(64, 'a')));
    EXPECT_TRUE(IsDvrAddress(std::string(63, 'a')));

    // An empty field is not an error: it means port 80, the usual one for HTTP.
    EXPECT_EQ(ParseDvrPort(""), 80);
    EXPECT_EQ(ParseDvrPort("8080"), 8080);
    EXPECT_EQ(ParseDvrPort("65535"), 65535);
    EXPECT_EQ(ParseDvrPort("1"), 1);
    // Both ends of the range are tested from outside with 0 and 65536. The whole text has to be
    // digits, so a leading space, a sign or a trailing letter is refused and not skipped over.
    for (const char* bad : {"0", "65536", "99999", "-1", "8.5", " 80", "1e3", "080a", "123456"})
        EXPECT_FALSE(ParseDvrPort(bad).has_value()) << bad;
}

}  // namespace
