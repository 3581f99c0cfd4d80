#pragma once
#include <cstdint>

namespace media::decoder {

// Blocks start on a 16-byte boundary.
void IdctSse2(int16_t* block);
void IdctRowsSse2(int16_t* block, unsigned rowMask);

}  // namespace media::decoder
