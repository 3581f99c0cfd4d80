/*
 * Maps slider positions to pixels and cursor points back to positions, over a track of clientWidth
 * less both margins and the thumb. The range counts maximum - minimum + 1 steps; ThumbX and
 * PositionAtPoint truncate first and clamp afterwards.
 */
#include "media/skin/slider_geometry.h"

#include <algorithm>
#include <cmath>

namespace media::skin {

int SliderGeometry::Track() const { return clientWidth - 2 * margin - thumbWidth; }

int SliderGeometry::ThumbX(int position) const {
    const long long span = static_cast<long long>(maximum) - minimum + 1;
    if (Track() <= 0 || span <= 0)
        return margin;
    const double k = static_cast<double>(Track()) / static_cast<double>(span);
    // With a track of 100 pixels and a range of 0 .. 199, k is 0.5, so position 151 gives 75.5,
    // cut to 75 and then shifted by the margin.
    const double offset = std::trunc(k * position - k * minimum);
    return margin + static_cast<int>(std::clamp(offset, 0.0, static_cast<double>(Track())));
}

int SliderGeometry::FillWidth(int position) const {
    const long long denominator = static_cast<long long>(maximum) + 1;
    if (position == 0 || denominator <= 0 || clientWidth <= 0)
        return 0;
    // Multiplied before dividing, in 64 bits, so small positions keep their share.
    const long long width = static_cast<long long>(clientWidth) * position / denominator;
    return static_cast<int>(std::clamp<long long>(width, 0, clientWidth));
}

int SliderGeometry::ThumbXAtPoint(int x) const { return x - thumbWidth / 2 - margin; }

long long SliderGeometry::PositionAtPoint(int x) const {
    const long long lowest = minimum;
    const long long highest = static_cast<long long>(maximum) + 1;
    if (Track() <= 0 || highest < lowest)
        return lowest;
    const double perPixel = static_cast<double>(highest - lowest) / static_cast<double>(Track());
    const double wanted = static_cast<double>(lowest) + std::trunc(perPixel * ThumbXAtPoint(x));
    return static_cast<long long>(std::clamp(wanted, static_cast<double>(lowest), static_cast<double>(highest)));
}

}  // namespace media::skin
