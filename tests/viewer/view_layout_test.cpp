/*
 * Checks how a stored display list becomes places on the screen. ShownViews turns the layout, the
 * list and the chosen view into a set, PlaceView finds the place of one view within that set, and
 * PlacementOfCell gives the rectangles for a cell number. The tests follow that path with tables
 * of expected values, then compare the sixteen-view buttons and the layout buttons with the skin
 * table. The functions are called with plain values, and no window is opened.
 */
#include "viewer/layout/view_layout.h"

#include <gtest/gtest.h>

#include <set>

using namespace viewer;

namespace {

std::vector<int> ShownList(const ViewSet& views) {
    std::vector<int> list;
    for (int view = 0; view < kViewCount; ++view)
        if (views[view])
            list.push_back(view);
    return list;
}

// The comparisons are strict, so rectangles that only touch do not overlap. Sixteen-view videos
// share edges: one starts at x 22 with width 209 and ends at 231, where the next column starts.
bool Overlap(const LayoutRect& a, const LayoutRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

TEST(ViewLayout, StoredListsChooseTheViews) {
    struct Case {
        const char* name;
        ViewLayout layout;
        std::optional<std::string> stored;
        std::vector<int> shown;
    };
    // Entries are used in list order until the layout is full: 9/1/4/12/3/0/ fills four places
    // with 9, 1, 4 and 12, which ShownList then returns in rising order. An ignored or repeated
    // entry takes no place, so 3/3/3/7/8/9/ still reaches 9. An entry counts only once its slash
    // is found, so the 3 in 1/2/3 is dropped.
    const Case cases[] = {
        {"four listed", ViewLayout::Four, "0/5/6/9/", {0, 5, 6, 9}},
        {"nine missing: first nine", ViewLayout::Nine, std::nullopt, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"four missing: first four", ViewLayout::Four, std::nullopt, {0, 1, 2, 3}},
        {"six listed: first four count", ViewLayout::Four, "9/1/4/12/3/0/", {1, 4, 9, 12}},
        {"outside 0-15 ignored", ViewLayout::Four, "16/-1/2/99999999999/15/", {2, 15}},
        {"repeats count once", ViewLayout::Four, "3/3/3/7/8/9/", {3, 7, 8, 9}},
        {"text after the last slash is no index", ViewLayout::Four, "1/2/3", {1, 2}},
        {"no digits read as 0", ViewLayout::Four, "x/4/", {0, 4}},
        {"empty value shows nothing", ViewLayout::Nine, "", {}},
        {"sixteen ignores the lists", ViewLayout::Sixteen, "1/", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownList(ShownViews(c.layout, c.stored, 0)), c.shown) << c.name;
    // One view ignores the stored list and shows the chosen view. 16 is past the last index, 15,
    // so the set is empty.
    EXPECT_EQ(ShownList(ShownViews(ViewLayout::One, "0/1/2/3/", 11)), std::vector<int>{11});
    EXPECT_EQ(ShownList(ShownViews(ViewLayout::One, std::nullopt, 16)), std::vector<int>{});
}

TEST(ViewLayout, DisplayListsRoundTrip) {
    // The written form closes each index with a slash, which reading needs, since text after the
    // last slash is dropped.
    const ViewSet views = ShownViews(ViewLayout::Four, "0/5/6/9/", 0);
    EXPECT_EQ(FormatDisplayList(views), "0/5/6/9/");
    EXPECT_EQ(FormatDisplayList(FirstViews(9)), "0/1/2/3/4/5/6/7/8/");
    EXPECT_EQ(FormatDisplayList(ViewSet{}), "");
}

// Where every control of a view goes: layouts x views, with the cells the tables give.
TEST(ViewLayout, PlacementsOfEveryLayoutAndView) {
    struct Case {
        ViewLayout layout;
        // Empty braces leave this without a value, so the nine-view cases that use them show views
        // 0 to 8 and view 9 has no placement.
        std::optional<std::string> stored;
        int view;
        std::optional<ViewPlacement> expected;
    };
    // Builds placements for layouts whose three buttons are 26 wide and start 27 apart: bx 149
    // gives 149, 176 and 203. The one-view layout spaces them differently (645, 676, 706), so its
    // case is written out in full.
    const auto grid = [](LayoutRect video, int bx, int by, LayoutRect caption, int okx, int oky, LayoutRect motion,
                         LayoutRect sensor) {
        return ViewPlacement{video,   {bx, by, 26, 22},    {bx + 27, by, 26, 22}, {bx + 54, by, 26, 22},
                             caption, {okx, oky, 40, 30}, motion,                sensor};
    };
    // In the list 1/3/5/7/9/11/13/14/15/ view 15 has eight shown views before it, so it takes cell
    // 8, the last of the nine. In 0/5/6/9/ view 6 has rank 2 and starts the second row, at x 26
    // and y 409.
    const Case cases[] = {
        // 16 views: the view is the cell; indicators from the per-view lists.
        {ViewLayout::Sixteen, {}, 0,
         grid({22, 47, 209, 157}, 149, 24, {74, 25, 72, 20}, 185, 169, {24, 23, 26, 22}, {49, 24, 26, 22})},
        {ViewLayout::Sixteen, {}, 5,
         grid({231, 229, 209, 157}, 358, 206, {283, 207, 72, 20}, 394, 350, {233, 206, 26, 22}, {257, 206, 26, 22})},
        {ViewLayout::Sixteen, {}, 10,
         grid({440, 411, 209, 157}, 567, 388, {492, 389, 72, 20}, 603, 532, {443, 387, 26, 22}, {468, 387, 26, 22})},
        {ViewLayout::Sixteen, {}, 15,
         grid({649, 593, 209, 157}, 776, 570, {702, 571, 72, 20}, 812, 704, {651, 569, 26, 22}, {676, 569, 26, 22})},
        // 9 views: the rank among the shown views chooses the cell.
        {ViewLayout::Nine, {}, 0,
         grid({30, 71, 271, 204}, 219, 47, {81, 48, 136, 20}, 254, 238, {31, 47, 26, 22}, {55, 47, 26, 22})},
        {ViewLayout::Nine, {}, 4,
         grid({304, 301, 271, 204}, 493, 277, {355, 278, 136, 20}, 529, 469, {305, 277, 26, 22}, {329, 277, 26, 22})},
        {ViewLayout::Nine, "1/3/5/7/9/11/13/14/15/", 15,
         grid({578, 532, 271, 204}, 767, 508, {629, 509, 136, 20}, 803, 698, {579, 508, 26, 22}, {603, 508, 26, 22})},
        {ViewLayout::Nine, {}, 9, std::nullopt},
        // 4 views: views 0, 5, 6, 9 fill the four cells in that order.
        {ViewLayout::Four, "0/5/6/9/", 0,
         grid({26, 71, 412, 310}, 357, 48, {77, 49, 277, 20}, 387, 342, {27, 48, 26, 22}, {51, 48, 26, 22})},
        {ViewLayout::Four, "0/5/6/9/", 5,
         grid({439, 71, 412, 310}, 771, 48, {492, 49, 277, 20}, 800, 342, {441, 48, 26, 22}, {465, 48, 26, 22})},
        {ViewLayout::Four, "0/5/6/9/", 6,
         grid({26, 409, 412, 310}, 357, 385, {77, 386, 277, 20}, 387, 680, {27, 385, 26, 22}, {51, 385, 26, 22})},
        {ViewLayout::Four, "0/5/6/9/", 9,
         grid({439, 409, 412, 310}, 771, 385, {492, 386, 277, 20}, 800, 680, {441, 385, 26, 22}, {465, 385, 26, 22})},
        {ViewLayout::Four, "0/5/6/9/", 1, std::nullopt},
        // One view: the fixed places whatever the view.
        {ViewLayout::One, {}, 7,
         ViewPlacement{{126, 176, 640, 480}, {645, 151, 26, 22}, {676, 151, 26, 22}, {706, 151, 26, 22},
                       {180, 151, 462, 21}, {721, 621, 40, 30}, {127, 151, 24, 22}, {153, 151, 24, 22}}},
    };
    for (const Case& c : cases) {
        // The view under test is also passed as the chosen view, since the one-view layout shows
        // nothing else.
        const ViewSet shown = ShownViews(c.layout, c.stored, c.view);
        EXPECT_EQ(PlaceView(c.layout, shown, c.view), c.expected)
            << "layout " << static_cast<int>(c.layout) << " view " << c.view;
    }
}

// Every cell of every layout: the controls of one view never cover those of another, and
// everything stays inside the 1024 x 768 window.
TEST(ViewLayout, CellsDoNotOverlapAndStayInTheWindow) {
    for (ViewLayout layout : {ViewLayout::One, ViewLayout::Four, ViewLayout::Nine, ViewLayout::Sixteen}) {
        std::vector<ViewPlacement> cells;
        for (int cell = 0; cell < ViewsShown(layout); ++cell)
            cells.push_back(*PlacementOfCell(layout, cell));
        // Valid cells run from 0 to ViewsShown - 1, the range the loop above dereferences. The
        // numbers just outside it must give no placement.
        EXPECT_FALSE(PlacementOfCell(layout, ViewsShown(layout)));
        EXPECT_FALSE(PlacementOfCell(layout, -1));
        for (std::size_t a = 0; a < cells.size(); ++a) {
            for (const LayoutRect& rect : {cells[a].video, cells[a].onOff, cells[a].record, cells[a].caption,
                                           cells[a].okButton, cells[a].motion, cells[a].sensor}) {
                EXPECT_GE(rect.x, 0);
                EXPECT_GE(rect.y, 0);
                EXPECT_LE(rect.x + rect.width, 1024);
                EXPECT_LE(rect.y + rect.height, 768);
            }
            for (std::size_t b = a + 1; b < cells.size(); ++b)
                EXPECT_FALSE(Overlap(cells[a].video, cells[b].video))
                    << "layout " << static_cast<int>(layout) << " cells " << a << ", " << b;
        }
    }
}

// The 16-view layout's buttons are where the skin table puts rows 16-63.
TEST(ViewLayout, SixteenViewButtonsAreTheSkinRows) {
    const auto& rows = media::skin::ViewerSkinLayout().rows;
    for (int view = 0; view < kViewCount; ++view) {
        const ViewPlacement placement = *PlacementOfCell(ViewLayout::Sixteen, view);
        // The order must match the kind numbers given to ViewButtonRow: 0 on/off, 1 capture, 2
        // record. Sixteen views times three kinds make the 48 rows.
        const LayoutRect buttons[3] = {placement.onOff, placement.capture, placement.record};
        for (int kind = 0; kind < 3; ++kind) {
            const auto& rect = rows.at(layout_rows::ViewButtonRow(kind, view)).rect;
            EXPECT_EQ(buttons[kind], (LayoutRect{rect.left, rect.top, rect.Width(), rect.Height()}))
                << "view " << view << " kind " << kind;
        }
    }
}

TEST(ViewLayout, BackgroundsButtonsAndRepaintAreas) {
    EXPECT_EQ(LayoutBackground(ViewLayout::Sixteen), 287);
    EXPECT_EQ(LayoutBackground(ViewLayout::Nine), 279);
    EXPECT_EQ(LayoutBackground(ViewLayout::Four), 280);
    EXPECT_EQ(LayoutBackground(ViewLayout::One), 282);
    EXPECT_FALSE(LayoutButtonOf(ViewLayout::One));
    const auto fourButton = *LayoutButtonOf(ViewLayout::Four);
    EXPECT_EQ(fourButton.row, 0);
    EXPECT_EQ(fourButton.active, (media::skin::SkinLook{290, 296, 290}));
    EXPECT_EQ(fourButton.normal, (media::skin::SkinLook{289, 296, 290}));
    EXPECT_EQ(LayoutButtonOf(ViewLayout::Nine)->active, (media::skin::SkinLook{293, 291, 293}));
    EXPECT_EQ(LayoutButtonOf(ViewLayout::Sixteen)->normal, (media::skin::SkinLook{295, 294, 288}));
    // Normal looks are the skin table's own.
    const auto& rows = media::skin::ViewerSkinLayout().rows;
    // The one-view layout is left out because it has no button to dereference.
    for (ViewLayout layout : {ViewLayout::Four, ViewLayout::Nine, ViewLayout::Sixteen})
        EXPECT_EQ(LayoutButtonOf(layout)->normal, rows.at(LayoutButtonOf(layout)->row).look);

    const ViewSet four = ShownViews(ViewLayout::Four, "0/5/6/9/", 0);
    // With the last argument false, the area is the view's own video rectangle; with true it is
    // the whole 850 x 760 panel. One view gives the whole panel even with false.
    EXPECT_EQ(PanelRepaintArea(ViewLayout::Four, four, 6, false), (LayoutRect{26, 409, 412, 310}));
    EXPECT_EQ(PanelRepaintArea(ViewLayout::Four, four, 6, true), (LayoutRect{0, 0, 850, 760}));
    EXPECT_EQ(PanelRepaintArea(ViewLayout::One, ShownViews(ViewLayout::One, {}, 3), 3, false),
              (LayoutRect{0, 0, 850, 760}));
    // View 7 is not in the list 0/5/6/9/, so there is nothing to repaint and the rectangle is
    // empty.
    EXPECT_EQ(PanelRepaintArea(ViewLayout::Four, four, 7, false), (LayoutRect{}));
}
