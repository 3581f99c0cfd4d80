/*
 * Drives a video manager through decoding, drawing, capturing and shutdown against a fake decoder,
 * and checks the result as pixels grabbed from real widgets and as calls the decoder recorded.
 * Most tests first run Start, which binds the four windows, makes their surfaces and opens the
 * decoder, then pass a frame to Show and compare the middle of a 200 x 150 window, pixel (100,
 * 75), with the colour the frame carried. Frames are built after Start because their size comes
 * from the coded size the open decoder recorded. Tests that skip Start cover a manager whose
 * surfaces or decoder do not exist yet.
 */
#include "media/display/video_manager.h"

#include "media/decoder/video_decoder.h"
#include "platform/message_box.h"
#include "tests/media/display/manager_fixture.h"

#include <QDeadlineTimer>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>

using namespace media;
using namespace display_test;

namespace {

constexpr ZoomParams kNoZoom{};

class VideoManagerTest : public ManagerFixture<CVideoManager, 4> {
protected:
    // Returns the manager's own result: the tests expect 1 for a decoded and drawn frame and 0 for
    // a failed decode, a refused channel or a manager that was shut down.
    int Show(int layout, int channel, const std::vector<std::uint8_t>& frame, const ZoomParams& zoom = kNoZoom) {
        return manager_->DecodeAndShow(layout, channel, frame.data(), static_cast<int>(frame.size()), zoom);
    }
};

// What a window shows in its middle.
QColor Middle(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

}  // namespace

TEST_F(VideoManagerTest, PictureFormatChoosesSizeSurfaceHeightAndDeinterlacing) {
    struct Case {
        int index, width, height, surfaceHeight, deinterlace;
    };
    // The order matters, because all cases run on one manager: index 4 sets no size of its own and
    // shows the 352 x 288 left by index 3. The two formats of 480 and 576 lines are deinterlaced
    // and get surfaces of half the height, 480 / 2 = 240 and 576 / 2 = 288.
    const Case cases[] = {
        {0, 720, 480, 240, 1},
        {1, 352, 240, 240, 0},
        {2, 720, 576, 288, 1},
        {3, 352, 288, 288, 0},
        {4, 352, 288, 288, 0},  // unknown: the size stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Start(c.index);
        EXPECT_EQ(manager_->GetPictureWidth(), c.width);
        EXPECT_EQ(manager_->GetPictureHeight(), c.height);
        EXPECT_EQ(manager_->View(2).SurfaceHeight(), c.surfaceHeight);
        EXPECT_EQ(fake_decoder::State().deinterlace, c.deinterlace);
        EXPECT_EQ(fake_decoder::State().openWidth, c.width);
        EXPECT_EQ(fake_decoder::State().openHeight, c.height);
        EXPECT_EQ(fake_decoder::State().format, VDEC_FORMAT_YUY2);
        EXPECT_EQ(fake_decoder::State().channels, 4);
    }
    // Each of the five passes through Start opens the decoder once; the first finds nothing to
    // close, which leaves 5 - 1 = 4 closes.
    EXPECT_EQ(fake_decoder::State().openCalls, 5);
    EXPECT_EQ(fake_decoder::State().closeCalls, 4) << "an open decoder is closed before it opens again";
}

TEST_F(VideoManagerTest, UnknownFormatBeforeAnyOtherLeavesNoSurfaceAndSaysSo) {
    platform::MessageInterceptor messages;
    manager_->SetChannelWindow(0, windows_[0].get());
    // With no earlier format there is no size to keep, so the width stays 0 and no surface can be
    // made from it.
    manager_->SetPictureFormat(5);
    EXPECT_EQ(manager_->GetPictureWidth(), 0);
    EXPECT_EQ(manager_->CreateChannelSurfaces(0), 0);
    EXPECT_FALSE(manager_->SurfacesReady());
    ASSERT_EQ(messages.Texts(), QStringList{kVideoSurfaceFailed});

    // From the receive thread the message is posted, never waited for.
    messages.Clear();
    std::thread receive([&] { EXPECT_EQ(manager_->CreateChannelSurfaces(0), 0); });
    // The GUI thread handles no events while it waits here, so a surface creation that waited for
    // the message to be answered would hang this join. Joining first also lets the requests be
    // read without a race.
    receive.join();
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_FALSE(messages.Requests()[0].onGuiThread);
    EXPECT_EQ(messages.Requests()[0].text, kVideoSurfaceFailed);
    EXPECT_EQ(messages.Requests()[0].buttons, platform::MessageButtons::Ok);
}

TEST_F(VideoManagerTest, QuadFrameDrawsAQuarterIntoEveryVisibleView) {
    Start(3);
    // QuadFrame numbers the quarters as 2 for the lower half plus 1 for the right half, the same
    // order as the views: red goes to view 0 at the top left, yellow to view 3 at the bottom
    // right.
    ASSERT_EQ(Show(kLayoutQuad, 0, QuadFrame({kRed, kGreen, kBlue, kYellow})), 1);
    EXPECT_EQ(manager_->Layout(), kLayoutQuad);
    const Yuv first[4] = {kRed, kGreen, kBlue, kYellow};
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(ColourAt(Window(c), 100, 75, first[c])) << "view " << c;

    // A hidden view is left out of the drawing but its window is not cleared, so view 2 still
    // shows the blue of the first frame after the second.
    manager_->SetChannelVisible(2, 0);
    ASSERT_EQ(Show(kLayoutQuad, 0, QuadFrame({kWhite, kMagenta, kGrey, kBlack})), 1);
    const Yuv second[4] = {kWhite, kMagenta, kBlue /* not drawn */, kBlack};
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(ColourAt(Window(c), 100, 75, second[c])) << "view " << c;
}

TEST_F(VideoManagerTest, OneChannelFrameDrawsOnlyItsView) {
    Start(1);
    ASSERT_EQ(Show(1, 2, Frame([](int, int) { return kGreen; })), 1);
    EXPECT_TRUE(ColourAt(Window(2), 100, 75, kGreen));
    for (int c : {0, 1, 3})
        EXPECT_FALSE(ColourAt(Window(c), 100, 75, kGreen)) << "view " << c;
    // Exactly one decode, on the channel that was asked for: in this layout the channel number
    // selects the decoder channel as well as the view.
    EXPECT_EQ(fake_decoder::State().decodedChannels, std::vector<int>{2});
}

TEST_F(VideoManagerTest, RecordMarkAndZoomArePassedToTheViews) {
    Start(3);
    manager_->SetRecordMark(1, 1);
    ASSERT_EQ(Show(kLayoutQuad, 0, QuadFrame({kGrey, kGrey, kGrey, kGrey})), 1);
    const QColor red(255, 0, 0);
    // The mark is 15 pixels wide and starts 25 from the right edge and 10 from the top, so its
    // middle is at 200 - 25 + 7 = 182 and 10 + 7 = 17.
    EXPECT_TRUE(ColourAt(Window(1), 182, 17, red, 0)) << "a 200-pixel window has its mark at 175-190";
    EXPECT_FALSE(ColourAt(Window(0), 182, 17, red, 40));

    // The zoom on view 3 draws view 3 alone, zoomed into its quarter.
    const ZoomParams zoom{3, 1, {0, 0, 100, 75}};
    ASSERT_EQ(Show(kLayoutQuad, 0, QuadFrame({kRed, kGreen, kBlue, kYellow}), zoom), 1);
    // View 3 owns the lower right quarter, which starts at (176, 144) and measures 176 x 144. The
    // zoom rectangle covers half of the 200 x 150 window each way, so the source ends at 176 + 88
    // = 264 and 144 + 72 = 216.
    EXPECT_EQ(manager_->View(3).SourceRect(), (PixelRect{176, 144, 264, 216}));
    EXPECT_TRUE(ColourAt(Window(3), 100, 75, kYellow));
    for (int c : {0, 1, 2})
        EXPECT_TRUE(ColourAt(Window(c), 100, 75, kGrey)) << "view " << c << " keeps its picture";
}

TEST_F(VideoManagerTest, FailedDecodeDrawsNothingButKeepsTheNewLayout) {
    Start(3);
    ASSERT_EQ(Show(kLayoutQuad, 0, QuadFrame({kRed, kGreen, kBlue, kYellow})), 1);
    // The frame before this loop set the quad layout and these calls ask for layout 1. Status
    // frames touch no picture, so the layout is the one thing that changes, and window 1 keeps its
    // green quarter.
    for (int status : {VDEC_NO_SEQUENCE, VDEC_NO_PICTURE, VDEC_ERR_STATE}) {
        EXPECT_EQ(Show(1, 1, fake_decoder::StatusFrame(status)), 0) << status;
        EXPECT_EQ(manager_->Layout(), 1);
        EXPECT_TRUE(ColourAt(Window(1), 100, 75, kGreen)) << "nothing drawn for status " << status;
    }
    // A redraw now shows decoder channel 1's (still black) picture as a whole channel.
    manager_->Redraw(1, kNoZoom);
    EXPECT_TRUE(ColourAt(Window(1), 100, 75, kBlack));
    EXPECT_TRUE(ColourAt(Window(0), 100, 75, kRed));
}

TEST_F(VideoManagerTest, RedrawBeforeAnyFrameDrawsNothing) {
    Start(3);
    const QColor before = Middle(Window(0));
    manager_->Redraw(0, kNoZoom);
    EXPECT_EQ(Middle(Window(0)), before);
    // Guards the comparison above: if the bare window were black itself, drawing the decoder's
    // black picture would go unnoticed.
    EXPECT_NE(before, QColor(Qt::black)) << "the decoder's black picture was never drawn";

    ASSERT_EQ(Show(1, 0, Frame([](int, int) { return kBlue; })), 1);
    // Redrawing after something hid the window: the picture is drawn again, zoom and all.
    manager_->Redraw(0, ZoomParams{0, 1, {0, 0, 100, 75}});
    // In the one-channel layout the view's source is the whole 352 x 288 picture, so a zoom into
    // half the window each way gives 176 x 144 from the top left corner.
    EXPECT_EQ(manager_->View(0).SourceRect(), (PixelRect{0, 0, 176, 144}));
    EXPECT_TRUE(ColourAt(Window(0), 100, 75, kBlue));
}

TEST_F(VideoManagerTest, QuarterCapturesComeFromOnePictureUntilTheCopiesAreFreed) {
    Start(3);
    ASSERT_EQ(Show(kLayoutQuad, 0, QuadFrame({kRed, kGreen, kBlue, kYellow})), 1);
    QImage target(352, 288, QImage::Format_RGB32);
    // Paints one capture on a freshly whitened target, so that an untouched target can be told
    // from a drawn one. The painter is local and ends with the lambda, before the target's pixels
    // are read.
    auto capture = [&](int channel) {
        target.fill(Qt::white);
        QPainter painter(&target);
        return manager_->GetChannelBitmap(channel, painter);
    };
    const BitmapInfoHeader header = capture(1);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 352);
    EXPECT_EQ(header.biHeight, 288);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biCompression, 0u);
    // Three bytes per pixel: 352 x 288 x 3 = 304128. A row of 1056 bytes is already a multiple of
    // 4, so no row padding comes into it.
    EXPECT_EQ(header.biSizeImage, 352u * 288 * 3);
    // The quarter is enlarged to the whole picture size.
    EXPECT_TRUE(ColourAt(target, 0, 0, kGreen));
    EXPECT_TRUE(ColourAt(target, 348, 287, kGreen));

    // The new white frame reaches the windows but not the capture: the copy converted for
    // capture(1) is still held and serves quarter 3 too. This keeps the captures of all quarters
    // on one moment in time.
    ASSERT_EQ(Show(kLayoutQuad, 0, QuadFrame({kWhite, kWhite, kWhite, kWhite})), 1);
    capture(3);
    EXPECT_TRUE(ColourAt(target, 176, 144, kYellow)) << "quarter 3 of the first picture";
    EXPECT_EQ(manager_->GetRgbPicture(3), manager_->GetRgbPicture(0)) << "copy 0 serves every quarter";

    // Dropping the copies ends that moment; the next capture has to convert the decoder's current
    // picture again.
    manager_->FreeChannelBuffers();
    EXPECT_EQ(manager_->GetRgbPicture(0), nullptr);
    capture(3);
    EXPECT_TRUE(ColourAt(target, 176, 144, kWhite));

    // No quarter 5: the header, and the target untouched.
    capture(5);
    EXPECT_TRUE(ColourAt(target, 176, 144, QColor(Qt::white), 0));
}

TEST_F(VideoManagerTest, ChannelCopyIsABottomUpBitmapDrawnWithoutItsBorder) {
    Start(1);  // 352 x 240
    // A 10-pixel magenta border lies around a red upper and a blue lower half. It makes the border
    // visible in the stored copy and its absence visible in the drawn capture.
    const auto frame = Frame([](int x, int line) {
        if (x < 10 || x >= 342 || line < 10 || line >= 230)
            return kMagenta;
        return line < 120 ? kRed : kBlue;
    });
    ASSERT_EQ(Show(1, 2, frame), 1);
    QImage target(352, 240, QImage::Format_RGB32);
    QPainter painter(&target);
    manager_->GetChannelBitmap(2, painter);
    painter.end();
    // Corner pixels show red and blue instead of magenta, so the drawing takes its source from
    // inside the border and stretches it over the target.
    EXPECT_TRUE(ColourAt(target, 0, 0, kRed));
    EXPECT_TRUE(ColourAt(target, 348, 239, kBlue));
    EXPECT_TRUE(ColourAt(target, 176, 60, kRed));
    EXPECT_TRUE(ColourAt(target, 176, 180, kBlue));

    const std::uint8_t* copy = manager_->GetRgbPicture(2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(manager_->GetRgbPicture(1), nullptr);
    auto pixel = [&](int row, int x) {
        const std::uint8_t* p = copy + (static_cast<std::size_t>(row) * 352 + x) * 3;
        return QColor(p[2], p[1], p[0]);
    };
    EXPECT_EQ(pixel(0, 100), Expected(kMagenta)) << "first row: the picture's last line";
    EXPECT_EQ(pixel(239 - 200, 100), Expected(kBlue));
    EXPECT_EQ(pixel(239 - 20, 100), Expected(kRed));
}

TEST_F(VideoManagerTest, CaptureWithoutSurfacesIsBlack) {
    manager_->SetPictureFormat(0);
    QImage target(720, 480, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    // Only the format was set here. The header still carries the format's size, the white target
    // is painted black, and no copy is kept for later calls.
    const BitmapInfoHeader header = manager_->GetChannelBitmap(0, painter);
    painter.end();
    EXPECT_EQ(header.biWidth, 720);
    EXPECT_EQ(header.biHeight, 480);
    EXPECT_TRUE(ColourAt(target, 360, 240, QColor(Qt::black), 0));
    EXPECT_EQ(manager_->GetRgbPicture(0), nullptr);
}

TEST_F(VideoManagerTest, PicturesOfTheOldSizeAreNeverReadAfterAFormatChange) {
    Start(1);  // 352 x 240: the decoder's pictures are 352 x 256
    ASSERT_EQ(Show(kLayoutQuad, 0, QuadFrame({kRed, kGreen, kBlue, kYellow})), 1);
    // 720 x 576 surfaces, the decoder not yet reopened: the old pictures are far too small.
    manager_->SetPictureFormat(2);
    // Surfaces now expect 720 x 576, which is 1440 x 576 = 829440 bytes of YUY2, while the decoder
    // still holds 352 x 256 pictures of 180224 bytes. Redraw and capture must notice the
    // difference and leave the pictures alone.
    for (int c = 0; c < 4; ++c)
        ASSERT_EQ(manager_->CreateChannelSurfaces(c), 1);
    manager_->Redraw(0, kNoZoom);
    QImage target(720, 576, QImage::Format_RGB32);
    {
        QPainter painter(&target);
        manager_->GetChannelBitmap(0, painter);
    }
    EXPECT_TRUE(ColourAt(target, 360, 288, QColor(Qt::black), 0));
    EXPECT_TRUE(ColourAt(Window(0), 100, 75, kRed)) << "the window keeps its last picture";

    ASSERT_EQ(manager_->OpenDecoder(), VDEC_OK);
    // QuadFrame mixes the manager's picture size with the decoder's coded size, so the frame can
    // be built only once the reopened decoder agrees with the new format.
    ASSERT_EQ(Show(kLayoutQuad, 0, QuadFrame({kWhite, kWhite, kWhite, kWhite})), 1);
    EXPECT_TRUE(ColourAt(Window(0), 100, 75, kWhite));
}

TEST_F(VideoManagerTest, ChannelsOutsideTheFourAreRefused) {
    Start(3);
    const auto frame = Frame([](int, int) { return kGreen; });
    EXPECT_EQ(Show(1, 4, frame), 0);
    EXPECT_EQ(Show(1, -1, frame), 0);
    // The refusal comes before the decoder is called; 4 and -1 are the first numbers beyond either
    // end of 0 to 3.
    EXPECT_TRUE(fake_decoder::State().decodedChannels.empty());
    // These three calls return nothing to check; they have to ignore the channel without
    // disturbing the manager.
    manager_->SetChannelVisible(7, 0);
    manager_->SetRecordMark(-2, 1);
    manager_->Redraw(9, kNoZoom);
    QImage target(352, 288, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    manager_->GetChannelBitmap(6, painter);
    painter.end();
    EXPECT_TRUE(ColourAt(target, 176, 144, QColor(Qt::white), 0));
    EXPECT_EQ(manager_->GetRgbPicture(6), nullptr);
}

TEST_F(VideoManagerTest, ShutdownClosesAndEndsTheDecoder) {
    Start(3);
    ASSERT_EQ(Show(1, 0, Frame([](int, int) { return kGreen; })), 1);
    // TearDown calls Shutdown once more on the same manager, so a second call has to be harmless.
    manager_->Shutdown();
    EXPECT_EQ(fake_decoder::State().state, 0);
    EXPECT_EQ(fake_decoder::State().exitCalls, 1);
    for (int c = 0; c < 4; ++c)
        EXPECT_FALSE(manager_->View(c).IsReady());
    // With the decoder ended and the views released, decoding reports 0 and redrawing does
    // nothing; the window itself still holds the green picture.
    EXPECT_EQ(Show(1, 0, Frame([](int, int) { return kRed; })), 0);
    manager_->Redraw(0, kNoZoom);
    EXPECT_TRUE(ColourAt(Window(0), 100, 75, kGreen)) << "the window keeps its last picture";
}

// The session's receive thread makes the surfaces and decodes; the GUI thread only paints.
TEST_F(VideoManagerTest, ReceiveThreadDrawsAndTheGuiThreadPaints) {
    std::atomic<bool> done{false};
    std::thread receive([&] {
        Start(2);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Show(kLayoutQuad, 0, QuadFrame({kRed, kGreen, kBlue, kYellow})), 1);
        // Reached even when an assertion inside Start fails, since ASSERT_* returns from Start
        // alone. Without the flag the GUI loop below would not end.
        done = true;
    });
    // Meanwhile the GUI thread goes on handling its events and painting, as the dialog does.
    while (!done) {
        QCoreApplication::processEvents();
        std::this_thread::yield();
    }
    receive.join();
    const Yuv colours[4] = {kRed, kGreen, kBlue, kYellow};
    // One limit of ten seconds for all four views together. The frames are drawn once the worker
    // is joined, but their repaints may still be queued for the GUI thread, so the pixels are
    // polled.
    QDeadlineTimer deadline(10000);
    for (int c = 0; c < 4; ++c) {
        while (!ColourAt(Window(c), 100, 75, colours[c]) && !deadline.hasExpired())
            QCoreApplication::processEvents();
        EXPECT_TRUE(ColourAt(Window(c), 100, 75, colours[c])) << "view " << c;
    }
}

TEST_F(VideoManagerTest, DestroyedWindowLosesItsViewOnly) {
    Start(3);
    // Destroys the widget behind the manager's back, with view 1 still bound to it. The frame must
    // still be drawn into the other views; Window(1) may not be called from here on, as it would
    // dereference the empty pointer.
    windows_[1].reset();
    EXPECT_EQ(Show(kLayoutQuad, 0, QuadFrame({kRed, kGreen, kBlue, kYellow})), 1);
    EXPECT_TRUE(ColourAt(Window(0), 100, 75, kRed));
    EXPECT_TRUE(ColourAt(Window(2), 100, 75, kBlue));
}
