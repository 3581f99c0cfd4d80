/*
 * Checks how CutVideoClip splits an MPEG-2 video stream into separately sendable pictures, using
 * tiny streams built by hand. The builder functions each return one or more complete units
 * beginning with a start code, and Cat joins them into a stream. The first test follows a good
 * stream through the cut and compares the pieces with the units it was made from; the second goes
 * through a table of streams that must be refused with a message.
 */
#include "tools/dvr-sim/video_clip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace dvrsim;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Packs header fields with the most significant bit first, as MPEG headers need, since their
// fields do not line up with bytes.
class BitWriter {
public:
    void Put(unsigned value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            // A zero byte is added just when the last one is full, so bits not yet written stay 0.
            if (used_ % 8 == 0) {
                bytes_.push_back(0);
            }
            // Bit 7 is filled first: Put(5, 3) on an empty writer sets bits 7 and 5 and leaves
            // 0xA0.
            bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (((value >> i) & 1u) << (7 - used_ % 8)));
            ++used_;
        }
    }
    // The bit count is not reset, so a writer serves for one header; each builder makes its own.
    Bytes Take() { return std::exchange(bytes_, {}); }

private:
    Bytes bytes_;
    int used_ = 0;
};

Bytes Code(std::uint8_t code) { return {0, 0, 1, code}; }

Bytes SequenceHeader(int width, int height, unsigned rateCode) {
    BitWriter w;
    // The header has room for the low 12 bits of each size: 720 and 480 are 0x2D0 and 0x1E0 and
    // give the bytes 2D 01 E0. All fields together make 64 bits, so the header ends on a whole
    // byte.
    w.Put(static_cast<unsigned>(width & 0xFFF), 12);
    w.Put(static_cast<unsigned>(height & 0xFFF), 12);
    w.Put(2, 4);  // aspect
    w.Put(rateCode, 4);
    w.Put(0x3FFFF, 18);  // bit rate
    w.Put(1, 1);         // marker
    w.Put(112, 10);      // vbv buffer size
    w.Put(0, 3);         // constrained, no matrices
    Bytes out = Code(0xB3);
    const Bytes fields = w.Take();
    out.insert(out.end(), fields.begin(), fields.end());
    return out;
}

Bytes SequenceExtension(unsigned rateN, unsigned rateD) {
    BitWriter w;
    w.Put(1, 4);     // sequence extension
    w.Put(0x48, 8);  // main profile, main level
    w.Put(1, 1);     // progressive
    w.Put(1, 2);     // 4:2:0
    // The upper two bits of width, then of height; zero because the sizes used here fit in 12
    // bits.
    w.Put(0, 2);
    w.Put(0, 2);
    w.Put(0, 12);
    w.Put(1, 1);
    w.Put(0, 8);
    w.Put(0, 1);
    // Both parts of the rate factor are stored less one, so 0 and 2 mean 1/3.
    w.Put(rateN, 2);
    w.Put(rateD, 5);
    Bytes out = Code(0xB5);
    const Bytes fields = w.Take();
    out.insert(out.end(), fields.begin(), fields.end());
    return out;
}

Bytes Group() { return {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x00}; }

// A picture header of type 1 (I), 2 (P) or 3 (B), its coding extension and one slice whose
// bytes carry `tag` so that tests can tell pictures apart.
Bytes Picture(unsigned type, std::uint8_t tag) {
    BitWriter w;
    w.Put(tag, 10);  // temporal reference
    w.Put(type, 3);
    w.Put(0xFFFF, 16);
    w.Put(0, 3);
    Bytes out = Code(0x00);
    const Bytes fields = w.Take();
    out.insert(out.end(), fields.begin(), fields.end());
    const Bytes extension = {0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF3, 0x41, 0x80};
    out.insert(out.end(), extension.begin(), extension.end());
    // These are not real macroblocks, as the tests compare bytes and decode nothing. Use tags
    // other than 0, which could not be told from zero padding.
    const Bytes slice = {0, 0, 1, 0x01, tag, tag, tag};
    out.insert(out.end(), slice.begin(), slice.end());
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

bool StartsWith(const Bytes& data, const Bytes& prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

TEST(VideoClipTest, CutsAtPicturesAndPutsTheSequenceHeaderBeforeEveryIPicture) {
    const Bytes header = Cat({SequenceHeader(720, 480, 5), SequenceExtension(0, 2)});        // 30 x 1/3 = 10 per second
    const Bytes stream = Cat({header, Group(), Picture(1, 1), Picture(2, 2), Picture(3, 3),  //
                              Group(), Picture(1, 4), Picture(3, 5),                         //
                              Code(0xB7)});
    std::string error;
    const auto clip = CutVideoClip(stream, error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->width, 720);
    EXPECT_EQ(clip->height, 480);
    EXPECT_DOUBLE_EQ(clip->picturesPerSecond, 10.0);
    ASSERT_EQ(clip->pictures.size(), 5u);

    // The kind is the picture type less one: I, P and B give 0, 1 and 2.
    const std::uint8_t kinds[] = {0, 1, 2, 0, 2};
    for (std::size_t i = 0; i < 5; ++i) {
        const Bytes& data = clip->pictures[i].data;
        EXPECT_EQ(clip->pictures[i].kind, kinds[i]) << i;
        // Each piece must be filled up to a multiple of 32 bytes. A bare picture here is 4 + 4 + 9
        // + 7 = 24 bytes, so it needs at least 8 bytes of padding.
        EXPECT_EQ(data.size() % 32, 0u) << i;
        EXPECT_NE(data.size(), 0u);
    }
    // The first I picture keeps its own headers; the second gets the sequence header that the
    // stream gave only once, in front of its group header.
    EXPECT_TRUE(StartsWith(clip->pictures[0].data, Cat({header, Group(), Picture(1, 1)})));
    // Without the repeated header, a decoder that starts at this picture, or a loop that comes
    // back to it, would not know the picture size.
    EXPECT_TRUE(StartsWith(clip->pictures[3].data, Cat({header, Group(), Picture(1, 4)})));
    // Pictures that depend on others get no headers in front. Comparing prefixes leaves the
    // padding out of account.
    EXPECT_TRUE(StartsWith(clip->pictures[1].data, Picture(2, 2)));
    // The padding is zero stuffing, and the sequence end code is gone.
    const Bytes& last = clip->pictures[4].data;
    const Bytes picture = Picture(3, 5);
    EXPECT_TRUE(StartsWith(last, picture));
    // An end code left in the last piece would show up here as bytes other than zero.
    EXPECT_TRUE(std::all_of(last.begin() + static_cast<std::ptrdiff_t>(picture.size()), last.end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST(VideoClipTest, RefusesStreamsThatCannotPlayInALoop) {
    // This header alone is acceptable in size and rate, so the cases built on it fail for the
    // reason they name.
    const Bytes header = SequenceHeader(352, 240, 4);
    struct Case {
        const char* what;
        Bytes stream;
    };
    // The cut header has one byte after its start code where a full one has four. Rate code 0 is
    // forbidden by the standard.
    const Case cases[] = {
        {"empty", {}},
        {"no sequence header first", Cat({Group(), Picture(1, 1)})},
        {"no picture", header},
        {"a P picture first", Cat({header, Picture(2, 1), Picture(1, 2)})},
        {"a D picture", Cat({header, Picture(4, 1)})},
        {"a cut picture header", Cat({header, Bytes{0, 0, 1, 0x00, 0x01}})},
        {"a bad frame rate", Cat({SequenceHeader(352, 240, 0), Picture(1, 1)})},
    };
    for (const Case& c : cases) {
        // A new string for each case, so a message left by the previous one cannot satisfy the
        // check that a refusal explains itself.
        std::string error;
        EXPECT_FALSE(CutVideoClip(c.stream, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace
