/*
 * Lets the user edit a list cell through a drop-down laid over it, and delete the current row from
 * the keyboard. ShowCellCombo ends an edit that is still open, then puts a new combo box over the
 * cell. The combo reports through its own signals, and the list writes the text into the item
 * before it passes CellEdited on. Enter, Esc, a closed drop-down and lost focus can each lead to
 * EndEdit, where the ended_ flag lets just the first one count.
 */
#include "viewer/dialogs/edit_list_ctrl.h"

#include "media/app/list_dialog.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

namespace viewer {

CCellComboBox::CCellComboBox(int row, int column, QWidget* parent) : QComboBox(parent), row_(row), column_(column) {
    setObjectName(QString::number(kCellComboId));
    setFont(parent->font());
    for (int entry = 0; entry < kCellComboEntries; ++entry)
        addItem(QString::number(entry));
    // Ten of the 17 entries show at once; the rest scroll.
    setMaxVisibleItems(kCellComboRows - 1);
}

CCellComboBox::~CCellComboBox() = default;

void CCellComboBox::EndEdit() {
    if (ended_)
        return;
    // Set before the signals go out: the list takes the focus back on ScreenChosen, which can
    // bring focusOutEvent and a second call here.
    ended_ = true;
    const int index = currentIndex();
    if (!cancelled_ && index >= 0)
        emit CellEdited(row_, column_, currentText());
    emit ScreenChosen(cancelled_ ? -1 : index);
    // Deletion is deferred because this can run inside the combo's own event handlers.
    deleteLater();
}

void CCellComboBox::hidePopup() {
    QComboBox::hidePopup();
    // The drop-down closed (an entry clicked, Enter, Esc): the edit ends with what it holds.
    QTimer::singleShot(0, this, &CCellComboBox::EndEdit);
}

void CCellComboBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        cancelled_ = true;
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Consumed here: the dialog never takes them as OK or Cancel.
        event->accept();
        EndEdit();
        return;
    default:
        QComboBox::keyPressEvent(event);
    }
}

void CCellComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // The open list takes the focus for a moment; only a real loss ends the edit.
    if (!view()->isVisible())
        EndEdit();
}

CEditListCtrl::CEditListCtrl(QWidget* parent) : QTreeWidget(parent) {
    media::SetUpReportList(this);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
}

CEditListCtrl::~CEditListCtrl() = default;

int CEditListCtrl::RowAt(const QPoint& point) const {
    QTreeWidgetItem* item = itemAt(point);
    return item ? indexOfTopLevelItem(item) : -1;
}

CCellComboBox* CEditListCtrl::ShowCellCombo(int row, int column) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item || column < 0 || column >= columnCount())
        return nullptr;
    const QString text = item->text(column);
    scrollToItem(item);
    QRect cell = visualItemRect(item);
    if (cell.isEmpty())
        return nullptr;
    int left = header()->sectionViewportPosition(column);
    const int clientRight = viewport()->width();
    if (left < 0 || left > clientRight) {
        // Bring the cell's left edge into view.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left);
        // Read again, because the scroll bar clamps its value and may not have moved by the full
        // amount.
        left = header()->sectionViewportPosition(column);
    }
    // A column running past the viewport is cut at its edge: left 40, width 60 and a viewport of
    // 80 give a combo 40 wide.
    const int right = std::min(left + columnWidth(column), clientRight);
    const QRect area(QPoint(left, cell.top()), QPoint(right - 1, cell.top() + cell.height() * kCellComboRows - 1));

    if (combo_)
        combo_->EndEdit();
    auto* combo = new CCellComboBox(row, column, viewport());
    combo->setGeometry(area.x(), area.y(), area.width(), cell.height() + 4);
    connect(combo, &CCellComboBox::CellEdited, this, [this](int r, int c, const QString& t) {
        OnEndLabelEdit(r, c, t);
        emit CellEdited(r, c, t);
    });
    connect(combo, &CCellComboBox::ScreenChosen, this, [this](int index) {
        setFocus();
        emit ScreenChosen(index);
    });
    // The first match wins, so "1" selects entry 1 and not 10; without a match entry 0 stays
    // selected.
    for (int entry = 0; entry < combo->count(); ++entry) {
        if (combo->itemText(entry).startsWith(text)) {
            combo->setCurrentIndex(entry);
            break;
        }
    }
    combo->show();
    combo->setFocus();
    combo_ = combo;
    if (isVisible())
        combo->showPopup();
    return combo;
}

void CEditListCtrl::OnEndLabelEdit(int row, int column, const QString& text) {
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setText(column, text);
}

void CEditListCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Delete) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    QTreeWidgetItem* item = currentItem();
    if (!item || !item->isSelected())
        return;
    // The index must be read while the item is still in the list. takeTopLevelItem hands over
    // ownership, hence the delete, and RowDeleted carries the index the row had.
    const int row = indexOfTopLevelItem(item);
    delete takeTopLevelItem(row);
    emit RowDeleted(row);
}

}  // namespace viewer
