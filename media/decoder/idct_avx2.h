#pragma once
#include <cstddef>
#include <cstdint>

namespace media::decoder {

// The inverse DCT with the row pass two rows at a time; blocks start on a 16-byte boundary.
void IdctAvx2(int16_t* block);
void IdctRowsAvx2(int16_t* block, unsigned rowMask);
void IdctAddAvx2(int16_t* block, unsigned rowMask, uint8_t* dst, ptrdiff_t stride);
void IdctPutAvx2(int16_t* block, unsigned rowMask, uint8_t* dst, ptrdiff_t stride);

}  // namespace media::decoder
