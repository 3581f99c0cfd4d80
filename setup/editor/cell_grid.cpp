/*
 * Draws and drives a cell grid that keeps its own selection on top of QTableWidget, whose
 * selection, editing and headers are switched off. Mouse and key handlers turn an event into a
 * cell and hand it to UserMove, which updates the current cell and the far corner, asks for a
 * repaint and emits the signals. The delegate reads the same four fields when it paints, so a
 * change to them needs a viewport update. SetGridSize has to run before cell texts or colours are
 * used, because it creates the items that those methods dereference.
 */
#include "setup/editor/cell_grid.h"

#include "setup/editor/twips.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace setup {

namespace {

// The cell's own colour stays visible under the selection: the range is shaded over it,
// and the current cell is framed.
class GridCellDelegate : public QStyledItemDelegate {
public:
    explicit GridCellDelegate(CellGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem plain(option);
        // Without these two flags the base class draws the cell as if it were neither selected nor
        // focused, which keeps its colour unchanged.
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        QStyledItemDelegate::paint(painter, plain, index);
        const int row = index.row(), column = index.column();
        if (grid_->IsFixed(row, column))
            return;
        // A selection of one cell gets the frame only, so the colour of that cell is seen without
        // any shade.
        const bool single = grid_->Row() == grid_->RowSel() && grid_->Column() == grid_->ColumnSel();
        if (!single && grid_->InSelection(row, column))
            painter->fillRect(option.rect, QColor(0, 0, 128, 80));
        if (row == grid_->Row() && column == grid_->Column()) {
            painter->save();
            painter->setPen(QPen(Qt::black, 2, Qt::DotLine));
            // The inset keeps the frame inside the cell: a cell of 20 by 20 pixels gives a
            // rectangle of 17 by 17, which the 2 pixel pen draws 19 wide and high.
            painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
            painter->restore();
        }
    }

private:
    // The grid is also the delegate's QObject parent, so it outlives this pointer's use.
    CellGrid* grid_;
};

}  // namespace

CellGrid::CellGrid(QWidget* parent, int fixedRows, int fixedColumns)
    : QTableWidget(parent), fixedRows_(fixedRows), fixedColumns_(fixedColumns) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // The hidden headers still hold the row and column sizes. A minimum of 1 lets narrow cells
    // keep the size asked for, where the style's own minimum would widen them.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    // setItemDelegate does not take ownership; the delegate is freed as a child of the grid.
    setItemDelegate(new GridCellDelegate(this));
}

void CellGrid::SetGridSize(int rows, int columns) {
    clear();
    setRowCount(rows);
    setColumnCount(columns);
    const QColor fixedFace = palette().color(QPalette::Button);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled);
            item->setTextAlignment(Qt::AlignCenter);
            if (IsFixed(r, c))
                item->setBackground(fixedFace);
            setItem(r, c, item);
        }
    }
    // With one fixed row and 8 rows the current row becomes 1. With a single row it is 0, since
    // min(1, 0) stays inside the table, and an empty grid gives 0 too.
    row_ = rowSel_ = std::min(fixedRows_, std::max(rows - 1, 0));
    column_ = columnSel_ = std::min(fixedColumns_, std::max(columns - 1, 0));
    viewport()->update();
}

void CellGrid::SetColumnWidthTwips(int column, int twips) { setColumnWidth(column, TwipsToPixels(twips)); }

void CellGrid::SetRowHeightTwips(int row, int twips) { setRowHeight(row, TwipsToPixels(twips)); }

void CellGrid::FitToCells() {
    int width = 0, height = 0;
    for (int c = 0; c < columnCount(); ++c)
        width += columnWidth(c);
    for (int r = 0; r < rowCount(); ++r)
        height += rowHeight(r);
    // The frame takes its width on both sides: ten columns of 20 pixels with a frame of 1 make the
    // widget 202 wide.
    const int frame = 2 * frameWidth();
    setFixedSize(width + frame, height + frame);
}

void CellGrid::SetCellText(int row, int column, const QString& text) { item(row, column)->setText(text); }

QString CellGrid::CellText(int row, int column) const { return item(row, column)->text(); }

void CellGrid::SetCellColour(int row, int column, const QColor& colour) {
    QTableWidgetItem* cell = item(row, column);
    // An invalid colour removes the background role, which CellColour in turn reads back as an
    // invalid colour.
    if (colour.isValid())
        cell->setBackground(colour);
    else
        cell->setData(Qt::BackgroundRole, QVariant());
}

QColor CellGrid::CellColour(int row, int column) const {
    const QVariant background = item(row, column)->data(Qt::BackgroundRole);
    if (!background.isValid())
        return {};
    return background.value<QBrush>().color();
}

void CellGrid::SetCurrentCell(int row, int column) {
    row_ = rowSel_ = row;
    column_ = columnSel_ = column;
    viewport()->update();
}

bool CellGrid::InSelection(int row, int column) const {
    return row >= std::min(row_, rowSel_) && row <= std::max(row_, rowSel_) && column >= std::min(column_, columnSel_) &&
           column <= std::max(column_, columnSel_);
}

void CellGrid::PaintRange(GridCell from, const QColor& colour) {
    // The far corner is copied first, because SetCurrentCell moves it to each cell as the loop
    // goes on.
    const GridCell to = FarCorner();
    const int rowStep = to.row >= from.row ? 1 : -1;
    const int columnStep = to.column >= from.column ? 1 : -1;
    // The loops end by a break after the last cell is painted, so they work in both directions and
    // paint a range of one cell once. From (4, 2) to (2, 3) the order is (4, 2), (4, 3), (3, 2),
    // (3, 3), (2, 2), (2, 3).
    for (int row = from.row;; row += rowStep) {
        for (int column = from.column;; column += columnStep) {
            SetCurrentCell(row, column);
            SetCellColour(row, column, colour);
            if (column == to.column)
                break;
        }
        if (row == to.row)
            break;
    }
}

QRect CellGrid::CellRect(int row, int column) const {
    const QRect inViewport = visualItemRect(item(row, column));
    // visualItemRect counts from the viewport, which lies inside the widget's frame, so the offset
    // between the two is added.
    return inViewport.translated(viewport()->mapTo(this, QPoint(0, 0)));
}

QPoint CellGrid::CellCentre(int row, int column) const { return visualItemRect(item(row, column)).center(); }

std::optional<GridCell> CellGrid::CellAt(const QPoint& position) const {
    // With nothing but fixed cells there is no cell to pull the position into.
    if (rowCount() <= fixedRows_ || columnCount() <= fixedColumns_)
        return std::nullopt;
    int row = rowAt(position.y());
    int column = columnAt(position.x());
    // rowAt gives -1 outside the rows. A position above goes to row 0 and one below to the last
    // row; with one fixed row, y = -5 gives row 0, which the max below lifts to 1.
    if (row < 0)
        row = position.y() < 0 ? 0 : rowCount() - 1;
    if (column < 0)
        column = position.x() < 0 ? 0 : columnCount() - 1;
    return GridCell{std::max(row, fixedRows_), std::max(column, fixedColumns_)};
}

void CellGrid::UserMove(int row, int column, bool extend) {
    if (extend) {
        if (row == rowSel_ && column == columnSel_)
            return;
        rowSel_ = row;
        columnSel_ = column;
    } else {
        // A plain click on the current cell while a range is selected also counts as a change: the
        // range shrinks to that cell, with gridSelChange but no gridLeaveCell.
        const bool selectionChanges = row != row_ || column != column_ || rowSel_ != row_ || columnSel_ != column_;
        // Emitted before the fields change, so that a receiver still reads the old cell from Row()
        // and Column().
        if (row != row_ || column != column_)
            emit gridLeaveCell();
        row_ = rowSel_ = row;
        column_ = columnSel_ = column;
        if (!selectionChanges)
            return;
    }
    viewport()->update();
    emit gridSelChange();
}

void CellGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    // CellAt would pull a press on a header or beyond the cells into the nearest cell, so such
    // presses are sorted out here. When onCell holds, a cell that is not fixed exists and CellAt
    // has a value.
    const bool onCell = rowAt(position.y()) >= 0 && columnAt(position.x()) >= 0 &&
                        !IsFixed(rowAt(position.y()), columnAt(position.x()));
    if (event->button() == Qt::LeftButton && onCell) {
        const GridCell cell = *CellAt(position);
        UserMove(cell.row, cell.column, event->modifiers().testFlag(Qt::ShiftModifier));
        dragging_ = true;
    }
    // Reported for every button and also for presses on fixed cells, after the move, so a receiver
    // finds the new selection.
    emit gridMouseDown(event->button(), event->globalPosition().toPoint());
}

void CellGrid::mouseMoveEvent(QMouseEvent* event) {
    // A drag counts only if it began on a cell that is not fixed. Past the edge, CellAt keeps the
    // far corner on the outermost cells.
    if (!dragging_ || !event->buttons().testFlag(Qt::LeftButton))
        return;
    if (const std::optional<GridCell> cell = CellAt(event->position().toPoint()))
        UserMove(cell->row, cell->column, true);
}

void CellGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
}

void CellGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends a double-click in place of the second press, so the press is handled here first;
    // gridDoubleClick then follows gridMouseDown.
    mousePressEvent(event);
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::LeftButton && rowAt(position.y()) >= 0 && columnAt(position.x()) >= 0 &&
        !IsFixed(rowAt(position.y()), columnAt(position.x())))
        emit gridDoubleClick();
}

void CellGrid::keyPressEvent(QKeyEvent* event) {
    // Sent before the move and for every key that arrives, including those ignored below.
    emit gridKeyDown(event->key(), event->modifiers());
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    int row = extend ? rowSel_ : row_;
    int column = extend ? columnSel_ : column_;
    switch (event->key()) {
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_Left: --column; break;
    case Qt::Key_Right: ++column; break;
    case Qt::Key_Home: column = fixedColumns_; break;
    case Qt::Key_End: column = columnCount() - 1; break;
    case Qt::Key_Return:
    // The event stays accepted, so Enter does not travel on to the parent widget.
    case Qt::Key_Enter: return;  // the grid's owner acts on it
    default: event->ignore(); return;
    }
    // The upper bound is raised to fixedRows_ because std::clamp needs low <= high. Up in row 1
    // with one fixed row gives 0, clamped back to 1, and UserMove then finds nothing to report.
    row = std::clamp(row, fixedRows_, std::max(rowCount() - 1, fixedRows_));
    column = std::clamp(column, fixedColumns_, std::max(columnCount() - 1, fixedColumns_));
    UserMove(row, column, extend);
}

}  // namespace setup
