#pragma once
// Fixed-point constants of the separable inverse DCT: rows with 16x16->32-bit multiply-adds,
// columns with saturating 16-bit arithmetic and high-half multiplies.
#include <cstdint>

namespace media::decoder::idct {

// c_j = round(32768 * cos(j*pi/16) * cos(m_r*pi/16)) for the row's m_r; order c4 c2 c6 c1 c3 c5 c7.
inline constexpr int16_t kRowSet[4][7] = {
    {16384, 21407, 8867, 22725, 19266, 12873, 4520},   // rows 0, 4
    {22725, 29692, 12299, 31521, 26722, 17855, 6270},  // rows 1, 7
    {21407, 27969, 11585, 29692, 25172, 16819, 5906},  // rows 2, 6
    {19266, 25172, 10426, 26722, 22654, 15137, 5315},  // rows 3, 5
};
inline constexpr int kRowSetOf[8] = {0, 1, 2, 3, 0, 3, 2, 1};
// Per-row rounding; it carries the rounding of both passes (row 0 holds the final half unit).
inline constexpr int32_t kRowRounding[8] = {65536, 3597, 2260, 1203, 0, 120, 512, 512};
inline constexpr int kRowShift = 11;
inline constexpr int kColumnShift = 6;

inline constexpr int16_t kT1 = 13036;   // tan(pi/16) * 2^16
inline constexpr int16_t kT2 = 27146;   // tan(2pi/16) * 2^16
inline constexpr int16_t kT3 = -21746;  // (tan(3pi/16) - 1) * 2^16
inline constexpr int16_t kC4 = 23170;   // cos(pi/4) * 2^15

}  // namespace media::decoder::idct
