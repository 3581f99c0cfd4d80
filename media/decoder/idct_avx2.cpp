// AVX2 inverse DCT: the row pass takes two rows per register (each 128-bit lane one row,
// with its own constants); the column pass is the SSE2 one. Bit-identical to IdctScalar.
// Compiled for AVX2 and reached only through the AVX2 kernel set.
#include "media/decoder/idct_avx2.h"

#include "media/decoder/idct_simd.h"

#include <immintrin.h>

namespace media::decoder {
namespace {

// The row constants of rows 2p and 2p + 1 side by side.
struct alignas(32) RowPairTables {
    int16_t even02[16], even46[16], odd13[16], odd57[16];
    int32_t rounding[8];
};

constexpr RowPairTables MakeRowPairTables(int p) {
    const RowTables& lo = kRowTables[2 * p];
    const RowTables& hi = kRowTables[2 * p + 1];
    RowPairTables t{};
    for (int i = 0; i < 8; ++i) {
        t.even02[i] = lo.even02[i], t.even02[8 + i] = hi.even02[i];
        t.even46[i] = lo.even46[i], t.even46[8 + i] = hi.even46[i];
        t.odd13[i] = lo.odd13[i], t.odd13[8 + i] = hi.odd13[i];
        t.odd57[i] = lo.odd57[i], t.odd57[8 + i] = hi.odd57[i];
    }
    for (int i = 0; i < 4; ++i)
        t.rounding[i] = lo.rounding[i], t.rounding[4 + i] = hi.rounding[i];
    return t;
}

alignas(32) constexpr RowPairTables kRowPairTables[4] = {MakeRowPairTables(0), MakeRowPairTables(1),
                                                         MakeRowPairTables(2), MakeRowPairTables(3)};

inline __m256i Load(const int16_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
// Blocks need only the 16-byte alignment of the SSE2 transform.
inline __m256i LoadRows(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// The row pass of RowPass, lane by lane.
inline __m256i RowPairPass(__m256i x, const RowPairTables& t) {
    x = _mm256_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 2, 0));
    x = _mm256_shufflehi_epi16(x, _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i e02 = _mm256_shuffle_epi32(x, _MM_SHUFFLE(0, 0, 0, 0));
    const __m256i o13 = _mm256_shuffle_epi32(x, _MM_SHUFFLE(1, 1, 1, 1));
    const __m256i e46 = _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 2, 2, 2));
    const __m256i o57 = _mm256_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256i a = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(e02, Load(t.even02)), _mm256_madd_epi16(e46, Load(t.even46))),
        _mm256_load_si256(reinterpret_cast<const __m256i*>(t.rounding)));
    const __m256i b = _mm256_add_epi32(_mm256_madd_epi16(o13, Load(t.odd13)), _mm256_madd_epi16(o57, Load(t.odd57)));
    const __m256i sum = _mm256_srai_epi32(_mm256_add_epi32(a, b), kRowShift);
    const __m256i diff = _mm256_srai_epi32(_mm256_sub_epi32(a, b), kRowShift);
    return _mm256_packs_epi32(sum, _mm256_shuffle_epi32(diff, _MM_SHUFFLE(0, 1, 2, 3)));
}

// The row pass of the row pairs that hold a row of rowMask; a pair of zero rows gives its
// rounding, as the row pass would.
inline void RowsOf(const int16_t* block, unsigned rowMask, __m128i x[8]) {
    for (int p = 0; p < 4; ++p) {
        if (rowMask & (3u << (2 * p))) {
            const __m256i rows = RowPairPass(LoadRows(block + 16 * p), kRowPairTables[p]);
            x[2 * p] = _mm256_castsi256_si128(rows);
            x[2 * p + 1] = _mm256_extracti128_si256(rows, 1);
        } else {
            x[2 * p] = _mm_set1_epi16(ZeroRowValue(2 * p));
            x[2 * p + 1] = _mm_set1_epi16(ZeroRowValue(2 * p + 1));
        }
    }
}

}  // namespace

void IdctAvx2(int16_t* block) { IdctRowsAvx2(block, 0xFF); }

void IdctRowsAvx2(int16_t* block, unsigned rowMask) {
    __m128i x[8];
    RowsOf(block, rowMask, x);
    ColumnPass(x);
    Store(block, x);
}

void IdctAddAvx2(int16_t* block, unsigned rowMask, uint8_t* dst, ptrdiff_t stride) {
    __m128i x[8];
    RowsOf(block, rowMask, x);
    Clear(block);
    ColumnPass(x);
    AddRows(x, dst, stride);
}

void IdctPutAvx2(int16_t* block, unsigned rowMask, uint8_t* dst, ptrdiff_t stride) {
    __m128i x[8];
    RowsOf(block, rowMask, x);
    Clear(block);
    ColumnPass(x);
    PutRows(x, dst, stride);
}

}  // namespace media::decoder
