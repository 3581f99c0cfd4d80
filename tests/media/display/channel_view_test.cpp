/*
 * Draws synthetic pictures through CChannelView into a real widget, then checks the source
 * rectangle the view chose and the colours that reach the window. The fixture owns one 400 x 300
 * window and one view; a test creates the surfaces, sets the picture and client sizes, draws, and
 * grabs the window. Tests that expect nothing to be drawn first show a picture of another colour,
 * so that a kept picture can be told from a new one. The last tests cover failed creation, release
 * and a window that disappears.
 */
#include "media/display/channel_view.h"

#include "tests/media/display/yuy2_picture.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace media;
using namespace display_test;

namespace {

constexpr ZoomParams kNoZoom{};

// A picture whose quarters have their own colours, inside a magenta 10-pixel border.
std::vector<std::uint8_t> QuarterPicture(int width, int height, Yuv q0 = kRed, Yuv q1 = kGreen, Yuv q2 = kBlue,
                                         Yuv q3 = kYellow) {
    // The border is tested before the quarters, so a source rectangle that reaches too far out
    // brings in magenta, which none of the default quarters has.
    return MakePicture(width, height, [=](int x, int line) {
        if (x < 10 || x >= width - 10 || line < 10 || line >= height - 10)
            return kMagenta;
        const bool right = x >= width / 2;
        const bool bottom = line >= height / 2;
        return bottom ? (right ? q3 : q2) : (right ? q1 : q0);
    });
}

class ChannelViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 300);
        window_->show();
    }

    // A view ready for pictures of width x height in the 400 x 300 window.
    void Ready(int width, int height) {
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_EQ(view_.CreateSurfaces(window_.get(), width, height), 1);
        view_.SetPictureSize(width, height);
        view_.SetClientSize(400, 300);
    }

    // Declared before the view so that it is destroyed after it: the view's destructor still finds
    // its window, except where a test has reset it.
    std::unique_ptr<QWidget> window_;
    CChannelView view_;
};

}  // namespace

TEST_F(ChannelViewTest, SurfaceSizeAndSourceRectangleFollowThePicture) {
    struct Case {
        int width, height, layout, index;
        bool fullHeight;
        int surfaceHeight;
        PixelRect source;
    };
    // A half-height surface counts every second line, so 576 lines become 288 rows, and 10 is cut
    // from each side of the part shown. For quarter 3 of 720 x 576 that part is (360, 144) - (720,
    // 288), which leaves (370, 154) - (710, 278).
    const Case cases[] = {
        {720, 480, 1, 0, false, 240, {10, 10, 710, 230}},
        {720, 576, 1, 1, false, 288, {10, 10, 710, 278}},
        {352, 240, 1, 2, true, 240, {10, 10, 342, 230}},
        {352, 288, 1, 3, true, 288, {10, 10, 342, 278}},
        {720, 576, kLayoutQuad, 0, false, 288, {10, 10, 350, 134}},
        {720, 576, kLayoutQuad, 1, false, 288, {370, 10, 710, 134}},
        {720, 576, kLayoutQuad, 2, false, 288, {10, 154, 350, 278}},
        {720, 576, kLayoutQuad, 3, false, 288, {370, 154, 710, 278}},
        {352, 240, kLayoutQuad, 3, true, 240, {186, 130, 342, 230}},
        {720, 479, 1, 0, true, 479, {10, 10, 710, 469}},  // half height needs both 720 and 480
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " layout " << c.layout << " index "
                                        << c.index);
        // The same view is set up anew for each case, so this also checks that nothing of the
        // previous size stays behind.
        Ready(c.width, c.height);
        EXPECT_EQ(view_.IsFullHeight(), c.fullHeight);
        EXPECT_EQ(view_.SurfaceHeight(), c.surfaceHeight);
        const auto picture = Uniform(c.width, c.height, kGrey);
        EXPECT_EQ(view_.DrawFrame(c.layout, c.index, picture.data(), kNoZoom, 0), kDrawDone);
        EXPECT_EQ(view_.SourceRect(), c.source);
    }
}

TEST_F(ChannelViewTest, WholePictureIsShownWithoutItsBorder) {
    Ready(352, 288);
    const auto picture = QuarterPicture(352, 288);
    ASSERT_EQ(view_.DrawFrame(1, 0, picture.data(), kNoZoom, 0), kDrawDone);
    const QImage shown = Shown(*window_);
    ASSERT_EQ(shown.size(), QSize(400, 300));
    // The four points are the centres of the window's quarters, far from the colour edges that
    // scaling may blend.
    EXPECT_TRUE(ColourAt(shown, 100, 75, kRed));
    EXPECT_TRUE(ColourAt(shown, 300, 75, kGreen));
    EXPECT_TRUE(ColourAt(shown, 100, 225, kBlue));
    EXPECT_TRUE(ColourAt(shown, 300, 225, kYellow));
    // The border is cut: the window's edges show the quarters, not the magenta frame. (The
    // last column's chroma is its mean with the border's, as every second pixel's is.)
    EXPECT_TRUE(ColourAt(shown, 0, 0, kRed));
    EXPECT_TRUE(ColourAt(shown, 0, 299, kBlue));
    EXPECT_TRUE(ColourAt(shown, 396, 299, kYellow));
}

TEST_F(ChannelViewTest, HalfHeightSurfaceShowsEverySecondLine) {
    // Even lines white, odd lines black: a half-height surface shows white only, down to the
    // last surface row (picture line 478), which a zoom onto the bottom reaches.
    Ready(720, 480);
    const auto picture = MakePicture(720, 480, [](int, int line) { return line % 2 == 0 ? kWhite : kBlack; });
    ASSERT_EQ(view_.DrawFrame(1, 0, picture.data(), kNoZoom, 0), kDrawDone);
    QImage shown = Shown(*window_);
    for (QPoint p : {QPoint(0, 0), QPoint(200, 150), QPoint(399, 299), QPoint(13, 297)})
        EXPECT_TRUE(ColourAt(shown, p.x(), p.y(), kWhite)) << "line mixing at " << p.x() << "," << p.y();

    // The zoom is given in window coordinates and maps to surface rows: 290 of 300 becomes 232 of
    // 240, and 400 columns become 720. No border is cut from a zoomed part, so the last row can be
    // reached.
    const ZoomParams bottom{0, 1, {0, 290, 400, 300}};
    ASSERT_EQ(view_.DrawFrame(1, 0, picture.data(), bottom, 0), kDrawDone);
    EXPECT_EQ(view_.SourceRect(), (PixelRect{0, 232, 720, 240}));
    shown = Shown(*window_);
    EXPECT_TRUE(ColourAt(shown, 200, 299, kWhite));
}

TEST_F(ChannelViewTest, EachQuarterOfAQuadPictureFillsItsWindow) {
    const auto picture = QuarterPicture(720, 576);
    // Indexed by quarter: top left, top right, bottom left, bottom right, as QuarterPicture lays
    // them out.
    const Yuv colours[4] = {kRed, kGreen, kBlue, kYellow};
    for (int index = 0; index < 4; ++index) {
        // A fresh window and view for each quarter, so that no colour can be left over from the
        // one before.
        QWidget window;
        window.resize(200, 150);
        window.show();
        CChannelView view;
        ASSERT_EQ(view.CreateSurfaces(&window, 720, 576), 1);
        view.SetPictureSize(720, 576);
        view.SetClientSize(200, 150);
        ASSERT_EQ(view.DrawFrame(kLayoutQuad, index, picture.data(), kNoZoom, 0), kDrawDone);
        const QImage shown = Shown(window);
        for (QPoint p : {QPoint(0, 0), QPoint(100, 75), QPoint(196, 149), QPoint(0, 149)})
            EXPECT_TRUE(ColourAt(shown, p.x(), p.y(), colours[index])) << "quarter " << index;
    }
}

TEST_F(ChannelViewTest, ZoomShowsThePartOfThePictureUnderTheRectangle) {
    // Left half red, right half green; a window of the picture's own size maps 1:1.
    Ready(352, 288);
    // Only the size told to the view changes; the widget stays 400 x 300. Zoom coordinates are
    // measured against this size, hence the 1:1 mapping.
    view_.SetClientSize(352, 288);
    const auto picture = MakePicture(352, 288, [](int x, int) { return x < 176 ? kRed : kGreen; });

    struct Case {
        PixelRect drawn;
        PixelRect source;
    };
    const Case cases[] = {
        {{126, 44, 226, 244}, {126, 44, 226, 244}},   // across the middle
        {{226, 244, 126, 44}, {126, 44, 226, 244}},   // drawn from bottom right to top left
        {{-50, -60, 900, 700}, {0, 0, 352, 288}},     // beyond the window: clamped, no border cut
    };
    for (const Case& c : cases) {
        // The final argument of the draw asks for the record mark, which a zoomed picture must
        // leave out; the green check near the right edge below relies on it.
        const ZoomParams zoom{0, 1, c.drawn};
        ASSERT_EQ(view_.DrawFrame(1, 0, picture.data(), zoom, 1), kDrawDone);
        EXPECT_EQ(view_.SourceRect(), c.source);
    }
    // Drawn again because the last case left the whole picture on show. Columns 126 to 226 fill
    // the window with the colour change at 176, exactly halfway, so x = 50 is red and x = 350
    // green.
    const ZoomParams across{0, 1, {126, 44, 226, 244}};
    ASSERT_EQ(view_.DrawFrame(1, 0, picture.data(), across, 1), kDrawDone);
    const QImage shown = Shown(*window_);
    EXPECT_TRUE(ColourAt(shown, 50, 150, kRed));
    EXPECT_TRUE(ColourAt(shown, 350, 150, kGreen));
    EXPECT_TRUE(ColourAt(shown, 382, 17, kGreen)) << "no record mark while zoomed";
}

TEST_F(ChannelViewTest, ZoomOnAQuarterMapsIntoThatQuarter) {
    Ready(720, 576);
    view_.SetClientSize(360, 288);
    const auto picture = QuarterPicture(720, 576);
    // The whole window over quarter 3 of the 720 x 288 surface: (360, 144) - (720, 288).
    const ZoomParams zoom{3, 1, {0, 0, 360, 288}};
    ASSERT_EQ(view_.DrawFrame(kLayoutQuad, 3, picture.data(), zoom, 0), kDrawDone);
    EXPECT_EQ(view_.SourceRect(), (PixelRect{360, 144, 720, 288}));
    // The 360 x 288 window covers a quarter of 360 x 144 surface pixels: x is only shifted by 360,
    // y is halved and shifted by 144. So 90 becomes 450, and 72 becomes 36 + 144 = 180.
    const ZoomParams part{3, 1, {90, 72, 180, 144}};
    ASSERT_EQ(view_.DrawFrame(kLayoutQuad, 3, picture.data(), part, 0), kDrawDone);
    EXPECT_EQ(view_.SourceRect(), (PixelRect{450, 180, 540, 216}));
}

TEST_F(ChannelViewTest, ViewsOtherThanTheZoomedOneKeepTheirPicture) {
    Ready(352, 288);
    const auto first = Uniform(352, 288, kBlue);
    const auto second = Uniform(352, 288, kYellow);
    ASSERT_EQ(view_.DrawFrame(kLayoutQuad, 1, first.data(), kNoZoom, 0), kDrawDone);
    // This view has index 1: channel 2 is another quarter, and 255 is no quarter at all. Both must
    // leave the blue picture alone and still report kDrawDone, since holding back is no failure.
    for (int zoomChannel : {2, 255}) {
        const ZoomParams zoom{zoomChannel, 1, {10, 10, 100, 100}};
        EXPECT_EQ(view_.DrawFrame(kLayoutQuad, 1, second.data(), zoom, 0), kDrawDone);
        EXPECT_TRUE(ColourAt(Shown(*window_), 200, 150, kBlue)) << "zoom on " << zoomChannel;
    }
    // Zoom switched off again: drawn normally.
    const ZoomParams off{2, 0, {10, 10, 100, 100}};
    ASSERT_EQ(view_.DrawFrame(kLayoutQuad, 1, second.data(), off, 0), kDrawDone);
    EXPECT_TRUE(ColourAt(Shown(*window_), 200, 150, kYellow));
}

TEST_F(ChannelViewTest, RecordMarkIsARedDiscInTheTopRightCorner) {
    Ready(352, 288);
    const auto picture = Uniform(352, 288, kGrey);
    // A click without dragging is no zoom: the normal picture with its mark.
    const ZoomParams click{0, 1, {120, 80, 120, 80}};
    ASSERT_EQ(view_.DrawFrame(1, 0, picture.data(), click, 1), kDrawDone);
    // The cut border shows that the click was treated as no zoom; a zoomed part would keep its
    // border.
    EXPECT_EQ(view_.SourceRect(), (PixelRect{10, 10, 342, 278}));
    const QImage shown = Shown(*window_);
    const QColor red(255, 0, 0);
    // The disc fills the box (375, 10) - (390, 25).
    for (QPoint p : {QPoint(382, 17), QPoint(378, 17), QPoint(386, 17), QPoint(382, 13), QPoint(382, 21)})
        EXPECT_TRUE(ColourAt(shown, p.x(), p.y(), red, 0)) << p.x() << "," << p.y();
    // Four points lie just outside the box. The fifth, (376, 11), is inside it but in a corner:
    // its centre is about 8.5 from the middle of a disc of radius 7.5, so a filled square would
    // fail here.
    for (QPoint p : {QPoint(373, 17), QPoint(391, 17), QPoint(382, 8), QPoint(382, 27), QPoint(376, 11)})
        EXPECT_FALSE(ColourAt(shown, p.x(), p.y(), red, 40)) << p.x() << "," << p.y();
    EXPECT_TRUE(ColourAt(shown, 200, 150, kGrey));

    ASSERT_EQ(view_.DrawFrame(1, 0, picture.data(), kNoZoom, 0), kDrawDone);
    EXPECT_TRUE(ColourAt(Shown(*window_), 382, 17, kGrey)) << "the mark goes with its flag";
}

TEST_F(ChannelViewTest, EmptyWindowOrEmptyZoomDrawsNothing) {
    Ready(352, 288);
    const auto kept = Uniform(352, 288, kBlue);
    const auto next = Uniform(352, 288, kYellow);
    // The blue picture is the evidence: each case below offers a yellow one, which must not
    // appear.
    ASSERT_EQ(view_.DrawFrame(1, 0, kept.data(), kNoZoom, 0), kDrawDone);

    struct Case {
        const char* what;
        QSize client;
        ZoomParams zoom;
    };
    // Clamping to the window leaves the outside zooms without area: 500 to 900 in a 400-wide
    // window ends up with no width. The one-column zoom is empty in width only, unlike a click,
    // which is empty both ways and shows the normal picture.
    const Case cases[] = {
        {"hidden window", {0, 0}, kNoZoom},
        {"minimised window, zoom on", {0, 0}, {0, 1, {10, 10, 50, 50}}},
        {"zero-width window, zoom on", {0, 300}, {0, 1, {10, 10, 50, 50}}},
        {"zoom wholly right of the picture", {400, 300}, {0, 1, {500, 10, 900, 50}}},
        {"zoom wholly above the picture", {400, 300}, {0, 1, {10, -90, 50, -20}}},
        {"zoom of one column", {400, 300}, {0, 1, {40, 10, 40, 90}}},
    };
    for (const Case& c : cases) {
        // The widget keeps its real size, so the grab below still has a pixel at (200, 150) even
        // when the view is told 0 x 0.
        view_.SetClientSize(c.client.width(), c.client.height());
        EXPECT_EQ(view_.DrawFrame(1, 0, next.data(), c.zoom, 1), kDrawDone) << c.what;
        EXPECT_TRUE(ColourAt(Shown(*window_), 200, 150, kBlue)) << c.what;
    }
}

TEST_F(ChannelViewTest, DrawResultsAndFailureTexts) {
    const auto picture = Uniform(352, 288, kGrey);
    // No surfaces have been created yet, so the view must refuse instead of drawing.
    EXPECT_EQ(view_.DrawFrame(1, 0, picture.data(), kNoZoom, 0), kDrawNotReady);

    struct Case {
        QWidget* window;
        int width, height;
        QString text;
    };
    // Each case fails for a different reason and has its own text. The width of 353 is odd, while
    // YUY2 stores pixels in pairs that share their chroma.
    const Case cases[] = {
        {nullptr, 352, 288, kPrimarySurfaceFailed},
        {window_.get(), 0, 0, kVideoSurfaceFailed},
        {window_.get(), 353, 288, kInvalidPixelFormat},
        {window_.get(), 10000, 288, kOutOfDisplayMemory},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view_.CreateSurfaces(c.window, c.width, c.height), 0);
        // Must be an ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(view_.FailureText().has_value());
        EXPECT_EQ(*view_.FailureText(), c.text);
        EXPECT_EQ(view_.DrawFrame(1, 0, picture.data(), kNoZoom, 0), kDrawNotReady);
    }
    // A successful creation after the failures clears the text and makes the view usable again,
    // until the surfaces are released.
    Ready(352, 288);
    EXPECT_FALSE(view_.FailureText().has_value());
    EXPECT_EQ(view_.DrawFrame(1, 0, picture.data(), kNoZoom, 0), kDrawDone);
    view_.ReleaseSurfaces();
    EXPECT_EQ(view_.DrawFrame(1, 0, picture.data(), kNoZoom, 0), kDrawNotReady);
}

TEST_F(ChannelViewTest, WindowDestroyedUnderTheViewLosesTheSurface) {
    Ready(352, 288);
    const auto picture = Uniform(352, 288, kGrey);
    // The view is not told that its window is gone; it has to notice by itself at the next draw.
    // The result is kDrawLost, not the kDrawNotReady that follows ReleaseSurfaces.
    window_.reset();
    EXPECT_EQ(view_.DrawFrame(1, 0, picture.data(), kNoZoom, 0), kDrawLost);
    EXPECT_TRUE(view_.IsReady()) << "a lost surface keeps the view ready";
}
