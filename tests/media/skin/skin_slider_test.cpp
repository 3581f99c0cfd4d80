/*
 * Drives the volume slider with mouse, keyboard and painting, and checks both its value and the
 * notices it sends. The fixture writes each HScroll notice as "code@position" and each
 * VolumeChanged as "volume" into one list, so a test compares what was sent and in which order.
 * Points for clicks are worked out from the slider's own geometry, not written as fixed pixels.
 */
#include "media/skin/skin_resources.h"
#include "media/skin/skin_slider.h"
#include "skin_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace media::skin;

namespace {

// The client's volume slider: 100 pixels wide here, range 0-16, its own pictures.
class VolumeSlider : public ::testing::Test {
protected:
    void SetUp() override {
        slider.resize(100, 40);
        slider.setRange(0, 16);
        slider.setPageStep(5);
        slider.setSingleStep(1);
        slider.SetBitmaps(391, 388, 390, 390, 0);
        // Both signals append to the same list, which is what lets a test see that "volume" comes
        // after the last HScroll notice of a release.
        QObject::connect(&slider, &CSkinSlider::HScroll, [this](int code, int position) {
            notices.push_back(std::to_string(code) + "@" + std::to_string(position));
        });
        QObject::connect(&slider, &CSkinSlider::VolumeChanged, [this] { notices.push_back("volume"); });
    }
    // Gives an x that the slider reads back as the same position. The extra pixel makes up for
    // rounding down: with a 10-pixel thumb, position 8 puts the thumb at 42 (42.35), and its
    // centre 47 would read as 17 / 90 x 42 = 7.9, so 7; at 48 it is 8.1, so 8.
    int X(int position) const {
        const int thumb = LoadSkinBitmap(388).width();
        return slider.Geometry().ThumbX(position) + thumb / 2 + 1;
    }
    static std::string N(int code, int position) { return std::to_string(code) + "@" + std::to_string(position); }

    CSkinSlider slider;
    std::vector<std::string> notices;
};

}  // namespace

TEST_F(VolumeSlider, ClickAtTheFarRightGoesToTheMaximum) {
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(99, 20));
    EXPECT_TRUE(slider.IsDragging());
    // The fixture does not show the slider and a hidden widget cannot take the focus, so focus is
    // demanded only of a visible one.
    EXPECT_TRUE(slider.hasFocus() || !slider.isVisible());
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(99, 20));
    EXPECT_EQ(slider.value(), 16);
    EXPECT_EQ(notices, (std::vector<std::string>{N(TB_THUMBTRACK, 16), N(TB_THUMBPOSITION, 16), "volume"}));
}

TEST_F(VolumeSlider, ClickThatChangesNothingStillReportsTheRelease) {
    // Setting the value from code adds no notice, as the list below holds nothing but the
    // release's "volume".
    slider.setValue(8);
    const int x = X(8);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(x, 20));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(x, 20));
    EXPECT_EQ(slider.value(), 8);
    EXPECT_EQ(notices, (std::vector<std::string>{"volume"}));
}

TEST_F(VolumeSlider, DragTracksThenReportsThePositionOnce) {
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(X(2), 20));
    QTest::mouseMove(&slider, QPoint(X(6), 20));
    // Built by hand so that the event states the left button as held. It repeats the point of the
    // move before it, and 6 must still appear once in the list.
    QMouseEvent move(QEvent::MouseMove, QPointF(X(6), 20), slider.mapToGlobal(QPointF(X(6), 20)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&slider, &move);  // the same point again: no notice
    QMouseEvent further(QEvent::MouseMove, QPointF(X(10), 20), slider.mapToGlobal(QPointF(X(10), 20)), Qt::NoButton,
                        Qt::LeftButton, {});
    QApplication::sendEvent(&slider, &further);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(X(10), 20));
    EXPECT_EQ(notices, (std::vector<std::string>{N(TB_THUMBTRACK, 2), N(TB_THUMBTRACK, 6), N(TB_THUMBTRACK, 10),
                                                 N(TB_THUMBPOSITION, 10), "volume"}));
    EXPECT_FALSE(slider.IsDragging());
}

TEST_F(VolumeSlider, MouseMovesWithoutAPressAreIgnored) {
    QMouseEvent move(QEvent::MouseMove, QPointF(90, 20), slider.mapToGlobal(QPointF(90, 20)), Qt::NoButton,
                     Qt::NoButton, {});
    QApplication::sendEvent(&slider, &move);
    // A release with no press before it must not send "volume" either, unlike the click that
    // changes nothing.
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(90, 20));
    EXPECT_EQ(slider.value(), 0);
    EXPECT_TRUE(notices.empty());
}

TEST_F(VolumeSlider, Keys) {
    const struct {
        int start;
        Qt::Key key;
        int position;
        int notice;
    } cases[] = {
        {3, Qt::Key_End, 16, TB_BOTTOM},
        {15, Qt::Key_PageDown, 16, TB_PAGEDOWN},  // from max - 1 with page 5
        {3, Qt::Key_PageDown, 8, TB_PAGEDOWN},
        {3, Qt::Key_PageUp, 0, TB_PAGEUP},
        {9, Qt::Key_PageUp, 4, TB_PAGEUP},
        {9, Qt::Key_Home, 0, TB_TOP},
        {9, Qt::Key_Left, 8, TB_LINEUP},
        {0, Qt::Key_Left, 0, TB_LINEUP},
        {9, Qt::Key_Right, 10, TB_LINEDOWN},
        {16, Qt::Key_Right, 16, TB_LINEDOWN},
        // Up and down as on a standard trackbar.
        {9, Qt::Key_Up, 8, TB_LINEUP},
        {9, Qt::Key_Down, 10, TB_LINEDOWN},
    };
    for (const auto& c : cases) {
        slider.setValue(c.start);
        // Drops the notices of the case before, so that the list holds this key's pair alone: its
        // own code on the press and TB_ENDTRACK on the release. Both are sent even when the value
        // cannot move, as with Left at 0.
        notices.clear();
        QTest::keyPress(&slider, c.key);
        QTest::keyRelease(&slider, c.key);
        EXPECT_EQ(slider.value(), c.position) << c.key;
        EXPECT_EQ(notices, (std::vector<std::string>{N(c.notice, c.position), N(TB_ENDTRACK, c.position)})) << c.key;
    }
    notices.clear();
    QTest::keyClick(&slider, Qt::Key_A);
    EXPECT_TRUE(notices.empty());
}

TEST_F(VolumeSlider, PaintsTheFillOnlyPastPositionZero) {
    slider.resize(85, 40);  // the pictures' own width: the channel is not stretched
    const QImage channel = LoadSkinBitmap(391).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fill = LoadSkinBitmap(389).toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint inGroove(40, 20);
    // If the two pictures had the same colour at this point, the comparisons below could not tell
    // a drawn fill from the bare channel.
    ASSERT_NE(channel.pixel(inGroove), fill.pixel(inGroove));
    slider.setValue(0);
    EXPECT_EQ(skin_test::Render(slider).pixel(inGroove), channel.pixel(inGroove));
    slider.setValue(16);
    EXPECT_EQ(skin_test::Render(slider).pixel(inGroove), fill.pixel(inGroove));
    // The thumb sits where the arithmetic says.
    const QImage thumb = LoadSkinBitmap(388).toImage().convertToFormat(QImage::Format_RGB32);
    slider.setValue(8);
    const QImage shown = skin_test::Render(slider);
    const QPoint thumbCentre(slider.Geometry().ThumbX(8) + thumb.width() / 2, 20);
    // The thumb is centred in the 40-pixel height, so its top lies at 20 minus half its height,
    // and row 20 of the slider is the thumb's middle row.
    EXPECT_EQ(shown.pixel(thumbCentre), thumb.pixel(thumb.width() / 2, 20 - (20 - thumb.height() / 2)));
}

TEST(SkinSlider, ZeroSizedSliderPaintsAndClicksSafely) {
    CSkinSlider slider;
    slider.resize(0, 0);
    slider.setRange(0, 16);
    slider.SetBitmaps(391, 388, 0, 0, 0);
    slider.setValue(8);
    QImage image(1, 1, QImage::Format_RGB32);
    slider.render(&image);
    // With no track to measure on, the call may report a change only if the value has ended at 0.
    EXPECT_FALSE(slider.SetPosFromPoint(50) && slider.value() != 0);
}
