/*
 * Checks a video surface that scales YUY2 pictures for a window, possibly on another thread, while
 * the GUI thread paints the result later. Tests create a surface for a 64 x 48 picture, draw into
 * a 160 x 120 window and read the pixels back through Shown, which handles the queued repaints
 * before grabbing. The window holds on to its last picture by itself, so it outlasts both a draw
 * with nothing to show and the release of the surface. The last test covers loading still pictures
 * from JPEG data.
 */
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

using display_test::Expected;
using display_test::Uniform;
using display_test::Yuv;

// A picture of the surface's 64 x 48 pixels in one colour, and where it is drawn from.
struct Solid64 {
    explicit Solid64(Yuv colour) : bytes(Uniform(64, 48, colour)) {}
    // A row is 64 x 2 = 128 bytes. The result points into this object's bytes, and many tests pass
    // it from a temporary that dies right after Draw, so Draw must be finished with the bytes when
    // it returns.
    platform::Yuy2Picture Picture() const { return {bytes.data(), 128, 64, 48}; }
    std::vector<std::uint8_t> bytes;
};

const QRect kWhole(0, 0, 64, 48);

QImage Solid(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The window belongs to the fixture and so outlives a surface declared in a test body, except
// where a test destroys it on purpose. Its 160 x 120 pixels are 2.5 times the picture each way, so
// drawing involves real scaling.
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

TEST_F(VideoSurfaceTest, WindowShowsOnlyDrawnPicturesAndKeepsTheLastOne) {
    VideoSurface surface;
    ASSERT_EQ(surface.Create(window_.get(), 64, 48), VideoSurface::Status::Ok);
    // This attribute promises Qt that the widget fills all its pixels and stops Qt from erasing
    // the background. Setting it before there is a picture would leave stale content in the
    // window.
    EXPECT_FALSE(window_->testAttribute(Qt::WA_OpaquePaintEvent)) << "nothing to paint the window with yet";
    ASSERT_TRUE(surface.Draw(Solid64(display_test::kBlue).Picture(), kWhole, QSize(160, 120), std::nullopt));
    EXPECT_TRUE(ColourAt(Shown(*window_), 80, 60, display_test::kBlue));
    ASSERT_TRUE(surface.Draw(Solid64(display_test::kGreen).Picture(), kWhole, QSize(160, 120), std::nullopt));
    EXPECT_TRUE(ColourAt(Shown(*window_), 80, 60, display_test::kGreen));

    // Nothing to draw: the window keeps its picture.
    const Solid64 red(display_test::kRed);
    // Draw returns true in these four cases although nothing is drawn: the result tells whether
    // the surface is usable, not whether the window changed. The second rectangle ends at 60 + 8 =
    // 68, past the 64 pixels of a line; the last picture has 40 lines where the surface was made
    // for 48.
    EXPECT_TRUE(surface.Draw(red.Picture(), QRect(), QSize(160, 120), std::nullopt));
    EXPECT_TRUE(surface.Draw(red.Picture(), QRect(60, 0, 8, 48), QSize(160, 120), std::nullopt)) << "beyond the picture";
    EXPECT_TRUE(surface.Draw(red.Picture(), kWhole, QSize(0, 120), std::nullopt));
    EXPECT_TRUE(surface.Draw({red.bytes.data(), 128, 64, 40}, kWhole, QSize(160, 120), std::nullopt)) << "another size";
    EXPECT_TRUE(ColourAt(Shown(*window_), 80, 60, display_test::kGreen));

    // Released, the window keeps its picture, even through a resize.
    surface.Release();
    // After Release the result turns false, which sets a released surface apart from a draw that
    // had nothing to show.
    EXPECT_FALSE(surface.Draw(red.Picture(), kWhole, QSize(160, 120), std::nullopt));
    window_->resize(320, 240);
    // Point (300, 220) lies outside the old 160 x 120 area, so green there means the kept picture
    // was scaled again to the new window size.
    EXPECT_TRUE(ColourAt(Shown(*window_), 300, 220, display_test::kGreen));
}

TEST_F(VideoSurfaceTest, SourcePartIsStretchedOverTheWholeWindow) {
    VideoSurface surface;
    ASSERT_EQ(surface.Create(window_.get(), 64, 48), VideoSurface::Status::Ok);
    // Yellow in (32, 24) - (47, 47), magenta around it, but pixel 32 of each line dark. The
    // part shown starts on the second pixel of that pair: the first must not bleed into the
    // window's left edge.
    auto bytes = display_test::MakePicture(64, 48, [](int x, int line) {
        return x >= 32 && x < 48 && line >= 24 ? display_test::kYellow : display_test::kMagenta;
    });
    for (int line = 24; line < 48; ++line)
        bytes[static_cast<std::size_t>(line) * 128 + 2 * 32] = 16;
    const platform::Yuy2Picture picture{bytes.data(), 128, 64, 48};
    ASSERT_TRUE(surface.Draw(picture, QRect(33, 24, 15, 24), QSize(160, 120), std::nullopt));
    const QImage shown = Shown(*window_);
    for (QPoint p : {QPoint(0, 0), QPoint(159, 0), QPoint(0, 119), QPoint(159, 119), QPoint(80, 60)})
        EXPECT_TRUE(ColourAt(shown, p.x(), p.y(), display_test::kYellow)) << p.x() << "," << p.y();
}

TEST_F(VideoSurfaceTest, WindowOfTheDrawnSizeShowsTheScaledPictureUnchanged) {
    // What the paint puts on screen is the frame itself: no second scaling between the
    // drawing thread and the window.
    const auto bytes = display_test::MakePicture(64, 48, [](int x, int line) {
        // A gradient in all three components makes a second scaling or a shift of one pixel
        // visible. The values stay in range: luma 16 to 235, U 60 to 186, V 200 down to 106.
        return Yuv{static_cast<std::uint8_t>(16 + (x * 7 + line * 3) % 220), static_cast<std::uint8_t>(60 + x * 2),
                   static_cast<std::uint8_t>(200 - line * 2)};
    });
    const platform::Yuy2Picture picture{bytes.data(), 128, 64, 48};
    const QRect source(6, 4, 50, 40);
    QImage expected(160, 120, QImage::Format_RGB32);
    platform::ScaleScratch scratch;
    platform::ScaleYuy2Picture(picture, source, expected.bits(), static_cast<int>(expected.bytesPerLine()),
                               expected.size(), scratch);

    VideoSurface surface;
    ASSERT_EQ(surface.Create(window_.get(), 64, 48), VideoSurface::Status::Ok);
    ASSERT_TRUE(surface.Draw(picture, source, QSize(160, 120), std::nullopt));
    // QImage equality compares the format too, so the grab is first brought to the format of the
    // expected image. Every pixel has to match, without tolerance.
    EXPECT_EQ(Shown(*window_).convertToFormat(QImage::Format_RGB32), expected);
}

TEST_F(VideoSurfaceTest, NewPicturesRepaintTheVideoWindowAlone) {
    // A parent that counts its paints, like a skinned dialog behind its video windows.
    class Parent : public QWidget {
    public:
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    Parent parent;
    parent.resize(400, 300);
    // Owned and deleted by the parent, which is declared before the surface and therefore outlives
    // it.
    auto* video = new QWidget(&parent);
    video->setGeometry(20, 20, 160, 120);
    parent.show();
    VideoSurface surface;
    ASSERT_EQ(surface.Create(video, 64, 48), VideoSurface::Status::Ok);
    ASSERT_TRUE(surface.Draw(Solid64(display_test::kBlue).Picture(), kWhole, QSize(160, 120), std::nullopt));
    // Called for its side effects: it flushes the first paints and grabs once, so that the count
    // taken next includes them and the loop starts from a settled state.
    Shown(parent);
    const int before = parent.paints;

    const Yuv colours[] = {display_test::kRed, display_test::kGreen, display_test::kYellow};
    for (const Yuv& colour : colours) {
        ASSERT_TRUE(surface.Draw(Solid64(colour).Picture(), kWhole, QSize(160, 120), std::nullopt));
        QCoreApplication::processEvents();
        parent.repaint(QRect());  // flushes what is pending, without asking for more
        // Grabbing paints the widget, so only the rectangle covered by the video window is taken;
        // a grab of the whole dialog would raise the count that is checked below.
        EXPECT_TRUE(ColourAt(parent.grab(QRect(20, 20, 160, 120)).toImage(), 80, 60, colour));
    }
    EXPECT_EQ(parent.paints - before, 0) << "the dialog behind the video was painted for new pictures";
}

TEST_F(VideoSurfaceTest, MarkKeepsItsPlaceFromTheRightEdge) {
    VideoSurface surface;
    ASSERT_EQ(surface.Create(window_.get(), 64, 48), VideoSurface::Status::Ok);
    // Drawn for a 100-pixel client; the window is 160 wide: the disc moves 60 to the right.
    ASSERT_TRUE(surface.Draw(Solid64(display_test::kWhite).Picture(), kWhole, QSize(100, 120),
                             platform::SurfaceMark{QRect(75, 10, 15, 15), Qt::red}));
    const QImage shown = Shown(*window_);
    // The disc starts 100 - 75 = 25 pixels from the right edge, so in the 160-pixel window it
    // starts at 135 and its middle is at 135 + 7 = 142. At 82, its middle without the shift, the
    // picture stays white.
    EXPECT_TRUE(ColourAt(shown, 142, 17, QColor(Qt::red), 0));
    EXPECT_TRUE(ColourAt(shown, 82, 17, QColor(Qt::white), 0));
}

TEST_F(VideoSurfaceTest, StillPictureAndFramesReplaceEachOther) {
    platform::ShowWindowPicture(window_.get(), Solid({8, 8}, QColor(10, 200, 30)));
    EXPECT_TRUE(ColourAt(Shown(*window_), 80, 60, QColor(10, 200, 30), 0));

    VideoSurface surface;
    ASSERT_EQ(surface.Create(window_.get(), 64, 48), VideoSurface::Status::Ok);
    // Creating a surface does not take the window over; the still picture stays until the first
    // frame is drawn.
    EXPECT_TRUE(ColourAt(Shown(*window_), 80, 60, QColor(10, 200, 30), 0)) << "nothing drawn yet";
    ASSERT_TRUE(surface.Draw(Solid64(display_test::kRed).Picture(), kWhole, QSize(160, 120), std::nullopt));
    EXPECT_TRUE(ColourAt(Shown(*window_), 80, 60, display_test::kRed));

    platform::ShowWindowPicture(window_.get(), QImage());
    EXPECT_TRUE(ColourAt(Shown(*window_), 80, 60, QColor(Qt::black), 0)) << "no picture shows black";
}

TEST_F(VideoSurfaceTest, FramesFromAnotherThreadArePaintedByTheGuiThread) {
    std::atomic<bool> drawn{false};
    VideoSurface surface;
    const Solid64 picture(display_test::kMagenta);
    std::thread worker([&] {
        // A failed assertion here leaves only the lambda, so drawn stays false and the check after
        // the join stops the test.
        ASSERT_EQ(surface.Create(window_.get(), 64, 48), VideoSurface::Status::Ok);
        drawn = surface.Draw(picture.Picture(), kWhole, QSize(160, 120), std::nullopt);
    });
    worker.join();
    ASSERT_TRUE(drawn);
    // Joining the worker proves that the picture was handed over, not that it was painted.
    // Painting waits for the GUI thread's events, so the pixel is polled for up to ten seconds.
    QDeadlineTimer deadline(10000);
    while (!ColourAt(Shown(*window_), 80, 60, display_test::kMagenta) && !deadline.hasExpired())
        QCoreApplication::processEvents();
    EXPECT_TRUE(ColourAt(Shown(*window_), 80, 60, display_test::kMagenta));
}

TEST_F(VideoSurfaceTest, SurfaceIsLostWithItsWindow) {
    VideoSurface surface;
    const Solid64 picture(display_test::kGrey);
    ASSERT_EQ(surface.Create(window_.get(), 64, 48), VideoSurface::Status::Ok);
    EXPECT_FALSE(surface.IsLost());
    EXPECT_TRUE(surface.Restore());
    window_.reset();
    // The surface learns of the window's end without being told. Restore cannot bring it back;
    // only a new Create gives it a window again.
    EXPECT_TRUE(surface.IsLost());
    EXPECT_FALSE(surface.Restore());
    EXPECT_FALSE(surface.Draw(picture.Picture(), kWhole, QSize(160, 120), std::nullopt));

    // A new window at the same address is a new window.
    window_ = std::make_unique<QWidget>();
    ASSERT_EQ(surface.Create(window_.get(), 64, 48), VideoSurface::Status::Ok);
    EXPECT_FALSE(surface.IsLost());
    // The new window was neither resized nor shown, and drawing is still accepted.
    EXPECT_TRUE(surface.Draw(picture.Picture(), kWhole, QSize(160, 120), std::nullopt));
}

TEST(StatusPicture, JpegBytesAreDecodedAndAnythingElseIsNoPicture) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(Solid({32, 24}, QColor(0, 0, 200)).save(&buffer, "JPEG", 90));
    const QImage picture = media::DecodeJpegPicture(jpeg);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(32, 24));
    // JPEG at quality 90 is lossy, hence the tolerance of 6 instead of an exact match.
    EXPECT_TRUE(ColourAt(picture, 16, 12, QColor(0, 0, 200), 6));

    // Empty data, bytes that are no JPEG and a number without a picture all end in a null image,
    // which callers can test for with isNull.
    EXPECT_TRUE(media::DecodeJpegPicture({}).isNull());
    EXPECT_TRUE(media::DecodeJpegPicture("not a picture").isNull());
    EXPECT_TRUE(media::LoadStatusPicture(99999).isNull());
    EXPECT_EQ(media::StatusPictureName(344), QStringLiteral("jpeg/344.jpg"));
}
