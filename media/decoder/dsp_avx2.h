#pragma once
#include "media/decoder/dsp.h"

namespace media::decoder {

#if defined(__x86_64__) || defined(__i386__)
// The SSE2 set with the kernels that AVX2 makes faster replaced.
DspKernels MakeAvx2Kernels();
#endif

}  // namespace media::decoder
