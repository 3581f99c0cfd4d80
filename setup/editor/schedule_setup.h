#pragma once
// ScheduleSetup: the weekly record schedule of one Mux channel, or of the Quad recording,
// painted on a grid of 24 hours by 7 days, one colour per record mode.
//
// While the window is open the week lives in the cells' colours only; OK writes every
// painted cell's mode into the schedule, Cancel (or closing the window) writes nothing.
// A schedule byte that is no mode (from a file or the DVR) leaves its cell unpainted and
// stays as it is unless the cell is painted.
#include "setup/editor/cell_grid.h"
#include "setup/editor/kovant_session.h"
#include "setup/editor/modal_form.h"

#include <cstddef>

class QComboBox;
class QMenu;

namespace setup {

class ScheduleSetup : public ModalForm {
    Q_OBJECT
public:
    explicit ScheduleSetup(KovantSession& session, QWidget* parent = nullptr);

    // Form_Load: the schedule of `recordChannel` (the Record tab's channel) in Mux, the
    // Quad schedule otherwise, painted on a fresh grid.
    void Load(int recordChannel);

    // Shows the cell editor over the grid's current cell, with the cell's stored mode.
    void OpenScheduleCellEditor();
    // The grid is about to leave its current cell: an open cell editor commits to it.
    void CommitScheduleCellEditor();
    // Paints every cell between the anchor cell and the selection's far corner.
    void PaintSelectedRange(int mode);
    void cmd_ok_Click();
    void cmd_cancel_Click();

    CellGrid* Grid() const { return grid_; }
    QComboBox* CellEditor() const { return cellEditor_; }
    QMenu* PopupMenu() const { return menu_; }
    // The current cell at the last change of the selection: the fixed corner of a range.
    GridCell AnchorCell() const { return anchor_; }
    std::size_t ScheduleOffsetInRecord() const { return offset_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnGridKeyDown(int key);
    void ShowScheduleMenu(Qt::MouseButton button, const QPoint& globalPosition);
    void RememberScheduleCell();
    void Combo_Schedule_GotFocus();
    void Combo_Schedule_KeyDown();
    void Combo_Schedule_LostFocus();
    // Paints `cell` with the editor's chosen mode (none chosen: the cell keeps its colour)
    // and hides the editor.
    void CloseCellEditor(GridCell cell);
    std::uint8_t StoredMode(GridCell cell) const;

    KovantSession& session_;
    CellGrid* grid_;
    QComboBox* cellEditor_;
    QMenu* menu_;
    std::size_t offset_ = 0;
    bool editorOpen_ = false;
    GridCell anchor_;
    GridCell editorCell_;  // the cell the editor was opened over
};

}  // namespace setup
