#pragma once
#include <cstddef>
#include <cstdint>

namespace media::decoder {

// Blocks start on a 16-byte boundary.
void IdctSse2(int16_t* block);
void IdctRowsSse2(int16_t* block, unsigned rowMask);
void IdctAddSse2(int16_t* block, unsigned rowMask, uint8_t* dst, ptrdiff_t stride);
void IdctPutSse2(int16_t* block, unsigned rowMask, uint8_t* dst, ptrdiff_t stride);

}  // namespace media::decoder
