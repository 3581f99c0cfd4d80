/*
 * Drives skin buttons and their manager with events and calls, then checks their looks, places,
 * tooltips and pixels. Pixel checks compare a rendered button with its bitmap loaded afresh from
 * the skin resources, so a change to those bitmaps changes both sides. The manager tests start
 * from a window and a layout table; buttons are then asked for by row, and a row has one only
 * after CreateButtons or ApplySkin has made it. The owner windows are never shown, so events are
 * sent straight to the buttons.
 */
#include "media/skin/skin_manager.h"
#include "media/skin/skin_resources.h"
#include "skin_test_support.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace media::skin;

namespace {

// The pixels a button shows now, and the picture it should show.
QImage Shown(CSkinButton& button) { return skin_test::Render(button); }
// QImage equality is false for images of different formats, hence the fixed RGB32. The cut is
// taken from the bitmap's top left corner; parts of `size` beyond the bitmap come out as zero
// pixels.
QImage Picture(int id, const QSize& size) {
    return LoadSkinBitmap(id).toImage().convertToFormat(QImage::Format_RGB32).copy(QRect(QPoint(0, 0), size));
}

// sendEvent delivers at once, so the button has handled the event when this returns and its
// picture can be checked on the next line.
void Enter(QWidget& widget) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&widget, &event);
}

void Leave(QWidget& widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

}  // namespace

TEST(SkinButton, PressedOverHoverThenHoverAgain) {
    QWidget owner;
    owner.resize(880, 690);
    CSkinManager skin(&owner, MonitorSkinLayout());
    skin.CreateButtons(0, 1);  // CH1: normal 144, pressed 166, hover 145
    CSkinButton& button = *skin.Button(0);
    const QSize size = button.size();
    // Every picture below is cut to this size, so a wrong size ends the test here instead of
    // failing each comparison.
    ASSERT_EQ(size, QSize(43, 47));

    EXPECT_EQ(button.CurrentPicture(), CSkinButton::Picture::Normal);
    EXPECT_EQ(Shown(button), Picture(144, size));
    Enter(button);
    EXPECT_EQ(button.CurrentPicture(), CSkinButton::Picture::Hover);
    EXPECT_EQ(Shown(button), Picture(145, size));
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(button.CurrentPicture(), CSkinButton::Picture::Pressed);  // held down wins over hover
    EXPECT_EQ(Shown(button), Picture(166, size));
    // No Leave was sent between press and release, so the button must fall back to hover and not
    // to normal.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(button.CurrentPicture(), CSkinButton::Picture::Hover);  // still over it
    EXPECT_EQ(Shown(button), Picture(145, size));
    Leave(button);
    EXPECT_EQ(Shown(button), Picture(144, size));
    // The three pictures really differ, or the comparisons above prove nothing.
    EXPECT_NE(Picture(144, size), Picture(145, size));
    // These two pairs are enough: each change above goes to or from the hover picture, so a button
    // that kept its old picture would fail.
    EXPECT_NE(Picture(145, size), Picture(166, size));
}

TEST(SkinManager, ReskinningOneRowTouchesOnlyThatButton) {
    QWidget owner;
    owner.resize(880, 690);
    CSkinManager skin(&owner, MonitorSkinLayout());
    skin.CreateButtons(monitor_rows::kMainFirst, monitor_rows::kMainCount);
    const auto& rows = MonitorSkinLayout().rows;

    skin.SetButtonBitmaps(25, 252, 258, 252);  // channel 1 on
    CSkinButton* button = skin.Button(25);
    EXPECT_EQ(button->Look(), (SkinLook{252, 258, 252}));
    EXPECT_EQ(button->geometry(), QRect(261, 35, 26, 22));
    EXPECT_EQ(Shown(*button), Picture(252, button->size()));
    // The layout table and the manager use the same row index, so each other button must still
    // have the look its row gives.
    for (int row = 0; row < monitor_rows::kMainCount; ++row) {
        if (row != 25) {
            EXPECT_EQ(skin.Button(row)->Look(), rows[row].look) << row;
        }
    }
    skin.SetButtonBitmaps(99, 1, 2, 3);  // no such row: nothing
    skin.SetButtonBitmaps(-1, 1, 2, 3);
}

TEST(SkinManager, HideAndShowRunsOfRows) {
    QWidget owner;
    owner.resize(880, 690);
    CSkinManager skin(&owner, MonitorSkinLayout());
    skin.CreateButtons(monitor_rows::kMainFirst, monitor_rows::kMainCount);
    // Asks isHidden, not isVisible: the owner is never shown, so isVisible would be false for each
    // row, hidden or not.
    auto hidden = [&] {
        std::vector<int> rows;
        for (int row = 0; row < monitor_rows::kMainCount; ++row)
            if (skin.Button(row)->isHidden())
                rows.push_back(row);
        return rows;
    };
    // The second argument is a count, not a last row: 25 and 4 cover rows 25 to 28.
    skin.HideButtons(25, 4);
    EXPECT_EQ(hidden(), (std::vector<int>{25, 26, 27, 28}));
    skin.HideButtons(8, 0);  // a count of 0 hides nothing
    skin.HideButtons(8, -3);
    skin.HideButtons(60, 50);  // past the table's end
    EXPECT_EQ(hidden(), (std::vector<int>{25, 26, 27, 28}));
    skin.ShowButtons(25, 2);
    EXPECT_EQ(hidden(), (std::vector<int>{27, 28}));
    // Rows 25 and 26 are already shown; showing them again does no harm.
    skin.ShowButtons(25, 4);
    EXPECT_TRUE(hidden().empty());
}

TEST(SkinManager, TooltipsFollowTheLanguage) {
    QWidget owner;
    owner.resize(880, 690);
    CSkinManager skin(&owner, MonitorSkinLayout());
    skin.CreateButtons(0, 37);
    EXPECT_EQ(skin.Button(0)->toolTip(), QStringLiteral("CH1"));
    EXPECT_EQ(skin.Button(24)->toolTip(), QStringLiteral("Close"));
    {
        // The German strings hold for this block only. A button keeps the text it was given, so a
        // switch of language shows only after RefreshToolTips.
        skin_test::ScopedResources german(skin_test::LoadLibrary(QStringLiteral("TAVO_4CH_LangGerman.DLL")));
        EXPECT_EQ(skin.Button(0)->toolTip(), QStringLiteral("CH1"));  // until they are refreshed
        skin.RefreshToolTips(0, 37);
        EXPECT_EQ(skin.Button(0)->toolTip(), QStringLiteral("Kanal 1"));
        EXPECT_EQ(skin.Button(24)->toolTip(), QStringLiteral("Schließen"));
        EXPECT_EQ(skin.Button(25)->toolTip(), QStringLiteral("Ein/Aus"));
    }
    // The earlier strings are back, but the buttons still hold the German text until this call.
    skin.RefreshToolTips(0, 37);
    EXPECT_EQ(skin.Button(24)->toolTip(), QStringLiteral("Close"));
}

TEST(SkinButton, EmptyTooltipTextKeepsTheTooltip) {
    CSkinButton button;
    button.SetToolTipText(QStringLiteral("Capture"), true);
    button.SetToolTipText(QString(), true);
    button.SetToolTipText(987654, true);  // no such string
    EXPECT_EQ(button.toolTip(), QStringLiteral("Capture"));
    // The flag decides here, not the text: false clears the tooltip although a text is given. It
    // comes last because the checks above need the tooltip kept.
    button.SetToolTipText(QStringLiteral("Capture"), false);
    EXPECT_TRUE(button.toolTip().isEmpty());
    EXPECT_FALSE(button.ToolTipActive());
}

TEST(SkinManager, ApplySkinSizesShapesAndCentresTheWindow) {
    QWidget window;
    CSkinManager skin(&window, MonitorSkinLayout());
    skin.ApplySkin(130, monitor_rows::kMainFirst, monitor_rows::kMainCount);
    const QSize size = LoadSkinBitmap(130).size();
    // Without this, a bitmap that failed to load would make the checks below meaningless.
    ASSERT_FALSE(size.isEmpty());
    EXPECT_EQ(window.size(), size);
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    const QRegion mask = window.mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));  // rounded corners
    EXPECT_FALSE(mask.contains(QPoint(size.width() - 1, size.height() - 1)));
    // The top edge's cut must end by the eighth or ninth pixel; either is accepted.
    EXPECT_TRUE(mask.contains(QPoint(7, 0)) || mask.contains(QPoint(8, 0)));
    EXPECT_TRUE(mask.contains(QPoint(size.width() / 2, size.height() / 2)));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window.pos(), screen.center() - QPoint(size.width() / 2, size.height() / 2));
    // CreateButtons was not called here, so ApplySkin itself must have made the row's button.
    EXPECT_EQ(skin.Button(36)->geometry(), QRect(643, 302, 26, 22));
}

TEST(SkinManager, ZoomButtonModes) {
    QWidget owner;
    owner.resize(880, 690);
    CSkinManager skin(&owner, MonitorSkinLayout());
    skin.SetZoomButton(1);  // nothing to change before it exists
    EXPECT_EQ(skin.ZoomButton(), nullptr);
    skin.SetZoomButton(0);
    ASSERT_NE(skin.ZoomButton(), nullptr);
    EXPECT_EQ(skin.ZoomButton()->geometry(), QRect(642, 36, 26, 21));
    EXPECT_EQ(skin.ZoomButton()->toolTip(), QStringLiteral("D-Zoom"));
    EXPECT_EQ(skin.ZoomButton()->Look(), (SkinLook{376, 377, 375}));
    skin.SetZoomButton(1);
    EXPECT_EQ(skin.ZoomButton()->Look(), (SkinLook{375, 377, 375}));
    // An unknown mode keeps the current look. It is tried after mode 1, whose first picture is
    // 375, so a fall back to the look of mode 0 (376) would show.
    skin.SetZoomButton(7);
    EXPECT_EQ(skin.ZoomButton()->Look(), (SkinLook{375, 377, 375}));
    skin.SetZoomButton(2);
    EXPECT_EQ(skin.ZoomButton()->Look(), (SkinLook{376, 377, 375}));
    // The zoom button is also found by its id, though it is not a row of this layout.
    EXPECT_EQ(skin.ButtonById(768), skin.ZoomButton());

    CSkinManager player(&owner, PlayerSkinLayout());  // the player's D-Zoom is a row
    player.SetZoomButton(0);
    EXPECT_EQ(player.ZoomButton(), nullptr);
}

TEST(SkinManager, DrawBitmapAtStaysOverTheBackgroundUntilItChanges) {
    QWidget owner;
    owner.resize(880, 690);
    CSkinManager skin(&owner, MonitorSkinLayout());
    skin.ChangeBackground(130);
    const QImage clock = LoadSkinBitmap(383).toImage().convertToFormat(QImage::Format_RGB32);
    // Each call paints into a new image, so a bitmap drawn earlier appears only if the manager
    // remembers it. A new QImage is uninitialised: compare only areas that PaintBackground fills.
    auto paint = [&] {
        QImage image(owner.size(), QImage::Format_RGB32);
        QPainter painter(&image);
        skin.PaintBackground(painter);
        return image;
    };
    skin.DrawBitmapAt(383, 10, 20);
    EXPECT_EQ(paint().copy(QRect(QPoint(10, 20), clock.size())), clock);
    skin.ChangeBackground(358);
    EXPECT_NE(paint().copy(QRect(QPoint(10, 20), clock.size())), clock);
}
