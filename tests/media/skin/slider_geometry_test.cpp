#include "media/skin/slider_geometry.h"

#include <gtest/gtest.h>

using media::skin::SliderGeometry;

TEST(SliderGeometry, ThumbAndFill) {
    const struct {
        SliderGeometry geometry;
        int position;
        int thumbX;
        int fill;
    } cases[] = {
        // 90 / 17 x 8 = 42.35; the fill covers 100 x 8 / 17 = 47 pixels.
        {{100, 0, 10, 0, 16}, 8, 42, 47},
        {{100, 0, 10, 0, 16}, 0, 0, 0},      // position 0 draws no fill
        {{100, 0, 10, 0, 16}, 16, 84, 94},
        {{100, 5, 10, 0, 16}, 8, 5 + 37, 47},  // the margin shifts the thumb, not the fill
        {{85, 0, 12, 0, 16}, 16, 68, 80},
        // No room for the thumb, no range, no width: the start of the track, no fill.
        {{10, 0, 12, 0, 16}, 8, 0, 4},
        {{100, 60, 10, 0, 16}, 8, 60, 47},
        {{0, 0, 10, 0, 16}, 8, 0, 0},
        {{100, 0, 10, -1, -1}, -1, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.geometry.ThumbX(c.position), c.thumbX) << c.geometry.clientWidth << " " << c.position;
        EXPECT_EQ(c.geometry.FillWidth(c.position), c.fill) << c.geometry.clientWidth << " " << c.position;
    }
}

TEST(SliderGeometry, PointToPosition) {
    const SliderGeometry volume{100, 0, 10, 0, 16};
    const struct {
        SliderGeometry geometry;
        int x;
        long long position;
    } cases[] = {
        {volume, 100, 17},  // the far right end asks for max + 1 (the control keeps 16)
        {volume, 200, 17},
        {volume, 5, 0},
        {volume, -40, 0},    // left of the track: the minimum
        {volume, 50, 8},     // 17 / 90 x 45 = 8.5
        {{100, 10, 10, 0, 16}, 60, 10},  // 17 / 70 x 45 = 10.9
        {{10, 0, 12, 0, 16}, 8, 0},  // a track with no room never divides by zero
        {{100, 0, 10, 5, 5}, 100, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.geometry.PositionAtPoint(c.x), c.position) << c.geometry.clientWidth << " " << c.x;
    EXPECT_EQ(volume.ThumbXAtPoint(50), 45);
}
