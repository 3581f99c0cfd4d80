#include "viewer/dialogs/view_layout_switcher.h"

#include "media/skin/skin_manager.h"
#include "viewer_test_support.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>

using namespace viewer;
using media::skin::SkinLook;

namespace {

// The main window's skin and the sixteen views' controls, as the main window makes them.
class MainWindowStandIn : public QWidget {
public:
    MainWindowStandIn() : skin(this, media::skin::ViewerSkinLayout()) {
        skin.ApplySkin(287, 0, 65);
        for (int view = 0; view < kViewCount; ++view) {
            // Object names are the control's base id plus the view number, so view 9's video is
            // named kVideo + 9. The window as parent deletes the labels; the pointers in views own
            // nothing.
            auto make = [this, view](int base, const QString& text) {
                auto* label = new QLabel(text, this);
                label->setObjectName(QString::number(base + view));
                label->setAlignment(Qt::AlignCenter);
                return label;
            };
            ViewWidgets& widgets = views[view];
            widgets.video = make(view_ids::kVideo, QStringLiteral("view %1").arg(view + 1));
            widgets.video->setStyleSheet(QStringLiteral("background: #203040; color: white;"));
            widgets.caption = make(view_ids::kCaption, QStringLiteral("CAM %1").arg(view + 1));
            widgets.caption->setStyleSheet(QStringLiteral("color: white;"));
            widgets.motion = make(view_ids::kMotion, QStringLiteral("M"));
            widgets.sensor = make(view_ids::kSensor, QStringLiteral("S"));
            widgets.panel = make(view_ids::kPanel, QStringLiteral("  Check Connection!!"));
            widgets.panel->setStyleSheet(QStringLiteral("background: #f0f0f0;"));
            widgets.panelOk = new QPushButton(QStringLiteral("OK"), this);
        }
        // The lookup reads stored when it is called, so a test can fill the map after the window
        // is built. A layout without an entry gives nullopt, which is not the same as an empty
        // list.
        switcher = std::make_unique<CViewLayoutSwitcher>(this, skin, views, [this](ViewLayout layout) {
            auto found = stored.find(layout);
            return found == stored.end() ? std::nullopt : std::optional(found->second);
        });
        // Set before PlaceAtStart, so a reset made during the first placement would be counted
        // too; a test expects exactly 1 after one switch.
        switcher->onZoomReset = [this] { ++zoomResets; };
        switcher->PlaceAtStart();
        show();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        skin.PaintBackground(painter);
    }
    QRect Video(int view) const { return views[view].video->geometry(); }
    // isVisibleTo asks whether the widget would show if this window did, so the answer depends on
    // what was hidden and not on the state of the window itself.
    bool Visible(const QWidget* widget) const { return widget->isVisibleTo(const_cast<MainWindowStandIn*>(this)); }
    bool ButtonVisible(int row) const { return Visible(skin.Button(row)); }
    // Lists the views by rising number, whatever cells they sit in; the cell order has to be
    // checked through the geometry.
    std::vector<int> VisibleVideos() const {
        std::vector<int> list;
        for (int view = 0; view < kViewCount; ++view)
            if (Visible(views[view].video))
                list.push_back(view);
        return list;
    }

    media::skin::CSkinManager skin;
    std::array<ViewWidgets, kViewCount> views;
    std::map<ViewLayout, std::string> stored;
    std::unique_ptr<CViewLayoutSwitcher> switcher;
    int zoomResets = 0;
};

}  // namespace

TEST(ViewLayoutSwitcher, StartsWithEveryViewInItsSixteenViewCell) {
    MainWindowStandIn window;
    EXPECT_EQ(window.switcher->Layout(), ViewLayout::Sixteen);
    for (int view = 0; view < kViewCount; ++view) {
        EXPECT_EQ(window.Video(view), ToQRect(PlacementOfCell(ViewLayout::Sixteen, view)->video)) << view;
        EXPECT_FALSE(window.Visible(window.views[view].panel));
        EXPECT_FALSE(window.Visible(window.views[view].motion));
    }
}

TEST(ViewLayoutSwitcher, FourViewsFromTheStoredList) {
    MainWindowStandIn window;
    // Cells take the views in list order: cell 0 gets view 0, cell 1 view 5, cell 2 view 6 and
    // cell 3 view 9.
    window.stored[ViewLayout::Four] = "0/5/6/9/";
    ASSERT_TRUE(window.switcher->SwitchTo(ViewLayout::Four));
    EXPECT_EQ(window.VisibleVideos(), (std::vector<int>{0, 5, 6, 9}));
    EXPECT_EQ(window.Video(0), QRect(26, 71, 412, 310));
    EXPECT_EQ(window.Video(5), QRect(439, 71, 412, 310));
    EXPECT_EQ(window.Video(6), QRect(26, 409, 412, 310));
    EXPECT_EQ(window.Video(9), QRect(439, 409, 412, 310));
    // View 9's video starts at x 439 and is 412 wide, so its right edge is 851. This button ends
    // there too (825 + 26) and lies just above the video's top at 409 (385 + 22 = 407).
    EXPECT_EQ(window.skin.Button(layout_rows::ViewButtonRow(2, 9))->geometry(), QRect(771 + 54, 385, 26, 22));
    EXPECT_FALSE(window.ButtonVisible(layout_rows::ViewButtonRow(0, 1)));
    EXPECT_TRUE(window.ButtonVisible(layout_rows::ViewButtonRow(1, 6)));
    EXPECT_EQ(window.skin.BackgroundId(), 280);
    // The button of the layout in use has its third number as its first as well: 290 here, and 289
    // again under nine views. Button 2 is not in use, so its first number is 295 and not 288.
    EXPECT_EQ(window.skin.Button(0)->Look(), (SkinLook{290, 296, 290}));
    EXPECT_EQ(window.skin.Button(2)->Look(), (SkinLook{295, 294, 288}));
    EXPECT_EQ(window.zoomResets, 1);
    EXPECT_FALSE(window.views[5].video->testAttribute(Qt::WA_TransparentForMouseEvents));
    viewer_test::Screenshot(window, "layout-4");

    // Pressing "4 Screen" again changes nothing.
    EXPECT_FALSE(window.switcher->SwitchTo(ViewLayout::Four));
    EXPECT_EQ(window.zoomResets, 1);
    // Names the grid now in use, not the sixteen views that came before it.
    EXPECT_EQ(window.switcher->PreviousLayout(), ViewLayout::Four);

    ASSERT_TRUE(window.switcher->SwitchTo(ViewLayout::Nine));
    EXPECT_EQ(window.VisibleVideos(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(window.skin.Button(0)->Look(), (SkinLook{289, 296, 290}));
    EXPECT_EQ(window.skin.Button(1)->Look(), (SkinLook{293, 291, 293}));
    EXPECT_EQ(window.skin.BackgroundId(), 279);
    viewer_test::Screenshot(window, "layout-9");
}

TEST(ViewLayoutSwitcher, APanelThatIsUpStaysThroughLayoutChanges) {
    MainWindowStandIn window;
    window.switcher->Flags(2).panelShown = true;
    window.switcher->SwitchTo(ViewLayout::Four);
    EXPECT_FALSE(window.Visible(window.views[2].video));
    EXPECT_TRUE(window.Visible(window.views[2].panel));
    EXPECT_TRUE(window.Visible(window.views[2].panelOk));
    EXPECT_EQ(window.views[2].panel->geometry(), QRect(26, 409, 412, 310));
    // The OK button keeps to the panel's lower right: 438 - 427 = 11 pixels from the right edge
    // and 719 - 710 = 9 from the bottom.
    EXPECT_EQ(window.views[2].panelOk->geometry(), QRect(387, 680, 40, 30));
    EXPECT_EQ(window.switcher->PanelRepaintArea(2, false), QRect(26, 409, 412, 310));
    window.switcher->SwitchTo(ViewLayout::Sixteen);
    EXPECT_TRUE(window.Visible(window.views[2].panel));
    EXPECT_EQ(window.views[2].panel->geometry(), QRect(440, 47, 209, 157));
}

TEST(ViewLayoutSwitcher, IndicatorsFollowTheirViewsCell) {
    MainWindowStandIn window;
    window.stored[ViewLayout::Four] = "0/5/9/12/";
    window.switcher->Flags(9).motion = true;
    window.switcher->Flags(1).sensor = true;
    window.switcher->UpdateIndicators();
    EXPECT_EQ(window.views[9].motion->geometry(), QRect(233, 387, 26, 22));
    EXPECT_TRUE(window.Visible(window.views[1].sensor));
    window.switcher->SwitchTo(ViewLayout::Four);
    // View 9 sits in the third cell; view 1 is not shown, so neither is its indicator.
    EXPECT_TRUE(window.Visible(window.views[9].motion));
    // One pixel right of the video's left edge at 26 and 24 above its top at 409.
    EXPECT_EQ(window.views[9].motion->geometry(), QRect(27, 385, 26, 22));
    EXPECT_FALSE(window.Visible(window.views[9].sensor));
    EXPECT_FALSE(window.Visible(window.views[1].sensor));
    window.switcher->ShowOneView(9);
    // With one view the indicator is 24 wide and not 26, and sits 25 above the video's top at 176.
    EXPECT_EQ(window.views[9].motion->geometry(), QRect(127, 151, 24, 22));
}

TEST(ViewLayoutSwitcher, OneViewShowsCameraControlOnlyForAdmin) {
    for (bool admin : {false, true}) {
        MainWindowStandIn window;
        window.switcher->Flags(3).admin = admin;
        window.switcher->SwitchTo(ViewLayout::Nine);
        window.switcher->ShowOneView(3);
        EXPECT_EQ(window.switcher->Layout(), ViewLayout::One);
        EXPECT_EQ(window.switcher->PreviousLayout(), ViewLayout::Nine);
        EXPECT_EQ(window.switcher->SelectedView(), 3);
        EXPECT_EQ(window.VisibleVideos(), std::vector<int>{3});
        EXPECT_EQ(window.Video(3), QRect(126, 176, 640, 480));
        // With this attribute Qt passes mouse events through the video to the window below. The
        // grids clear it again, so there a video gets its clicks itself.
        EXPECT_TRUE(window.views[3].video->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_TRUE(window.ButtonVisible(layout_rows::kDZoom));
        for (int row = layout_rows::kCameraFirst; row < layout_rows::kCameraFirst + layout_rows::kCameraCount; ++row)
            EXPECT_EQ(window.ButtonVisible(row), admin) << row;
        EXPECT_EQ(window.skin.BackgroundId(), 282);
        EXPECT_EQ(window.skin.Button(1)->Look(), (SkinLook{292, 291, 293}));
        if (admin)
            viewer_test::Screenshot(window, "layout-1");
        // Back to a grid: D-Zoom and the camera buttons go, the zoom ends.
        window.switcher->SwitchTo(ViewLayout::Sixteen);
        EXPECT_FALSE(window.ButtonVisible(layout_rows::kDZoom));
        EXPECT_FALSE(window.ButtonVisible(layout_rows::kCameraFirst));
        EXPECT_EQ(window.VisibleVideos().size(), 16u);
        EXPECT_FALSE(window.views[3].video->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}
