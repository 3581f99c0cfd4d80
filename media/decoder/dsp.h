#pragma once
// The decoder's pixel kernels. Each has a portable scalar version, which is the reference,
// and an SSE2 version with bit-identical results; the set is chosen once at init.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace media::decoder {

// Motion-compensated prediction: src is the integer sample position, the half-sample flags
// select the interpolation, and `average` rounds the result together with what dst holds.
// A luma area is 16 wide; the chroma areas are 8 wide, at the same place of both planes.
using PredictFn = void (*)(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride);
using PredictChromaFn = void (*)(uint8_t* dstCb, uint8_t* dstCr, ptrdiff_t dstStride, const uint8_t* srcCb,
                                 const uint8_t* srcCr, ptrdiff_t srcStride);

enum class LineFilterMean { kTruncated, kRounded };

struct DspKernels {
    // Inverse quantisation in place of a block of signed quantised levels (raster order) with
    // weights w (quantiser matrix times quantiser_scale): [0] non-intra, ((2|L| + 1) w) >> 5;
    // [1] intra, (|L| w) >> 4; each saturated to 2047 (2048 for a negative level) and given
    // the level's sign; a level of 0 stays 0. Returns the parity of the results' sum (1 odd).
    int (*dequantize[2])(int16_t* block, const uint16_t* weights);
    // In-place inverse DCT of one 8x8 block (raster order).
    void (*idct)(int16_t* block);
    // The same transform when only the rows in rowMask (bit r = row r) can be non-zero.
    void (*idctRows)(int16_t* block, unsigned rowMask);
    // [average][half-sample mode: bit 0 horizontal, bit 1 vertical][0: 16 rows, 1: 8 rows]
    PredictFn predictLuma[2][4][2];
    // [average][half-sample mode][0: 8 rows, 1: 4 rows]
    PredictChromaFn predictChroma[2][4][2];
    // dst = clamp(dst + residual) with the sum formed in saturating 16 bits.
    void (*addBlock)(uint8_t* dst, ptrdiff_t stride, const int16_t* block);
    // dst = clamp(block + 128).
    void (*putIntraBlock)(uint8_t* dst, ptrdiff_t stride, const int16_t* block);
    // idctRows, then addBlock (non-intra) or putIntraBlock (intra), then the block is cleared.
    void (*idctAdd)(int16_t* block, unsigned rowMask, uint8_t* dst, ptrdiff_t stride);
    void (*idctPut)(int16_t* block, unsigned rowMask, uint8_t* dst, ptrdiff_t stride);
    // out[i] = (wa * a[i] + wb * b[i] + half) >> shift, with wa + wb == 1 << shift, shift 1 to 6.
    void (*weightRows)(uint8_t* out, const uint8_t* a, const uint8_t* b, int wa, int wb, int shift, int n);
    // One output row of packed Y0 Cb Y1 Cr from a luma row and 4:2:2 chroma rows.
    void (*packYuy2Row)(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width);
    // The same with each 4:2:2 chroma row made on the way from two 4:2:0 rows, as weightRows.
    void (*packYuy2RowWeighted)(uint8_t* out, const uint8_t* y, const uint8_t* cbA, const uint8_t* cbB,
                                const uint8_t* crA, const uint8_t* crB, int wa, int wb, int shift, int width);
    // Deinterlace filter over one row, in groups of 8 bytes (width a multiple of 8): out gets
    // the row as filtered from row and its neighbours at +-stride and +2 stride. out may be row.
    void (*lineFilterRow)(uint8_t* out, const uint8_t* row, ptrdiff_t stride, int width);
    const char* name;
};

// The scalar reference set (the line filter with the given mean) and the SSE2 and AVX2 sets
// (the rounded mean); a SIMD set is null where the processor or the build lacks it.
const DspKernels& ScalarKernels(LineFilterMean mean = LineFilterMean::kRounded);
const DspKernels* Sse2Kernels();
const DspKernels* Avx2Kernels();
// Every SIMD set this processor runs (the tests compare each with the scalar reference).
std::vector<const DspKernels*> SimdKernelSets();
// Chooses once from the processor's features.
const DspKernels& BestKernels();

// Scalar pieces shared with the SIMD files and the tests.
void IdctScalar(int16_t* block);
// The filter of one group of 8 bytes at p, written to out (which may be p).
void DeinterlaceLineFilter(uint8_t* out, const uint8_t* p, ptrdiff_t stride, LineFilterMean mean);
inline void DeinterlaceLineFilter(uint8_t* p, ptrdiff_t stride, LineFilterMean mean) {
    DeinterlaceLineFilter(p, p, stride, mean);
}

}  // namespace media::decoder
