#pragma once
#include "media/decoder/dsp.h"

namespace media::decoder {

#if defined(__x86_64__) || defined(__i386__)
DspKernels MakeSse2Kernels();
#endif

}  // namespace media::decoder
