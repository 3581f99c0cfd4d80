/*
 * Checks helpers for typed and stored values: which key codes a filter lets through, which texts
 * count as an IPv4 address, and how a 32-bit number becomes four bytes and back. The tests share
 * no state. Where a table drives a test, the failure message names the entry, so a new case needs
 * only a new row.
 */
#include "setup/link/value_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

using namespace setup;

namespace {

struct FilterCase {
    const char* name;
    std::function<bool(int)> filter;
    std::string admitted;  // besides Backspace
};

// Both ends are included. The last character must lie below the largest char value, or the loop
// condition would hold forever.
std::string Range(char first, char last) {
    std::string out;
    for (char c = first; c <= last; ++c)
        out.push_back(c);
    return out;
}

}  // namespace

// Each filter over every code a key press can deliver: exactly its own characters and
// Backspace pass; control characters, accented letters and out-of-range codes do not.
TEST(KeyFilters, AdmitExactlyTheirCharacters) {
    const std::string letters = Range('a', 'z') + Range('A', 'Z');
    const std::string digits = Range('0', '9');
    const FilterCase cases[] = {
        {"IsNameKey", IsNameKey, letters + digits + "-+=()/.#$_@; "},
        {"IsDigitKey", IsDigitKey, digits},
        {"IsIpKey", IsIpKey, digits + "."},
        {"IsPasswordDigitKey", IsPasswordDigitKey, "1234"},
    };
    for (const FilterCase& c : cases) {
        EXPECT_TRUE(c.filter(8)) << c.name << " must admit Backspace";
        // Starts below zero and runs well past one byte, so a filter that looks only at the low
        // byte of its argument is caught.
        for (int code = -1; code <= 0x2FF; ++code) {
            if (code == 8)
                continue;
            // The range test must come before the cast: code 0x131 would narrow to 0x31, the digit
            // 1, and be expected to pass.
            const bool expected = code > 0 && code < 128 && c.admitted.find(static_cast<char>(code)) != std::string::npos;
            EXPECT_EQ(c.filter(code), expected) << c.name << " code " << code;
        }
    }
}

TEST(IsValidIpAddress, AcceptsDottedQuadsOnly) {
    // Leading zeros pass up to three digits, so 002 is accepted, while 0001 fails on length
    // although its value is 1.
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"192.168.1.200", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"01.002.3.4", true},
        {"192.168.1", false},
        {"1.2.3.4.5", false},
        {"1..2.3", false},
        {"256.1.1.1", false},
        {"1000.1.1.1", false},
        {"0001.1.1.1", false},
        {"1.2.3.", false},
        {".1.2.3", false},
        {"1.2.3.4.", false},
        {"1.2.3.x", false},
        {"1.2.3.-4", false},
        {" 1.2.3.4", false},
        {"...", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(IsValidIpAddress(text), valid) << '"' << text << '"';
}

TEST(IsValidIpAddress, ParsedBytesKeepWrittenOrder) {
    EXPECT_EQ(ParseIpv4("192.168.1.200"), (Ipv4{0xC0, 0xA8, 0x01, 0xC8}));
    EXPECT_EQ(ParseIpv4("01.002.3.4"), (Ipv4{1, 2, 3, 4}));
    EXPECT_FALSE(ParseIpv4("").has_value()) << "the empty text is valid but holds no address";
    EXPECT_EQ(DottedIpv4({192, 168, 1, 200}), "192.168.1.200");
    EXPECT_EQ(DottedIpv4({0, 0, 0, 0}), "0.0.0.0");
}

TEST(LongToBytes, BigEndianBothWays) {
    const std::pair<std::uint32_t, std::array<std::uint8_t, 4>> cases[] = {
        {80, {0x00, 0x00, 0x00, 0x50}},
        {7100, {0x00, 0x00, 0x1B, 0xBC}},
        {9999, {0x00, 0x00, 0x27, 0x0F}},
        {0x01020304, {0x01, 0x02, 0x03, 0x04}},
        {0, {0, 0, 0, 0}},
    };
    for (const auto& [value, bytes] : cases) {
        // Filled with a value no case expects, so a byte left unwritten shows up, even where zero
        // is due as in the first three bytes of 80.
        std::array<std::uint8_t, 4> written{0xEE, 0xEE, 0xEE, 0xEE};
        LongToBytes(value, written);
        EXPECT_EQ(written, bytes) << value;
        EXPECT_EQ(BytesToLong(bytes), value);
    }
}

// A port field from a file or the DVR may have its top bit set; it reads as a large
// unsigned number, never a negative one, and survives a round trip.
TEST(LongToBytes, TopBitReadsUnsigned) {
    // The first byte is the highest: 0x80 here stands for 2147483648, and the last byte adds 1.
    const std::array<std::uint8_t, 4> high{0x80, 0x00, 0x00, 0x01};
    EXPECT_EQ(BytesToLong(high), 0x80000001u);
    const std::array<std::uint8_t, 4> all{0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(BytesToLong(all), 0xFFFFFFFFu);
    std::array<std::uint8_t, 4> back{};
    LongToBytes(BytesToLong(all), back);
    EXPECT_EQ(back, all);
}
