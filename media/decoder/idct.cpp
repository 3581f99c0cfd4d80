/*
 * Computes an 8x8 inverse DCT in place in plain integer code, reproducing the SIMD versions'
 * 16-bit saturation and 32-bit wrapping step by step. IdctScalar runs RowPass over the eight rows,
 * then ColumnPass over the eight columns. That order is fixed: the row constants already hold a
 * per-row cosine which the column tangents rely on, and the row rounding supplies the half unit
 * for the final column shift.
 */
#include "media/decoder/dsp.h"
#include "media/decoder/idct_constants.h"

namespace media::decoder {
namespace {

using namespace idct;

int16_t Saturate16(int32_t v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}
int16_t AddS(int16_t a, int16_t b) { return Saturate16(int32_t{a} + b); }
int16_t SubS(int16_t a, int16_t b) { return Saturate16(int32_t{a} - b); }
int16_t MulHi(int16_t a, int16_t b) { return static_cast<int16_t>((int32_t{a} * b) >> 16); }

// The row pass accumulates in 32 bits and wraps, as the SIMD multiply-add does.
uint32_t Product(int16_t c, int16_t x) { return static_cast<uint32_t>(int32_t{c} * x); }
int16_t RowOutput(uint32_t sum) { return Saturate16(static_cast<int32_t>(sum) >> kRowShift); }

void RowPass(int16_t* row, int r) {
    const int16_t* c = kRowSet[kRowSetOf[r]];
    const int16_t c4 = c[0], c2 = c[1], c6 = c[2], c1 = c[3], c3 = c[4], c5 = c[5], c7 = c[6];
    const int16_t x0 = row[0], x1 = row[1], x2 = row[2], x3 = row[3];
    const int16_t x4 = row[4], x5 = row[5], x6 = row[6], x7 = row[7];
    // Goes into the even sums only, so a + b and a - b each carry it once. For row 0, 65536 >> 11
    // = 32, half of the column pass's 1 << 6.
    const uint32_t rnd = static_cast<uint32_t>(kRowRounding[r]);
    const uint32_t a0 = Product(c4, x0) + Product(c2, x2) + Product(c4, x4) + Product(c6, x6) + rnd;
    const uint32_t a1 = Product(c4, x0) + Product(c6, x2) - Product(c4, x4) - Product(c2, x6) + rnd;
    const uint32_t a2 = Product(c4, x0) - Product(c6, x2) - Product(c4, x4) + Product(c2, x6) + rnd;
    const uint32_t a3 = Product(c4, x0) - Product(c2, x2) + Product(c4, x4) - Product(c6, x6) + rnd;
    const uint32_t b0 = Product(c1, x1) + Product(c3, x3) + Product(c5, x5) + Product(c7, x7);
    const uint32_t b1 = Product(c3, x1) - Product(c7, x3) - Product(c1, x5) - Product(c5, x7);
    const uint32_t b2 = Product(c5, x1) - Product(c1, x3) + Product(c7, x5) + Product(c3, x7);
    const uint32_t b3 = Product(c7, x1) - Product(c5, x3) + Product(c3, x5) - Product(c1, x7);
    row[0] = RowOutput(a0 + b0);
    row[1] = RowOutput(a1 + b1);
    row[2] = RowOutput(a2 + b2);
    row[3] = RowOutput(a3 + b3);
    row[4] = RowOutput(a3 - b3);
    row[5] = RowOutput(a2 - b2);
    row[6] = RowOutput(a1 - b1);
    row[7] = RowOutput(a0 - b0);
}

void ColumnPass(int16_t* block, int col) {
    int16_t x[8];
    for (int k = 0; k < 8; ++k)
        x[k] = block[8 * k + col];
    // kT3 is the tangent minus one, since the tangent times 2^16 (about 43790) exceeds int16_t;
    // adding x[3] back restores it. Saturating adds can't be regrouped freely, so keep their
    // order.
    const int16_t u3 = SubS(AddS(MulHi(kT3, x[3]), x[3]), x[5]);
    const int16_t w3 = AddS(AddS(MulHi(kT3, x[5]), x[3]), x[5]);
    const int16_t u1 = AddS(MulHi(kT1, x[7]), x[1]);
    const int16_t w1 = SubS(MulHi(kT1, x[1]), x[7]);
    const int16_t b0 = AddS(u1, w3);
    const int16_t b3 = SubS(w1, u3);
    const int16_t p = SubS(u1, w3);
    const int16_t q = AddS(w1, u3);
    // The high half of a product with a cosine scaled by 2^15 is half the wanted value, so b1 and
    // b2 double it: a sum of 1000 gives 353, then 706.
    const int16_t h1 = MulHi(AddS(p, q), kC4);
    const int16_t h2 = MulHi(SubS(p, q), kC4);
    const int16_t b1 = AddS(h1, h1);
    const int16_t b2 = AddS(h2, h2);
    const int16_t u2 = SubS(MulHi(kT2, x[2]), x[6]);
    const int16_t w2 = AddS(MulHi(kT2, x[6]), x[2]);
    const int16_t e0 = AddS(x[0], x[4]);
    const int16_t e1 = SubS(x[0], x[4]);
    const int16_t a0 = AddS(e0, w2);
    const int16_t a3 = SubS(e0, w2);
    const int16_t a1 = AddS(e1, u2);
    const int16_t a2 = SubS(e1, u2);
    const int16_t out[8] = {AddS(a0, b0), AddS(a1, b1), AddS(a2, b2), AddS(a3, b3),
                            SubS(a3, b3), SubS(a2, b2), SubS(a1, b1), SubS(a0, b0)};
    for (int k = 0; k < 8; ++k)
        block[8 * k + col] = static_cast<int16_t>(out[k] >> kColumnShift);
}

}  // namespace

// A lone DC of 8 becomes 96 across row 0 ((8 * 16384 + 65536) >> 11), and the columns turn that
// into 1 everywhere.
void IdctScalar(int16_t* block) {
    for (int r = 0; r < 8; ++r)
        RowPass(block + 8 * r, r);
    for (int c = 0; c < 8; ++c)
        ColumnPass(block, c);
}

}  // namespace media::decoder
