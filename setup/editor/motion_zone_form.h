#pragma once
// MotionDetectionZoneForm: the motion-detection zone of one Mux channel, or of the Quad
// recording, as a grid of 11 columns and 8 (NTSC) or 9 (PAL) rows whose marked cells are
// light green.
//
// The zone lives in the cells' colours while the window is open; OK packs them into the
// zone (all 54 bytes), Cancel or closing the window changes nothing.
#include "setup/editor/cell_grid.h"
#include "setup/editor/kovant_session.h"
#include "setup/editor/modal_form.h"
#include "setup/editor/zone_bitmap.h"

#include <cstddef>

class QMenu;

namespace setup {

class MotionDetectionZoneForm : public ModalForm {
    Q_OBJECT
public:
    // A marked cell's colour; a clear cell has the grid's default background.
    static inline const QColor kSelectedColour{192, 255, 192};

    explicit MotionDetectionZoneForm(KovantSession& session, QWidget* parent = nullptr);

    // Form_Load: sizes the grid for the video standard and paints the zone of
    // `motionChannel` (the Event tab's channel) in Mux, the Quad zone otherwise.
    void Load(int motionChannel);

    // Zone -> cell array, and cell array -> zone (all 54 bytes), for the loaded channel.
    void UnpackZoneBits();
    void PackZoneBits();
    // Double-click: the current cell changes between marked and clear.
    void ToggleZoneCell();
    // "Selection" and "Cancel Selection": every cell between the anchor cell and the
    // selection's far corner is marked, or cleared.
    void Menu_Select_Click();
    void Menu_Cancel_Click();
    void cmdDetectionSave_Click();
    void cmdDetectionCancel_Click();

    CellGrid* Grid() const { return grid_; }
    QMenu* PopupMenu() const { return menu_; }
    GridCell AnchorCell() const { return anchor_; }
    const ZoneCells& Cells() const { return cells_; }
    int Channel() const { return channel_; }

private:
    void ShowZoneMenu(Qt::MouseButton button, const QPoint& globalPosition);
    void RememberZoneCell();
    void PaintSelectedRange(const QColor& colour);
    ZoneBytes Zone();

    KovantSession& session_;
    CellGrid* grid_;
    QMenu* menu_;
    QAction* selectItem_;
    QAction* cancelItem_;
    int channel_ = 0;
    int rows_ = 8;
    ZoneCells cells_{};
    GridCell anchor_;
};

}  // namespace setup
