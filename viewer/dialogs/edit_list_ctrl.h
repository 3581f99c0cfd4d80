#pragma once
// A report list with check boxes whose cells can be edited in place through a drop-down
// of the screen numbers "0"-"16" (CEditListCtrl), the drop-down itself (CCellComboBox),
// and the Delete key removing the selected row.
#include <QComboBox>
#include <QPointer>
#include <QTreeWidget>

namespace viewer {

constexpr int kCellComboId = 4661;
constexpr int kCellComboEntries = 17;  // "0" .. "16"
// The drop-down's height in rows of the list: room for the opened list.
constexpr int kCellComboRows = 11;

class CCellComboBox : public QComboBox {
    Q_OBJECT
public:
    CCellComboBox(int row, int column, QWidget* parent);
    ~CCellComboBox() override;

    int Row() const { return row_; }
    int Column() const { return column_; }
    bool IsCancelled() const { return cancelled_; }

    // Ends the edit once: the chosen entry is committed unless Esc cancelled it.
    void EndEdit();

    void hidePopup() override;

signals:
    // Sent when an entry is chosen and the edit was not cancelled: the cell's new text.
    void CellEdited(int row, int column, const QString& text);
    // Sent always, after CellEdited: the chosen entry's index, or -1 when the edit was
    // cancelled or nothing was chosen.
    void ScreenChosen(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int row_;
    int column_;
    bool cancelled_ = false;
    bool ended_ = false;
};

class CEditListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CEditListCtrl(QWidget* parent = nullptr);
    ~CEditListCtrl() override;

    // Opens the drop-down over a cell, the cell scrolled into view and the entry that
    // begins with the cell's text selected; null when there is no such cell.
    CCellComboBox* ShowCellCombo(int row, int column);
    CCellComboBox* CellCombo() const { return combo_; }

    // The row at a point of the viewport; -1 below the last row.
    int RowAt(const QPoint& point) const;

signals:
    void CellEdited(int row, int column, const QString& text);
    void ScreenChosen(int index);
    // The Delete key removed a row.
    void RowDeleted(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnEndLabelEdit(int row, int column, const QString& text);

    QPointer<CCellComboBox> combo_;
};

}  // namespace viewer
