#pragma once
// Variable-length code tables of the macroblock layer, built once from the code words and
// looked up with the shown bits: one direct index, plus a second one for the long codes.
#include <cstdint>

namespace media::decoder {

// length > 0: a code of that many bits with `value`; 0: no such code;
// length < 0: the code continues in the sub-table at `value`, indexed by -length more bits.
struct VlcEntry {
    int16_t value;
    int8_t length;
};

struct VlcTable {
    const VlcEntry* entries;
    int rootBits;
};

// Looks up the code at the top of `bits` (MSB first, at least 32 bits valid).
inline VlcEntry LookupVlc(const VlcTable& table, uint64_t bits) {
    VlcEntry e = table.entries[bits >> (64 - table.rootBits)];
    if (e.length < 0) {
        const uint64_t rest = bits << table.rootBits;
        e = table.entries[e.value + static_cast<int>(rest >> (64 + e.length))];
    }
    return e;
}

// Values of the macroblock_address_increment table.
inline constexpr int kMbaStuffing = 34;
inline constexpr int kMbaEscape = 35;

// Macroblock type flags.
inline constexpr int kMbIntra = 1;
inline constexpr int kMbPattern = 2;
inline constexpr int kMbBackward = 4;
inline constexpr int kMbForward = 8;
inline constexpr int kMbQuant = 16;

// DCT coefficient values: run in bits 0-6, level from bit 7.
inline constexpr int kDctEndOfBlock = 127;
inline constexpr int kDctEscape = 126;
inline int DctRun(int16_t value) { return value & 127; }
inline int DctLevel(int16_t value) { return value >> 7; }

// Root width of the coefficient tables: codes of up to 9 bits take one lookup.
inline constexpr int kDctRootBits = 9;

// The coefficient tables as the block loop reads them: one 32-bit word per entry, looked
// up with the code and its sign bit (kDctWordRootBits at the root, then a sub-table). A
// coefficient's word holds the bits of code and sign (bits 0-7), run + 1 (bits 8-15), the
// level's magnitude (bits 16-30) and its sign (bit 31), so that the loop shifts its window
// by the low byte at once. A word whose run field is 0 is special: its kind is in bits
// 16-17, the bits of its code or of its sub-table index in bits 0-7, and a sub-table's
// start in bits 18-31.
inline constexpr int kDctWordRootBits = 10;
enum DctSpecial : uint32_t { kDctSpecialEndOfBlock, kDctSpecialEscape, kDctSpecialNoCode, kDctSpecialSubTable };
inline bool DctIsSpecial(uint32_t word) { return (word & 0xFF00) == 0; }
inline uint32_t DctKind(uint32_t word) { return (word >> 16) & 3; }
inline int DctBits(uint32_t word) { return static_cast<int>(word & 0xFF); }
inline int DctRunPlusOne(uint32_t word) { return static_cast<int>((word >> 8) & 0xFF); }
inline int DctLevelOf(uint32_t word) { return static_cast<int>((word >> 16) & 0x7FFF); }
inline int DctSignOf(uint32_t word) { return static_cast<int32_t>(word) >> 31; }  // 0 or -1
inline int DctSubTableStart(uint32_t word) { return static_cast<int>(word >> 18); }

// The coefficient loop's first lookup, kDctPairBits wide: the coefficient codes (with their
// sign bits) that begin the window, up to two, so that one lookup and one shift serve both.
// `bits` 0 leaves the code to the word table: end of block first, an escape, a longer code.
inline constexpr int kDctPairBits = 11;
inline constexpr uint8_t kDctPairEnd = 128;  // run2 when end_of_block follows the first code
struct DctPair {
    uint8_t bits;    // of the codes and signs this entry stands for
    uint8_t run1;    // run + 1 of the first coefficient
    uint8_t run2;    // run + 1 of the second; 0 when there is none (the first is stored again)
    int8_t level1;   // signed
    int8_t level2;
    uint8_t unused[3];
};

struct VlcTables {
    VlcTable macroblockAddressIncrement;
    VlcTable macroblockTypeI, macroblockTypeP, macroblockTypeB;
    VlcTable codedBlockPattern;  // value 0-63; the all-zero 9-bit code is absent
    VlcTable motionCode;         // value = |motion_code|, the sign bit follows
    VlcTable dcSizeLuma, dcSizeChroma;
    VlcTable dctFirst;           // the non-intra first coefficient form of table zero (tests)
    VlcTable dctNext;            // table zero
    VlcTable dctIntraAlt;        // table one (intra_vlc_format 1)
    const uint32_t* dctWordsNext;      // dctNext as words
    const uint32_t* dctWordsIntraAlt;  // dctIntraAlt as words
    const DctPair* dctPairsNext;       // dctNext in pairs
    const DctPair* dctPairsIntraAlt;   // dctIntraAlt in pairs
};

// Built on first use; thread-safe.
const VlcTables& Tables();

}  // namespace media::decoder
