/*
 * Turns lists of MPEG-2 code words, written as strings of '0' and '1', into the lookup tables that
 * the header's inline functions index with the next bits of the stream. The generic builder fills
 * a root table and appends sub-tables for codes longer than the root. The two main coefficient
 * tables are also derived in a word form, with the sign bit folded into the code, and in a pair
 * form that resolves up to two coefficients at once. A single static object builds everything on
 * the first call of Tables() and owns the memory; the tables handed out are plain pointers into
 * its vectors, so those vectors must not change afterwards.
 */
#include "media/decoder/vlc_tables.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace media::decoder {
namespace {

// The view owns no text: it refers either to a string literal or to a string in the storage passed
// to SignedCodes, which must outlive the Code.
struct Code {
    std::string_view bits;  // '0' and '1'
    int value;
};

// Builds a two-level lookup for a prefix-free code set into `out`.
template <typename Codes>
VlcTable BuildFrom(std::vector<VlcEntry>& out, int rootBits, const Codes& codes) {
    // Any earlier content is dropped. Entries that no code claims keep length 0, which is how a
    // lookup reports an invalid pattern.
    out.assign(size_t{1} << rootBits, VlcEntry{0, 0});
    // Longest code per root prefix that needs a sub-table.
    std::vector<int> subBits(out.size(), 0);
    // The first pass only measures. A sub-table's size depends on the longest code sharing its
    // prefix, so the sizes must be known before any long code can be placed.
    for (const Code& c : codes) {
        const int len = static_cast<int>(c.bits.size());
        if (len <= rootBits)
            continue;
        unsigned prefix = 0;
        for (int i = 0; i < rootBits; ++i)
            prefix = prefix << 1 | (c.bits[i] == '1');
        if (len - rootBits > subBits[prefix])
            subBits[prefix] = len - rootBits;
    }
    // Sub-tables are laid out behind the root in prefix order. For dctNext with 9 root bits,
    // prefix 0 needs 7 more bits and starts at 512, prefix 1 needs 4 and starts at 512 + 128 =
    // 640, and the whole table ends at 680 entries.
    for (size_t prefix = 0; prefix < subBits.size(); ++prefix) {
        if (!subBits[prefix])
            continue;
        // The current size is the new sub-table's start, so it has to be read before the resize
        // below. Being an int16_t, the start must stay below 32768. The negative length is what
        // sends LookupVlc to the second index.
        out[prefix] = VlcEntry{static_cast<int16_t>(out.size()), static_cast<int8_t>(-subBits[prefix])};
        out.resize(out.size() + (size_t{1} << subBits[prefix]), VlcEntry{0, 0});
    }
    // The second pass writes the codes and relies on the set being prefix-free: a short code that
    // was also the start of a long one would overwrite the link to its sub-table.
    for (const Code& c : codes) {
        const int len = static_cast<int>(c.bits.size());
        unsigned code = 0;
        for (char ch : c.bits)
            code = code << 1 | (ch == '1');
        const VlcEntry entry{static_cast<int16_t>(c.value), static_cast<int8_t>(len)};
        if (len <= rootBits) {
            // A short code owns every root index that begins with it, whatever bits follow. With 9
            // root bits, "011" is 3, so it fills 3 << 6 = 192 up to 255, 64 entries in all.
            const unsigned first = code << (rootBits - len);
            for (unsigned i = 0; i < (1u << (rootBits - len)); ++i)
                out[first + i] = entry;
        } else {
            const unsigned prefix = code >> (len - rootBits);
            // The link written during layout gives the sub-table's index width, which can be
            // larger than this code needs.
            const int extra = -out[prefix].length;
            const unsigned rest = code & ((1u << (len - rootBits)) - 1);
            // Same replication inside the sub-table. The 14-bit code "00000000011111" with 9 root
            // bits has prefix 0 and rest 31; the sub-table is indexed by 7 bits, so it fills 31 <<
            // 2 = 124 up to 127, counted from the sub-table's start. The stored length is the full
            // 14, not the 5 bits left after the root.
            const unsigned first = rest << (extra - (len - rootBits));
            for (unsigned i = 0; i < (1u << (extra - (len - rootBits))); ++i)
                out[out[prefix].value + first + i] = entry;
        }
    }
    // The result borrows the vector's memory: it is valid only while `out` lives and is not
    // resized or reassigned.
    return VlcTable{out.data(), rootBits};
}

// A braced list cannot be deduced for BuildFrom's template parameter, so this overload-free
// wrapper names the list type for the literal tables.
VlcTable Build(std::vector<VlcEntry>& out, int rootBits, std::initializer_list<Code> codes) {
    return BuildFrom(out, rootBits, codes);
}

// The coefficients listed here have a level of at least 1, so their values start at 128 and cannot
// collide with the markers 126 (escape) and 127 (end of block). Dct(1, 1) is 1 | 128 = 129.
constexpr int Dct(int run, int level) { return run | level << 7; }

// It must also fit VlcEntry's int16_t: the largest level listed is 40, or 5120 after the shift,
// and adding 16384 still stays below 32768.
constexpr int kNegative = 1 << 14;  // above any run | level << 7: a coefficient with its sign bit 1

// A coefficient table's codes with the sign bit appended to each coefficient code; the
// strings live in `storage`.
std::vector<Code> SignedCodes(std::initializer_list<Code> codes, std::vector<std::string>& storage) {
    // The codes returned hold views into these strings, so the vector must never reallocate while
    // it is filled; a moved short string would leave its view dangling. Two strings per code is
    // the upper limit. The caller has to keep `storage` alive as long as it uses the result.
    storage.reserve(2 * codes.size());
    std::vector<Code> signedCodes;
    for (const Code& c : codes) {
        // End of block and escape carry no sign bit, so they pass through with their literal text.
        if (c.value == kDctEndOfBlock || c.value == kDctEscape) {
            signedCodes.push_back(c);
            continue;
        }
        for (const int sign : {0, 1}) {
            storage.push_back(std::string(c.bits) + (sign ? '1' : '0'));
            // The view has to be taken from the stored string, not from the temporary that was
            // concatenated for it. "011" with run 1 and level 1 becomes "0110" with 129 and "0111"
            // with 129 | 16384.
            signedCodes.push_back(Code{storage.back(), c.value | (sign ? kNegative : 0)});
        }
    }
    return signedCodes;
}

// The code at the top of the `width` bits of `pattern` (MSB first), if one lies within them.
const Code* CodeAt(const std::vector<Code>& codes, unsigned pattern, int width) {
    // A linear search is enough because it runs only while the tables are built. In a prefix-free
    // set at most one code can match, so the order of the list does not matter.
    for (const Code& c : codes) {
        const int len = static_cast<int>(c.bits.size());
        // A code cut off by the window's end must not match, since its remaining bits are unknown;
        // this also keeps the shift below from going negative.
        if (len > width)
            continue;
        unsigned code = 0;
        for (char ch : c.bits)
            code = code << 1 | (ch == '1');
        if (pattern >> (width - len) == code)
            return &c;
    }
    return nullptr;
}

// The pair form of a coefficient table (see DctPair).
std::vector<DctPair> DctPairs(std::initializer_list<Code> codes) {
    std::vector<std::string> storage;
    const std::vector<Code> signedCodes = SignedCodes(codes, storage);
    auto isCoefficient = [](const Code* c) { return c && c->value != kDctEndOfBlock && c->value != kDctEscape; };
    std::vector<DctPair> pairs(size_t{1} << kDctPairBits, DctPair{});
    // Each 11-bit window is decoded in advance. In table zero, a window starting 110 0111 holds
    // run 0, level 1 and then run 1, level -1: bits = 7, run1 = 1, level1 = 1, run2 = 2, level2 =
    // -1.
    for (unsigned pattern = 0; pattern < pairs.size(); ++pattern) {
        const Code* first = CodeAt(signedCodes, pattern, kDctPairBits);
        // The entry stays zeroed, and its `bits` of 0 is the signal to use the word table.
        if (!isCoefficient(first))
            continue;  // end of block, escape or a long code: the word table decides
        const int len1 = static_cast<int>(first->bits.size());
        const int value1 = first->value & (kNegative - 1);
        // Levels fit int8_t because only codes of at most 10 bits plus sign reach this point; the
        // largest level among them is 15, in table one.
        auto signedLevel = [](const Code* c) {
            const int level = DctLevel(int16_t(c->value & (kNegative - 1)));
            return static_cast<int8_t>(c->value & kNegative ? -level : level);
        };
        DctPair& e = pairs[pattern];
        e.bits = static_cast<uint8_t>(len1);
        e.run1 = static_cast<uint8_t>(DctRun(int16_t(value1)) + 1);
        e.level1 = signedLevel(first);
        e.level2 = e.level1;  // without a second code the first one is stored again, to the same place
        const int rest = kDctPairBits - len1;
        // The mask removes the first code, leaving `rest` bits as a narrower window. If the first
        // code used all 11 bits there is nothing left to search.
        const Code* second = rest > 0 ? CodeAt(signedCodes, pattern & ((1u << rest) - 1), rest) : nullptr;
        if (isCoefficient(second)) {
            const int value2 = second->value & (kNegative - 1);
            e.bits = static_cast<uint8_t>(len1 + second->bits.size());
            e.run2 = static_cast<uint8_t>(DctRun(int16_t(value2)) + 1);
            e.level2 = signedLevel(second);
        } else if (second && second->value == kDctEndOfBlock) {
            // The end-of-block bits are consumed together with the coefficient: in table zero a
            // window starting 110 10 gives bits = 5 and run2 = 128. Real run2 values are far
            // smaller than 128 here, so the marker is unambiguous. An escape or an incomplete code
            // in second place changes nothing, and is left for the next lookup.
            e.bits = static_cast<uint8_t>(len1 + second->bits.size());
            e.run2 = kDctPairEnd;
        }
    }
    return pairs;
}

// The word form of a coefficient table (see DctIsSpecial): each coefficient code is looked
// up together with its sign bit.
std::vector<uint32_t> DctWords(std::initializer_list<Code> codes) {
    std::vector<std::string> storage;
    const std::vector<Code> signedCodes = SignedCodes(codes, storage);
    std::vector<VlcEntry> entries;
    // The codes are one bit longer than in the plain tables, hence the root of 10 bits instead of
    // 9: codes of up to 9 bits plus sign still take one lookup.
    BuildFrom(entries, kDctWordRootBits, signedCodes);
    std::vector<uint32_t> words(entries.size());
    // Leaves bits 8-15 at 0, which is what marks the word as special; a coefficient stores run + 1
    // there and so is never 0. The start has 14 bits, so a sub-table must begin below 16384.
    const auto special = [](uint32_t kind, int bits, int start = 0) {
        return static_cast<uint32_t>(bits) | kind << 16 | static_cast<uint32_t>(start) << 18;
    };
    // Words keep the index of the entry they come from, so sub-table starts remain valid without
    // adjustment.
    for (size_t i = 0; i < entries.size(); ++i) {
        const VlcEntry e = entries[i];
        if (e.length < 0) {
            words[i] = special(kDctSpecialSubTable, -e.length, e.value);
        } else if (e.length == 0) {
            // This test must come before those on the value: an unused entry has value 0, and only
            // its length tells it from a code.
            words[i] = special(kDctSpecialNoCode, 0);
        } else if (e.value == kDctEndOfBlock) {
            words[i] = special(kDctSpecialEndOfBlock, e.length);
        } else if (e.value == kDctEscape) {
            words[i] = special(kDctSpecialEscape, e.length);
        } else {
            const int value = e.value & (kNegative - 1);
            // Run 1, level -1 with the code "0111" gives 4 | 2 << 8 | 1 << 16 | 1 << 31 =
            // 0x80010204. The sign is kept apart from the magnitude instead of storing a negative
            // level.
            words[i] = static_cast<uint32_t>(e.length) | static_cast<uint32_t>(DctRun(int16_t(value)) + 1) << 8 |
                       static_cast<uint32_t>(DctLevel(int16_t(value))) << 16 | (e.value & kNegative ? 1u << 31 : 0u);
        }
    }
    return words;
}

// Codes shared by both coefficient tables (the sign bit is not part of them). Table one
// leaves unused the long codes of table zero whose pairs it moved to short codes.
#define KTR_DCT_LONG_CODES                                                                     \
    {"000000011111", Dct(17, 1)}, {"000000011010", Dct(18, 1)}, {"000000011001", Dct(19, 1)},  \
    {"000000010111", Dct(20, 1)}, {"000000010110", Dct(21, 1)}, {"000000011100", Dct(3, 3)},   \
    {"000000010010", Dct(4, 3)}, {"000000011110", Dct(6, 2)}, {"000000010101", Dct(7, 2)},     \
    {"000000010001", Dct(8, 2)},                                                               \
    {"0000000010110", Dct(1, 6)}, {"0000000010101", Dct(1, 7)}, {"0000000010100", Dct(2, 5)},  \
    {"0000000010011", Dct(3, 4)}, {"0000000010010", Dct(5, 3)}, {"0000000010001", Dct(9, 2)},  \
    {"0000000010000", Dct(10, 2)}, {"0000000011111", Dct(22, 1)},                              \
    {"0000000011110", Dct(23, 1)}, {"0000000011101", Dct(24, 1)},                              \
    {"0000000011100", Dct(25, 1)}, {"0000000011011", Dct(26, 1)},                              \
    {"00000000011111", Dct(0, 16)}, {"00000000011110", Dct(0, 17)},                            \
    {"00000000011101", Dct(0, 18)}, {"00000000011100", Dct(0, 19)},                            \
    {"00000000011011", Dct(0, 20)}, {"00000000011010", Dct(0, 21)},                            \
    {"00000000011001", Dct(0, 22)}, {"00000000011000", Dct(0, 23)},                            \
    {"00000000010111", Dct(0, 24)}, {"00000000010110", Dct(0, 25)},                            \
    {"00000000010101", Dct(0, 26)}, {"00000000010100", Dct(0, 27)},                            \
    {"00000000010011", Dct(0, 28)}, {"00000000010010", Dct(0, 29)},                            \
    {"00000000010001", Dct(0, 30)}, {"00000000010000", Dct(0, 31)},                            \
    {"000000000011000", Dct(0, 32)}, {"000000000010111", Dct(0, 33)},                          \
    {"000000000010110", Dct(0, 34)}, {"000000000010101", Dct(0, 35)},                          \
    {"000000000010100", Dct(0, 36)}, {"000000000010011", Dct(0, 37)},                          \
    {"000000000010010", Dct(0, 38)}, {"000000000010001", Dct(0, 39)},                          \
    {"000000000010000", Dct(0, 40)}, {"000000000011111", Dct(1, 8)},                           \
    {"000000000011110", Dct(1, 9)}, {"000000000011101", Dct(1, 10)},                           \
    {"000000000011100", Dct(1, 11)}, {"000000000011011", Dct(1, 12)},                          \
    {"000000000011010", Dct(1, 13)}, {"000000000011001", Dct(1, 14)},                          \
    {"0000000000010011", Dct(1, 15)}, {"0000000000010010", Dct(1, 16)},                        \
    {"0000000000010001", Dct(1, 17)}, {"0000000000010000", Dct(1, 18)},                        \
    {"0000000000010100", Dct(6, 3)}, {"0000000000011010", Dct(11, 2)},                         \
    {"0000000000011001", Dct(12, 2)}, {"0000000000011000", Dct(13, 2)},                        \
    {"0000000000010111", Dct(14, 2)}, {"0000000000010110", Dct(15, 2)},                        \
    {"0000000000010101", Dct(16, 2)}, {"0000000000011111", Dct(27, 1)},                        \
    {"0000000000011110", Dct(28, 1)}, {"0000000000011101", Dct(29, 1)},                        \
    {"0000000000011100", Dct(30, 1)}, {"0000000000011011", Dct(31, 1)}

// Table zero from its third code on, without the first-coefficient and end-of-block forms.
#define KTR_DCT_TABLE_ZERO_BODY                                                                \
    {"011", Dct(1, 1)}, {"0100", Dct(0, 2)}, {"0101", Dct(2, 1)}, {"00101", Dct(0, 3)},         \
    {"00111", Dct(3, 1)}, {"00110", Dct(4, 1)}, {"000110", Dct(1, 2)}, {"000111", Dct(5, 1)},   \
    {"000101", Dct(6, 1)}, {"000100", Dct(7, 1)}, {"0000110", Dct(0, 4)},                      \
    {"0000100", Dct(2, 2)}, {"0000111", Dct(8, 1)}, {"0000101", Dct(9, 1)},                    \
    {"000001", kDctEscape}, {"00100110", Dct(0, 5)}, {"00100001", Dct(0, 6)},                  \
    {"00100101", Dct(1, 3)}, {"00100100", Dct(3, 2)}, {"00100111", Dct(10, 1)},                \
    {"00100011", Dct(11, 1)}, {"00100010", Dct(12, 1)}, {"00100000", Dct(13, 1)},              \
    {"0000001010", Dct(0, 7)}, {"0000001100", Dct(1, 4)}, {"0000001011", Dct(2, 3)},           \
    {"0000001111", Dct(4, 2)}, {"0000001001", Dct(5, 2)}, {"0000001110", Dct(14, 1)},          \
    {"0000001101", Dct(15, 1)}, {"0000001000", Dct(16, 1)}, {"000000011101", Dct(0, 8)},       \
    {"000000011000", Dct(0, 9)}, {"000000010011", Dct(0, 10)}, {"000000010000", Dct(0, 11)},   \
    {"000000011011", Dct(1, 5)}, {"000000010100", Dct(2, 4)}, {"0000000011010", Dct(0, 12)},  \
    {"0000000011001", Dct(0, 13)}, {"0000000011000", Dct(0, 14)},                              \
    {"0000000010111", Dct(0, 15)}, KTR_DCT_LONG_CODES

// Table one (intra_vlc_format 1).
#define KTR_DCT_TABLE_ONE_CODES \
    {"0110", kDctEndOfBlock}, {"10", Dct(0, 1)}, {"010", Dct(1, 1)}, {"110", Dct(0, 2)}, \
    {"00101", Dct(2, 1)}, {"0111", Dct(0, 3)}, {"00111", Dct(3, 1)}, {"000110", Dct(4, 1)}, \
    {"00110", Dct(1, 2)}, {"000111", Dct(5, 1)}, {"0000110", Dct(6, 1)}, \
    {"0000100", Dct(7, 1)}, {"11100", Dct(0, 4)}, {"0000111", Dct(2, 2)}, \
    {"0000101", Dct(8, 1)}, {"1111000", Dct(9, 1)}, {"000001", kDctEscape}, \
    {"11101", Dct(0, 5)}, {"000101", Dct(0, 6)}, {"1111001", Dct(1, 3)}, \
    {"00100110", Dct(3, 2)}, {"1111010", Dct(10, 1)}, {"00100001", Dct(11, 1)}, \
    {"00100101", Dct(12, 1)}, {"00100100", Dct(13, 1)}, {"000100", Dct(0, 7)}, \
    {"00100111", Dct(1, 4)}, {"11111100", Dct(2, 3)}, {"11111101", Dct(4, 2)}, \
    {"000000100", Dct(5, 2)}, {"000000101", Dct(14, 1)}, {"000000111", Dct(15, 1)}, \
    {"0000001101", Dct(16, 1)}, {"1111011", Dct(0, 8)}, {"1111100", Dct(0, 9)}, \
    {"00100011", Dct(0, 10)}, {"00100010", Dct(0, 11)}, {"00100000", Dct(1, 5)}, \
    {"0000001100", Dct(2, 4)}, {"11111010", Dct(0, 12)}, {"11111011", Dct(0, 13)}, \
    {"11111110", Dct(0, 14)}, {"11111111", Dct(0, 15)}, KTR_DCT_LONG_CODES

// Owns the memory behind `tables`. A copy would be wrong to use on its own, since its pointers
// would still lead to the original's vectors; Tables() constructs the one instance in place and
// hands out only a const reference.
struct Storage {
    std::vector<VlcEntry> mba, mbI, mbP, mbB, cbp, motion, dcLuma, dcChroma, first, next, alt;
    std::vector<uint32_t> nextWords, altWords;
    std::vector<DctPair> nextPairs, altPairs;
    VlcTables tables;

    Storage() {
        VlcTables& t = tables;
        // From here to dcSizeChroma the root is as wide as the longest code, so these tables have
        // no sub-tables and a single index decides.
        t.macroblockAddressIncrement = Build(mba, 11, {
            {"1", 1}, {"011", 2}, {"010", 3}, {"0011", 4}, {"0010", 5}, {"00011", 6}, {"00010", 7},
            {"0000111", 8}, {"0000110", 9}, {"00001011", 10}, {"00001010", 11}, {"00001001", 12},
            {"00001000", 13}, {"00000111", 14}, {"00000110", 15}, {"0000010111", 16},
            {"0000010110", 17}, {"0000010101", 18}, {"0000010100", 19}, {"0000010011", 20},
            {"0000010010", 21}, {"00000100011", 22}, {"00000100010", 23}, {"00000100001", 24},
            {"00000100000", 25}, {"00000011111", 26}, {"00000011110", 27}, {"00000011101", 28},
            {"00000011100", 29}, {"00000011011", 30}, {"00000011010", 31}, {"00000011001", 32},
            {"00000011000", 33}, {"00000001111", kMbaStuffing}, {"00000001000", kMbaEscape}});
        t.macroblockTypeI = Build(mbI, 2, {{"1", kMbIntra}, {"01", kMbIntra | kMbQuant}});
        t.macroblockTypeP = Build(mbP, 6, {
            {"1", kMbForward | kMbPattern}, {"01", kMbPattern}, {"001", kMbForward},
            {"00011", kMbIntra}, {"00010", kMbQuant | kMbForward | kMbPattern},
            {"00001", kMbQuant | kMbPattern}, {"000001", kMbQuant | kMbIntra}});
        t.macroblockTypeB = Build(mbB, 6, {
            {"10", kMbForward | kMbBackward}, {"11", kMbForward | kMbBackward | kMbPattern},
            {"010", kMbBackward}, {"011", kMbBackward | kMbPattern}, {"0010", kMbForward},
            {"0011", kMbForward | kMbPattern}, {"00011", kMbIntra},
            {"00010", kMbQuant | kMbForward | kMbBackward | kMbPattern},
            {"000011", kMbQuant | kMbForward | kMbPattern},
            {"000010", kMbQuant | kMbBackward | kMbPattern}, {"000001", kMbQuant | kMbIntra}});
        // Value 0 is a real result here, for the code "000000001". A missing code must therefore
        // be recognised by length 0, not by its value; the same holds for motionCode and the DC
        // size tables.
        t.codedBlockPattern = Build(cbp, 9, {
            {"111", 60}, {"1101", 4}, {"1100", 8}, {"1011", 16}, {"1010", 32}, {"10011", 12},
            {"10010", 48}, {"10001", 20}, {"10000", 40}, {"01111", 28}, {"01110", 44},
            {"01101", 52}, {"01100", 56}, {"01011", 1}, {"01010", 61}, {"01001", 2},
            {"01000", 62}, {"001111", 24}, {"001110", 36}, {"001101", 3}, {"001100", 63},
            {"0010111", 5}, {"0010110", 9}, {"0010101", 17}, {"0010100", 33}, {"0010011", 6},
            {"0010010", 10}, {"0010001", 18}, {"0010000", 34}, {"00011111", 7}, {"00011110", 11},
            {"00011101", 19}, {"00011100", 35}, {"00011011", 13}, {"00011010", 49},
            {"00011001", 21}, {"00011000", 41}, {"00010111", 14}, {"00010110", 50},
            {"00010101", 22}, {"00010100", 42}, {"00010011", 15}, {"00010010", 51},
            {"00010001", 23}, {"00010000", 43}, {"00001111", 25}, {"00001110", 37},
            {"00001101", 26}, {"00001100", 38}, {"00001011", 29}, {"00001010", 45},
            {"00001001", 53}, {"00001000", 57}, {"00000111", 30}, {"00000110", 46},
            {"00000101", 54}, {"00000100", 58}, {"000000111", 31}, {"000000110", 47},
            {"000000101", 55}, {"000000100", 59}, {"000000011", 27}, {"000000010", 39},
            {"000000001", 0}});
        t.motionCode = Build(motion, 10, {
            {"1", 0}, {"01", 1}, {"001", 2}, {"0001", 3}, {"000011", 4}, {"0000101", 5},
            {"0000100", 6}, {"0000011", 7}, {"000001011", 8}, {"000001010", 9}, {"000001001", 10},
            {"0000010001", 11}, {"0000010000", 12}, {"0000001111", 13}, {"0000001110", 14},
            {"0000001101", 15}, {"0000001100", 16}});
        t.dcSizeLuma = Build(dcLuma, 9, {
            {"100", 0}, {"00", 1}, {"01", 2}, {"101", 3}, {"110", 4}, {"1110", 5}, {"11110", 6},
            {"111110", 7}, {"1111110", 8}, {"11111110", 9}, {"111111110", 10}, {"111111111", 11}});
        t.dcSizeChroma = Build(dcChroma, 10, {
            {"00", 0}, {"01", 1}, {"10", 2}, {"110", 3}, {"1110", 4}, {"11110", 5}, {"111110", 6},
            {"1111110", 7}, {"11111110", 8}, {"111111110", 9}, {"1111111110", 10},
            {"1111111111", 11}});
        // Run 0, level 1 is the single bit "1" here and fills 256 of the 512 root entries. dctNext
        // splits that range between end of block, "10", and the same coefficient as "11", 128
        // entries each.
        t.dctFirst = Build(first, kDctRootBits, {{"1", Dct(0, 1)}, KTR_DCT_TABLE_ZERO_BODY});
        t.dctNext = Build(next, kDctRootBits, {{"10", kDctEndOfBlock}, {"11", Dct(0, 1)}, KTR_DCT_TABLE_ZERO_BODY});
        t.dctIntraAlt = Build(alt, kDctRootBits, {KTR_DCT_TABLE_ONE_CODES});
        // The word and pair forms must be built from the same code list as their plain table,
        // because the pair form hands the codes it cannot resolve to the word form. The pointers
        // are taken only after each vector has received its final content.
        nextWords = DctWords({{"10", kDctEndOfBlock}, {"11", Dct(0, 1)}, KTR_DCT_TABLE_ZERO_BODY});
        altWords = DctWords({KTR_DCT_TABLE_ONE_CODES});
        t.dctWordsNext = nextWords.data();
        t.dctWordsIntraAlt = altWords.data();
        nextPairs = DctPairs({{"10", kDctEndOfBlock}, {"11", Dct(0, 1)}, KTR_DCT_TABLE_ZERO_BODY});
        altPairs = DctPairs({KTR_DCT_TABLE_ONE_CODES});
        t.dctPairsNext = nextPairs.data();
        t.dctPairsIntraAlt = altPairs.data();
    }
};

}  // namespace

// The first call pays for the whole build; later calls only return the reference, which stays
// valid until static objects are destroyed at program exit.
const VlcTables& Tables() {
    static const Storage storage;
    return storage.tables;
}

}  // namespace media::decoder
