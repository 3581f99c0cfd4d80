#pragma once
// The main window's four arrangements of its sixteen views: which views each shows, in
// which cell, and where every control of a view goes. Plain geometry, no widgets.
#include "media/skin/skin_layout.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

constexpr int kViewCount = 16;

// The layout code is the number of views shown; One shows the selected view alone.
enum class ViewLayout { One = 1, Four = 4, Nine = 9, Sixteen = 16 };

// Left, top, width and height in the main window's client pixels.
struct LayoutRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    constexpr bool operator==(const LayoutRect&) const = default;
};

// Where the controls of one view go. The message panel takes the video window's place.
struct ViewPlacement {
    LayoutRect video;
    LayoutRect onOff, capture, record;
    LayoutRect caption;
    LayoutRect okButton;
    LayoutRect motion, sensor;
    constexpr bool operator==(const ViewPlacement&) const = default;
};

using ViewSet = std::array<bool, kViewCount>;

// The control ids of view v's controls.
namespace view_ids {
constexpr int kVideo = 1024, kCaption = 216, kMotion = 184, kSensor = 200, kPanel = 405, kPanelOk = 421;
constexpr int kOnOff = 118, kCapture = 134, kRecord = 150;
}  // namespace view_ids

// The skin rows of the main window's buttons that the layouts touch.
namespace layout_rows {
constexpr int kFourScreen = 0, kNineScreen = 1, kSixteenScreen = 2;
constexpr int kCameraFirst = 7, kCameraCount = 8;  // Zoom, Focus and the four directions
constexpr int kDZoom = 64;
// Button kind b (0 On/Off, 1 Capture, 2 Record) of view v.
constexpr int ViewButtonRow(int kind, int view) { return 16 + 16 * kind + view; }
}  // namespace layout_rows

// The stored choice of views of the 4- and 9-view layouts ("4CHDisplay", "9CHDisplay").
inline constexpr std::string_view kFourDisplayValue = "4CHDisplay";
inline constexpr std::string_view kNineDisplayValue = "9CHDisplay";

// The number of views a layout shows (1, 4, 9 or 16).
constexpr int ViewsShown(ViewLayout layout) { return static_cast<int>(layout); }

// Reads a stored list of 0-based view indexes, each followed by "/" ("0/5/6/9/"): text up
// to each "/" is read as a leading decimal number (none gives 0, as the setup dialog has
// always read it); indexes outside 0-15 and repeats are ignored; at most `maxViews` count.
std::vector<int> ParseDisplayList(std::string_view text, int maxViews);
// "%d/" for each view in the set, in increasing order.
std::string FormatDisplayList(const ViewSet& views);
// Views 0 .. count-1.
ViewSet FirstViews(int count);

// The views a layout shows: 16 all of them; 9 and 4 the stored list (nothing stored: the
// first nine or four); One the selected view alone.
ViewSet ShownViews(ViewLayout layout, const std::optional<std::string>& storedList, int selectedView);

// The cell a view occupies: its index in the 16-view layout, its rank among the shown
// views in the 9- and 4-view layouts (cells run row by row from the top left), 0 in the
// one-view layout; nothing when the view is not shown.
std::optional<int> CellOfView(ViewLayout layout, const ViewSet& shown, int view);

// Where a view's controls go in a cell of a layout (the 16-view layout's indicators
// depend on the view, which there is the cell). Nothing for a cell outside the layout.
std::optional<ViewPlacement> PlacementOfCell(ViewLayout layout, int cell);
// Both steps at once; nothing when the view is not shown.
std::optional<ViewPlacement> PlaceView(ViewLayout layout, const ViewSet& shown, int view);

// The background picture of a layout: 287, 279, 280, 282.
int LayoutBackground(ViewLayout layout);

// The layout button of the 4-, 9- and 16-view layouts with its two looks.
struct LayoutButton {
    int row;
    media::skin::SkinLook active;
    media::skin::SkinLook normal;
};
std::optional<LayoutButton> LayoutButtonOf(ViewLayout layout);
// D-Zoom's normal look.
inline constexpr media::skin::SkinLook kDZoomNormalLook = {277, 275, 278};

// The part of the window repainted after a layout change: (21, 21) to (858, 750).
inline constexpr LayoutRect kLayoutRepaintArea = {21, 21, 837, 729};
// The part repainted when a view's message panel comes up: its cell in the 16-, 9- and
// 4-view layouts, (0, 0) to (850, 760) in the one-view layout and in full screen.
LayoutRect PanelRepaintArea(ViewLayout layout, const ViewSet& shown, int view, bool fullScreen);

}  // namespace viewer
