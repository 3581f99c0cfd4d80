#pragma once
// Applies a program's skin to one window: its background picture, its size and rounded
// outline, and the bitmap buttons of its rows of the program's layout table.
#include "media/skin/skin_button.h"
#include "media/skin/skin_layout.h"

#include <QPixmap>
#include <QPointer>

#include <map>
#include <utility>
#include <vector>

class QPainter;
class QWidget;

namespace media::skin {

class CSkinManager {
public:
    CSkinManager(QWidget* owner, const SkinLayoutTable& table);
    virtual ~CSkinManager();
    CSkinManager(const CSkinManager&) = delete;
    CSkinManager& operator=(const CSkinManager&) = delete;

    // Loads the background, sizes the owner to it, gives it the rounded outline (corner
    // ellipses of 15 x 15), creates the buttons of the rows and centres the owner.
    void ApplySkin(int backgroundId, int firstRow, int rowCount);
    void ApplySkin(const SkinWindow& window) { ApplySkin(window.background, window.firstRow, window.rowCount); }
    // Creates the buttons of rows first .. first + count - 1 with their pictures and tooltips.
    void CreateButtons(int firstRow, int rowCount);

    // Paints the background (and any picture drawn over it since) at (0, 0).
    void PaintBackground(QPainter& painter) const;
    // Another background; the caller repaints.
    void ChangeBackground(int bitmapId);
    // Puts a picture at (x, y) over the background at its own size; it stays until another
    // picture is drawn at the same point or the background changes.
    void DrawBitmapAt(int bitmapId, int x, int y);

    // Hides or shows the buttons of rows first .. first + count - 1 (nothing for a count
    // of 0 or less).
    void HideButtons(int firstRow, int rowCount);
    void ShowButtons(int firstRow, int rowCount);
    // Re-skins one row's button with other pictures, at the row's rectangle.
    void SetButtonBitmaps(int row, int normalId, int pressedId, int hoverId);
    void SetButtonBitmaps(int row, const SkinLook& look) { SetButtonBitmaps(row, look.normal, look.pressed, look.hover); }
    // Reloads the tooltips of those rows, so that they follow a change of language.
    void RefreshToolTips(int firstRow, int rowCount);
    // The table's extra zoom button: 0 creates it, 1 shows the zoom as on, 2 as off;
    // anything else, or a table without one, does nothing.
    void SetZoomButton(int mode);

    // The button of a row, or of an extra button's control id; null before it exists.
    CSkinButton* Button(int row) const;
    CSkinButton* ButtonById(int controlId) const;
    CSkinButton* ZoomButton() const { return zoomButton_; }
    const SkinLayoutTable& Table() const { return table_; }
    int BackgroundId() const { return backgroundId_; }
    QSize BackgroundSize() const { return background_.size(); }

private:
    CSkinButton* MakeButton(int controlId, const SkinRect& rect, const SkinLook& look);
    bool ValidRun(int firstRow, int rowCount) const;

    QPointer<QWidget> owner_;
    const SkinLayoutTable& table_;
    std::vector<QPointer<CSkinButton>> buttons_;
    QPointer<CSkinButton> zoomButton_;
    QPixmap background_;
    int backgroundId_ = 0;
    std::map<std::pair<int, int>, QPixmap> overlays_;  // by (x, y)
};

}  // namespace media::skin
