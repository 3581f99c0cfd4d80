#pragma once
// Where the views of a layout go when the main window covers the whole screen: the cells
// of the layout's grid over the screen (whole pixels, rounded down), each view's video
// window and message panel filling its cell and its "OK" button at the cell's bottom right.
#include "viewer/layout/view_layout.h"

#include <QRect>
#include <QSize>

#include <optional>

namespace viewer {

struct FullScreenCell {
    QRect video;  // the video window and the message panel
    QRect okButton;
};

// The cell of view `view` in full screen; nothing when the layout does not show it.
std::optional<FullScreenCell> FullScreenCellOf(ViewLayout layout, const ViewSet& shown, int view, QSize screen);

}  // namespace viewer
