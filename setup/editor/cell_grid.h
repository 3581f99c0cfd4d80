#pragma once
// The cell grid of the schedule and motion-zone editors.
//
// A table of cells whose first rows and columns may be fixed (headers: they hold text,
// and never become the current cell). The grid keeps a current cell, which is also the
// fixed corner of the selection, and the selection's far corner, the cell diagonally
// opposite. A click makes a cell current and selects it alone, a drag (or Shift with a
// click or an arrow key) moves the far corner, the arrow keys move the current cell.
// Every cell has a background colour; an invalid colour is the grid's default background,
// which is also what a cell never painted has.
//
// The grid reports what the user does: a double-click, a key, a mouse button going down,
// a change of the selection and the moment it is about to leave its current cell. Moves
// made by code report nothing.
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QTableWidget>

#include <optional>

namespace setup {

struct GridCell {
    int row = 0;
    int column = 0;
    bool operator==(const GridCell&) const = default;
};

class CellGrid : public QTableWidget {
    Q_OBJECT
public:
    CellGrid(QWidget* parent, int fixedRows, int fixedColumns);

    // Rows and columns, the fixed ones included. Every cell starts with no text and the
    // default background; the current cell is the first cell that is not fixed.
    void SetGridSize(int rows, int columns);
    void SetColumnWidthTwips(int column, int twips);
    void SetRowHeightTwips(int row, int twips);
    // Makes the widget exactly as large as its cells.
    void FitToCells();

    void SetCellText(int row, int column, const QString& text);
    QString CellText(int row, int column) const;
    void SetCellColour(int row, int column, const QColor& colour);
    QColor CellColour(int row, int column) const;

    int Row() const { return row_; }
    int Column() const { return column_; }
    int RowSel() const { return rowSel_; }
    int ColumnSel() const { return columnSel_; }
    GridCell Current() const { return {row_, column_}; }
    GridCell FarCorner() const { return {rowSel_, columnSel_}; }
    // Moves the current cell (the selection becomes that cell alone); reports nothing.
    void SetCurrentCell(int row, int column);
    void SetCurrentCell(GridCell cell) { SetCurrentCell(cell.row, cell.column); }
    bool InSelection(int row, int column) const;
    // Paints the rectangle between `from` and the selection's far corner, both included,
    // row by row from `from` towards the far corner and within a row likewise; each cell
    // becomes the current cell as it is painted, so the current cell ends on the far corner.
    void PaintRange(GridCell from, const QColor& colour);
    bool IsFixed(int row, int column) const { return row < fixedRows_ || column < fixedColumns_; }

    // The cell's rectangle in the grid widget's own coordinates.
    QRect CellRect(int row, int column) const;
    // The centre of a cell in the coordinates of the widget that receives the mouse
    // (the viewport).
    QPoint CellCentre(int row, int column) const;

signals:
    void gridDoubleClick();
    void gridKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void gridMouseDown(Qt::MouseButton button, const QPoint& globalPosition);
    void gridSelChange();
    void gridLeaveCell();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The cell under a viewport position, pulled into the cells that are not fixed.
    std::optional<GridCell> CellAt(const QPoint& position) const;
    // A user's move of the current cell, or (extend) of the far corner.
    void UserMove(int row, int column, bool extend);

    int fixedRows_;
    int fixedColumns_;
    int row_ = 0;
    int column_ = 0;
    int rowSel_ = 0;
    int columnSel_ = 0;
    bool dragging_ = false;
};

}  // namespace setup
