// SSE2 versions of the pixel kernels; each gives exactly what its scalar version gives.
#include "media/decoder/dsp_sse2.h"

#include "media/decoder/idct_sse2.h"

#include <emmintrin.h>

namespace media::decoder {
namespace {

// The 8-byte form clears the register's high half and reads nothing past the eighth byte; neither
// form needs an aligned address.
template <int kWidth>
inline __m128i Load(const uint8_t* p) {
    if constexpr (kWidth == 16)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    else
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

template <int kWidth>
inline void Store(uint8_t* p, __m128i v) {
    if constexpr (kWidth == 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// With kAverage, dst must already hold the other prediction: it is read back, then replaced by (p
// + dst + 1) >> 1, so 10 and 13 give 12.
template <int kWidth, bool kAverage>
inline void Put(uint8_t* dst, __m128i p) {
    if constexpr (kAverage)
        p = _mm_avg_epu8(p, Load<kWidth>(dst));
    Store<kWidth>(dst, p);
}

// One area of kHeight rows; rows fully unrolled.
template <int kWidth, int kHeight, int kMode, bool kAverage>
inline void PredictArea(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride) {
    if constexpr (kMode == 0) {
        for (int y = 0; y < kHeight; ++y, dst += dstStride, src += srcStride)
            Put<kWidth, kAverage>(dst, Load<kWidth>(src));
    } else if constexpr (kMode == 1) {
        // Each row reads kWidth + 1 source bytes, the extra one on the right.
        for (int y = 0; y < kHeight; ++y, dst += dstStride, src += srcStride)
            Put<kWidth, kAverage>(dst, _mm_avg_epu8(Load<kWidth>(src), Load<kWidth>(src + 1)));
    } else if constexpr (kMode == 2) {
        // kHeight + 1 source rows are read. The row below becomes the next pass's row above, so no
        // row is loaded twice.
        __m128i above = Load<kWidth>(src);
        for (int y = 0; y < kHeight; ++y, dst += dstStride) {
            src += srcStride;
            const __m128i below = Load<kWidth>(src);
            Put<kWidth, kAverage>(dst, _mm_avg_epu8(above, below));
            above = below;
        }
    } else {
        // Four-sample mean with exact rounding, in 16 bits; each row's pair sums serve twice.
        const __m128i zero = _mm_setzero_si128();
        // Two nested byte averages would round up twice: for 0, 0, 0, 1 they give 1, while (0 + 0
        // + 0 + 1 + 2) >> 2 is 0. In 16 bits the sum is exact and at most 4 * 255 + 2 = 1022.
        const __m128i two = _mm_set1_epi16(2);
        // Adds each sample to its right neighbour. At width 8 hi is left alone, so the caller must
        // set it to zero first.
        auto pairSums = [&](const uint8_t* p, __m128i& lo, __m128i& hi) {
            const __m128i a = Load<kWidth>(p), b = Load<kWidth>(p + 1);
            lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
            if constexpr (kWidth == 16)
                hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        };
        __m128i aboveLo, aboveHi = zero;
        pairSums(src, aboveLo, aboveHi);
        for (int y = 0; y < kHeight; ++y, dst += dstStride) {
            src += srcStride;
            __m128i belowLo, belowHi = zero;
            pairSums(src, belowLo, belowHi);
            const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(aboveLo, belowLo), two), 2);
            __m128i hi = zero;
            if constexpr (kWidth == 16)
                hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(aboveHi, belowHi), two), 2);
            Put<kWidth, kAverage>(dst, _mm_packus_epi16(lo, hi));
            aboveLo = belowLo;
            aboveHi = belowHi;
        }
    }
}

template <int kHeight, int kMode, bool kAverage>
void PredictLumaSse2(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride) {
    PredictArea<16, kHeight, kMode, kAverage>(dst, dstStride, src, srcStride);
}

template <int kHeight, int kMode, bool kAverage>
void PredictChromaSse2(uint8_t* dstCb, uint8_t* dstCr, ptrdiff_t dstStride, const uint8_t* srcCb,
                       const uint8_t* srcCr, ptrdiff_t srcStride) {
    PredictArea<8, kHeight, kMode, kAverage>(dstCb, dstStride, srcCb, srcStride);
    PredictArea<8, kHeight, kMode, kAverage>(dstCr, dstStride, srcCr, srcStride);
}

// Sixteen-bit products a * w (a < 2^13, w < 2^15) shifted right, saturated to the limit.
template <bool kIntra>
int DequantizeSse2(int16_t* block, const uint16_t* weights) {
    // With weight 160, a level of 3 becomes ((2 * 3 + 1) * 160) >> 5 = 35 in a non-intra block and
    // (3 * 160) >> 4 = 30 in an intra one.
    constexpr int kShift = kIntra ? 4 : 5;
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), most = _mm_set1_epi16(0x7FFF);
    const __m128i limit = _mm_set1_epi16(2047);
    __m128i odd = zero;
    for (int j = 0; j < 64; j += 8) {
        // block must be 16-byte aligned for this load and the store below; weights need not be.
        const __m128i level = _mm_load_si128(reinterpret_cast<const __m128i*>(block + j));
        // All ones for a negative level, else zero. XOR with it and then subtracting it negates
        // just the negative lanes, first to get the magnitude and later to restore the sign.
        const __m128i sign = _mm_srai_epi16(level, 15);
        const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(level, sign), sign);
        const __m128i m = kIntra ? magnitude : _mm_add_epi16(_mm_add_epi16(magnitude, magnitude), one);
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + j));
        // A non-zero hi means a product of at least 65536, and 65536 >> 5 is already 2048, so the
        // exact value no longer matters. The 0x7FFF put in its place stays positive, as the signed
        // minimum below needs.
        const __m128i lo = _mm_mullo_epi16(m, w), hi = _mm_mulhi_epu16(m, w);
        // Above 16 bits the value saturates anyway: it becomes the largest positive one.
        __m128i value = _mm_or_si128(_mm_srli_epi16(lo, kShift), _mm_andnot_si128(_mm_cmpeq_epi16(hi, zero), most));
        value = _mm_min_epi16(value, _mm_sub_epi16(limit, sign));  // 2048 for a negative level
        value = _mm_sub_epi16(_mm_xor_si128(value, sign), sign);
        // In a non-intra block a zero level still has m = 1, so a weight of 32 or more would give
        // a non-zero value; this restores the 0.
        value = _mm_andnot_si128(_mm_cmpeq_epi16(level, zero), value);
        _mm_store_si128(reinterpret_cast<__m128i*>(block + j), value);
        // No carry enters bit 0, so bit 0 of the XOR is the parity of the sum.
        odd = _mm_xor_si128(odd, value);
    }
    // Folds eight lanes into four, two and one, so that lane 0 ends up with the XOR of all 64
    // results.
    odd = _mm_xor_si128(odd, _mm_srli_si128(odd, 8));
    odd = _mm_xor_si128(odd, _mm_srli_si128(odd, 4));
    odd = _mm_xor_si128(odd, _mm_srli_si128(odd, 2));
    return _mm_cvtsi128_si32(odd) & 1;
}

void AddBlockSse2(uint8_t* dst, ptrdiff_t stride, const int16_t* block) {
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < 8; ++y, dst += stride) {
        const __m128i p = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
        const __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 8 * y));
        // Saturation matters for extreme residuals: 255 + 32767 stays at 32767 and packs to 255,
        // where a wrapping add would turn negative and pack to 0.
        const __m128i s = _mm_adds_epi16(p, r);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(s, s));
    }
}

void PutIntraBlockSse2(uint8_t* dst, ptrdiff_t stride, const int16_t* block) {
    const __m128i offset = _mm_set1_epi16(128);
    for (int y = 0; y < 8; ++y, dst += stride) {
        const __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 8 * y));
        const __m128i s = _mm_adds_epi16(r, offset);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(s, s));
    }
}

// For a = 100, b = 50, weights 3 and 1 and shift 2, a byte becomes (300 + 50 + 2) >> 2 = 88. The
// scalar tail uses the same formula, so the split of n between the loops does not show.
void WeightRowsSse2(uint8_t* out, const uint8_t* a, const uint8_t* b, int wa, int wb, int shift, int n) {
    const __m128i zero = _mm_setzero_si128();
    // With non-negative weights that add up to at most 64, a sum reaches at most 255 * 64 + 32 =
    // 16352, so 16-bit lanes are enough.
    const __m128i va = _mm_set1_epi16(static_cast<int16_t>(wa)), vb = _mm_set1_epi16(static_cast<int16_t>(wb));
    const __m128i half = _mm_set1_epi16(static_cast<int16_t>(1 << (shift - 1)));
    const __m128i count = _mm_cvtsi32_si128(shift);
    auto mix = [&](__m128i x, __m128i y) {
        return _mm_srl_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, va), _mm_mullo_epi16(y, vb)), half),
                             count);
    };
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = Load<16>(a + i), y = Load<16>(b + i);
        const __m128i lo = mix(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero));
        const __m128i hi = mix(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero));
        Store<16>(out + i, _mm_packus_epi16(lo, hi));
    }
    for (; i + 8 <= n; i += 8) {
        const __m128i lo = mix(_mm_unpacklo_epi8(Load<8>(a + i), zero), _mm_unpacklo_epi8(Load<8>(b + i), zero));
        Store<8>(out + i, _mm_packus_epi16(lo, lo));
    }
    const int rounding = 1 << (shift - 1);
    for (; i < n; ++i)
        out[i] = static_cast<uint8_t>((wa * a[i] + wb * b[i] + rounding) >> shift);
}

void PackYuy2RowSse2(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width) {
    int x = 0;
    for (; x + 32 <= width; x += 32, out += 64) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + x / 2));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + x / 2));
        const __m128i y0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        const __m128i y1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x + 16));
        // The output order takes two interleaves: Cb with Cr gives Cb0 Cr0 Cb1 Cr1, then luma with
        // that gives Y0 Cb0 Y1 Cr0. cLo goes with y0 and cHi with y1.
        const __m128i cLo = _mm_unpacklo_epi8(c, r), cHi = _mm_unpackhi_epi8(c, r);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(y0, cLo));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(y0, cLo));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_unpacklo_epi8(y1, cHi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_unpackhi_epi8(y1, cHi));
    }
    for (; x + 16 <= width; x += 16, out += 32) {
        const __m128i c = _mm_unpacklo_epi8(Load<8>(cb + x / 2), Load<8>(cr + x / 2));
        const __m128i y0 = Load<16>(y + x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(y0, c));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(y0, c));
    }
    // Two pixels share one Cb and one Cr, so output is made in pairs and an odd last column is not
    // written.
    for (; x + 2 <= width; x += 2, out += 4) {
        out[0] = y[x];
        out[1] = cb[x / 2];
        out[2] = y[x + 1];
        out[3] = cr[x / 2];
    }
}

// Gives what two WeightRowsSse2 calls and then PackYuy2RowSse2 would give, but in one pass and
// without intermediate chroma rows.
void PackYuy2RowWeightedSse2(uint8_t* out, const uint8_t* y, const uint8_t* cbA, const uint8_t* cbB,
                             const uint8_t* crA, const uint8_t* crB, int wa, int wb, int shift, int width) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i va = _mm_set1_epi16(static_cast<int16_t>(wa)), vb = _mm_set1_epi16(static_cast<int16_t>(wb));
    const __m128i half = _mm_set1_epi16(static_cast<int16_t>(1 << (shift - 1)));
    const __m128i count = _mm_cvtsi32_si128(shift);
    // Eight chroma samples of one plane, weighted, as 16-bit lanes.
    auto mix = [&](const uint8_t* a, const uint8_t* b) {
        const __m128i x = _mm_unpacklo_epi8(Load<8>(a), zero), z = _mm_unpacklo_epi8(Load<8>(b), zero);
        return _mm_srl_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, va), _mm_mullo_epi16(z, vb)), half),
                             count);
    };
    auto weigh = [&](__m128i x8, __m128i z8, bool high) {
        const __m128i x16 = high ? _mm_unpackhi_epi8(x8, zero) : _mm_unpacklo_epi8(x8, zero);
        const __m128i z16 = high ? _mm_unpackhi_epi8(z8, zero) : _mm_unpacklo_epi8(z8, zero);
        return _mm_srl_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x16, va), _mm_mullo_epi16(z16, vb)), half),
                             count);
    };
    int x = 0;
    for (; x + 32 <= width; x += 32, out += 64) {
        const int c = x / 2;
        const __m128i cbA16 = Load<16>(cbA + c), cbB16 = Load<16>(cbB + c);
        const __m128i crA16 = Load<16>(crA + c), crB16 = Load<16>(crB + c);
        const __m128i cbLo = weigh(cbA16, cbB16, false), cbHi = weigh(cbA16, cbB16, true);
        const __m128i crLo = weigh(crA16, crB16, false), crHi = weigh(crA16, crB16, true);
        // The weighted samples are still 16-bit lanes, so Cb and Cr are paired as words before
        // narrowing. chroma0 holds pairs 0 to 7 for y0, chroma1 pairs 8 to 15 for y1.
        const __m128i chroma0 = _mm_packus_epi16(_mm_unpacklo_epi16(cbLo, crLo), _mm_unpackhi_epi16(cbLo, crLo));
        const __m128i chroma1 = _mm_packus_epi16(_mm_unpacklo_epi16(cbHi, crHi), _mm_unpackhi_epi16(cbHi, crHi));
        const __m128i y0 = Load<16>(y + x), y1 = Load<16>(y + x + 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(y0, chroma0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(y0, chroma0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_unpacklo_epi8(y1, chroma1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_unpackhi_epi8(y1, chroma1));
    }
    for (; x + 16 <= width; x += 16, out += 32) {
        const int c = x / 2;
        // Cb and Cr interleaved in 16-bit lanes, then bytes: Cb0 Cr0 Cb1 Cr1 ...
        const __m128i cb = mix(cbA + c, cbB + c), cr = mix(crA + c, crB + c);
        const __m128i chroma = _mm_packus_epi16(_mm_unpacklo_epi16(cb, cr), _mm_unpackhi_epi16(cb, cr));
        const __m128i luma = Load<16>(y + x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(luma, chroma));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(luma, chroma));
    }
    const int rounding = 1 << (shift - 1);
    for (; x + 2 <= width; x += 2, out += 4) {
        const int c = x / 2;
        out[0] = y[x];
        out[1] = static_cast<uint8_t>((wa * cbA[c] + wb * cbB[c] + rounding) >> shift);
        out[2] = y[x + 1];
        out[3] = static_cast<uint8_t>((wa * crA[c] + wb * crB[c] + rounding) >> shift);
    }
}

// Two 8-byte groups per register; psadbw gives each group's sum in its own 64-bit lane.
template <int kWidth>
inline void LineFilterGroups(uint8_t* out, const uint8_t* p, ptrdiff_t stride) {
    // l is the row itself, a and b the rows above and below, c the row two below. With l = c =
    // 100, a = 50 and b = 52 throughout, up is 400, down 384, across 16 and same 0: neither test
    // holds and the group becomes the mean, 51. With b = 150 instead, across is 800 and exceeds
    // up, so l is kept.
    const __m128i l = Load<kWidth>(p), a = Load<kWidth>(p - stride), b = Load<kWidth>(p + stride);
    const __m128i c = Load<kWidth>(p + 2 * stride);
    const __m128i up = _mm_sad_epu8(l, a), down = _mm_sad_epu8(l, b);
    const __m128i across = _mm_sad_epu8(a, b), same = _mm_sad_epu8(l, c);
    const __m128i followsNeighbour = _mm_or_si128(_mm_cmpgt_epi32(across, up), _mm_cmpgt_epi32(across, down));
    // Both halves are truncated before the comparison, so sums of 5 and 4 tie at 2 and this test
    // does not keep the row.
    const __m128i closerToField = _mm_cmpgt_epi32(_mm_srli_epi32(_mm_add_epi32(same, across), 1),
                                                  _mm_srli_epi32(_mm_add_epi32(up, down), 1));
    __m128i keep = _mm_or_si128(followsNeighbour, closerToField);
    // psadbw leaves the upper 32 bits of each 64-bit lane zero, so the compares can set just the
    // lower ones. Copying those upward makes the mask cover all eight bytes.
    keep = _mm_shuffle_epi32(keep, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128i mean = _mm_avg_epu8(a, b);
    Store<kWidth>(out, _mm_or_si128(_mm_and_si128(keep, l), _mm_andnot_si128(keep, mean)));
}

// Builds one [mode][height] table for a fixed average flag, in the index order of predictLuma and
// predictChroma. h16 is the taller height, which for chroma is 8.
#define KTR_PREDICT_SET_SSE2(fn, h16, h8, avg)                                                   \
    {                                                                                            \
        {fn<h16, 0, avg>, fn<h8, 0, avg>}, {fn<h16, 1, avg>, fn<h8, 1, avg>},                    \
            {fn<h16, 2, avg>, fn<h8, 2, avg>}, {fn<h16, 3, avg>, fn<h8, 3, avg>},                \
    }

}  // namespace

// Each 8-byte group is decided on its own, so a row can be cut at any multiple of 8 with the same
// result; LineFilterRowAvx2 relies on this for its tail. Rows at -1, +1 and +2 strides must be
// readable.
void LineFilterRowSse2(uint8_t* out, const uint8_t* row, ptrdiff_t stride, int width) {
    int x = 0;
    for (; x + 16 <= width; x += 16)
        LineFilterGroups<16>(out + x, row + x, stride);
    for (; x + 8 <= width; x += 8)
        LineFilterGroups<8>(out + x, row + x, stride);
}

// The initialiser is positional and must follow the field order of DspKernels. addBlock and
// putIntraBlock share a type, as do idctAdd and idctPut, so swapping them would still compile.
// MakeAvx2Kernels starts from this set.
DspKernels MakeSse2Kernels() {
    return DspKernels{
        {DequantizeSse2<false>, DequantizeSse2<true>},
        IdctSse2,
        IdctRowsSse2,
        {KTR_PREDICT_SET_SSE2(PredictLumaSse2, 16, 8, false), KTR_PREDICT_SET_SSE2(PredictLumaSse2, 16, 8, true)},
        {KTR_PREDICT_SET_SSE2(PredictChromaSse2, 8, 4, false), KTR_PREDICT_SET_SSE2(PredictChromaSse2, 8, 4, true)},
        AddBlockSse2,
        PutIntraBlockSse2,
        IdctAddSse2,
        IdctPutSse2,
        WeightRowsSse2,
        PackYuy2RowSse2,
        PackYuy2RowWeightedSse2,
        LineFilterRowSse2,
        "sse2",
    };
}

}  // namespace media::decoder
