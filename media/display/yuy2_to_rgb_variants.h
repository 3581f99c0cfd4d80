#pragma once
// The individual implementations behind ConvertYuy2Row, for the tests that hold them to the
// scalar reference and for the benchmark.
#include "media/display/yuy2_to_rgb.h"

namespace media {

enum class Yuy2Variant { Scalar, Sse2, Avx2 };

// Whether this build and this processor can run the variant.
bool Yuy2VariantAvailable(Yuy2Variant variant);

// ConvertYuy2Row through one chosen variant; false when it is not available here.
bool ConvertYuy2RowWith(Yuy2Variant variant, const std::uint8_t* row, int rowWidth, int begin, int end,
                        std::uint8_t* out, RgbLayout layout);

}  // namespace media
