#pragma once
#include "media/decoder/dsp.h"

namespace media::decoder {

#if defined(__x86_64__) || defined(__i386__)
DspKernels MakeSse2Kernels();
// The line filter over a row, 16 then 8 bytes at a time (also the tail of wider sets).
void LineFilterRowSse2(uint8_t* out, const uint8_t* row, ptrdiff_t stride, int width);
#endif

}  // namespace media::decoder
