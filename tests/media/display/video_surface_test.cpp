#include "platform/video_surface.h"

#include "media/display/status_picture.h"
#include "tests/media/display/yuy2_picture.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using platform::VideoSurface;
using display_test::ColourAt;
using display_test::Shown;

namespace {

// Fills the whole back frame with one colour.
void Fill(VideoSurface& surface, QRgb colour) {
    const auto frame = surface.Lock();
    ASSERT_TRUE(frame.has_value());
    for (int r = 0; r < frame->height; ++r) {
        auto* row = reinterpret_cast<std::uint32_t*>(frame->bits + static_cast<std::size_t>(r) * frame->pitch);
        std::fill_n(row, frame->width, colour);
    }
}

QImage Solid(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class VideoSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        window_->resize(160, 120);
        window_->show();
    }
    std::unique_ptr<QWidget> window_;
};

}  // namespace

TEST_F(VideoSurfaceTest, WindowShowsOnlyPresentedFramesAndKeepsTheLastOne) {
    VideoSurface surface;
    ASSERT_EQ(surface.Create(window_.get(), 64, 48), VideoSurface::Status::Ok);
    Fill(surface, qRgb(0, 0, 255));
    surface.Present(QRect(0, 0, 64, 48), QSize(160, 120), std::nullopt);
    EXPECT_TRUE(ColourAt(Shown(*window_), 80, 60, QColor(0, 0, 255), 0));

    // Writing the back frame changes nothing on screen until it is presented.
    Fill(surface, qRgb(0, 255, 0));
    EXPECT_TRUE(ColourAt(Shown(*window_), 80, 60, QColor(0, 0, 255), 0));
    surface.Present(QRect(0, 0, 64, 48), QSize(160, 120), std::nullopt);
    EXPECT_TRUE(ColourAt(Shown(*window_), 80, 60, QColor(0, 255, 0), 0));

    // Released, the window keeps its picture, even through a resize.
    surface.Release();
    EXPECT_FALSE(surface.Lock().has_value());
    window_->resize(320, 240);
    EXPECT_TRUE(ColourAt(Shown(*window_), 300, 220, QColor(0, 255, 0), 0));
}

TEST_F(VideoSurfaceTest, SourcePartIsStretchedOverTheWholeWindow) {
    VideoSurface surface;
    ASSERT_EQ(surface.Create(window_.get(), 64, 48), VideoSurface::Status::Ok);
    const auto frame = surface.Lock();
    ASSERT_TRUE(frame.has_value());
    for (int r = 0; r < 48; ++r)
        for (int x = 0; x < 64; ++x)
            reinterpret_cast<std::uint32_t*>(frame->bits + r * frame->pitch)[x] =
                (x >= 32 && x < 48 && r >= 24) ? qRgb(255, 255, 0) : qRgb(255, 0, 255);
    surface.Present(QRect(32, 24, 16, 24), QSize(160, 120), std::nullopt);
    const QImage shown = Shown(*window_);
    for (QPoint p : {QPoint(0, 0), QPoint(159, 0), QPoint(0, 119), QPoint(159, 119), QPoint(80, 60)})
        EXPECT_TRUE(ColourAt(shown, p.x(), p.y(), QColor(255, 255, 0), 0)) << p.x() << "," << p.y();
}

TEST_F(VideoSurfaceTest, MarkKeepsItsPlaceFromTheRightEdge) {
    VideoSurface surface;
    ASSERT_EQ(surface.Create(window_.get(), 64, 48), VideoSurface::Status::Ok);
    Fill(surface, qRgb(255, 255, 255));
    // Drawn for a 100-pixel client; the window is 160 wide: the disc moves 60 to the right.
    surface.Present(QRect(0, 0, 64, 48), QSize(100, 120), platform::SurfaceMark{QRect(75, 10, 15, 15), Qt::red});
    const QImage shown = Shown(*window_);
    EXPECT_TRUE(ColourAt(shown, 142, 17, QColor(Qt::red), 0));
    EXPECT_TRUE(ColourAt(shown, 82, 17, QColor(Qt::white), 0));
}

TEST_F(VideoSurfaceTest, StillPictureAndFramesReplaceEachOther) {
    platform::ShowWindowPicture(window_.get(), Solid({8, 8}, QColor(10, 200, 30)));
    EXPECT_TRUE(ColourAt(Shown(*window_), 80, 60, QColor(10, 200, 30), 0));

    VideoSurface surface;
    ASSERT_EQ(surface.Create(window_.get(), 64, 48), VideoSurface::Status::Ok);
    EXPECT_TRUE(ColourAt(Shown(*window_), 80, 60, QColor(10, 200, 30), 0)) << "nothing presented yet";
    Fill(surface, qRgb(200, 0, 0));
    surface.Present(QRect(0, 0, 64, 48), QSize(160, 120), std::nullopt);
    EXPECT_TRUE(ColourAt(Shown(*window_), 80, 60, QColor(200, 0, 0), 0));

    platform::ShowWindowPicture(window_.get(), QImage());
    EXPECT_TRUE(ColourAt(Shown(*window_), 80, 60, QColor(Qt::black), 0)) << "no picture shows black";
}

TEST_F(VideoSurfaceTest, FramesFromAnotherThreadArePaintedByTheGuiThread) {
    std::atomic<bool> presented{false};
    VideoSurface surface;
    std::thread worker([&] {
        ASSERT_EQ(surface.Create(window_.get(), 64, 48), VideoSurface::Status::Ok);
        Fill(surface, qRgb(0, 128, 255));
        surface.Present(QRect(0, 0, 64, 48), QSize(160, 120), std::nullopt);
        presented = true;
    });
    worker.join();
    ASSERT_TRUE(presented);
    QDeadlineTimer deadline(10000);
    while (!ColourAt(Shown(*window_), 80, 60, QColor(0, 128, 255), 0) && !deadline.hasExpired())
        QCoreApplication::processEvents();
    EXPECT_TRUE(ColourAt(Shown(*window_), 80, 60, QColor(0, 128, 255), 0));
}

TEST_F(VideoSurfaceTest, SurfaceIsLostWithItsWindow) {
    VideoSurface surface;
    ASSERT_EQ(surface.Create(window_.get(), 64, 48), VideoSurface::Status::Ok);
    EXPECT_TRUE(surface.Restore());
    window_.reset();
    EXPECT_FALSE(surface.Lock().has_value());
    EXPECT_FALSE(surface.Restore());
    surface.Present(QRect(0, 0, 64, 48), QSize(160, 120), std::nullopt);  // harmless

    // A new window at the same address is a new window.
    window_ = std::make_unique<QWidget>();
    ASSERT_EQ(surface.Create(window_.get(), 64, 48), VideoSurface::Status::Ok);
    EXPECT_TRUE(surface.Lock().has_value());
}

TEST(StatusPicture, JpegBytesAreDecodedAndAnythingElseIsNoPicture) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(Solid({32, 24}, QColor(0, 0, 200)).save(&buffer, "JPEG", 90));
    const QImage picture = media::DecodeJpegPicture(jpeg);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(32, 24));
    EXPECT_TRUE(ColourAt(picture, 16, 12, QColor(0, 0, 200), 6));

    EXPECT_TRUE(media::DecodeJpegPicture({}).isNull());
    EXPECT_TRUE(media::DecodeJpegPicture("not a picture").isNull());
    EXPECT_TRUE(media::LoadStatusPicture(99999).isNull());
    EXPECT_EQ(media::StatusPictureName(344), QStringLiteral("jpeg/344.jpg"));
}
