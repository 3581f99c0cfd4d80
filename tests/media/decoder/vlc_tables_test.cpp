// The coefficient tables: the pair lookup against the word table built from the same codes.
#include "media/decoder/vlc_tables.h"

#include <gtest/gtest.h>

#include <random>

namespace decoder_test {
namespace {

using namespace media::decoder;

// One code at the top of the window through the word table.
struct WordCode {
    bool special;  // end of block, escape or no code
    bool endOfBlock;
    int bits, runPlusOne, level;  // level signed
};

WordCode DecodeWord(const uint32_t* words, uint64_t window) {
    uint32_t word = words[window >> (64 - kDctWordRootBits)];
    if (DctIsSpecial(word) && DctKind(word) == kDctSpecialSubTable)
        word = words[DctSubTableStart(word) + static_cast<int>((window << kDctWordRootBits) >> (64 - DctBits(word)))];
    if (DctIsSpecial(word))
        return {true, DctKind(word) == kDctSpecialEndOfBlock, DctBits(word), 0, 0};
    const int sign = DctSignOf(word);
    return {false, false, DctBits(word), DctRunPlusOne(word), (DctLevelOf(word) ^ sign) - sign};
}

// Every pattern of the pair table's width, followed by random bits: an entry stands for
// exactly the codes the word table reads there, two whenever both fit.
TEST(CoefficientTables, PairsReadWhatTheWordTableReads) {
    const VlcTables& t = Tables();
    struct Table {
        const char* name;
        const DctPair* pairs;
        const uint32_t* words;
    };
    const Table tables[] = {{"table zero", t.dctPairsNext, t.dctWordsNext},
                            {"table one", t.dctPairsIntraAlt, t.dctWordsIntraAlt}};
    std::mt19937_64 rng(13);
    for (const Table& table : tables) {
        SCOPED_TRACE(table.name);
        for (uint64_t pattern = 0; pattern < (uint64_t{1} << kDctPairBits); ++pattern) {
            const uint64_t window = pattern << (64 - kDctPairBits) | (rng() >> kDctPairBits);
            const DctPair& e = table.pairs[pattern];
            const WordCode first = DecodeWord(table.words, window);
            if (e.bits == 0) {
                ASSERT_TRUE(first.special || first.bits > kDctPairBits) << pattern;
                continue;
            }
            ASSERT_FALSE(first.special) << pattern;
            ASSERT_EQ(e.run1, first.runPlusOne) << pattern;
            ASSERT_EQ(e.level1, first.level) << pattern;
            const WordCode second = DecodeWord(table.words, window << first.bits);
            const bool fits = first.bits + second.bits <= kDctPairBits;
            if (fits && !second.special) {
                ASSERT_EQ(e.bits, first.bits + second.bits) << pattern;
                ASSERT_EQ(e.run2, second.runPlusOne) << pattern;
                ASSERT_EQ(e.level2, second.level) << pattern;
            } else if (fits && second.endOfBlock) {
                ASSERT_EQ(e.bits, first.bits + second.bits) << pattern;
                ASSERT_EQ(e.run2, kDctPairEnd) << pattern << ": end of block after the first";
            } else {
                ASSERT_EQ(e.bits, first.bits) << pattern;
                ASSERT_EQ(e.run2, 0) << pattern;
                ASSERT_EQ(e.level2, e.level1) << pattern << ": the first is stored again";
            }
        }
    }
}

}  // namespace
}  // namespace decoder_test
