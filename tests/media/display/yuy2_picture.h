#pragma once
// Synthetic YUY2 pictures and what they look like on screen, for the display tests.
#include "media/display/yuy2_to_rgb.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace display_test {

struct Yuv {
    std::uint8_t y, u, v;
};

// Colours of the test patterns (studio-range YUV).
inline constexpr Yuv kRed{81, 90, 240};
inline constexpr Yuv kGreen{145, 54, 34};
inline constexpr Yuv kBlue{41, 240, 110};
inline constexpr Yuv kYellow{210, 16, 146};
inline constexpr Yuv kMagenta{106, 202, 222};
inline constexpr Yuv kWhite{235, 128, 128};
inline constexpr Yuv kBlack{16, 128, 128};
inline constexpr Yuv kGrey{126, 128, 128};

// A picture of width x lines pixels, rows of `stride` bytes (whole pixel pairs when 0);
// each pixel pair takes the chroma of its first pixel.
inline std::vector<std::uint8_t> MakePicture(int width, int lines, const std::function<Yuv(int x, int line)>& colour,
                                             int stride = 0) {
    if (stride == 0)
        stride = media::Yuy2RowBytes(width);
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(stride) * lines, 0);
    for (int line = 0; line < lines; ++line) {
        std::uint8_t* row = picture.data() + static_cast<std::size_t>(line) * stride;
        for (int x = 0; x < width; x += 2) {
            const Yuv first = colour(x, line);
            const Yuv second = colour(x + 1 < width ? x + 1 : x, line);
            row[2 * x] = first.y;
            row[2 * x + 1] = first.u;
            row[2 * x + 2] = second.y;
            row[2 * x + 3] = first.v;
        }
    }
    return picture;
}

inline std::vector<std::uint8_t> Uniform(int width, int lines, Yuv colour) {
    return MakePicture(width, lines, [colour](int, int) { return colour; });
}

// The colour a uniform area of `yuv` is shown in.
inline QColor Expected(Yuv yuv) {
    const std::uint8_t pair[4] = {yuv.y, yuv.u, yuv.y, yuv.v};
    std::uint8_t bgr[3];
    media::ConvertYuy2RowScalar(pair, 2, 0, 1, bgr, media::RgbLayout::Bgr24);
    return QColor(bgr[2], bgr[1], bgr[0]);
}

// What a window shows once the GUI thread has handled its queued repaints.
inline QImage Shown(QWidget& window) {
    QCoreApplication::processEvents();
    return window.grab().toImage();
}

inline ::testing::AssertionResult ColourAt(const QImage& image, int x, int y, const QColor& expected,
                                           int tolerance = 2) {
    const QColor actual = image.pixelColor(x, y);
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") expected " << expected.name().toStdString()
                                         << ", shown " << actual.name().toStdString();
}

inline ::testing::AssertionResult ColourAt(const QImage& image, int x, int y, Yuv expected) {
    return ColourAt(image, x, y, Expected(expected));
}

}  // namespace display_test
