/*
 * Lets the user paint a week of record modes on a grid and stores the result. Load fixes offset_,
 * the place of the edited schedule in the record part, and paints its bytes. Cells are then
 * painted by two paths: the combo box laid over the current cell, which closes on Enter, loss of
 * focus or a move of the grid, and the menu, which fills the range from anchor_. Both change
 * colours only; cmd_ok_Click turns the colours back into bytes. editorOpen_ tells the grid and
 * focus handlers whether the combo box has a choice to commit.
 */
#include "setup/editor/schedule_setup.h"

#include "setup/editor/controls.h"
#include "setup/editor/form_language.h"
#include "setup/editor/record_schedule.h"
#include "setup/editor/twips.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace setup {

namespace {

constexpr const char* kDayNames[kScheduleDays] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
constexpr const char* kMenuItemNames[kScheduleModes] = {"Menu_Manual", "Menu_Continuous", "Menu_Motion",
                                                        "Menu_Sensor", "Menu_Motion_Sensor"};

// Window layout, in twips.
constexpr int kMargin = 180;
constexpr int kLegendTop = 150, kLegendHeight = 300, kLegendWidth = 1800, kLegendGap = 120;
constexpr int kGridTop = 600;
constexpr int kHourColumnWidth = 900;
constexpr int kDayColumnWidth = 1490;
constexpr int kRowHeight = 300;

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Schedule cell (day d, hour h) is grid cell (h + 1, d + 1): row 0 and column 0 are headers.
GridCell CellOf(int day, int hour) { return {hour + 1, day + 1}; }
// Grid cell (10, 3) is day 2, hour 9, so byte 2 x 24 + 9 = 57. A header cell must not be passed,
// since its index 0 would become -1.
std::size_t ByteOf(GridCell cell) { return ScheduleByte(cell.column - 1, cell.row - 1); }

}  // namespace

ScheduleSetup::ScheduleSetup(KovantSession& session, QWidget* parent)
    : ModalForm(QStringLiteral("ScheduleSetup"), QStringLiteral("Schedule"), 258, parent), session_(session) {

    for (int mode = 0; mode < kScheduleModes; ++mode) {
        const ScheduleMode& entry = kScheduleModeTable[static_cast<std::size_t>(mode)];
        QLabel* legend = MakeLabel(this, QLatin1String(entry.text), 0,
                                   {kMargin + mode * (kLegendWidth + kLegendGap), kLegendTop, kLegendWidth, kLegendHeight},
                                   Qt::AlignCenter);
        legend->setObjectName(QStringLiteral("lblLegend"));
        SetControlIndex(legend, mode);
        // A label does not fill its background by default, so the palette's Window colour would
        // not show.
        legend->setAutoFillBackground(true);
        QPalette colours = legend->palette();
        colours.setColor(QPalette::Window, ScheduleModeColor(mode));
        if (entry.whiteText)
            colours.setColor(QPalette::WindowText, Qt::white);
        legend->setPalette(colours);
    }

    grid_ = new CellGrid(this, 1, 1);
    grid_->setObjectName(QStringLiteral("Grid_Schedule"));
    grid_->setProperty("Tag", QStringLiteral("Grid"));
    grid_->move(TwipsToPixels(kMargin), TwipsToPixels(kGridTop));
    connect(grid_, &CellGrid::gridDoubleClick, this, &ScheduleSetup::OpenScheduleCellEditor);
    connect(grid_, &CellGrid::gridKeyDown, this, [this](int key) { OnGridKeyDown(key); });
    connect(grid_, &CellGrid::gridMouseDown, this, &ScheduleSetup::ShowScheduleMenu);
    connect(grid_, &CellGrid::gridSelChange, this, &ScheduleSetup::RememberScheduleCell);
    // This arrives while the cell being left is still the current one, so the commit paints the
    // right cell.
    connect(grid_, &CellGrid::gridLeaveCell, this, &ScheduleSetup::CommitScheduleCellEditor);

    cellEditor_ = new QComboBox(this);
    cellEditor_->setObjectName(QStringLiteral("Combo_Schedule"));
    cellEditor_->hide();
    cellEditor_->installEventFilter(this);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("Menu_Schedule"));
    for (int mode = 0; mode < kScheduleModes; ++mode) {
        QAction* item = menu_->addAction(QLatin1String(kScheduleModeTable[static_cast<std::size_t>(mode)].text));
        item->setObjectName(QLatin1String(kMenuItemNames[mode]));
        connect(item, &QAction::triggered, this, [this, mode] { PaintSelectedRange(mode); });
    }

    AddOkCancel(QStringLiteral("cmd_ok"), QStringLiteral("cmd_cancel"));
    connect(ok_, &QPushButton::clicked, this, &ScheduleSetup::cmd_ok_Click);
    connect(cancel_, &QPushButton::clicked, this, &ScheduleSetup::cmd_cancel_Click);
}

void ScheduleSetup::Load(int recordChannel) {
    const ProgramState& program = session_.program;
    if (program.languageLibraryLoaded)
        ApplyLanguageToForm(program.languageId, this);

    grid_->SetGridSize(kScheduleHours + 1, kScheduleDays + 1);
    grid_->SetColumnWidthTwips(0, kHourColumnWidth);
    for (int column = 1; column <= kScheduleDays; ++column)
        grid_->SetColumnWidthTwips(column, kDayColumnWidth);
    for (int row = 0; row <= kScheduleHours; ++row)
        grid_->SetRowHeightTwips(row, kRowHeight);
    for (int hour = 0; hour < kScheduleHours; ++hour)
        grid_->SetCellText(hour + 1, 0, ScheduleHourLabel(hour));
    for (int day = 0; day < kScheduleDays; ++day)
        grid_->SetCellText(0, day + 1, QLatin1String(kDayNames[day]));
    grid_->FitToCells();

    cellEditor_->clear();
    // Entries go in table order, so a list index is also a mode number; Combo_Schedule_GotFocus
    // and CloseCellEditor rely on that.
    for (const ScheduleMode& mode : kScheduleModeTable)
        cellEditor_->addItem(QLatin1String(mode.text));
    cellEditor_->hide();
    editorOpen_ = false;

    const std::uint8_t recordType = session_.record.record[record::kRecordType];
    // ScheduleOffset throws on a Mux channel outside 0 to 3, which the clamp prevents; for Quad
    // the channel has no effect and 0 is passed. OK writes to this same offset_, so it must not
    // change while the window is open.
    offset_ = ScheduleOffset(recordType, recordType != 0 ? 0 : std::clamp(recordChannel, 0, camera::kChannels - 1));
    for (int day = 0; day < kScheduleDays; ++day) {
        for (int hour = 0; hour < kScheduleHours; ++hour) {
            const GridCell cell = CellOf(day, hour);
            const std::uint8_t mode = StoredMode(cell);
            // A stored 7 is no mode: ScheduleModeColor would throw on it, so the cell gets the
            // invalid colour instead.
            grid_->SetCellColour(cell.row, cell.column, mode < kScheduleModes ? ScheduleModeColor(mode) : QColor());
        }
    }
    grid_->SetCurrentCell(1, 1);
    // Cleared after SetCurrentCell, because a selection signal from that move would store its own
    // anchor.
    anchor_ = {};
    editorCell_ = {};
    PlaceButtonsUnder(grid_, kMargin);
}

std::uint8_t ScheduleSetup::StoredMode(GridCell cell) const { return session_.record.record[offset_ + ByteOf(cell)]; }

void ScheduleSetup::OnGridKeyDown(int key) {
    // While the editor is open, Enter belongs to eventFilter, which commits the choice.
    if (IsEnter(key) && !editorOpen_)
        OpenScheduleCellEditor();
}

void ScheduleSetup::OpenScheduleCellEditor() {
    const QRect cell = grid_->CellRect(grid_->Row(), grid_->Column());
    // CellRect is in the grid's coordinates, but the combo box is a child of the window and needs
    // the window's.
    const QPoint topLeft = grid_->mapTo(this, cell.topLeft());
    cellEditor_->setGeometry(topLeft.x(), topLeft.y(), cell.width(), cellEditor_->sizeHint().height());
    cellEditor_->show();
    cellEditor_->raise();
    editorOpen_ = true;
    // The editor is only ever given the focus here, so this is where it takes it up.
    Combo_Schedule_GotFocus();
    cellEditor_->setFocus(Qt::OtherFocusReason);
}

// The entry shown is the mode stored in the record, not a colour painted since the window
// opened. A stored byte that is no mode selects nothing, so that closing the editor without
// a choice leaves the cell as it is.
void ScheduleSetup::Combo_Schedule_GotFocus() {
    editorCell_ = grid_->Current();
    const std::uint8_t mode = StoredMode(editorCell_);
    // Closing with this entry untouched paints the stored mode: with 1 stored and the cell painted
    // as 2 since, Enter brings back the colour of 1.
    cellEditor_->setCurrentIndex(mode < kScheduleModes ? mode : -1);
}

void ScheduleSetup::Combo_Schedule_KeyDown() {
    // Closing clears editorOpen_, so the focus change that follows is not handled as a loss of
    // focus with a choice pending.
    CloseCellEditor(grid_->Current());
    grid_->setFocus(Qt::OtherFocusReason);
}

void ScheduleSetup::Combo_Schedule_LostFocus() {
    grid_->SetCurrentCell(editorCell_);
    CloseCellEditor(editorCell_);
}

void ScheduleSetup::CommitScheduleCellEditor() {
    // The grid signals moves with the editor hidden too; without this test the combo box's last
    // index would be painted on the cells passed through.
    if (editorOpen_)
        CloseCellEditor(grid_->Current());
}

void ScheduleSetup::CloseCellEditor(GridCell cell) {
    const int mode = cellEditor_->currentIndex();
    if (mode >= 0 && mode < kScheduleModes)
        grid_->SetCellColour(cell.row, cell.column, ScheduleModeColor(mode));
    // Cleared before hide, because hiding a focused widget sends FocusOut, and eventFilter would
    // then call Combo_Schedule_LostFocus and re-enter this method.
    editorOpen_ = false;
    cellEditor_->hide();
}

bool ScheduleSetup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cellEditor_ && editorOpen_) {
        if (event->type() == QEvent::KeyPress && IsEnter(static_cast<QKeyEvent*>(event)->key())) {
            Combo_Schedule_KeyDown();
            // Consumed here so that Enter does not travel on to the dialog, where it could press a
            // button.
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            // Its own drop-down, a menu or another window taking the focus is no leaving.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::MenuBarFocusReason)
                Combo_Schedule_LostFocus();
        }
    }
    // FocusOut still goes on to the combo box, which needs it for its own state.
    return ModalForm::eventFilter(watched, event);
}

void ScheduleSetup::ShowScheduleMenu(Qt::MouseButton button, const QPoint& globalPosition) {
    if (button == Qt::RightButton)
        menu_->popup(globalPosition);
}

void ScheduleSetup::RememberScheduleCell() { anchor_ = grid_->Current(); }

// An anchor never set yet is taken as the first schedule cell.
void ScheduleSetup::PaintSelectedRange(int mode) {
    // The anchor is corrected in place, each coordinate by itself: (0, 3) becomes (1, 3), which
    // keeps the range's fixed corner off the headers.
    if (anchor_.row == 0)
        anchor_.row = 1;
    if (anchor_.column == 0)
        anchor_.column = 1;
    grid_->PaintRange(anchor_, ScheduleModeColor(mode));
}

void ScheduleSetup::cmd_ok_Click() {
    PartBytes part = session_.record.record;
    for (int day = 0; day < kScheduleDays; ++day) {
        for (int hour = 0; hour < kScheduleHours; ++hour) {
            const GridCell cell = CellOf(day, hour);
            // A colour that is no mode's leaves the byte alone, so an unpainted cell with a stored
            // 7 keeps its 7. A click that moves the focus to OK has already closed an open editor,
            // so its choice is among the colours by now.
            if (const std::optional<int> mode = ScheduleModeOfColor(grid_->CellColour(cell.row, cell.column)))
                part[offset_ + ScheduleByte(day, hour)] = static_cast<std::uint8_t>(*mode);
        }
    }
    accept();
}

void ScheduleSetup::cmd_cancel_Click() { reject(); }

}  // namespace setup
