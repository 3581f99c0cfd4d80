// The simulated DVR's configuration side: the frames of a read and a write answered from
// its image, the checks of a start frame, the fault switches, and the two carriers (MODE 5
// OP 16 requests and the serial line on a pseudo-terminal).
#include "tests/support/test_environment.h"
#include "tests/tools/dvr-sim/sim_client.h"
#include "tools/dvr-sim/config.h"
#include "tools/dvr-sim/setup_dvr.h"
#include "tools/dvr-sim/setup_serial.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace dvrsim;
using namespace simtest;

namespace {

// Two upper-case hex digits of the low byte. The mask also cuts a checksum to 8 bits, and the
// third character of the buffer is the closing zero.
std::string Hex(int value) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", value & 0xFF);
    return digits;
}

// A frame: "X", the pairs, their checksum, "Y".
std::string FrameOf(const std::vector<int>& pairs) {
    std::string text = "X";
    // The sum covers the pairs only, not "X" or "Y", and Hex keeps its low byte. For 12 01 00 00
    // 7A it is 8D, which gives X120100007A8DY.
    int sum = 0;
    for (int pair : pairs) {
        text += Hex(pair);
        sum += pair;
    }
    return text + Hex(sum) + "Y";
}

// Builds the frame that opens a read (0x01) or a write (0x11 or 0x14): command, model, packet
// total, the password length 6 and six password bytes. A shorter password is filled up with zeros
// and a longer one is cut. The 12 pairs, the checksum and the two letters make 28 characters. The
// default total of 122 fits the new layout; the old one has 113.
std::string StartFrame(int command, const std::string& password, int model = 0xCC, int total = 122) {
    std::vector<int> pairs{command, model >> 8, model & 0xFF, total >> 8, total & 0xFF, 6};
    for (std::size_t i = 0; i < 6; ++i)
        pairs.push_back(i < password.size() ? static_cast<unsigned char>(password[i]) : 0);
    return FrameOf(pairs);
}

// The fields of one data frame (0x15): its running number, where its bytes belong in the image,
// and the bytes.
struct DataLine {
    int number = 0;
    int offset = 0;
    std::vector<std::uint8_t> bytes;
};

// Reads digits hex characters at pos. std::stoi throws if there is no number there, so a malformed
// line fails the test.
int Field(const std::string& line, std::size_t pos, std::size_t digits) {
    return std::stoi(line.substr(pos, digits), nullptr, 16);
}

// Positions count from the "X" at 0: command at 1, number at 3, offset at 7, length at 11, data
// from 13. The checksum isn't looked at here; the read test compares whole frames for that.
DataLine ParseData(const std::string& line) {
    DataLine data;
    data.number = Field(line, 3, 4);
    data.offset = Field(line, 7, 4);
    const int length = Field(line, 11, 2);
    for (int i = 0; i < length; ++i)
        data.bytes.push_back(static_cast<std::uint8_t>(Field(line, 13 + 2 * static_cast<std::size_t>(i), 2)));
    return data;
}

// The packets that write `image` in `layout`, as the setup program sends them.
std::vector<std::string> WritePackets(const SetupImage& image, SetupLayout layout) {
    std::vector<std::string> frames;
    // The number runs on across the parts, while the offset jumps to the start of the next slot
    // when a part ends.
    int number = 0;
    for (int part = 0; part < 7; ++part) {
        const std::size_t size = SetupPartSize(part, layout);
        for (std::size_t at = 0; at < size; at += 16, ++number) {
            const std::size_t offset = static_cast<std::size_t>(part) * kSetupSlotSize + at;
            // The last packet of a part may be short: a part of 4 bytes travels as one packet of
            // length 4.
            const std::size_t length = std::min<std::size_t>(16, size - at);
            std::vector<int> pairs{0x15, number >> 8, number & 0xFF, static_cast<int>(offset >> 8),
                                   static_cast<int>(offset & 0xFF), static_cast<int>(length)};
            for (std::size_t i = 0; i < length; ++i)
                pairs.push_back(image[offset + i]);
            frames.push_back(FrameOf(pairs));
        }
    }
    return frames;
}

// A pattern of 5, 18, 31 and so on, modulo 256. No two bytes within 256 of each other are equal,
// so data put at a wrong offset nearby shows. It also fills the bytes outside the parts, which
// WritePackets doesn't send.
SetupImage OtherImage(SetupLayout layout) {
    SetupImage image{};
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 13 + 5);
    (void)layout;
    return image;
}

// The bytes of the layout's parts; the rest of the image is not the configuration.
bool SamePartBytes(const SetupImage& a, const SetupImage& b, SetupLayout layout) {
    for (int part = 0; part < 7; ++part) {
        // The iterators need a signed distance. Each part starts at its own slot, and only the
        // size the layout gives it is compared.
        const auto from = static_cast<std::ptrdiff_t>(part * kSetupSlotSize);
        const auto size = static_cast<std::ptrdiff_t>(SetupPartSize(part, layout));
        if (!std::equal(a.begin() + from, a.begin() + from + size, b.begin() + from))
            return false;
    }
    return true;
}

TEST(SetupDvrTest, ReadSendsEveryPacketOfTheImage) {
    for (const SetupLayout layout : {SetupLayout::New, SetupLayout::Old}) {
        SCOPED_TRACE(layout == SetupLayout::New ? "new" : "old");
        SetupDvr dvr({layout, "324132", {}});
        const SetupImage image = dvr.Image();
        const int total = layout == SetupLayout::New ? 122 : 113;
        ASSERT_EQ(SetupPacketTotal(layout), total);

        const SetupAnswer answer = dvr.Answer(StartFrame(0x01, "324132"));
        // The two lines beyond the packets are the answer to the start frame and the closing
        // frame, so packet n is line n + 1.
        ASSERT_EQ(answer.lines.size(), static_cast<std::size_t>(total) + 2);
        EXPECT_EQ(answer.lines.front(), FrameOf({0x02, layout == SetupLayout::New ? 1 : 0, 0, 0, total}));
        EXPECT_EQ(answer.lines.back(), "X05000005Y");
        SetupImage rebuilt{};
        for (int n = 0; n < total; ++n) {
            const std::string& line = answer.lines[static_cast<std::size_t>(n) + 1];
            const DataLine data = ParseData(line);
            EXPECT_EQ(data.number, n);
            std::vector<int> pairs{0x15, n >> 8, n & 0xFF, data.offset >> 8, data.offset & 0xFF,
                                   static_cast<int>(data.bytes.size())};
            pairs.insert(pairs.end(), data.bytes.begin(), data.bytes.end());
            // Building the frame again from the parsed fields compares the length, the digits and
            // the checksum in one go.
            EXPECT_EQ(line, FrameOf(pairs)) << "checksum of packet " << n;
            // rebuilt starts as zeros, so a packet that never came leaves a gap that the
            // comparison below finds.
            std::copy(data.bytes.begin(), data.bytes.end(), rebuilt.begin() + data.offset);
        }
        EXPECT_TRUE(SamePartBytes(rebuilt, image, layout));
        // The playback part travels alone: 4 bytes at 0C00.
        const DataLine playback = ParseData(answer.lines[layout == SetupLayout::New ? 105 : 101]);
        EXPECT_EQ(playback.offset, 0x0C00);
        EXPECT_EQ(playback.bytes.size(), 4u);
        EXPECT_EQ(image[kSetupPasswordOffset], '3');
    }
}

TEST(SetupDvrTest, WriteTakesOnlyACompleteSoundSet) {
    for (const SetupLayout layout : {SetupLayout::New, SetupLayout::Old}) {
        SCOPED_TRACE(layout == SetupLayout::New ? "new" : "old");
        const int total = SetupPacketTotal(layout);
        // The frame that closes a write names the packet total. In the new layout it is
        // X16007A90Y.
        const std::string end = FrameOf({0x16, 0, total});
        const SetupImage wanted = OtherImage(layout);
        const std::vector<std::string> packets = WritePackets(wanted, layout);
        const auto concat = [](const std::vector<std::string>& frames) {
            std::string all;
            for (const auto& f : frames)
                all += f;
            return all;
        };
        SetupDvr dvr({layout, "", {}});
        const SetupImage before = dvr.Image();

        struct Attempt {
            const char* name;
            std::vector<std::string> packets;
        };
        std::vector<std::string> missing = packets;
        // One packet fewer than the total.
        missing.erase(missing.begin() + 7);
        std::vector<std::string> twice = packets;
        // The count is right here, but packet 7 comes twice and packet 8 not at all, so counting
        // alone would accept the set.
        twice[8] = twice[7];
        std::vector<std::string> damaged = packets;
        // Changes the character before "Y", the second digit of the checksum, so the data no
        // longer agree with it.
        damaged[3][damaged[3].size() - 2] ^= 1;
        // Each attempt opens with its own accepted start frame, since the one before was used up
        // by its end frame. The data packets get no answer of their own: the single line that
        // comes back, X1818Y, answers the end frame.
        for (const Attempt& attempt : {Attempt{"no data", {}}, Attempt{"one missing", missing},
                                       Attempt{"one twice", twice}, Attempt{"one damaged", damaged}}) {
            SCOPED_TRACE(attempt.name);
            EXPECT_EQ(dvr.Answer(StartFrame(0x11, "111111")).lines,
                      std::vector<std::string>{FrameOf({0x12, layout == SetupLayout::New ? 1 : 0, 0, 0, total})});
            EXPECT_EQ(dvr.Answer(concat(attempt.packets) + end).lines, std::vector<std::string>{"X1818Y"});
            // The whole image is compared here, so a refused write may not leave even part of its
            // data behind.
            EXPECT_EQ(dvr.Image(), before);
        }
        // Packets without an accepted start are not taken either.
        EXPECT_EQ(dvr.Answer(concat(packets) + end).lines, std::vector<std::string>{"X1818Y"});
        // The four refused sets and the one without a start have not been counted as writes.
        EXPECT_EQ(dvr.WritesApplied(), 0u);

        // 0x14 opens a write just as 0x11 does. The answer isn't checked here, but the fault
        // switch test shows it to be the same 0x12 frame.
        dvr.Answer(StartFrame(0x14, "111111"));
        EXPECT_EQ(dvr.Answer(concat(packets) + end).lines, std::vector<std::string>{"X1717Y"});
        // Only the parts are compared, as the rest of wanted was never sent.
        EXPECT_TRUE(SamePartBytes(dvr.Image(), wanted, layout));
        EXPECT_EQ(dvr.WritesApplied(), 1u);
    }
}

TEST(SetupDvrTest, StartFramesAreChecked) {
    SetupDvr dvr({SetupLayout::New, "324132", {}});
    // A refusal is the code and a reason, with no checksum: 03 for a read and 13 for a write, then
    // 01 for the password or 02 for the model.
    EXPECT_EQ(dvr.Answer(StartFrame(0x01, "111111")).lines, std::vector<std::string>{"X0301Y"});
    // The beginning of the password isn't enough: "3241" is filled up with zeros and doesn't match
    // "324132".
    EXPECT_EQ(dvr.Answer(StartFrame(0x11, "3241")).lines, std::vector<std::string>{"X1301Y"});
    EXPECT_EQ(dvr.Answer(StartFrame(0x11, "324132", 0x00C9)).lines, std::vector<std::string>{"X1302Y"});
    std::string damaged = StartFrame(0x01, "324132");
    damaged[damaged.size() - 2] ^= 1;
    // A frame with a wrong checksum or of the wrong length gets no line at all, not a refusal.
    EXPECT_TRUE(dvr.Answer(damaged).lines.empty());
    EXPECT_TRUE(dvr.Answer("X0100CCY").lines.empty());
    EXPECT_TRUE(dvr.Answer("garbage without a frame").lines.empty());
    // The language query 0x30 has no data, so its checksum repeats the command. The answer gives
    // the number of letters before the letters.
    EXPECT_EQ(dvr.Answer("X3030Y").lines, std::vector<std::string>{FrameOf({0x31, 6, 'E', 'K', 'J', 'S', 'G', 'F'})});

    // An image without a password lets anyone in.
    SetupDvr open({SetupLayout::New, "", {}});
    EXPECT_EQ(open.Answer(StartFrame(0x11, "")).lines, std::vector<std::string>{"X120100007A8DY"});
    // The log keeps the command of refused, damaged and short frames too: the fourth and fifth
    // entries are the damaged and the short one. The text without a frame adds nothing, and open
    // keeps its own list.
    EXPECT_EQ(dvr.FramesReceived(), (std::vector<std::uint8_t>{0x01, 0x11, 0x11, 0x01, 0x01, 0x30}));
}

TEST(SetupDvrTest, FaultSwitches) {
    const auto read = [](SetupDvr& dvr) { return dvr.Answer(StartFrame(0x01, "")).lines; };
    {
        SetupFaults faults;
        faults.refuseReason = 3;
        // One refusal is used up by the first start frame, so the second passes with the same
        // faults still set.
        faults.refuseCount = 1;
        SetupDvr dvr({SetupLayout::New, "", faults});
        EXPECT_EQ(dvr.Answer(StartFrame(0x11, "")).lines, std::vector<std::string>{"X1303Y"});
        EXPECT_EQ(dvr.Answer(StartFrame(0x14, "")).lines, std::vector<std::string>{"X120100007A8DY"});
    }
    {
        SetupFaults faults;
        faults.badChecksumCode = 0x02;
        SetupDvr dvr({SetupLayout::New, "", faults});
        // The sum is 7D; the switch makes it one too high, and only in frames with the chosen
        // code.
        EXPECT_EQ(read(dvr).front(), "X020100007A7EY");
        // The start answer 0x12 keeps its good checksum now, so the write goes through and only
        // its final answer, 17, is spoilt to 18.
        faults.badChecksumCode = 0x17;
        dvr.SetFaults(faults);
        dvr.Answer(StartFrame(0x11, ""));
        std::string all;
        for (const std::string& f : WritePackets(dvr.Image(), SetupLayout::New))
            all += f;
        EXPECT_EQ(dvr.Answer(all + "X16007A90Y").lines, std::vector<std::string>{"X1718Y"});
    }
    {
        SetupFaults faults;
        faults.dropPacket = 5;
        SetupDvr dvr({SetupLayout::New, "", faults});
        const auto lines = read(dvr);
        // 124 lines less the dropped packet. The numbers are not closed up: packet 4 is followed
        // directly by packet 6.
        ASSERT_EQ(lines.size(), 123u);
        EXPECT_EQ(ParseData(lines[5]).number, 4);
        EXPECT_EQ(ParseData(lines[6]).number, 6);
        // Clears dropPacket first, so the repeat is tested by itself.
        faults = {};
        faults.repeatPacket = 57;
        dvr.SetFaults(faults);
        const auto repeated = read(dvr);
        // The repeated packet takes the place of the next one: 57, 57, 59. Only a reader that
        // checks the numbers can notice that 58 is missing.
        ASSERT_EQ(repeated.size(), 124u) << "the count still matches";
        EXPECT_EQ(ParseData(repeated[58]).number, 57);
        EXPECT_EQ(ParseData(repeated[59]).number, 57);
        EXPECT_EQ(ParseData(repeated[60]).number, 59);
    }
    {
        SetupFaults faults;
        faults.silentCode = 0x30;
        faults.languages = "EK";
        SetupDvr dvr({SetupLayout::New, "", faults});
        // The silent flag tells the carrier to send nothing at all, which an empty list of lines
        // alone would not say.
        EXPECT_TRUE(dvr.Answer("X3030Y").silent);
        faults.silentCode.reset();
        dvr.SetFaults(faults);
        // The count follows the shortened list: 31 02 45 4B adds up to C3.
        EXPECT_EQ(dvr.Answer("X3030Y").lines, std::vector<std::string>{"X3102454BC3Y"});
    }
}

TEST(SetupDvrTest, AnswersOverHttp) {
    auto config = TestConfig();
    config.setup.password = "1234";
    config.commandLog = testing_support::MakeTempDir("setup-log") / "commands.log";
    auto sim = StartSimulator(config);

    // Sends one body on a connection of its own and returns the status with the rest of the
    // answer. The head has to be read first, as ReadToEnd takes whatever is left.
    const auto post = [&](const std::string& body) {
        TestConnection connection = TestConnection::Post(sim->Port(), body);
        const int status = connection.ReadHead();
        return std::make_pair(status, connection.ReadToEnd());
    };
    const std::string query = "MODE=5&OP=16&LEN=6&REQ=X3030Y";
    const std::string list = FrameOf({0x31, 6, 'E', 'K', 'J', 'S', 'G', 'F'});
    auto [status, body] = post(query);
    EXPECT_EQ(status, 200);
    // Over HTTP the answer lines stand between two marker lines, each ended by "\n".
    EXPECT_EQ(body, "<start>\n" + list + "\n<end>\n");

    const std::string start = StartFrame(0x01, "1234");
    std::tie(status, body) = post("MODE=5&OP=16&LEN=28&REQ=" + start);
    EXPECT_EQ(status, 200);
    // 124 lines of the read answer and the two markers.
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 126);
    EXPECT_EQ(body.rfind("<end>\n"), body.size() - 6);

    // LEN must be given and must equal the length of REQ, which is 6 for X3030Y.
    EXPECT_EQ(post("MODE=5&OP=16&LEN=7&REQ=X3030Y").first, 400);
    EXPECT_EQ(post("MODE=5&OP=16&REQ=X3030Y").first, 400);

    SetupFaults faults;
    faults.crlf = true;
    // The switches can be changed while the simulator runs and hold for the requests after that.
    sim->Setup().SetFaults(faults);
    EXPECT_EQ(post(query).second, "<start>\r\n" + list + "\r\n<end>\r\n");
    faults.silentCode = 0x30;
    sim->Setup().SetFaults(faults);
    TestConnection silent = TestConnection::Post(sim->Port(), query);
    EXPECT_TRUE(silent.StaysQuiet());

    // The start frame carries the DVR password: those bodies stay out of the log on disk.
    EXPECT_TRUE(sim->WaitForCommands(5, kPatience));
    // The list in memory still has the full start frame, so tests can check it; only the file
    // leaves it out.
    EXPECT_EQ(sim->CommandBodies().at(1), "MODE=5&OP=16&LEN=28&REQ=" + start);
    std::ifstream log(config.commandLog);
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // Nothing is written for the language queries either, though they carry no password.
    EXPECT_EQ(logged, "");
}

// The serial line: the test opens the device as the setup program does and speaks raw.
TEST(SetupDvrTest, AnswersOnAPseudoTerminal) {
    SetupDvr dvr({SetupLayout::Old, "", {}});
    SetupSerialLine line(dvr);
    std::string error;
    ASSERT_TRUE(line.Start(error)) << error;
    // O_NOCTTY keeps the device from becoming the controlling terminal of the test program.
    const int fd = ::open(line.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(fd, &raw), 0);
    // Raw mode switches off echo, line buffering and the translation of CR and LF. Without it the
    // bytes compared below could be changed on their way.
    cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);

    // Writes the bytes and reads until `expect` characters have come.
    const auto exchange = [&](const std::string& bytes, std::size_t expect) {
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        std::string got;
        // A terminal hands over its data in pieces of any size, so reading goes on until enough
        // has come. Each wait is limited to 20 seconds, and a timeout returns what there is, so
        // the comparison fails instead of hanging.
        while (got.size() < expect) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    };
    // LF, the frame, a zero byte; noise before it is passed over.
    const std::string list = "\n" + FrameOf({0x31, 6, 'E', 'K', 'J', 'S', 'G', 'F'}) + "\r\n";
    // The explicit length of 13 keeps the closing zero byte, which a plain string literal would
    // lose.
    EXPECT_EQ(exchange(std::string("noise\nX3030Y\0", 13), list.size()), list);
    // 17 characters are the LF, the 14 of the start answer, CR and LF. The data packets may follow
    // in the same read, so only the beginning is compared. The total of 113 is the one of the old
    // layout.
    const std::string read = exchange("\n" + StartFrame(0x01, "", 0xCC, 113) + std::string(1, '\0'), 17);
    EXPECT_EQ(read.substr(0, 17), "\nX020000007173Y\r\n");
    ::close(fd);
    line.Stop();
}

TEST(SetupDvrTest, CommandLine) {
    // The values of the bad checksum and silent switches are hex command codes, so "15" is 0x15;
    // the packet numbers are decimal, so "57" is 57.
    const CommandLine line = ParseCommandLine({"--serial", "--setup-layout", "old", "--setup-password", "1234",
                                               "--setup-languages", "EK", "--setup-refuse", "3",
                                               "--setup-refuse-count", "1", "--setup-bad-checksum", "15",
                                               "--setup-silent", "30", "--setup-drop-packet", "5",
                                               "--setup-repeat-packet", "57", "--setup-crlf"});
    ASSERT_EQ(line.error, "");
    EXPECT_TRUE(line.config.serial);
    const SetupConfig& setup = line.config.setup;
    EXPECT_EQ(setup.layout, SetupLayout::Old);
    EXPECT_EQ(setup.password, "1234");
    EXPECT_EQ(setup.faults.languages, "EK");
    EXPECT_EQ(setup.faults.refuseReason, 3);
    EXPECT_EQ(setup.faults.refuseCount, 1u);
    EXPECT_EQ(setup.faults.badChecksumCode, 0x15);
    EXPECT_EQ(setup.faults.silentCode, 0x30);
    EXPECT_EQ(setup.faults.dropPacket, 5);
    EXPECT_EQ(setup.faults.repeatPacket, 57);
    EXPECT_TRUE(setup.faults.crlf);
    // Each must leave an error: an unknown layout, a password of seven characters, a refusal
    // reason of 100, a command code of one digit and one that isn't hex, a negative packet number,
    // and a value for a switch that takes none.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--setup-layout", "mid"}, {"--setup-password", "1234567"},
          {"--setup-refuse", "100"}, {"--setup-bad-checksum", "1"}, {"--setup-silent", "XY"},
          {"--setup-drop-packet", "-1"}, {"--serial=yes"}})
        EXPECT_NE(ParseCommandLine(bad).error, "") << bad.front();
}

}  // namespace
