#include "setup/link/command_frames.h"

#include <gtest/gtest.h>

#include <string>

using namespace setup;

TEST(CommandFrames, StartFrames) {
    struct Case {
        std::uint8_t command;
        const char* model;
        SettingsLayout layout;
        std::string password;
        const char* frame;
    };
    const Case cases[] = {
        {kCmdWriteStart, "4CH DVR", SettingsLayout::New, "324132", "X1100CC007A063332343133328CY"},
        {kCmdReadStart, "4CH DVR", SettingsLayout::New, "324132", "X0100CC007A063332343133327CY"},
        {kCmdWriteRetry, "4CH DVR", SettingsLayout::New, "324132", "X1400CC007A063332343133328FY"},
        {kCmdReadStart, "4CH DVR", SettingsLayout::Old, "324132", "X0100CC00710633323431333273Y"},
        {kCmdReadStart, "1CH DVR", SettingsLayout::New, "324132", "X0100C9007A0633323431333279Y"},
        {kCmdReadStart, "8CH DVR", SettingsLayout::New, "324132", "X010000007A06333234313332B0Y"},
        // A short password is padded with NULs: "00", adding nothing to the checksum.
        {kCmdWriteStart, "4CH DVR", SettingsLayout::New, "1234", "X1100CC007A0631323334000027Y"},
        {kCmdWriteStart, "4CH DVR", SettingsLayout::New, std::string(6, '\0'), "X1100CC007A060000000000005DY"},
    };
    for (const Case& c : cases) {
        const std::string frame = BuildStartFrame(c.command, c.model, c.layout, c.password);
        EXPECT_EQ(frame.size(), 28u);
        EXPECT_EQ(frame, c.frame) << int(c.command) << ' ' << c.model;
    }
}

TEST(CommandFrames, OtherFramesKovantSends) {
    EXPECT_EQ(BuildEndFrame(SettingsLayout::New), "X16007A90Y");
    EXPECT_EQ(BuildEndFrame(SettingsLayout::Old), "X16007187Y");
    EXPECT_EQ(kLanguageQueryFrame, "X3030Y");
    EXPECT_EQ(BuildDataPacketFrame(0x7A, ""), "X15007AY") << "past the used-up block";
    EXPECT_EQ(BuildDataPacketFrame(0x7B, ""), "X15007BY");
    EXPECT_EQ(SerialFrameBytes(kLanguageQueryFrame),
              (std::vector<std::uint8_t>{0x0A, 0x58, 0x33, 0x30, 0x33, 0x30, 0x59, 0x00}));
}

// Every kind of reply, read field by field, with its checksum rule.
TEST(CommandFrames, RepliesOfEveryKind) {
    {
        const Reply r = ParseReply("X120100007A8DY");
        EXPECT_EQ(r.code, kCmdWriteAccepted);
        EXPECT_TRUE(r.intact());
        const auto& f = std::get<AcceptedReply>(r.fields);
        EXPECT_EQ(f.generation, 1);
        EXPECT_EQ(f.spare, 0);
        EXPECT_EQ(f.packetCount, 122);
    }
    {
        const Reply r = ParseReply("X0200000071");  // no Y
        EXPECT_EQ(r.status, ReplyStatus::Malformed);
        const Reply old = ParseReply("X02000000717" "3Y");
        EXPECT_TRUE(old.intact());
        EXPECT_EQ(std::get<AcceptedReply>(old.fields).generation, 0);
        EXPECT_EQ(std::get<AcceptedReply>(old.fields).packetCount, 113);
    }
    {
        // A wrong checksum keeps the fields readable: a read switches to the announced
        // layout before it tests the checksum.
        const Reply r = ParseReply("X020500007A00Y");
        EXPECT_EQ(r.status, ReplyStatus::BadChecksum);
        EXPECT_EQ(std::get<AcceptedReply>(r.fields).generation, 5);
    }
    const std::pair<const char*, int> refusals[] = {
        {"X0301Y", 1}, {"X0302Y", 2}, {"X0309Y", 9}, {"X1301Y", 1}, {"X1303Y", 3}, {"X130AY", -1}, {"X1312Y", 12}};
    for (const auto& [text, reason] : refusals) {
        const Reply r = ParseReply(text);
        EXPECT_TRUE(r.intact()) << text << ": a refusal has no checksum";
        EXPECT_EQ(std::get<RefusedReply>(r.fields).reason, reason) << text;
    }
    {
        const Reply r = ParseReply("X05A1B258Y");
        EXPECT_EQ(r.code, kCmdReadEnd);
        EXPECT_TRUE(r.intact());
        EXPECT_EQ(std::get<ReadEndReply>(r.fields).first, 0xA1);
        EXPECT_EQ(std::get<ReadEndReply>(r.fields).second, 0xB2);
        EXPECT_EQ(ParseReply("X05A1B259Y").status, ReplyStatus::BadChecksum);
    }
    {
        const Reply r = ParseReply("X1500680C0004000101008FY");
        EXPECT_TRUE(r.intact());
        const auto& p = std::get<DataPacketReply>(r.fields);
        EXPECT_EQ(p.number, 104);
        EXPECT_EQ(p.offset, 0x0C00);
        EXPECT_EQ(p.data, (std::vector<std::uint8_t>{0, 1, 1, 0}));
        EXPECT_EQ(ParseReply("X1500680C0004000101008EY").status, ReplyStatus::BadChecksum);
    }
    {
        // A refusal with or without its checksum; its reason is decimal either way.
        const Reply bare = ParseReply("X1310Y");
        EXPECT_TRUE(bare.intact());
        EXPECT_EQ(std::get<RefusedReply>(bare.fields).reason, 10);
        const Reply summed = ParseReply("X131023Y");
        EXPECT_TRUE(summed.intact());
        EXPECT_EQ(std::get<RefusedReply>(summed.fields).reason, 10);
        EXPECT_EQ(ParseReply("X131024Y").status, ReplyStatus::BadChecksum);
        EXPECT_EQ(std::get<RefusedReply>(ParseReply("X031A1DY").fields).reason, -1);
    }
    // Checksum digits that are not hex digits make a wrong checksum, not a malformed reply.
    EXPECT_EQ(ParseReply("X120100007A?DY").status, ReplyStatus::BadChecksum);
    EXPECT_TRUE(ParseReply("X1717Y").intact());
    EXPECT_EQ(ParseReply("X1716Y").status, ReplyStatus::BadChecksum);
    EXPECT_TRUE(ParseReply("X1818Y").intact());
    EXPECT_EQ(ParseReply("X1817Y").status, ReplyStatus::BadChecksum);
    {
        const Reply r = ParseReply("X3102454BC3Y");
        EXPECT_TRUE(r.intact());
        EXPECT_EQ(std::get<LanguageListReply>(r.fields).letters, "EK");
        EXPECT_EQ(ParseReply("X3102454BC4Y").status, ReplyStatus::BadChecksum);
        const Reply none = ParseReply("X310031Y");
        EXPECT_TRUE(none.intact());
        EXPECT_EQ(std::get<LanguageListReply>(none.fields).letters, "");
    }
    {
        const Reply r = ParseReply("x120100007a8dy");
        EXPECT_FALSE(r.code.has_value()) << "a reply begins with an upper-case X";
        const Reply lower = ParseReply("X120100007a8dY");
        EXPECT_TRUE(lower.intact()) << "hex digits in either case";
    }
    {
        const Reply r = ParseReply("X9900Y");
        EXPECT_EQ(r.code, 0x99);
        EXPECT_EQ(r.status, ReplyStatus::Unknown);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(r.fields));
    }
}

// Malformed replies are refused before any field is read: they carry no fields and count
// as damaged, whatever their checksum would have said.
TEST(CommandFrames, MalformedRepliesAreRefused) {
    const char* cases[] = {
        "",
        "X",
        "Y",
        "XY",
        "X1",
        "X12Y",
        "X120100007A8D",           // no Y
        "X120100007A8DYY",         // one character too many
        "X120100007A8Y",           // one too few
        "X120100007A8D\rY",        // a stray character inside
        "X120100007A8DY\r",        // a stray character after the Y
        "X12010000-A8DY",          // not a hex digit
        "X1301",                   // refusal without Y
        "X13 1Y",                  // refusal with a blank
        "X13011Y",                 // refusal with half a checksum
        "X1301144Y",               // refusal with more than a checksum
        "X13 114Y",                // a blank in a refusal with a checksum
        "X1500680C0004000101008FFY",  // data one digit longer than its length field
        "X1500680C0005000101008FY",   // length field larger than the data
        "X1500680C00FFY",             // length field far beyond the text
        "X1500680C00",                // cut inside the header
        "X3103454BC3Y",               // three letters announced, two sent
        "X31ZZY",
        "X05A1B25Y",
        "X1717171Y",
    };
    for (const char* text : cases) {
        const Reply r = ParseReply(text);
        EXPECT_EQ(r.status, ReplyStatus::Malformed) << '"' << text << '"';
        EXPECT_FALSE(r.intact());
        EXPECT_TRUE(std::holds_alternative<std::monostate>(r.fields)) << '"' << text << '"';
    }
    // The code alone is read when it is there, so a handler can tell whose reply failed.
    EXPECT_EQ(ParseReply("X120100007A8D").code, kCmdWriteAccepted);
    EXPECT_FALSE(ParseReply("XZ2Y").code.has_value());
}
