#include "media/audio/alaw.h"

#include <gtest/gtest.h>

using media::ALawToLinear;

namespace {

// G.711's decision values written the other way round: a code names a segment e and a
// step m, and decodes to the middle of its interval, (2m + 1) x 8 in segment 0 and
// (2m + 33) x 2^(e + 2) above it. Even bits are inverted on the wire; bit 7 set is positive.
int Reference(std::uint8_t code) {
    const int a = code ^ 0x55;
    const int e = (a >> 4) & 7;
    const int m = a & 0x0F;
    const int magnitude = e == 0 ? (2 * m + 1) * 8 : (2 * m + 33) << (e + 2);
    return (a & 0x80) ? magnitude : -magnitude;
}

}  // namespace

TEST(ALawToLinear, KnownCodes) {
    struct Case {
        std::uint8_t code;
        int sample;
    } const cases[] = {
        {0xD5, 8}, {0x55, -8}, {0xAA, 32256}, {0x2A, -32256},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ALawToLinear(c.code), c.sample) << std::hex << int(c.code);
}

TEST(ALawToLinear, EveryCodeAgreesWithTheSegmentFormula) {
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(ALawToLinear(static_cast<std::uint8_t>(code)), Reference(static_cast<std::uint8_t>(code)))
            << "code " << code;
}

TEST(ExpandALaw, WritesLittleEndianSamples) {
    const std::uint8_t codes[] = {0xD5, 0x2A};
    std::uint8_t pcm[4] = {};
    media::ExpandALaw(codes, 2, pcm);
    EXPECT_EQ(pcm[0], 0x08);
    EXPECT_EQ(pcm[1], 0x00);
    // -32256 = 0x8200
    EXPECT_EQ(pcm[2], 0x00);
    EXPECT_EQ(pcm[3], 0x82);
}
