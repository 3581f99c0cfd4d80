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

struct VlcTables {
    VlcTable macroblockAddressIncrement;
    VlcTable macroblockTypeI, macroblockTypeP, macroblockTypeB;
    VlcTable codedBlockPattern;  // value 0-63; the all-zero 9-bit code is absent
    VlcTable motionCode;         // value = |motion_code|, the sign bit follows
    VlcTable dcSizeLuma, dcSizeChroma;
    VlcTable dctFirst;           // the non-intra first coefficient form of table zero (tests)
    VlcTable dctNext;            // table zero
    VlcTable dctIntraAlt;        // table one (intra_vlc_format 1)
};

// Built on first use; thread-safe.
const VlcTables& Tables();

}  // namespace media::decoder
