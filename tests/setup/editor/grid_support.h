#pragma once
// The user's ways with the cell grids of the side windows: clicks, drags, double-clicks and
// keys, sent to the grid as the window system would.
#include "setup/editor/cell_grid.h"

#include <QWidget>

namespace editor_test {

void ClickCell(setup::CellGrid* grid, setup::GridCell cell, Qt::MouseButton button = Qt::LeftButton);
void DoubleClickCell(setup::CellGrid* grid, setup::GridCell cell);
// Left button down on `from`, moved to `to`, released there.
void DragCells(setup::CellGrid* grid, setup::GridCell from, setup::GridCell to);
// Shows a window and waits until it is the active one, so that focus moves are real.
void ShowActive(QWidget* window);

}  // namespace editor_test
