/*
 * Drives the video manager with made-up frames and checks it mainly by the colours that end up in
 * its sixteen windows. Each test calls Start() first, feeds frames to DecodeAndShow or DecodeTile,
 * then samples pixels of Window(n); the fake decoder's state shows which channels were used.
 * Frames of one colour show which window was painted, and frames with four coloured quarters show
 * which part of the picture a window received.
 */
#include "player/video/video_manager.h"

#include "media/decoder/video_decoder.h"
#include "tests/media/display/manager_fixture.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace display_test;

namespace {

constexpr media::ZoomParams kNoZoom{};
constexpr int kQuad = media::kLayoutQuad;

class PlayerVideoTest : public ManagerFixture<player::CVideoManager, 16> {
protected:
    // Every window bound to its slot and all sixteen surfaces made for 352 x 288.
    void Start() { ManagerFixture::Start(3); }

    static std::vector<std::uint8_t> UniformFrame(Yuv colour) {
        return Frame([colour](int, int) { return colour; });
    }
};

TEST_F(PlayerVideoTest, DecoderServesSixteenSlots) {
    Start();
    EXPECT_EQ(fake_decoder::State().channels, 16);
    const auto frame = UniformFrame(kBlue);
    // The first argument is the layout and the second the slot: with layout 1 the whole picture
    // belongs in window 9, and window 1 has to stay free of it.
    ASSERT_EQ(manager_->DecodeAndShow(1, 9, frame.data(), static_cast<int>(frame.size()), kNoZoom), 1);
    EXPECT_TRUE(ColourAt(Window(9), 100, 75, kBlue));
    EXPECT_FALSE(ColourAt(Window(1), 100, 75, kBlue));
    // Slots run from 0 to 15, so 16 is the first one refused, and the refusal is a return of 0.
    EXPECT_EQ(manager_->DecodeAndShow(1, 16, frame.data(), static_cast<int>(frame.size()), kNoZoom), 0);
}

TEST_F(PlayerVideoTest, QuadKeyFrameFillsFourTilesAndRedrawsThemByGroup) {
    Start();
    const auto frame = QuadFrame({kRed, kGreen, kBlue, kYellow});
    ASSERT_EQ(manager_->DecodeTile(kQuad, 4, frame.data(), static_cast<int>(frame.size())), 1);
    // Decoded twice, so the tile's output is this frame's own picture.
    EXPECT_EQ(fake_decoder::State().decodedChannels, (std::vector<int>{4, 4}));
    const Yuv quarters[4] = {kRed, kGreen, kBlue, kYellow};
    for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(ColourAt(Window(4 + q), 100, 75, quarters[q])) << "tile " << 4 + q;
    // Slot 4 starts the second group of four, so the first group's windows must be left alone.
    EXPECT_FALSE(ColourAt(Window(0), 100, 75, kRed));

    // Paint over the tiles, then redraw group 1 (tiles 4-7).
    const auto grey = UniformFrame(kGrey);
    for (int tile = 4; tile < 8; ++tile)
        manager_->DecodeAndShow(1, tile, grey.data(), static_cast<int>(grey.size()), kNoZoom);
    const auto again = QuadFrame({kRed, kGreen, kBlue, kYellow});
    manager_->DecodeTile(kQuad, 4, again.data(), static_cast<int>(again.size()));
    // In quad layout the argument counts groups of four tiles, and sixteen tiles give only groups
    // 0 to 3.
    manager_->RedrawTile(5);  // no group 5 in quad layout: nothing
    EXPECT_EQ(manager_->Layout(), kQuad);
    manager_->RedrawTile(1);
    for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(ColourAt(Window(4 + q), 100, 75, quarters[q])) << "tile " << 4 + q;
}

TEST_F(PlayerVideoTest, TileCopiesTakeTheirQuarterOrWholePicture) {
    Start();
    const auto frame = QuadFrame({kRed, kGreen, kBlue, kYellow});
    ASSERT_EQ(manager_->DecodeTile(kQuad, 4, frame.data(), static_cast<int>(frame.size())), 1);
    QImage target(352, 288, QImage::Format_RGB32);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&target);
        const auto header = manager_->GetTileBitmap(7, painter);
        EXPECT_EQ(header.biWidth, 352);
        EXPECT_EQ(header.biHeight, 288);
    }
    // Tile 7 is quarter 3 of slot 4's picture, stretched over the target.
    EXPECT_TRUE(ColourAt(target, 5, 5, kYellow));
    // The far corner shows the stretch: a quarter copied at its own size would not reach it.
    EXPECT_TRUE(ColourAt(target, 340, 280, kYellow));

    const auto green = UniformFrame(kGreen);
    ASSERT_EQ(manager_->DecodeTile(1, 11, green.data(), static_cast<int>(green.size())), 1);
    EXPECT_TRUE(ColourAt(Window(11), 100, 75, kGreen));
    // Wipes the first copy, so that the green read below comes from the second one.
    target.fill(Qt::black);
    {
        QPainter painter(&target);
        manager_->GetTileBitmap(11, painter);
    }
    EXPECT_TRUE(ColourAt(target, 176, 144, kGreen));
}

TEST_F(PlayerVideoTest, QuadPictureGoesToTheFourPanesWithoutRecordMark) {
    Start();
    const auto frame = QuadFrame({kGrey, kGrey, kGrey, kGrey});
    ASSERT_EQ(manager_->DecodeAndShow(kQuad, 0, frame.data(), static_cast<int>(frame.size()), kNoZoom), 1);
    // All four quarters are grey, so the same colour is expected in each pane.
    for (int pane = 0; pane < 4; ++pane) {
        const QImage shown = Window(pane);
        EXPECT_TRUE(ColourAt(shown, 100, 75, kGrey)) << pane;
        // Where the client draws its red mark, the player shows the picture.
        EXPECT_TRUE(ColourAt(shown, 182, 17, kGrey)) << pane;
    }
    EXPECT_FALSE(ColourAt(Window(4), 100, 75, kGrey));
}

TEST_F(PlayerVideoTest, ShutdownReleasesAllSixteenViews) {
    Start();
    // Checked before the shutdown too, or the loop below would pass with views that were never
    // ready.
    for (int s = 0; s < 16; ++s)
        EXPECT_TRUE(manager_->View(s).IsReady()) << s;
    manager_->Shutdown();
    for (int s = 0; s < 16; ++s)
        EXPECT_FALSE(manager_->View(s).IsReady()) << s;
    EXPECT_FALSE(manager_->SurfacesReady());
    EXPECT_EQ(fake_decoder::State().exitCalls, 1);
    manager_->RedrawTile(0);  // nothing to draw with, and no fault
}

}  // namespace
