// AVX2 versions of the kernels that gain from 32-byte registers and the byte multiply-add;
// the rest of the set is the SSE2 one. Each gives exactly what its scalar version gives.
// This file is compiled for AVX2: it includes no header with inline code that other files
// might share, so no AVX2 instruction can reach a processor without it.
#include "media/decoder/dsp_avx2.h"

#include "media/decoder/dsp_sse2.h"
#include "media/decoder/idct_avx2.h"

#include <immintrin.h>

namespace media::decoder {
namespace {

inline __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

// (wa * a + wb * b + 2^(shift-1)) >> shift per byte: the byte pairs (a, b) go through one
// multiply-add with the pair (wa, wb); the rounding high multiply by 2^(15 - shift) is
// exactly the rounded shift, as the sums stay below 2^15.
struct Weights {
    Weights(int wa, int wb, int shift)
        : pair(_mm256_set1_epi16(static_cast<int16_t>(wb << 8 | wa))),
          scale(_mm256_set1_epi16(static_cast<int16_t>(1 << (15 - shift)))) {}
    __m256i pair, scale;

    __m256i Weigh(__m256i a, __m256i b) const {
        const __m256i lo = _mm256_mulhrs_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), pair), scale);
        const __m256i hi = _mm256_mulhrs_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), pair), scale);
        return _mm256_packus_epi16(lo, hi);  // the lane-wise unpack and pack keep the byte order
    }
    __m128i Weigh(__m128i a, __m128i b) const {
        const __m128i p = _mm256_castsi256_si128(pair), s = _mm256_castsi256_si128(scale);
        const __m128i lo = _mm_mulhrs_epi16(_mm_maddubs_epi16(_mm_unpacklo_epi8(a, b), p), s);
        const __m128i hi = _mm_mulhrs_epi16(_mm_maddubs_epi16(_mm_unpackhi_epi8(a, b), p), s);
        return _mm_packus_epi16(lo, hi);
    }
};

// 64 luma samples with 32 Cb and 32 Cr samples into 128 bytes of Y0 Cb Y1 Cr.
inline void Pack64(uint8_t* out, const uint8_t* y, __m256i cb, __m256i cr) {
    const __m256i cLo = _mm256_unpacklo_epi8(cb, cr);  // pairs 0-7 | 16-23
    const __m256i cHi = _mm256_unpackhi_epi8(cb, cr);  // pairs 8-15 | 24-31
    const __m256i y0 = Load32(y), y1 = Load32(y + 32);
    const __m256i yA = _mm256_permute2x128_si256(y0, y1, 0x20);  // Y 0-15 | 32-47
    const __m256i yB = _mm256_permute2x128_si256(y0, y1, 0x31);  // Y 16-31 | 48-63
    const __m256i a = _mm256_unpacklo_epi8(yA, cLo);  // bytes 0-15 | 64-79
    const __m256i b = _mm256_unpackhi_epi8(yA, cLo);  // bytes 16-31 | 80-95
    const __m256i c = _mm256_unpacklo_epi8(yB, cHi);  // bytes 32-47 | 96-111
    const __m256i d = _mm256_unpackhi_epi8(yB, cHi);  // bytes 48-63 | 112-127
    Store32(out, _mm256_permute2x128_si256(a, b, 0x20));
    Store32(out + 32, _mm256_permute2x128_si256(c, d, 0x20));
    Store32(out + 64, _mm256_permute2x128_si256(a, b, 0x31));
    Store32(out + 96, _mm256_permute2x128_si256(c, d, 0x31));
}

// 16 luma samples with 8 Cb and 8 Cr samples (the low halves) into 32 bytes.
inline void Pack16(uint8_t* out, const uint8_t* y, __m128i cb, __m128i cr) {
    const __m128i c = _mm_unpacklo_epi8(cb, cr);
    const __m128i luma = Load16(y);
    Store16(out, _mm_unpacklo_epi8(luma, c));
    Store16(out + 16, _mm_unpackhi_epi8(luma, c));
}

void PackYuy2RowAvx2(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width) {
    int x = 0;
    for (; x + 64 <= width; x += 64, out += 128)
        Pack64(out, y + x, Load32(cb + x / 2), Load32(cr + x / 2));
    for (; x + 16 <= width; x += 16, out += 32)
        Pack16(out, y + x, Load8(cb + x / 2), Load8(cr + x / 2));
    for (; x + 2 <= width; x += 2, out += 4) {
        out[0] = y[x];
        out[1] = cb[x / 2];
        out[2] = y[x + 1];
        out[3] = cr[x / 2];
    }
}

void PackYuy2RowWeightedAvx2(uint8_t* out, const uint8_t* y, const uint8_t* cbA, const uint8_t* cbB,
                             const uint8_t* crA, const uint8_t* crB, int wa, int wb, int shift, int width) {
    const Weights w(wa, wb, shift);
    int x = 0;
    for (; x + 64 <= width; x += 64, out += 128) {
        const int c = x / 2;
        Pack64(out, y + x, w.Weigh(Load32(cbA + c), Load32(cbB + c)), w.Weigh(Load32(crA + c), Load32(crB + c)));
    }
    for (; x + 16 <= width; x += 16, out += 32) {
        const int c = x / 2;
        Pack16(out, y + x, w.Weigh(Load8(cbA + c), Load8(cbB + c)), w.Weigh(Load8(crA + c), Load8(crB + c)));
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

void WeightRowsAvx2(uint8_t* out, const uint8_t* a, const uint8_t* b, int wa, int wb, int shift, int n) {
    const Weights w(wa, wb, shift);
    int i = 0;
    for (; i + 32 <= n; i += 32)
        Store32(out + i, w.Weigh(Load32(a + i), Load32(b + i)));
    for (; i + 16 <= n; i += 16)
        Store16(out + i, w.Weigh(Load16(a + i), Load16(b + i)));
    const int rounding = 1 << (shift - 1);
    for (; i < n; ++i)
        out[i] = static_cast<uint8_t>((wa * a[i] + wb * b[i] + rounding) >> shift);
}

// As DequantizeSse2, sixteen levels at a time.
template <bool kIntra>
int DequantizeAvx2(int16_t* block, const uint16_t* weights) {
    constexpr int kShift = kIntra ? 4 : 5;
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi16(1), most = _mm256_set1_epi16(0x7FFF);
    const __m256i limit = _mm256_set1_epi16(2047);
    __m256i odd = zero;
    for (int j = 0; j < 64; j += 16) {
        const __m256i level = _mm256_load_si256(reinterpret_cast<const __m256i*>(block + j));
        const __m256i magnitude = _mm256_abs_epi16(level);
        const __m256i m = kIntra ? magnitude : _mm256_add_epi16(_mm256_add_epi16(magnitude, magnitude), one);
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + j));
        const __m256i lo = _mm256_mullo_epi16(m, w), hi = _mm256_mulhi_epu16(m, w);
        __m256i value =
            _mm256_or_si256(_mm256_srli_epi16(lo, kShift), _mm256_andnot_si256(_mm256_cmpeq_epi16(hi, zero), most));
        value = _mm256_min_epi16(value, _mm256_sub_epi16(limit, _mm256_srai_epi16(level, 15)));
        value = _mm256_sign_epi16(value, level);  // 0 where the level is 0
        _mm256_store_si256(reinterpret_cast<__m256i*>(block + j), value);
        odd = _mm256_xor_si256(odd, value);
    }
    __m128i x = _mm_xor_si128(_mm256_castsi256_si128(odd), _mm256_extracti128_si256(odd, 1));
    x = _mm_xor_si128(x, _mm_srli_si128(x, 8));
    x = _mm_xor_si128(x, _mm_srli_si128(x, 4));
    x = _mm_xor_si128(x, _mm_srli_si128(x, 2));
    return _mm_cvtsi128_si32(x) & 1;
}

// Four 8-byte groups per register; psadbw gives each group's sum in its own 64-bit lane.
void LineFilterRowAvx2(uint8_t* out, const uint8_t* row, ptrdiff_t stride, int width) {
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const uint8_t* p = row + x;
        const __m256i l = Load32(p), a = Load32(p - stride), b = Load32(p + stride), c = Load32(p + 2 * stride);
        const __m256i up = _mm256_sad_epu8(l, a), down = _mm256_sad_epu8(l, b);
        const __m256i across = _mm256_sad_epu8(a, b), same = _mm256_sad_epu8(l, c);
        const __m256i followsNeighbour =
            _mm256_or_si256(_mm256_cmpgt_epi32(across, up), _mm256_cmpgt_epi32(across, down));
        const __m256i closerToField = _mm256_cmpgt_epi32(_mm256_srli_epi32(_mm256_add_epi32(same, across), 1),
                                                         _mm256_srli_epi32(_mm256_add_epi32(up, down), 1));
        __m256i keep = _mm256_or_si256(followsNeighbour, closerToField);
        keep = _mm256_shuffle_epi32(keep, _MM_SHUFFLE(2, 2, 0, 0));
        Store32(out + x, _mm256_blendv_epi8(_mm256_avg_epu8(a, b), l, keep));
    }
    if (x < width)
        LineFilterRowSse2(out + x, row + x, stride, width - x);  // the last groups
}

}  // namespace

DspKernels MakeAvx2Kernels() {
    DspKernels k = MakeSse2Kernels();
    k.dequantize[0] = DequantizeAvx2<false>;
    k.dequantize[1] = DequantizeAvx2<true>;
    k.idct = IdctAvx2;
    k.idctRows = IdctRowsAvx2;
    k.idctAdd = IdctAddAvx2;
    k.idctPut = IdctPutAvx2;
    k.packYuy2Row = PackYuy2RowAvx2;
    k.packYuy2RowWeighted = PackYuy2RowWeightedAvx2;
    k.weightRows = WeightRowsAvx2;
    k.lineFilterRow = LineFilterRowAvx2;
    k.name = "avx2";
    return k;
}

}  // namespace media::decoder
