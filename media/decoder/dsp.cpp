/*
 * Supplies the decoder's coefficient and pixel arithmetic as tables of function pointers and picks
 * the table that suits the processor. A coded block is dequantised, inverse transformed, and then
 * added to a prediction or stored as an intra block; finished rows can be line filtered, have
 * their chroma weighted and be packed as YUY2. The scalar kernels here keep no state between
 * calls. Tables are built on first request and live until the program ends, so a caller may keep a
 * plain pointer to one.
 */
#include "media/decoder/dsp.h"

#include "media/decoder/dsp_avx2.h"
#include "media/decoder/dsp_sse2.h"

#include <cstdlib>
#include <cstring>

namespace media::decoder {
namespace {

uint8_t ClampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Scales the levels in place and returns the parity of their sum, which MPEG-2 mismatch control
// needs. With level -3 and weight 40, intra gives -(120 >> 4) = -7 and non-intra gives -(280 >> 5)
// = -8. Shifting the magnitude rounds towards zero; shifting -120 directly would give -8.
template <bool kIntra>
int DequantizeScalar(int16_t* block, const uint16_t* weights) {
    int odd = 0;
    for (int j = 0; j < 64; ++j) {
        const int level = block[j];
        // Zero has to stay zero: the non-intra formula would turn it into weight >> 5.
        if (!level)
            continue;
        const int magnitude = level < 0 ? -level : level;
        int value = kIntra ? (magnitude * weights[j]) >> 4 : ((2 * magnitude + 1) * weights[j]) >> 5;
        const int limit = level < 0 ? 2048 : 2047;
        value = value < limit ? value : limit;
        value = level < 0 ? -value : value;
        block[j] = static_cast<int16_t>(value);
        // Bit 0 of the running XOR is the parity of the sum, for negative values too, as two's
        // complement keeps their lowest bit.
        odd ^= value;
    }
    return odd & 1;
}

// Mode 0 copies, 1 interpolates half a pixel across, 2 half a pixel down and 3 both. Half-pixel
// modes read one extra column, row or both, so a 16x16 block in mode 3 needs 17x17 readable source
// pixels. In mode 3 the pixels 10, 11, 12 and 14 give (47 + 2) >> 2 = 12.
template <int kWidth, int kHeight, int kMode, bool kAverage>
void PredictScalar(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride) {
    for (int y = 0; y < kHeight; ++y, dst += dstStride, src += srcStride) {
        for (int x = 0; x < kWidth; ++x) {
            int p;
            if constexpr (kMode == 0)
                p = src[x];
            else if constexpr (kMode == 1)
                p = (src[x] + src[x + 1] + 1) >> 1;
            else if constexpr (kMode == 2)
                p = (src[x] + src[x + srcStride] + 1) >> 1;
            else
                p = (src[x] + src[x + 1] + src[x + srcStride] + src[x + srcStride + 1] + 2) >> 2;
            // The second half of a two-way prediction: dst must already hold the first one, and
            // halves round up.
            if constexpr (kAverage)
                p = (dst[x] + p + 1) >> 1;
            dst[x] = static_cast<uint8_t>(p);
        }
    }
}

template <int kHeight, int kMode, bool kAverage>
void PredictChromaScalar(uint8_t* dstCb, uint8_t* dstCr, ptrdiff_t dstStride, const uint8_t* srcCb,
                         const uint8_t* srcCr, ptrdiff_t srcStride) {
    PredictScalar<8, kHeight, kMode, kAverage>(dstCb, dstStride, srcCb, srcStride);
    PredictScalar<8, kHeight, kMode, kAverage>(dstCr, dstStride, srcCr, srcStride);
}

// dst must hold the prediction on entry, since the block is only the difference from it.
void AddBlockScalar(uint8_t* dst, ptrdiff_t stride, const int16_t* block) {
    for (int y = 0; y < 8; ++y, dst += stride, block += 8)
        for (int x = 0; x < 8; ++x) {
            int sum = dst[x] + block[x];
            sum = sum > 32767 ? 32767 : sum;  // the 16-bit saturating sum
            dst[x] = ClampByte(sum);
        }
}

// Intra samples are centred on zero, so -128 becomes 0, 0 becomes 128 and 127 becomes 255. The old
// content of dst is not read.
void PutIntraBlockScalar(uint8_t* dst, ptrdiff_t stride, const int16_t* block) {
    for (int y = 0; y < 8; ++y, dst += stride, block += 8)
        for (int x = 0; x < 8; ++x)
            dst[x] = ClampByte(block[x] + 128);
}

// The unnamed argument is ignored in the scalar versions, which transform the whole block.
void IdctRowsScalar(int16_t* block, unsigned) { IdctScalar(block); }

void IdctAddScalar(int16_t* block, unsigned, uint8_t* dst, ptrdiff_t stride) {
    IdctScalar(block);
    AddBlockScalar(dst, stride, block);
    // Leaves the block zero, so the next one can be filled by writing only its non-zero
    // coefficients.
    std::memset(block, 0, 64 * sizeof(int16_t));
}

void IdctPutScalar(int16_t* block, unsigned, uint8_t* dst, ptrdiff_t stride) {
    IdctScalar(block);
    PutIntraBlockScalar(dst, stride, block);
    std::memset(block, 0, 64 * sizeof(int16_t));
}

// shift must be at least 1, and the weights should add up to 1 << shift to keep the result within
// a byte. With weights 3 and 1 and shift 2, the pixels 100 and 50 give (300 + 50 + 2) >> 2 = 88.
void WeightRowsScalar(uint8_t* out, const uint8_t* a, const uint8_t* b, int wa, int wb, int shift, int n) {
    const int half = 1 << (shift - 1);
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>((wa * a[i] + wb * b[i] + half) >> shift);
}

// Two neighbouring pixels share one Cb and one Cr sample, so width has to be even; the last pixel
// of an odd width would not be written.
void PackYuy2RowScalar(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width) {
    for (int k = 0; k < width / 2; ++k) {
        out[4 * k] = y[2 * k];
        out[4 * k + 1] = cb[k];
        out[4 * k + 2] = y[2 * k + 1];
        out[4 * k + 3] = cr[k];
    }
}

// Gives the same bytes as WeightRowsScalar on both chroma rows followed by PackYuy2RowScalar,
// without rows in between.
void PackYuy2RowWeightedScalar(uint8_t* out, const uint8_t* y, const uint8_t* cbA, const uint8_t* cbB,
                               const uint8_t* crA, const uint8_t* crB, int wa, int wb, int shift, int width) {
    const int half = 1 << (shift - 1);
    for (int k = 0; k < width / 2; ++k) {
        out[4 * k] = y[2 * k];
        out[4 * k + 1] = static_cast<uint8_t>((wa * cbA[k] + wb * cbB[k] + half) >> shift);
        out[4 * k + 2] = y[2 * k + 1];
        out[4 * k + 3] = static_cast<uint8_t>((wa * crA[k] + wb * crB[k] + half) >> shift);
    }
}

// Each group of eight pixels is judged on its own. Pixels beyond the last whole group are not
// written, which suits coded widths, as these are multiples of 16.
template <LineFilterMean kMean>
void LineFilterRowScalar(uint8_t* out, const uint8_t* row, ptrdiff_t stride, int width) {
    for (int x = 0; x + 8 <= width; x += 8)
        DeinterlaceLineFilter(out + x, row + x, stride, kMean);
}

// Rows follow the mode numbers 0 to 3, and within a row the full-height block comes before the
// half-height one. Callers index by these positions, so the order is fixed.
#define KTR_PREDICT_SET(avg)                                                                     \
    {                                                                                            \
        {PredictScalar<16, 16, 0, avg>, PredictScalar<16, 8, 0, avg>},                           \
            {PredictScalar<16, 16, 1, avg>, PredictScalar<16, 8, 1, avg>},                       \
            {PredictScalar<16, 16, 2, avg>, PredictScalar<16, 8, 2, avg>},                       \
            {PredictScalar<16, 16, 3, avg>, PredictScalar<16, 8, 3, avg>},                       \
    }
// Chroma blocks are half as high as their luma blocks, so 8 and 4 stand where the luma set has 16
// and 8.
#define KTR_PREDICT_CHROMA_SET(avg)                                                              \
    {                                                                                            \
        {PredictChromaScalar<8, 0, avg>, PredictChromaScalar<4, 0, avg>},                        \
            {PredictChromaScalar<8, 1, avg>, PredictChromaScalar<4, 1, avg>},                    \
            {PredictChromaScalar<8, 2, avg>, PredictChromaScalar<4, 2, avg>},                    \
            {PredictChromaScalar<8, 3, avg>, PredictChromaScalar<4, 3, avg>},                    \
    }

// The initialisers are positional and must follow the field order of DspKernels. In the first
// pair, index 0 is non-intra and index 1 intra.
DspKernels MakeScalar(LineFilterMean mean) {
    return DspKernels{
        {DequantizeScalar<false>, DequantizeScalar<true>},
        IdctScalar,
        IdctRowsScalar,
        {KTR_PREDICT_SET(false), KTR_PREDICT_SET(true)},
        {KTR_PREDICT_CHROMA_SET(false), KTR_PREDICT_CHROMA_SET(true)},
        AddBlockScalar,
        PutIntraBlockScalar,
        IdctAddScalar,
        IdctPutScalar,
        WeightRowsScalar,
        PackYuy2RowScalar,
        PackYuy2RowWeightedScalar,
        mean == LineFilterMean::kRounded ? LineFilterRowScalar<LineFilterMean::kRounded>
                                         : LineFilterRowScalar<LineFilterMean::kTruncated>,
        mean == LineFilterMean::kRounded ? "scalar" : "scalar (truncating line filter)",
    };
}

}  // namespace

// Reads the row above and the two rows below p, so those must exist. If p and c are all 100 while
// a and b are all 20, up and down are 640 but across and same are 0: the row is combed and becomes
// 20. With a at 40, p at 50 and b at 60, up is 80 and across 160, so the row is kept.
void DeinterlaceLineFilter(uint8_t* out, const uint8_t* p, ptrdiff_t stride, LineFilterMean mean) {
    const uint8_t* a = p - stride;
    const uint8_t* b = p + stride;
    const uint8_t* c = p + 2 * stride;
    uint32_t up = 0, down = 0, across = 0, same = 0;
    for (int i = 0; i < 8; ++i) {
        up += static_cast<uint32_t>(std::abs(p[i] - a[i]));
        down += static_cast<uint32_t>(std::abs(p[i] - b[i]));
        across += static_cast<uint32_t>(std::abs(a[i] - b[i]));
        same += static_cast<uint32_t>(std::abs(p[i] - c[i]));
    }
    // Kept when the row follows one of its neighbours (no combing) or is nearer to them
    // than to its own field.
    const bool keep = (up < down ? up : down) < across || (up + down) / 2 < (same + across) / 2;
    // Neighbours 10 and 11 average to 11 when rounded and to 10 when truncated.
    const int round = mean == LineFilterMean::kRounded ? 1 : 0;
    // Collected here before the copy, so out may overlap the rows being read.
    uint8_t filtered[8];
    for (int i = 0; i < 8; ++i)
        filtered[i] = keep ? p[i] : static_cast<uint8_t>((a[i] + b[i] + round) >> 1);
    std::memcpy(out, filtered, 8);
}

const DspKernels& ScalarKernels(LineFilterMean mean) {
    static const DspKernels rounded = MakeScalar(LineFilterMean::kRounded);
    static const DspKernels truncated = MakeScalar(LineFilterMean::kTruncated);
    return mean == LineFilterMean::kRounded ? rounded : truncated;
}

// Null means the set cannot run here, so callers must test the result. The table is built only
// after the processor check has passed.
const DspKernels* Sse2Kernels() {
#if defined(__x86_64__) || defined(__i386__)
    if (!__builtin_cpu_supports("sse2"))
        return nullptr;
    static const DspKernels kernels = MakeSse2Kernels();
    return &kernels;
#else
    return nullptr;
#endif
}

const DspKernels* Avx2Kernels() {
#if defined(__x86_64__) || defined(__i386__)
    if (!__builtin_cpu_supports("avx2"))
        return nullptr;
    static const DspKernels kernels = MakeAvx2Kernels();
    return &kernels;
#else
    return nullptr;
#endif
}

// Lists the sets this processor can run, SSE2 before AVX2; the list is empty when it has neither.
std::vector<const DspKernels*> SimdKernelSets() {
    std::vector<const DspKernels*> sets;
    for (const DspKernels* set : {Sse2Kernels(), Avx2Kernels()})
        if (set)
            sets.push_back(set);
    return sets;
}

// The choice is made once, on the first call, with AVX2 preferred over SSE2. Builds for other
// processor families also end up with the truncating scalar set.
const DspKernels& BestKernels() {
    // A processor without SSE2 also lacks the byte-average instruction: its filter truncates.
    static const DspKernels* best = Avx2Kernels()   ? Avx2Kernels()
                                    : Sse2Kernels() ? Sse2Kernels()
                                                    : &ScalarKernels(LineFilterMean::kTruncated);
    return *best;
}

}  // namespace media::decoder
