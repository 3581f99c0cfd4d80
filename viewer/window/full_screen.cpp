/*
 * Divides the screen into the layout's grid of equal cells and sets a 40 x 30 button 5 pixels
 * inside each cell's bottom right corner.
 */
#include "viewer/window/full_screen.h"

namespace viewer {

std::optional<FullScreenCell> FullScreenCellOf(ViewLayout layout, const ViewSet& shown, int view, QSize screen) {
    if (view < 0 || view >= kViewCount || !shown[static_cast<std::size_t>(view)])
        return std::nullopt;
    const int width = screen.width();
    const int height = screen.height();
    if (layout == ViewLayout::One)
        return FullScreenCell{QRect(0, 0, width, height), QRect(width - 45, height - 35, 40, 30)};
    const std::optional<int> cell = CellOfView(layout, shown, view);
    if (!cell)
        return std::nullopt;
    // Nine on 1024 x 768 gives cells of 341 x 256; cell 5 is column 2, row 1, at (682, 256), its
    // button at (978, 477).
    const int columns = layout == ViewLayout::Four ? 2 : layout == ViewLayout::Nine ? 3 : 4;
    const int w = width / columns;
    const int h = height / columns;
    const int p = *cell % columns;
    const int q = *cell / columns;
    return FullScreenCell{QRect(w * p, h * q, w, h), QRect(w * (p + 1) - 45, h * (q + 1) - 35, 40, 30)};
}

}  // namespace viewer
