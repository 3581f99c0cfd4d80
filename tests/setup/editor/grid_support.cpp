/*
 * Turns a cell's row and column into a point through CellCentre and sends mouse events there to
 * the grid's viewport. ShowActive prepares a window for such input by waiting until it is active.
 */
#include "tests/setup/editor/grid_support.h"

#include <QTest>

#include <gtest/gtest.h>

namespace editor_test {

using setup::CellGrid;
using setup::GridCell;

void ClickCell(CellGrid* grid, GridCell cell, Qt::MouseButton button) {
    QTest::mouseClick(grid->viewport(), button, {}, grid->CellCentre(cell.row, cell.column));
}

void DoubleClickCell(CellGrid* grid, GridCell cell) {
    const QPoint at = grid->CellCentre(cell.row, cell.column);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    // A full click comes first and a release last, so the grid sees a complete sequence and the
    // button does not stay down.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
}

void DragCells(CellGrid* grid, GridCell from, GridCell to) {
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, grid->CellCentre(from.row, from.column));
    QTest::mouseMove(grid->viewport(), grid->CellCentre(to.row, to.column));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, grid->CellCentre(to.row, to.column));
}

void ShowActive(QWidget* window) {
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

}  // namespace editor_test
