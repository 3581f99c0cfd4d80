#pragma once
// The row kernels of the video surface's bilinear scaling of 32-bit pixels (four 8-bit
// channels each), in plain code and in vector variants that give exactly its bytes.
//
// Across a row, output x mixes inputs i and i + 1 with 7-bit weights: (in[i] x (128 - w) +
// in[i + 1] x w + 64) >> 7 per channel. Down the picture, two rows are mixed with 8-bit
// weights: (upper x (256 - w) + lower x w + 128) >> 8. The weights of each mix add up to a
// power of two, so an area of one colour keeps it exactly.
#include <cstdint>

namespace platform::video_rows {

enum class Kernels { Plain, Ssse3, Avx2 };

// Whether this build and this processor can run the variant.
bool Available(Kernels kernels);
// The fastest variant available here.
Kernels Best();

// The weights of one output column as the kernels read them: the bytes 128 - w and w, four
// times over (w from 0 to 128, the weight of the second input).
constexpr std::uint64_t ColumnWeights(int weight) {
    const std::uint64_t pair = static_cast<std::uint64_t>(128 - weight) | static_cast<std::uint64_t>(weight) << 8;
    return pair * 0x0001000100010001ull;
}

// For x < width: out[x] mixes in[first[x]] and in[first[x] + 1] by weights[x]. `in` must hold
// the input after the last first input too.
void FilterRow(Kernels kernels, const std::uint32_t* in, const std::int32_t* first, const std::uint64_t* weights,
               std::uint32_t* out, int width);

// out[x] = the mix of upper[x] and lower[x], `weight` (0-255) for the lower.
void BlendRows(Kernels kernels, const std::uint32_t* upper, const std::uint32_t* lower, int weight,
               std::uint32_t* out, int width);

}  // namespace platform::video_rows
