// SSE2 inverse DCT: one row per register in the row pass (four multiply-adds), all eight
// columns at once in the column pass. Bit-identical to IdctScalar.
#include "media/decoder/idct_sse2.h"

#include "media/decoder/idct_simd.h"

namespace media::decoder {
namespace {

// The row pass of the rows in rowMask; the others are known to be zero.
inline void RowsOf(const int16_t* block, unsigned rowMask, __m128i x[8]) {
    for (int r = 0; r < 8; ++r) {
        if (rowMask & (1u << r))
            x[r] = RowPass(_mm_load_si128(reinterpret_cast<const __m128i*>(block + 8 * r)), kRowTables[r]);
        else
            x[r] = _mm_set1_epi16(ZeroRowValue(r));
    }
}

}  // namespace

void IdctSse2(int16_t* block) { IdctRowsSse2(block, 0xFF); }

void IdctRowsSse2(int16_t* block, unsigned rowMask) {
    __m128i x[8];
    RowsOf(block, rowMask, x);
    ColumnPass(x);
    Store(block, x);
}

// The transform's result goes straight into the picture; the block is left cleared.
void IdctAddSse2(int16_t* block, unsigned rowMask, uint8_t* dst, ptrdiff_t stride) {
    __m128i x[8];
    RowsOf(block, rowMask, x);
    Clear(block);
    ColumnPass(x);
    AddRows(x, dst, stride);
}

void IdctPutSse2(int16_t* block, unsigned rowMask, uint8_t* dst, ptrdiff_t stride) {
    __m128i x[8];
    RowsOf(block, rowMask, x);
    Clear(block);
    ColumnPass(x);
    PutRows(x, dst, stride);
}

}  // namespace media::decoder
