// The multi-viewer's display on real windows (offscreen) over the display tests' stand-in
// decoder: every view with its own picture format and layout, one decoder opened at 720 x 576.
#include "viewer/session/multi_video_manager.h"

#include "media/decoder/video_decoder.h"
#include "tests/media/display/fake_decoder.h"
#include "tests/media/display/yuy2_picture.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace display_test;

namespace viewer {
namespace {

constexpr media::ZoomParams kNoZoom{};

// A picture of width x height in the top left of the decoder's 720 x 576 output, quarters in
// their own colours inside a magenta 10-pixel border.
std::vector<std::uint8_t> Frame(int width, int height, std::array<Yuv, 4> quarters) {
    return fake_decoder::PictureFrame(MakePicture(720, fake_decoder::CodedHeight(576), [=](int x, int line) {
        if (x < 10 || x >= width - 10 || line < 10 || line >= height - 10)
            return kMagenta;
        return quarters[static_cast<std::size_t>((line >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0))];
    }));
}

class MultiVideoManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_decoder::Reset();
        window_.resize(180, 144);
        window_.show();
    }
    void TearDown() override {
        manager_.Shutdown();
        fake_decoder::Reset();
    }

    // View `view` bound to the window, the decoder opened, the view's format and window size set.
    void Start(int view, int formatIndex) {
        ASSERT_EQ(manager_.SetViewWindow(view, &window_), 1);
        manager_.InitDecoder();
        manager_.SetPictureFormat(view, formatIndex);
        manager_.SetViewSize(view, 180, 144);
    }

    int Show(int layout, int channel, int view, const std::vector<std::uint8_t>& frame,
             const media::ZoomParams& zoom = kNoZoom) {
        return manager_.DecodeAndShow(layout, channel, view, frame.data(), static_cast<int>(frame.size()), zoom);
    }

    QWidget window_;
    CMultiVideoManager manager_;
};

}  // namespace

TEST_F(MultiVideoManagerTest, FirstViewOpensTheDecoderForEveryView) {
    Start(5, 1);
    EXPECT_EQ(fake_decoder::State().format, VDEC_FORMAT_YUY2);
    EXPECT_EQ(fake_decoder::State().channels, 16);
    EXPECT_EQ(fake_decoder::State().openWidth, 720);
    EXPECT_EQ(fake_decoder::State().openHeight, 576);
    // A CIF picture is as wide as the DVR codes it (352), in the output's top left.
    ASSERT_EQ(Show(1, 0, 5, Frame(352, 240, {kGreen, kGreen, kGreen, kGreen})), 1);
    EXPECT_EQ(manager_.View(5).SourceRect(), (media::PixelRect{10, 10, 342, 230}));
    EXPECT_TRUE(ColourAt(Shown(window_), 90, 72, kGreen));
}

TEST_F(MultiVideoManagerTest, QuadStreamShowsTheViewsChannelAndZoomsWithinIt) {
    Start(9, 0);  // 720 x 480: a half-height surface
    const auto frame = Frame(720, 480, {kRed, kGreen, kBlue, kYellow});
    ASSERT_EQ(Show(CMultiVideoManager::kLayoutQuad, 2, 9, frame), 1);
    EXPECT_EQ(manager_.View(9).SourceRect(), (media::PixelRect{10, 130, 350, 230}));
    EXPECT_TRUE(ColourAt(Shown(window_), 90, 72, kBlue));

    // The whole window as the zoom: the quarter without its border cut.
    const media::ZoomParams zoom{9, 1, {0, 0, 180, 144}};
    ASSERT_EQ(Show(CMultiVideoManager::kLayoutQuad, 2, 9, frame, zoom), 1);
    EXPECT_EQ(manager_.View(9).SourceRect(), (media::PixelRect{0, 120, 360, 240}));
}

TEST_F(MultiVideoManagerTest, CaptureIsTheOutputsHeaderAndTheViewsPictureWithoutItsBorder) {
    Start(3, 3);  // 352 x 288
    ASSERT_EQ(Show(1, 0, 3, Frame(352, 288, {kRed, kGreen, kBlue, kYellow})), 1);
    QImage target;
    const platform::BitmapInfoHeader header = manager_.GetViewBitmap(0, 3, target);
    EXPECT_EQ(header.biWidth, 720);
    EXPECT_EQ(header.biHeight, 576);
    EXPECT_EQ(header.biSizeImage, 1'244'160u);
    EXPECT_EQ(manager_.RgbPicture(3).size(), 1'244'160u);
    ASSERT_EQ(target.size(), QSize(352, 288));
    // (10, 10) - (342, 278) stretched over the target: no magenta at its edges. (The last
    // column's chroma is its mean with the border's, as every second pixel's is.)
    EXPECT_TRUE(ColourAt(target, 0, 0, kRed));
    EXPECT_TRUE(ColourAt(target, 347, 0, kGreen));
    EXPECT_TRUE(ColourAt(target, 0, 287, kBlue));
    EXPECT_TRUE(ColourAt(target, 347, 287, kYellow));

    // In quad layout a channel's quarter fills the target; no such quarter leaves it alone.
    ASSERT_EQ(Show(CMultiVideoManager::kLayoutQuad, 1, 3, Frame(352, 288, {kRed, kGreen, kBlue, kYellow})), 1);
    manager_.GetViewBitmap(1, 3, target);
    EXPECT_TRUE(ColourAt(target, 0, 0, kGreen));
    EXPECT_TRUE(ColourAt(target, 347, 287, kGreen));
    target.fill(Qt::white);
    manager_.GetViewBitmap(7, 3, target);
    EXPECT_TRUE(ColourAt(target, 180, 144, QColor(Qt::white), 0));
}

}  // namespace viewer
