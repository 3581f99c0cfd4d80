/*
 * Mixes 32-bit pixels by weights, across one row or between two rows. FilterRow and BlendRows hand
 * a row to the vector loop the caller's variant names; that loop does whole groups of pixels and
 * returns how many it did, and the plain loop carries on from that count to the end of the row.
 * Both round alike, so the join cannot be seen. Neither entry point checks the variant: the caller
 * must pass one for which Available is true, such as Best's.
 */
#include "platform/video_surface_rows.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KTR_ROWS_X86 1
// The attribute lets one function use these instructions while the rest of the build keeps its own
// baseline, so each such function may run only on a processor that has them.
#define KTR_SSSE3 __attribute__((target("ssse3")))
#define KTR_AVX2 __attribute__((target("avx2")))
#endif

namespace platform::video_rows {

namespace {

// Per channel, a x wa + b x wb with rounding, over `shift` bits.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t wa, std::uint32_t wb, int shift) {
    std::uint32_t mixed = 0;
    for (int at = 0; at < 32; at += 8) {
        // Adding half the divisor rounds to nearest: channels 10 and 20 with weights 96 and 32
        // over 7 bits give (960 + 640 + 64) >> 7 = 13. As the weights sum to 1 << shift, the
        // result stays within 255 and cannot spill into the next channel.
        const std::uint32_t channel = (((a >> at) & 0xFF) * wa + ((b >> at) & 0xFF) * wb + (1u << (shift - 1))) >> shift;
        mixed |= channel << at;
    }
    return mixed;
}

void FilterPlain(const std::uint32_t* in, const std::int32_t* first, const std::uint64_t* weights, std::uint32_t* out,
                 int from, int width) {
    for (int x = from; x < width; ++x) {
        // The second byte holds the second input's weight. The input at first[x] + 1 is read even
        // when that weight is 0.
        const auto second = static_cast<std::uint32_t>((weights[x] >> 8) & 0xFF);
        out[x] = Mix(in[first[x]], in[first[x] + 1], 128 - second, second, 7);
    }
}

void BlendPlain(const std::uint32_t* upper, const std::uint32_t* lower, int weight, std::uint32_t* out, int from,
                int width) {
    const auto w = static_cast<std::uint32_t>(weight);
    for (int x = from; x < width; ++x)
        out[x] = Mix(upper[x], lower[x], 256 - w, w, 8);
}

#if KTR_ROWS_X86

// pmaddubsw multiplies unsigned weights by signed bytes: the pixels are moved by -128, and
// the products of that (128 x the weights' sum) are given back with the rounding.

KTR_SSSE3 int FilterSsse3(const std::uint32_t* in, const std::int32_t* first, const std::uint64_t* weights,
                          std::uint32_t* out, int width) {
    // The two inputs of each output, channel by channel: a.b b.b a.g b.g a.r b.r a.a b.a.
    const __m128i interleave = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    // Flipping the top bit turns 0..255 into -128..127. With weights summing to 128 the products
    // stay between -16384 and 16256, so the saturating add never clips.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    // 16384 undoes the shift by -128 and 64 rounds. Two inputs of 200 at weights 64 and 64: 72 x
    // 128 = 9216, plus 16448 is 25664, >> 7 gives 200.
    const __m128i back = _mm_set1_epi16(128 * 128 + 64);
    int x = 0;
    for (; x + 2 <= width; x += 2) {
        __m128i pixels = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + first[x])),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + first[x + 1])));
        pixels = _mm_xor_si128(_mm_shuffle_epi8(pixels, interleave), flip);
        __m128i sums = _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + x)), pixels);
        sums = _mm_srli_epi16(_mm_add_epi16(sums, back), 7);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(sums, sums));
    }
    return x;
}

KTR_AVX2 int FilterAvx2(const std::uint32_t* in, const std::int32_t* first, const std::uint64_t* weights,
                        std::uint32_t* out, int width) {
    const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2,
                                                6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i back = _mm256_set1_epi16(128 * 128 + 64);
    auto pair = [&](int at) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + first[at])),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + first[at + 1])));
    };
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        // Shuffle and pack work within 128-bit lanes, so outputs x and x + 1 go into the low lane,
        // x + 2 and x + 3 into the high one.
        __m256i pixels = _mm256_inserti128_si256(_mm256_castsi128_si256(pair(x)), pair(x + 2), 1);
        pixels = _mm256_xor_si256(_mm256_shuffle_epi8(pixels, interleave), flip);
        __m256i sums =
            _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + x)), pixels);
        sums = _mm256_srli_epi16(_mm256_add_epi16(sums, back), 7);
        // Each lane packs its two outputs into its low eight bytes: gather those.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(sums, sums), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(packed));
    }
    return x;
}

// Weights 256 - w and w as bytes, for w from 1 to 255.
KTR_SSSE3 int BlendSsse3(const std::uint32_t* upper, const std::uint32_t* lower, int weight, std::uint32_t* out,
                         int width) {
    // The low byte weighs the upper row, the high byte the lower: weight 64 gives 192 and 64. A
    // weight of 0 would need 256, which no byte holds; BlendRows deals with it before coming here.
    const __m128i weights = _mm_set1_epi16(static_cast<short>((256 - weight) | weight << 8));
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    // 0x8080 is 128 x 256 to undo the flip plus 128 to round. The total reaches at most 65408,
    // which fits 16 bits only as unsigned, hence the logical shift.
    const __m128i back = _mm_set1_epi16(static_cast<short>(0x8080));
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i a = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x)), flip);
        const __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x)), flip);
        const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_maddubs_epi16(weights, _mm_unpacklo_epi8(a, b)), back), 8);
        const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_maddubs_epi16(weights, _mm_unpackhi_epi8(a, b)), back), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
    return x;
}

KTR_AVX2 int BlendAvx2(const std::uint32_t* upper, const std::uint32_t* lower, int weight, std::uint32_t* out,
                       int width) {
    const __m256i weights = _mm256_set1_epi16(static_cast<short>((256 - weight) | weight << 8));
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i back = _mm256_set1_epi16(static_cast<short>(0x8080));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i a = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + x)), flip);
        const __m256i b = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + x)), flip);
        // Unpack and pack split the lanes the same way, so the pixels come back in order without
        // the permute FilterAvx2 needs.
        const __m256i low =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(weights, _mm256_unpacklo_epi8(a, b)), back), 8);
        const __m256i high =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(weights, _mm256_unpackhi_epi8(a, b)), back), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(low, high));
    }
    return x;
}

#endif

}  // namespace

bool Available(Kernels kernels) {
    switch (kernels) {
    case Kernels::Plain: return true;
#if KTR_ROWS_X86
    case Kernels::Ssse3: return __builtin_cpu_supports("ssse3");
    case Kernels::Avx2: return __builtin_cpu_supports("avx2");
#else
    default: return false;
#endif
    }
    return false;
}

Kernels Best() {
    // Worked out once, on the first call; the language makes that initialisation thread-safe.
    static const Kernels best = Available(Kernels::Avx2)    ? Kernels::Avx2
                                : Available(Kernels::Ssse3) ? Kernels::Ssse3
                                                            : Kernels::Plain;
    return best;
}

void FilterRow(Kernels kernels, const std::uint32_t* in, const std::int32_t* first, const std::uint64_t* weights,
               std::uint32_t* out, int width) {
    int done = 0;
#if KTR_ROWS_X86
    if (kernels == Kernels::Avx2)
        done = FilterAvx2(in, first, weights, out, width);
    else if (kernels == Kernels::Ssse3)
        done = FilterSsse3(in, first, weights, out, width);
#endif
    // With AVX2 and a width of 10, the vector loop has done 8 and this does the last 2; with done
    // at 0 it does the whole row.
    FilterPlain(in, first, weights, out, done, width);
}

void BlendRows(Kernels kernels, const std::uint32_t* upper, const std::uint32_t* lower, int weight,
               std::uint32_t* out, int width) {
    if (weight == 0) {
        // The clamp keeps a negative width from becoming a huge unsigned size.
        std::memcpy(out, upper, static_cast<std::size_t>(std::max(width, 0)) * sizeof *out);
        return;
    }
    int done = 0;
#if KTR_ROWS_X86
    if (kernels == Kernels::Avx2)
        done = BlendAvx2(upper, lower, weight, out, width);
    else if (kernels == Kernels::Ssse3)
        done = BlendSsse3(upper, lower, weight, out, width);
#endif
    BlendPlain(upper, lower, weight, out, done, width);
}

}  // namespace platform::video_rows
