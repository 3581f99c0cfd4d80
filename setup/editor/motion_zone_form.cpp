/*
 * Edits a motion-detection zone as coloured grid cells. Load picks the channel and row count,
 * unpacks the zone's bits into cells_ and paints them; from then on double-clicks and the two menu
 * items change colours alone. Save reads the colours back into cells_, packs these into the
 * session's record and accepts, while Cancel just rejects. Load has to run before the window is
 * used, because it sizes the grid and places the buttons.
 */
#include "setup/editor/motion_zone_form.h"

#include "setup/editor/controls.h"
#include "setup/editor/form_language.h"
#include "setup/editor/twips.h"
#include "setup/link/language_strings.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace setup {

namespace {

// Layout, in twips. Rows are 600 high for NTSC and 532 for PAL, so that both grids are
// about as high.
constexpr int kMargin = 240;
constexpr int kColumnWidth = 600;
// Eight NTSC rows make 4800 twips, nine PAL rows 4788.
constexpr int kRowHeightNtsc = 600, kRowHeightPal = 532;
constexpr int kSelectText = 256, kCancelSelectionText = 257;

}  // namespace

MotionDetectionZoneForm::MotionDetectionZoneForm(KovantSession& session, QWidget* parent)
    : ModalForm(QStringLiteral("MotionDetectionZoneForm"), QStringLiteral("Detection Zone"), 255, parent),
      session_(session) {

    // There is no header row or column, so grid and zone coordinates are the same.
    grid_ = new CellGrid(this, 0, 0);
    grid_->setObjectName(QStringLiteral("Grid_Detection"));
    grid_->setProperty("Tag", QStringLiteral("Grid"));
    grid_->move(TwipsToPixels(kMargin), TwipsToPixels(kMargin));
    connect(grid_, &CellGrid::gridDoubleClick, this, &MotionDetectionZoneForm::ToggleZoneCell);
    connect(grid_, &CellGrid::gridMouseDown, this, &MotionDetectionZoneForm::ShowZoneMenu);
    // Each selection change stores the grid's current cell, which later serves as the fixed corner
    // of the menu's range.
    connect(grid_, &CellGrid::gridSelChange, this, &MotionDetectionZoneForm::RememberZoneCell);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("Menu_Motion"));
    selectItem_ = menu_->addAction(QStringLiteral("Selection"));
    selectItem_->setObjectName(QStringLiteral("Menu_Select"));
    cancelItem_ = menu_->addAction(QStringLiteral("Cancel Selection"));
    cancelItem_->setObjectName(QStringLiteral("Menu_Cancel"));
    connect(selectItem_, &QAction::triggered, this, &MotionDetectionZoneForm::Menu_Select_Click);
    connect(cancelItem_, &QAction::triggered, this, &MotionDetectionZoneForm::Menu_Cancel_Click);

    AddOkCancel(QStringLiteral("cmdDetectionSave"), QStringLiteral("cmdDetectionCancel"));
    connect(ok_, &QPushButton::clicked, this, &MotionDetectionZoneForm::cmdDetectionSave_Click);
    connect(cancel_, &QPushButton::clicked, this, &MotionDetectionZoneForm::cmdDetectionCancel_Click);
}

void MotionDetectionZoneForm::Load(int motionChannel) {
    const ProgramState& program = session_.program;
    if (program.languageLibraryLoaded) {
        const LanguageTable table = LanguageTable::Load(program.languageId);
        ApplyLanguageToForm(table, program.languageId, this);
        // Menu entries are actions, not widgets of the form, so their texts are set here one by
        // one.
        selectItem_->setText(table.Text(kSelectText));
        cancelItem_->setText(table.Text(kCancelSelectionText));
    }
    // A channel outside the range moves to the nearest end, so -1 edits channel 0.
    channel_ = std::clamp(motionChannel, 0, camera::kChannels - 1);

    // The row count limits the unpacking, the painting and the packing, so it must follow the
    // video type before any of them runs.
    rows_ = ZoneRows(program.videoType);
    grid_->SetGridSize(rows_, kZoneColumns);
    for (int column = 0; column < kZoneColumns; ++column)
        grid_->SetColumnWidthTwips(column, kColumnWidth);
    for (int row = 0; row < rows_; ++row)
        grid_->SetRowHeightTwips(row, program.videoType == VideoType::Pal ? kRowHeightPal : kRowHeightNtsc);
    grid_->FitToCells();

    UnpackZoneBits();
    for (int column = 0; column < kZoneColumns; ++column) {
        for (int row = 0; row < rows_; ++row) {
            // An invalid QColor stands for the default background, and clear cells are given it
            // explicitly.
            if (cells_[row][column] == 1)
                grid_->SetCellColour(row, column, kSelectedColour);
            else if (cells_[row][column] == 0)
                grid_->SetCellColour(row, column, QColor());
        }
    }
    grid_->SetCurrentCell(0, 0);
    // Reset after SetCurrentCell, because a selection signal from that move would store its own
    // anchor.
    anchor_ = {};
    PlaceButtonsUnder(grid_, kMargin);
}

// The zone of the layout in use: the Quad zone for any record type but Mux.
ZoneBytes MotionDetectionZoneForm::Zone() {
    const std::size_t offset = ZoneOffset(session_.record.record[record::kRecordType], channel_);
    // The result is a view into the session's event part, not a copy, which lets PackZoneBits
    // write through it. The record type is read anew on each call.
    return session_.record.Event().subspan(offset).first<event::kZoneSize>();
}

// The setup:: prefix is needed: inside the class the member of the same name hides the free
// function.
void MotionDetectionZoneForm::UnpackZoneBits() { setup::UnpackZoneBits(Zone(), rows_, cells_); }

void MotionDetectionZoneForm::PackZoneBits() { setup::PackZoneBits(cells_, rows_, Zone()); }

void MotionDetectionZoneForm::ToggleZoneCell() {
    const GridCell cell = grid_->Current();
    // Any valid colour counts as marked here, so a second double-click brings the background back.
    const bool clear = !grid_->CellColour(cell.row, cell.column).isValid();
    grid_->SetCellColour(cell.row, cell.column, clear ? kSelectedColour : QColor());
}

void MotionDetectionZoneForm::ShowZoneMenu(Qt::MouseButton button, const QPoint& globalPosition) {
    if (button == Qt::RightButton)
        menu_->popup(globalPosition);
}

void MotionDetectionZoneForm::RememberZoneCell() { anchor_ = grid_->Current(); }

void MotionDetectionZoneForm::Menu_Select_Click() { PaintSelectedRange(kSelectedColour); }

void MotionDetectionZoneForm::Menu_Cancel_Click() { PaintSelectedRange(QColor()); }

// Row 0 and column 0 are zone cells here: the anchor is taken as stored.
void MotionDetectionZoneForm::PaintSelectedRange(const QColor& colour) {
    grid_->PaintRange(anchor_, colour);
}

void MotionDetectionZoneForm::cmdDetectionSave_Click() {
    // A cell in some other colour keeps the value it got in Load. PackZoneBits must follow the
    // loop, since it reads cells_ and not the colours.
    for (int column = 0; column < kZoneColumns; ++column) {
        for (int row = 0; row < rows_; ++row) {
            const QColor colour = grid_->CellColour(row, column);
            if (!colour.isValid())
                cells_[row][column] = 0;
            else if (colour == kSelectedColour)
                cells_[row][column] = 1;
        }
    }
    PackZoneBits();
    accept();
}

void MotionDetectionZoneForm::cmdDetectionCancel_Click() { reject(); }

}  // namespace setup
