/*
 * Works out which views a layout shows and where their controls go, from fixed pixel tables.
 * ShownViews turns a stored list or the selection into a set, CellOfView turns a view of that set
 * into a cell number, and PlacementOfCell turns the cell into rectangles; PlaceView joins the last
 * two steps. A view or cell that does not fit gives an empty optional. Background and layout
 * button numbers are looked up by layout in the same way.
 */
#include "viewer/layout/view_layout.h"

#include <algorithm>

namespace viewer {

namespace {

constexpr LayoutRect Cell(int x, int y, int width, int height) { return {x, y, width, height}; }

// Control positions of a grid, one array per axis, since the cells of a column share their x and
// those of a row their y. Smaller grids leave the last entries zero; GridPlacement does not reach
// them because column and row stay below columns.
struct GridTable {
    int columns;
    LayoutRect video;  // size only
    std::array<int, 4> videoX, videoY;
    std::array<int, 4> buttonX, buttonY;  // On/Off; Capture +27, Record +54
    int captionWidth;
    std::array<int, 4> captionX, captionY;
    std::array<int, 4> okX, okY;
    std::array<int, 4> motionX, motionY;  // 9- and 4-view layouts: per column and row
    std::array<int, 4> sensorX, sensorY;
};

// The empty motion and sensor arrays are not read: GridPlacement takes this layout's indicators
// from kSixteenMotion and kSixteenSensor.
constexpr GridTable kSixteen = {
    4, {0, 0, 209, 157}, {22, 231, 440, 649}, {47, 229, 411, 593}, {149, 358, 567, 776}, {24, 206, 388, 570},
    72, {74, 283, 492, 702}, {25, 207, 389, 571}, {185, 394, 603, 812}, {169, 350, 532, 704},
    {}, {}, {}, {},
};
constexpr GridTable kNine = {
    3, {0, 0, 271, 204}, {30, 304, 578}, {71, 301, 532}, {219, 493, 767}, {47, 277, 508},
    136, {81, 355, 629}, {48, 278, 509}, {254, 529, 803}, {238, 469, 698},
    {31, 305, 579}, {47, 277, 508}, {55, 329, 603}, {47, 277, 508},
};
constexpr GridTable kFour = {
    2, {0, 0, 412, 310}, {26, 439}, {71, 409}, {357, 771}, {48, 385},
    277, {77, 492}, {49, 386}, {387, 800}, {342, 680},
    {27, 441}, {48, 385}, {51, 465}, {48, 385},
};

// The 16-view layout's indicators sit a pixel or two apart from one view to the next.
constexpr std::array<std::array<int, 2>, kViewCount> kSixteenMotion = {{
    {24, 23}, {233, 23}, {443, 24}, {651, 24}, {24, 206}, {233, 206}, {443, 206}, {651, 206},
    {24, 387}, {233, 387}, {443, 387}, {651, 387}, {24, 569}, {233, 569}, {443, 569}, {651, 569},
}};
constexpr std::array<std::array<int, 2>, kViewCount> kSixteenSensor = {{
    {49, 24}, {257, 24}, {467, 24}, {676, 24}, {49, 206}, {257, 206}, {468, 206}, {676, 206},
    {49, 387}, {257, 387}, {468, 387}, {676, 387}, {49, 569}, {257, 569}, {468, 569}, {676, 569},
}};

constexpr int kButtonWidth = 26, kButtonHeight = 22, kButtonStep = 27;
constexpr int kIndicatorWidth = 26, kIndicatorHeight = 22;
constexpr int kOkWidth = 40, kOkHeight = 30, kCaptionHeight = 20;

// Written out in full because the spacing and sizes differ from the grids: the buttons stand 31
// and 30 pixels apart instead of 27, and the indicators are 24 wide instead of 26.
constexpr ViewPlacement kOneView = {
    Cell(126, 176, 640, 480),
    Cell(645, 151, 26, 22), Cell(676, 151, 26, 22), Cell(706, 151, 26, 22),
    Cell(180, 151, 462, 21),
    Cell(721, 621, 40, 30),
    Cell(127, 151, 24, 22), Cell(153, 151, 24, 22),
};

// In the 9-view layout cell 5 gives column 5 % 3 = 2 and row 5 / 3 = 1, so the video goes to (578,
// 301) and the buttons to x 767, 794 and 821 at y 277. The cell must lie within the grid;
// PlacementOfCell checks that before calling.
ViewPlacement GridPlacement(const GridTable& table, int cell) {
    const int column = cell % table.columns;
    const int row = cell / table.columns;
    ViewPlacement placement;
    placement.video = Cell(table.videoX[column], table.videoY[row], table.video.width, table.video.height);
    const int buttonX = table.buttonX[column];
    const int buttonY = table.buttonY[row];
    placement.onOff = Cell(buttonX, buttonY, kButtonWidth, kButtonHeight);
    placement.capture = Cell(buttonX + kButtonStep, buttonY, kButtonWidth, kButtonHeight);
    placement.record = Cell(buttonX + 2 * kButtonStep, buttonY, kButtonWidth, kButtonHeight);
    placement.caption = Cell(table.captionX[column], table.captionY[row], table.captionWidth, kCaptionHeight);
    placement.okButton = Cell(table.okX[column], table.okY[row], kOkWidth, kOkHeight);
    if (table.columns == 4) {
        placement.motion = Cell(kSixteenMotion[cell][0], kSixteenMotion[cell][1], kIndicatorWidth, kIndicatorHeight);
        placement.sensor = Cell(kSixteenSensor[cell][0], kSixteenSensor[cell][1], kIndicatorWidth, kIndicatorHeight);
    } else {
        placement.motion = Cell(table.motionX[column], table.motionY[row], kIndicatorWidth, kIndicatorHeight);
        placement.sensor = Cell(table.sensorX[column], table.sensorY[row], kIndicatorWidth, kIndicatorHeight);
    }
    return placement;
}

bool IsView(int view) { return view >= 0 && view < kViewCount; }

// A leading decimal number, as the setup dialog has always read it; no digits give 0.
// Large numbers saturate (they are out of range either way).
int LeadingNumber(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    // With the sign read here, "-3" becomes -3 and is refused by IsView instead of passing as view
    // 3.
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    long value = 0;
    // The cap keeps each step within a 32-bit long: at most 1,000,000 * 10 + 9.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min(value * 10 + (text[at] - '0'), 1'000'000L);
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

// Keeps the order of the list. "3/3/99/7" gives just 3: the second 3 is a repeat, 99 is out of
// range and 7 has no slash after it.
std::vector<int> ParseDisplayList(std::string_view text, int maxViews) {
    std::vector<int> views;
    ViewSet seen{};
    std::size_t start = 0;
    // Only text followed by "/" counts; what follows the last "/" is not an index.
    for (std::size_t slash = text.find('/'); slash != std::string_view::npos; slash = text.find('/', start)) {
        // Ignored entries do not use up the limit; it counts accepted views.
        if (static_cast<int>(views.size()) >= maxViews)
            break;
        const int view = LeadingNumber(text.substr(start, slash - start));
        // Moved on before the tests, because the continue below goes straight to the next search
        // from start.
        start = slash + 1;
        if (!IsView(view) || seen[view])
            continue;
        seen[view] = true;
        views.push_back(view);
    }
    return views;
}

// ParseDisplayList reads the result back to the same set if its limit is high enough, since each
// index ends with a slash.
std::string FormatDisplayList(const ViewSet& views) {
    std::string text;
    for (int view = 0; view < kViewCount; ++view)
        if (views[view])
            text += std::to_string(view) + '/';
    return text;
}

// A count above 16 gives all views, and zero or less gives none.
ViewSet FirstViews(int count) {
    ViewSet views{};
    for (int view = 0; view < kViewCount && view < count; ++view)
        views[view] = true;
    return views;
}

ViewSet ShownViews(ViewLayout layout, const std::optional<std::string>& storedList, int selectedView) {
    switch (layout) {
    case ViewLayout::Sixteen:
        return FirstViews(kViewCount);
    case ViewLayout::One: {
        ViewSet views{};
        if (IsView(selectedView))
            views[selectedView] = true;
        return views;
    }
    case ViewLayout::Four:
    case ViewLayout::Nine:
        break;
    }
    const int count = ViewsShown(layout);
    // Nothing stored differs from a stored list without a usable entry: the former falls back to
    // the first views, the latter shows none.
    if (!storedList)
        return FirstViews(count);
    ViewSet views{};
    // The set drops the order of the list, so "9/0/" and "0/9/" give the same arrangement.
    for (int view : ParseDisplayList(*storedList, count))
        views[view] = true;
    return views;
}

std::optional<int> CellOfView(ViewLayout layout, const ViewSet& shown, int view) {
    if (!IsView(view) || !shown[view])
        return std::nullopt;
    switch (layout) {
    case ViewLayout::Sixteen:
        return view;
    case ViewLayout::One:
        return 0;
    case ViewLayout::Four:
    case ViewLayout::Nine:
        break;
    }
    // Counts the shown views before this one. With 0, 5, 6 and 9 shown, view 6 has rank 2, which
    // is the lower left cell of the 4-view layout.
    int rank = 0;
    for (int other = 0; other < view; ++other)
        rank += shown[other] ? 1 : 0;
    if (rank >= ViewsShown(layout))
        return std::nullopt;  // more views marked than the layout has cells
    return rank;
}

std::optional<ViewPlacement> PlacementOfCell(ViewLayout layout, int cell) {
    if (cell < 0 || cell >= ViewsShown(layout))
        return std::nullopt;
    switch (layout) {
    case ViewLayout::One:
        return kOneView;
    case ViewLayout::Four:
        return GridPlacement(kFour, cell);
    case ViewLayout::Nine:
        return GridPlacement(kNine, cell);
    case ViewLayout::Sixteen:
        return GridPlacement(kSixteen, cell);
    }
    return std::nullopt;
}

std::optional<ViewPlacement> PlaceView(ViewLayout layout, const ViewSet& shown, int view) {
    const auto cell = CellOfView(layout, shown, view);
    return cell ? PlacementOfCell(layout, *cell) : std::nullopt;
}

int LayoutBackground(ViewLayout layout) {
    switch (layout) {
    case ViewLayout::One:
        return 282;
    case ViewLayout::Four:
        return 280;
    case ViewLayout::Nine:
        return 279;
    case ViewLayout::Sixteen:
        return 287;
    }
    return 287;
}

std::optional<LayoutButton> LayoutButtonOf(ViewLayout layout) {
    switch (layout) {
    case ViewLayout::Four:
        return LayoutButton{layout_rows::kFourScreen, {290, 296, 290}, {289, 296, 290}};
    case ViewLayout::Nine:
        return LayoutButton{layout_rows::kNineScreen, {293, 291, 293}, {292, 291, 293}};
    case ViewLayout::Sixteen:
        return LayoutButton{layout_rows::kSixteenScreen, {288, 294, 288}, {295, 294, 288}};
    case ViewLayout::One:
        break;
    }
    return std::nullopt;
}

LayoutRect PanelRepaintArea(ViewLayout layout, const ViewSet& shown, int view, bool fullScreen) {
    constexpr LayoutRect kWhole = {0, 0, 850, 760};
    // Tested before the lookup, so even a view that is not shown gives the whole area in these two
    // cases.
    if (fullScreen || layout == ViewLayout::One)
        return kWhole;
    const auto placement = PlaceView(layout, shown, view);
    // A view outside the layout gives an empty rectangle, not the whole area.
    return placement ? placement->video : LayoutRect{};
}

}  // namespace viewer
