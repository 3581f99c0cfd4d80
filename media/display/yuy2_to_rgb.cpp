/*
 * Converts packed YUY2 rows to 24-bit or 32-bit pixels in blue, green, red order, with integer
 * arithmetic throughout. A row passes through up to three stages, AVX2, SSE2 and scalar; each
 * takes as many pixels as it can and hands the position and output pointer to the next. All stages
 * use the same coefficients, rounding and chroma interpolation, so a change to one must be made in
 * the others or the pixels will differ by processor and position. The fastest variant is chosen
 * once at start-up, and the whole-picture functions call the row function from the last row to the
 * first.
 */
#include "media/display/yuy2_to_rgb.h"

#include "media/display/yuy2_to_rgb_variants.h"

#include <cstddef>

#if defined(__SSE2__)
#include <immintrin.h>
#define KTR_YUY2_SSE2 1
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The AVX2 code relies on the GNU target attribute and __builtin_cpu_supports, hence the compiler
// test. It is compiled in even when the build's baseline is SSE2; HasAvx2 decides at run time.
#define KTR_YUY2_AVX2 1
#endif
#endif

namespace media {

namespace {

// Fixed-point coefficients: Y scaled by 16384, the chroma terms by 8192 (they act on doubled
// offsets), and half a unit of the final shift for rounding to nearest.
constexpr int kLuma = 19077;
// Half of 16384, so the shift by 14 rounds to nearest. Y = 16 gives 8192 >> 14 = 0, and Y = 235
// gives (19077 x 219 + 8192) >> 14 = 255.
constexpr int kRound = 8192;
constexpr int kBlueFromE = 16525;
constexpr int kGreenFromE = -3209;
constexpr int kGreenFromF = -6660;
constexpr int kRedFromF = 13075;

constexpr std::uint8_t Limit(int value) {
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Takes e and f as doubled offsets of U and V from 128. For Y = 81, U = 90, V = 240, e is -76, f
// is 224 and t is 1248197: blue comes to -7703 >> 14 = -1, limited to 0, green to 241 >> 14 = 0
// and red to 4176997 >> 14 = 254.
inline void StorePixel(std::uint8_t* out, int y, int e, int f, RgbLayout layout) {
    const int t = kLuma * (y - 16) + kRound;
    out[0] = Limit((t + kBlueFromE * e) >> 14);
    out[1] = Limit((t + kGreenFromE * e + kGreenFromF * f) >> 14);
    out[2] = Limit((t + kRedFromF * f) >> 14);
    if (layout == RgbLayout::Bgrx32)
        out[3] = 255;
}

// A span must begin on an even pixel because two pixels share one four-byte group and the vector
// code starts at a group boundary. The end may be odd, and an empty span is valid.
bool ValidSpan(const std::uint8_t* row, int rowWidth, int begin, int end, const std::uint8_t* out) {
    return row != nullptr && out != nullptr && rowWidth > 0 && begin >= 0 && begin % 2 == 0 && begin <= end &&
           end <= rowWidth;
}

// Pixels [x, end) of a valid span, one at a time.
void ScalarPixels(const std::uint8_t* row, int rowWidth, int x, int end, std::uint8_t* out, RgbLayout layout) {
    // Rounded up, so an odd width still has a full four-byte group for its last pixel.
    const int pairs = (rowWidth + 1) / 2;
    const int bytesPerPixel = BytesPerPixel(layout);
    for (; x < end; ++x, out += bytesPerPixel) {
        const int pair = x / 2;
        // A group holds Y0, U, Y1, V: the even pixel uses byte 0, the odd one byte 2, and both use
        // the chroma in bytes 1 and 3.
        const std::uint8_t* own = row + 4 * pair;
        const int u = own[1] - 128;
        const int v = own[3] - 128;
        if (x % 2 == 0) {
            StorePixel(out, own[0], 2 * u, 2 * v, layout);
        } else {
            // An odd pixel lies between two chroma samples and takes their average. With U = 100
            // here and 120 next, the doubled offset is -28 + -8 = -36, twice (110 - 128). The
            // neighbour is limited by the row and not by `end`, so a partial span yields the same
            // pixels as a full row.
            const std::uint8_t* next = pair + 1 < pairs ? own + 4 : own;
            StorePixel(out, own[2], u + next[1] - 128, v + next[3] - 128, layout);
        }
    }
}

#if KTR_YUY2_SSE2

// Eight pixels from the 16 bytes at `in` (four pairs); `ahead` holds the chroma of the four
// following pairs in its odd bytes (the same layout shifted by one pair).
struct Sse2Kernel {
    // In each little-endian 16-bit word the low byte is luma and the high byte is chroma; this
    // mask picks the luma, and a right shift by 8 picks the chroma.
    __m128i lumaMask = _mm_set1_epi16(0x00FF);
    __m128i sixteen = _mm_set1_epi16(16);
    __m128i centre = _mm_set1_epi16(128);
    __m128i one = _mm_set1_epi16(1);
    // pmaddwd pairs: (Y - 16, 1) . (19077, 8192) and (e, f) . (cE, cF) per colour.
    __m128i lumaCoef = _mm_set1_epi32((kRound << 16) | kLuma);
    // The upper half of each 32-bit element is zero, so the f term drops out of blue. Red is the
    // mirror case, with its coefficient in the upper half only.
    __m128i blueCoef = _mm_set1_epi32(kBlueFromE);
    // Both coefficients are negative. Without the 0xFFFF mask the sign bits of the lower one would
    // overwrite the upper one.
    __m128i greenCoef = _mm_set1_epi32(static_cast<int>((static_cast<unsigned>(kGreenFromF) << 16) |
                                                        (static_cast<unsigned>(kGreenFromE) & 0xFFFFu)));
    __m128i redCoef = _mm_set1_epi32(kRedFromF << 16);
    __m128i opaque = _mm_set1_epi16(255);

    // Blue/green/red of four pixels, from their (Y - 16, 1) and (e, f) 16-bit pairs.
    void Colours(__m128i luma, __m128i chroma, __m128i& b, __m128i& g, __m128i& r) const {
        // Multiplying the constant 1 by 8192 adds the rounding term in the same instruction as the
        // luma product.
        const __m128i t = _mm_madd_epi16(luma, lumaCoef);
        b = _mm_srai_epi32(_mm_add_epi32(t, _mm_madd_epi16(chroma, blueCoef)), 14);
        g = _mm_srai_epi32(_mm_add_epi32(t, _mm_madd_epi16(chroma, greenCoef)), 14);
        r = _mm_srai_epi32(_mm_add_epi32(t, _mm_madd_epi16(chroma, redCoef)), 14);
    }

    // Two registers of four 32-bit pixels each (blue, green, red, 255).
    void Convert(__m128i in, __m128i ahead, __m128i& pixels03, __m128i& pixels47) const {
        const __m128i y = _mm_sub_epi16(_mm_and_si128(in, lumaMask), sixteen);
        const __m128i c = _mm_sub_epi16(_mm_srli_epi16(in, 8), centre);      // U0 V0 U1 V1 ...
        const __m128i cNext = _mm_sub_epi16(_mm_srli_epi16(ahead, 8), centre);  // U1 V1 U2 V2 ...
        const __m128i first = _mm_add_epi16(c, c);     // (e, f) of each pair's first pixel
        const __m128i second = _mm_add_epi16(c, cNext);  // and of its second
        __m128i b0, g0, r0, b1, g1, r1;
        // Interleaving `first` and `second` as 32-bit units puts the (e, f) pairs in pixel order,
        // even then odd, matching the luma words widened beside them.
        Colours(_mm_unpacklo_epi16(y, one), _mm_unpacklo_epi32(first, second), b0, g0, r0);
        Colours(_mm_unpackhi_epi16(y, one), _mm_unpackhi_epi32(first, second), b1, g1, r1);
        // Saturating packs do the limiting to 0-255.
        const __m128i blueRed = _mm_packus_epi16(_mm_packs_epi32(b0, b1), _mm_packs_epi32(r0, r1));
        // The results lie between about -277 and 534, so the signed pack to 16 bits loses nothing
        // and the unsigned pack to bytes does the limiting.
        const __m128i greenOpaque = _mm_packus_epi16(_mm_packs_epi32(g0, g1), opaque);
        // blueRed holds eight blues then eight reds, greenOpaque eight greens then eight 255s.
        // Interleaving bytes gives B G and R 255 pairs, and interleaving those as words gives
        // whole pixels.
        const __m128i blueGreen = _mm_unpacklo_epi8(blueRed, greenOpaque);
        const __m128i redOpaque = _mm_unpackhi_epi8(blueRed, greenOpaque);
        pixels03 = _mm_unpacklo_epi16(blueGreen, redOpaque);
        pixels47 = _mm_unpackhi_epi16(blueGreen, redOpaque);
    }
};

// Four 32-bit pixels as twelve bytes, without touching the bytes after them.
inline void Store12(std::uint8_t* out, __m128i pixels) {
    // The masks clear each pixel's fourth byte. The odd pixel of a half then moves from bytes 4-6
    // to 3-5, directly behind the even one.
    const __m128i evenMask = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i oddMask = _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0);
    // Each 64-bit half becomes six packed bytes: pixel 2k, then pixel 2k + 1 shifted down.
    const __m128i halves = _mm_or_si128(_mm_and_si128(pixels, evenMask),
                                        _mm_srli_epi64(_mm_and_si128(pixels, oddMask), 8));
    // Bytes 8-13 move down to 6-11.
    const __m128i low6 = _mm_set_epi32(0, 0, 0x0000FFFF, -1);
    const __m128i next6 = _mm_set_epi32(0, -1, static_cast<int>(0xFFFF0000u), 0);
    const __m128i packed = _mm_or_si128(_mm_and_si128(halves, low6), _mm_and_si128(_mm_srli_si128(halves, 2), next6));
    // Writes 8 bytes and then 4. A plain 16-byte store would run four bytes past the pixels,
    // beyond the buffer at the end of the last row.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
    const int tail = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
    __builtin_memcpy(out + 8, &tail, 4);
}

inline void StoreEight(std::uint8_t* out, __m128i pixels03, __m128i pixels47, RgbLayout layout) {
    if (layout == RgbLayout::Bgrx32) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pixels03);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), pixels47);
    } else {
        Store12(out, pixels03);
        Store12(out + 12, pixels47);
    }
}

// Groups of eight pixels from x while they fit in the span; returns the first pixel left.
// The last group of a row has no pair after it: its second pixel reuses its own chroma.
int Sse2Pixels(const std::uint8_t* row, int rowWidth, int x, int end, std::uint8_t*& out, RgbLayout layout) {
    const Sse2Kernel kernel;
    const int pairs = (rowWidth + 1) / 2;
    const int step = 8 * BytesPerPixel(layout);
    __m128i p03, p47;
    // The second load starts one group later and so reads group x / 2 + 4, which must exist. At
    // width 16 there are 8 groups: x = 0 passes, while x = 8 fails (4 + 4 < 8) and is left to the
    // block below.
    for (; x + 8 <= end && x / 2 + 4 < pairs; x += 8, out += step) {
        const std::uint8_t* src = row + 2 * x;
        kernel.Convert(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4)), p03, p47);
        StoreEight(out, p03, p47, layout);
    }
    if (x + 8 <= end) {  // the row's last four pairs
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * x));
        // Shifting the input down by one group leaves zeros at the top; the last group's own bytes
        // are put there, as the scalar code does when no group follows.
        const __m128i lastPair = _mm_and_si128(in, _mm_set_epi32(-1, 0, 0, 0));
        kernel.Convert(in, _mm_or_si128(_mm_srli_si128(in, 4), lastPair), p03, p47);
        StoreEight(out, p03, p47, layout);
        x += 8;
        out += step;
    }
    return x;
}

#endif  // KTR_YUY2_SSE2

#if KTR_YUY2_AVX2

#define KTR_AVX2 __attribute__((target("avx2")))

KTR_AVX2 inline void Avx2Colours(__m256i luma, __m256i chroma, __m256i& b, __m256i& g, __m256i& r) {
    const __m256i lumaCoef = _mm256_set1_epi32((kRound << 16) | kLuma);
    const __m256i blueCoef = _mm256_set1_epi32(kBlueFromE);
    const __m256i greenCoef = _mm256_set1_epi32(static_cast<int>((static_cast<unsigned>(kGreenFromF) << 16) |
                                                                 (static_cast<unsigned>(kGreenFromE) & 0xFFFFu)));
    const __m256i redCoef = _mm256_set1_epi32(kRedFromF << 16);
    const __m256i t = _mm256_madd_epi16(luma, lumaCoef);
    b = _mm256_srai_epi32(_mm256_add_epi32(t, _mm256_madd_epi16(chroma, blueCoef)), 14);
    g = _mm256_srai_epi32(_mm256_add_epi32(t, _mm256_madd_epi16(chroma, greenCoef)), 14);
    r = _mm256_srai_epi32(_mm256_add_epi32(t, _mm256_madd_epi16(chroma, redCoef)), 14);
}

// Sixteen pixels at a time; the same steps as the SSE2 kernel within each 128-bit lane.
KTR_AVX2 int Avx2Pixels(const std::uint8_t* row, int rowWidth, int x, int end, std::uint8_t*& out,
                        RgbLayout layout) {
    const __m256i lumaMask = _mm256_set1_epi16(0x00FF);
    const __m256i sixteen = _mm256_set1_epi16(16);
    const __m256i centre = _mm256_set1_epi16(128);
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i opaque = _mm256_set1_epi16(255);
    const int pairs = (rowWidth + 1) / 2;
    const int step = 16 * BytesPerPixel(layout);

    // Needs group x / 2 + 8 for the shifted load, and has no block for the row's end. At width 352
    // it stops at x = 336, and the SSE2 stage converts the last 16 pixels.
    for (; x + 16 <= end && x / 2 + 8 < pairs; x += 16, out += step) {
        const std::uint8_t* src = row + 2 * x;
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        // Loaded from memory rather than shifted within a register, because a 256-bit byte shift
        // works in each lane separately and would not carry a group across the middle.
        const __m256i ahead = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4));
        const __m256i y = _mm256_sub_epi16(_mm256_and_si256(in, lumaMask), sixteen);
        const __m256i c = _mm256_sub_epi16(_mm256_srli_epi16(in, 8), centre);
        const __m256i cNext = _mm256_sub_epi16(_mm256_srli_epi16(ahead, 8), centre);
        const __m256i first = _mm256_add_epi16(c, c);
        const __m256i second = _mm256_add_epi16(c, cNext);
        __m256i b0, g0, r0, b1, g1, r1;
        Avx2Colours(_mm256_unpacklo_epi16(y, one), _mm256_unpacklo_epi32(first, second), b0, g0, r0);
        Avx2Colours(_mm256_unpackhi_epi16(y, one), _mm256_unpackhi_epi32(first, second), b1, g1, r1);
        const __m256i blueRed = _mm256_packus_epi16(_mm256_packs_epi32(b0, b1), _mm256_packs_epi32(r0, r1));
        const __m256i greenOpaque = _mm256_packus_epi16(_mm256_packs_epi32(g0, g1), opaque);
        const __m256i blueGreen = _mm256_unpacklo_epi8(blueRed, greenOpaque);
        const __m256i redOpaque = _mm256_unpackhi_epi8(blueRed, greenOpaque);
        // Lane-wise unpacking leaves pixels 0-3 | 8-11 and 4-7 | 12-15.
        const __m256i lo = _mm256_unpacklo_epi16(blueGreen, redOpaque);
        const __m256i hi = _mm256_unpackhi_epi16(blueGreen, redOpaque);
        // Selector 0x20 joins the low lanes of both registers, giving pixels 0-7, and 0x31 joins
        // the high lanes, giving 8-15.
        const __m256i pixels07 = _mm256_permute2x128_si256(lo, hi, 0x20);
        const __m256i pixels815 = _mm256_permute2x128_si256(lo, hi, 0x31);
        if (layout == RgbLayout::Bgrx32) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels07);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), pixels815);
        } else {
            // Drops every fourth byte within each lane. The -1 entries zero the top four bytes,
            // which are not stored.
            const __m256i drop = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                                  0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
            const __m256i a = _mm256_shuffle_epi8(pixels07, drop);
            const __m256i b = _mm256_shuffle_epi8(pixels815, drop);
            // Twelve bytes from each 128-bit lane, in order, never past the span's end.
            __m128i parts[4] = {_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1),
                                _mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1)};
            for (int i = 0; i < 4; ++i) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12 * i), parts[i]);
                const int tail = _mm_cvtsi128_si32(_mm_srli_si128(parts[i], 8));
                __builtin_memcpy(out + 12 * i + 8, &tail, 4);
            }
        }
    }
    return x;
}

bool HasAvx2() {
    // The processor is asked once, on the first call; later calls reuse the answer.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif  // KTR_YUY2_AVX2

Yuy2Variant BestVariant() {
#if KTR_YUY2_AVX2
    if (HasAvx2())
        return Yuy2Variant::Avx2;
#endif
#if KTR_YUY2_SSE2
    return Yuy2Variant::Sse2;
#else
    return Yuy2Variant::Scalar;
#endif
}

const Yuy2Variant g_best = BestVariant();

}  // namespace

// A variant that was not compiled in has no case label here and falls to the default, so callers
// may ask for any of them.
bool Yuy2VariantAvailable(Yuy2Variant variant) {
    switch (variant) {
    case Yuy2Variant::Scalar: return true;
#if KTR_YUY2_SSE2
    case Yuy2Variant::Sse2: return true;
#endif
#if KTR_YUY2_AVX2
    case Yuy2Variant::Avx2: return HasAvx2();
#endif
    default: return false;
    }
}

// False means only that the variant cannot run here. An invalid span returns true with nothing
// written, so true does not prove that pixels were stored.
bool ConvertYuy2RowWith(Yuy2Variant variant, const std::uint8_t* row, int rowWidth, int begin, int end,
                        std::uint8_t* out, RgbLayout layout) {
    if (!Yuy2VariantAvailable(variant))
        return false;
    if (!ValidSpan(row, rowWidth, begin, end, out))
        return true;
    int x = begin;
#if KTR_YUY2_AVX2
    if (variant == Yuy2Variant::Avx2)
        x = Avx2Pixels(row, rowWidth, x, end, out, layout);
#endif
#if KTR_YUY2_SSE2
    // Runs after AVX2 as well, to take up its remainder. At width 45 with AVX2, that stage
    // converts pixels 0-31, this one 32-39 and the scalar code 40-44.
    if (variant != Yuy2Variant::Scalar)
        x = Sse2Pixels(row, rowWidth, x, end, out, layout);
#endif
    ScalarPixels(row, rowWidth, x, end, out, layout);
    return true;
}

void ConvertYuy2Row(const std::uint8_t* row, int rowWidth, int begin, int end, std::uint8_t* out,
                    RgbLayout layout) {
    // The result can be ignored because g_best names a variant that BestVariant found usable on
    // this machine.
    ConvertYuy2RowWith(g_best, row, rowWidth, begin, end, out, layout);
}

void ConvertYuy2RowScalar(const std::uint8_t* row, int rowWidth, int begin, int end, std::uint8_t* out,
                          RgbLayout layout) {
    ConvertYuy2RowWith(Yuy2Variant::Scalar, row, rowWidth, begin, end, out, layout);
}

const char* Yuy2ConversionVariant() {
    switch (g_best) {
    case Yuy2Variant::Avx2: return "avx2";
    case Yuy2Variant::Sse2: return "sse2";
    default: return "scalar";
    }
}

bool ConvertYuy2ToRgb24(const std::uint8_t* sourceStart, std::uint8_t* destination, const std::uint8_t* sourceEnd,
                        int step, int width) {
    if (sourceStart == nullptr || destination == nullptr || sourceEnd == nullptr || width <= 0 || step <= 0 ||
        Yuy2RowBytes(width) > step || sourceEnd < sourceStart)
        return false;
    // Integer division ignores an incomplete last row. For 352 x 288 with a step of 704 the span
    // is 202752 bytes, which gives 288 rows.
    const std::ptrdiff_t rows = (sourceEnd - sourceStart) / step;
    if (rows == 0)
        return false;
    const std::size_t destinationRow = static_cast<std::size_t>(width) * 3;
    // Source rows are read from last to first while the destination moves forward, which makes the
    // result bottom-up. The destination must hold rows x width x 3 bytes, without padding between
    // rows.
    for (std::ptrdiff_t r = rows - 1; r >= 0; --r, destination += destinationRow)
        ConvertYuy2Row(sourceStart + r * step, width, 0, width, destination, RgbLayout::Bgr24);
    return true;
}

bool ConvertYuy2ToRgb24(const std::uint8_t* sourceStart, std::uint8_t* destination, const std::uint8_t* sourceEnd,
                        int step) {
    // Takes the width from the step, so padding bytes would be converted as pixels; it suits only
    // rows that are packed without gaps.
    return ConvertYuy2ToRgb24(sourceStart, destination, sourceEnd, step, step / 2);
}

}  // namespace media
