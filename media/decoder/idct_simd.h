/*
 * Carries eight rows of coefficients through the transform in an array of eight registers, one row
 * each. RowPass with its compile-time tables, or ZeroRowValue for a row known to be zero, fills
 * the array; ColumnPass then transforms it in place, and Store, AddRows or PutRows writes it out.
 * Operations follow the scalar code one for one, including the order of saturating adds, which
 * keeps the results bit-identical. Where a block is to be cleared, Clear has to wait until its
 * rows have been read.
 */
#pragma once
// Pieces of the SIMD inverse DCT shared by the SSE2 and AVX2 files. Everything here has
// internal linkage, so each file keeps its own copy, compiled for its own instruction set.
#include "media/decoder/idct_constants.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace media::decoder {
namespace {  // NOLINT(google-build-namespaces): one copy per instruction set

using namespace idct;

// Each array holds four coefficient pairs for one multiply-add. All members are multiples of 16
// bytes long, so the struct's alignment also covers the aligned loads of each array.
struct alignas(16) RowTables {
    int16_t even02[8], even46[8], odd13[8], odd57[8];
    int32_t rounding[4];
};

// Pair i of the even tables belongs to sum a_i of the scalar row pass, pair i of the odd ones to
// b_i. Pair 1 of even02 is (c4, c6), giving c4*x0 + c6*x2, the first half of a1. The casts are
// needed because negation promotes to int, which braces won't narrow.
constexpr RowTables MakeRowTables(int r) {
    const int16_t* c = kRowSet[kRowSetOf[r]];
    const int16_t c4 = c[0], c2 = c[1], c6 = c[2], c1 = c[3], c3 = c[4], c5 = c[5], c7 = c[6];
    const int32_t rnd = kRowRounding[r];
    return RowTables{
        {c4, c2, c4, c6, c4, static_cast<int16_t>(-c6), c4, static_cast<int16_t>(-c2)},
        {c4, c6, static_cast<int16_t>(-c4), static_cast<int16_t>(-c2), static_cast<int16_t>(-c4), c2, c4,
         static_cast<int16_t>(-c6)},
        {c1, c3, c3, static_cast<int16_t>(-c7), c5, static_cast<int16_t>(-c1), c7, static_cast<int16_t>(-c5)},
        {c5, c7, static_cast<int16_t>(-c1), static_cast<int16_t>(-c5), c7, c3, c3, static_cast<int16_t>(-c1)},
        {rnd, rnd, rnd, rnd},
    };
}

// Eight tables although there are four coefficient sets: rows 0 and 4 share coefficients but round
// with 65536 and 0.
alignas(16) constexpr RowTables kRowTables[8] = {MakeRowTables(0), MakeRowTables(1), MakeRowTables(2),
                                                 MakeRowTables(3), MakeRowTables(4), MakeRowTables(5),
                                                 MakeRowTables(6), MakeRowTables(7)};

// What the row pass gives for a row of zeros: its rounding, shifted.
inline constexpr int16_t ZeroRowValue(int r) { return static_cast<int16_t>(kRowRounding[r] >> kRowShift); }

inline __m128i RowPass(__m128i x, const RowTables& t) {
    // x0 x2 x1 x3 | x4 x6 x5 x7 as dwords (x0,x2) (x1,x3) (x4,x6) (x5,x7).
    x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 2, 0));
    x = _mm_shufflehi_epi16(x, _MM_SHUFFLE(3, 1, 2, 0));
    // Repeats one input pair in all four dwords, so a single multiply-add yields its share of all
    // four sums.
    const __m128i e02 = _mm_shuffle_epi32(x, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128i o13 = _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128i e46 = _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128i o57 = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i a = _mm_add_epi32(
        _mm_add_epi32(_mm_madd_epi16(e02, _mm_load_si128(reinterpret_cast<const __m128i*>(t.even02))),
                      _mm_madd_epi16(e46, _mm_load_si128(reinterpret_cast<const __m128i*>(t.even46)))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(t.rounding)));
    const __m128i b =
        _mm_add_epi32(_mm_madd_epi16(o13, _mm_load_si128(reinterpret_cast<const __m128i*>(t.odd13))),
                      _mm_madd_epi16(o57, _mm_load_si128(reinterpret_cast<const __m128i*>(t.odd57))));
    const __m128i sum = _mm_srai_epi32(_mm_add_epi32(a, b), kRowShift);
    const __m128i diff = _mm_srai_epi32(_mm_sub_epi32(a, b), kRowShift);
    // diff holds outputs 7, 6, 5, 4 in that order, so it is reversed before packing. The pack
    // saturates to 16 bits after the shift, as RowOutput does.
    return _mm_packs_epi32(sum, _mm_shuffle_epi32(diff, _MM_SHUFFLE(0, 1, 2, 3)));
}

// Each lane is one column, so no transpose is needed. x is both input and output: entries are
// overwritten only once all the a and b terms exist.
inline void ColumnPass(__m128i x[8]) {
    const __m128i t1 = _mm_set1_epi16(kT1), t2 = _mm_set1_epi16(kT2), t3 = _mm_set1_epi16(kT3);
    const __m128i c4 = _mm_set1_epi16(kC4);
    const __m128i u3 = _mm_subs_epi16(_mm_adds_epi16(_mm_mulhi_epi16(t3, x[3]), x[3]), x[5]);
    const __m128i w3 = _mm_adds_epi16(_mm_adds_epi16(_mm_mulhi_epi16(t3, x[5]), x[3]), x[5]);
    const __m128i u1 = _mm_adds_epi16(_mm_mulhi_epi16(t1, x[7]), x[1]);
    const __m128i w1 = _mm_subs_epi16(_mm_mulhi_epi16(t1, x[1]), x[7]);
    const __m128i b0 = _mm_adds_epi16(u1, w3);
    const __m128i b3 = _mm_subs_epi16(w1, u3);
    const __m128i p = _mm_subs_epi16(u1, w3);
    const __m128i q = _mm_adds_epi16(w1, u3);
    // The doubling below loses the lowest bit, and the scalar pass loses it too; a more exact
    // product would break the match.
    const __m128i h1 = _mm_mulhi_epi16(_mm_adds_epi16(p, q), c4);
    const __m128i h2 = _mm_mulhi_epi16(_mm_subs_epi16(p, q), c4);
    const __m128i b1 = _mm_adds_epi16(h1, h1);
    const __m128i b2 = _mm_adds_epi16(h2, h2);
    const __m128i u2 = _mm_subs_epi16(_mm_mulhi_epi16(t2, x[2]), x[6]);
    const __m128i w2 = _mm_adds_epi16(_mm_mulhi_epi16(t2, x[6]), x[2]);
    const __m128i e0 = _mm_adds_epi16(x[0], x[4]);
    const __m128i e1 = _mm_subs_epi16(x[0], x[4]);
    const __m128i a0 = _mm_adds_epi16(e0, w2);
    const __m128i a3 = _mm_subs_epi16(e0, w2);
    const __m128i a1 = _mm_adds_epi16(e1, u2);
    const __m128i a2 = _mm_subs_epi16(e1, u2);
    x[0] = _mm_srai_epi16(_mm_adds_epi16(a0, b0), kColumnShift);
    x[7] = _mm_srai_epi16(_mm_subs_epi16(a0, b0), kColumnShift);
    x[1] = _mm_srai_epi16(_mm_adds_epi16(a1, b1), kColumnShift);
    x[6] = _mm_srai_epi16(_mm_subs_epi16(a1, b1), kColumnShift);
    x[2] = _mm_srai_epi16(_mm_adds_epi16(a2, b2), kColumnShift);
    x[5] = _mm_srai_epi16(_mm_subs_epi16(a2, b2), kColumnShift);
    x[3] = _mm_srai_epi16(_mm_adds_epi16(a3, b3), kColumnShift);
    x[4] = _mm_srai_epi16(_mm_subs_epi16(a3, b3), kColumnShift);
}

// The aligned store faults unless block starts on a 16-byte boundary.
inline void Store(int16_t* block, const __m128i x[8]) {
    for (int r = 0; r < 8; ++r)
        _mm_store_si128(reinterpret_cast<__m128i*>(block + 8 * r), x[r]);
}

// The transform's columns (x: the rows after the row pass) added to or put into the picture.
inline void AddRows(const __m128i x[8], uint8_t* dst, ptrdiff_t stride) {
    const __m128i zero = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r, dst += stride) {
        const __m128i p = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
        // Column results lie in -512..511, so adding a pixel can't overflow; the unsigned pack
        // does the clamping: 250 + 20 is stored as 255, 5 - 9 as 0.
        const __m128i s = _mm_adds_epi16(p, x[r]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(s, s));
    }
}

inline void PutRows(const __m128i x[8], uint8_t* dst, ptrdiff_t stride) {
    // Recentres the signed result on mid-grey: 0 becomes 128, while -128 and 127 reach 0 and 255;
    // values beyond are clamped by the pack.
    const __m128i offset = _mm_set1_epi16(128);
    for (int r = 0; r < 8; ++r, dst += stride) {
        const __m128i s = _mm_adds_epi16(x[r], offset);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(s, s));
    }
}

// Zeroes all 64 coefficients, whatever the row mask was. Callers run it between the row and column
// passes, when x no longer depends on the block.
inline void Clear(int16_t* block) {
    const __m128i zero = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r)
        _mm_store_si128(reinterpret_cast<__m128i*>(block + 8 * r), zero);
}

}  // namespace
}  // namespace media::decoder
