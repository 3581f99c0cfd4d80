// What a channel window shows, held against libswscale converting and scaling the same part
// of the same picture: on average within one level per channel, for the windows of the
// programs (the client's quad and single views, the viewer's smallest views, a zoom).
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "media/display/channel_view.h"
#include "tests/media/display/yuy2_picture.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace media;
using namespace display_test;

namespace {

// A camera-like picture: luma in broad waves with a fine grain, chroma in slow gradients
// (libswscale interpolates chroma across a pair, the display shares it: sharp chroma edges
// would differ by design).
std::vector<std::uint8_t> CameraPicture(int width, int height) {
    return MakePicture(width, height, [=](int x, int line) {
        const double wave = 0.5 + 0.22 * std::sin(x / 10.0) + 0.18 * std::cos(line / 7.0);
        const int grain = ((x * 7 + line * 13) % 5) - 2;
        return Yuv{static_cast<std::uint8_t>(std::lround(16 + 219 * wave) + grain),
                   static_cast<std::uint8_t>(60 + (x * 140) / width),
                   static_cast<std::uint8_t>(200 - (line * 120) / height)};
    });
}

// libswscale's conversion and bilinear scaling of `source` of the rows (`pitch` bytes apart)
// to width x height, as 32-bit pixels in Qt's RGB32 layout.
QImage Reference(const std::uint8_t* rows, int pitch, const QRect& source, QSize size) {
    SwsContext* context =
        sws_getContext(source.width(), source.height(), AV_PIX_FMT_YUYV422, size.width(), size.height(),
                       AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                       nullptr);
    QImage out(size, QImage::Format_RGB32);
    if (context == nullptr)
        return {};
    const std::uint8_t* src[4] = {rows + static_cast<std::ptrdiff_t>(source.top()) * pitch + 2 * source.left()};
    const int srcStride[4] = {pitch};
    std::uint8_t* dst[4] = {out.bits()};
    const int dstStride[4] = {static_cast<int>(out.bytesPerLine())};
    sws_scale(context, src, srcStride, 0, source.height(), dst, dstStride);
    sws_freeContext(context);
    return out;
}

struct Difference {
    double mean[3];  // blue, green, red
    int largest;
};

Difference Compare(const QImage& shown, const QImage& reference) {
    Difference d{{0, 0, 0}, 0};
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = reference.pixel(x, y);
            const int channels[3] = {std::abs(qBlue(a) - qBlue(b)), std::abs(qGreen(a) - qGreen(b)),
                                     std::abs(qRed(a) - qRed(b))};
            for (int c = 0; c < 3; ++c) {
                d.mean[c] += channels[c];
                d.largest = std::max(d.largest, channels[c]);
            }
        }
    for (double& mean : d.mean)
        mean /= static_cast<double>(shown.width()) * shown.height();
    return d;
}

}  // namespace

TEST(DisplayReference, ShownPicturesMatchLibswscale) {
    struct Case {
        const char* what;
        int width, height;  // picture
        QSize window;
        int layout, index;
        ZoomParams zoom;
        QRect source;  // in surface rows: every second line of a full-size picture
    };
    const Case cases[] = {
        {"client, one channel", 720, 480, {640, 480}, 1, 0, {}, {10, 10, 700, 220}},
        {"client, quad quarter", 720, 480, {320, 240}, kLayoutQuad, 1, {}, {370, 10, 340, 100}},
        {"viewer, sixteen views", 720, 576, {256, 192}, 1, 5, {}, {10, 10, 700, 268}},
        {"CIF in a larger window", 352, 288, {400, 300}, 1, 2, {}, {10, 10, 332, 268}},
        {"zoomed in", 720, 480, {640, 480}, 1, 0, {0, 1, {160, 120, 480, 360}}, {180, 60, 360, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto picture = CameraPicture(c.width, c.height);
        QWidget window;
        window.resize(c.window);
        window.show();
        CChannelView view;
        ASSERT_EQ(view.CreateSurfaces(&window, c.width, c.height), 1);
        view.SetPictureSize(c.width, c.height);
        view.SetClientSize(c.window.width(), c.window.height());
        ASSERT_EQ(view.DrawFrame(c.layout, c.index, picture.data(), c.zoom, 0), kDrawDone);
        const PixelRect drawn = view.SourceRect();
        ASSERT_EQ(QRect(drawn.left, drawn.top, drawn.right - drawn.left, drawn.bottom - drawn.top), c.source);

        const int pitch = 2 * c.width * (view.IsFullHeight() ? 1 : 2);
        const QImage reference = Reference(picture.data(), pitch, c.source, c.window);
        ASSERT_FALSE(reference.isNull());
        const QImage shown = Shown(window).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), c.window);
        const Difference d = Compare(shown, reference);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_LE(d.mean[channel], 1.0) << "channel " << channel << " (blue, green, red); largest difference "
                                            << d.largest;
    }
}
