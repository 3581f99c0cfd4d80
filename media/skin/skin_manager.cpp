/*
 * Dresses a widget from a layout table: loads a background picture, fits the owner's size and
 * outline to it, and places a button for each requested row. Buttons sit in a vector indexed by
 * table row, so hiding, showing, re-skinning and lookup use the same row numbers, and rows not
 * created yet stay null. The background and the pictures laid over it are only stored; they reach
 * the screen when PaintBackground is called with a painter.
 */
#include "media/skin/skin_manager.h"

#include "media/skin/skin_resources.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>

namespace media::skin {

namespace {

// Diameter of the corner ellipse; drawRoundedRect takes radii, hence 15 / 2.0 = 7.5 pixels each
// way.
constexpr int kCornerEllipse = 15;

// The window's outline: a rectangle with rounded corners, as a mask.
QBitmap RoundedMask(const QSize& size) {
    QBitmap mask(size);
    // A new bitmap's contents are undefined, so it is cleared first; color0 bits are cut away from
    // the widget, color1 bits stay.
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRect(QPoint(0, 0), size), kCornerEllipse / 2.0, kCornerEllipse / 2.0);
    return mask;
}

// Needs the owner's final size. A window is centred in screen coordinates, a child in its parent's
// own. An 800 x 600 area at (0, 0) has its centre at (399, 299), so a 400 x 300 owner goes to
// (199, 149).
void CentreOverParent(QWidget* owner) {
    QRect area;
    if (QWidget* parent = owner->parentWidget(); parent && owner->isWindow())
        area = parent->window()->geometry();
    else if (!owner->isWindow() && owner->parentWidget())
        area = owner->parentWidget()->rect();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    const QPoint topLeft = area.center() - QPoint(owner->width() / 2, owner->height() / 2);
    owner->move(topLeft);
}

}  // namespace

// One null slot per table row. The table is held by reference, so it must outlive the manager.
CSkinManager::CSkinManager(QWidget* owner, const SkinLayoutTable& table)
    : owner_(owner), table_(table), buttons_(table.rows.size()) {}

// The buttons are children of the owner, which may have deleted them already; the guarded pointers
// are then null and deleting them does nothing.
CSkinManager::~CSkinManager() {
    for (auto& button : buttons_)
        delete button.data();
    delete zoomButton_.data();
}

// Subtracting the count avoids an overflow in firstRow + rowCount: with 68 rows and a run of 2,
// the last valid first row is 66.
bool CSkinManager::ValidRun(int firstRow, int rowCount) const {
    return rowCount > 0 && firstRow >= 0 && firstRow <= table_.RowCount() - rowCount;
}

void CSkinManager::ApplySkin(int backgroundId, int firstRow, int rowCount) {
    if (!owner_)
        return;
    ChangeBackground(backgroundId);
    // Qt hides a visible window when its flags change, so the caller has to show the owner after
    // this.
    if (owner_->isWindow())
        owner_->setWindowFlag(Qt::FramelessWindowHint, true);
    owner_->move(0, 0);
    if (!background_.isNull()) {
        owner_->setFixedSize(background_.size());
        owner_->setMask(RoundedMask(background_.size()));
    }
    CreateButtons(firstRow, rowCount);
    CentreOverParent(owner_);
}

CSkinButton* CSkinManager::MakeButton(int controlId, const SkinRect& rect, const SkinLook& look) {
    auto* button = new CSkinButton(owner_);
    button->SetControlId(controlId);
    button->setObjectName(QStringLiteral("skin%1").arg(controlId));
    button->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    button->SetBitmaps(rect, look);
    button->SetToolTipText(controlId, true);
    button->show();
    return button;
}

void CSkinManager::CreateButtons(int firstRow, int rowCount) {
    if (!owner_ || !ValidRun(firstRow, rowCount))
        return;
    for (int row = firstRow; row < firstRow + rowCount; ++row) {
        const SkinRow& entry = table_.rows[row];
        // A row created again replaces its button, so pointers got earlier from Button are no
        // longer valid.
        delete buttons_[row].data();
        buttons_[row] = MakeButton(entry.controlId, entry.rect, entry.look);
    }
}

void CSkinManager::PaintBackground(QPainter& painter) const {
    if (!owner_ || background_.isNull())
        return;
    const QRect client = owner_->rect();
    painter.drawPixmap(client.topLeft(), background_, client);
    // The map is ordered by x, then y, so where pictures overlap the one further right is on top,
    // whichever was drawn last.
    for (const auto& [point, picture] : overlays_)
        painter.drawPixmap(QPoint(point.first, point.second), picture);
}

void CSkinManager::ChangeBackground(int bitmapId) {
    backgroundId_ = bitmapId;
    background_ = LoadSkinBitmap(bitmapId);
    overlays_.clear();
}

void CSkinManager::DrawBitmapAt(int bitmapId, int x, int y) {
    QPixmap picture = LoadSkinBitmap(bitmapId);
    if (picture.isNull() || !owner_)
        return;
    const QRect area(QPoint(x, y), picture.size());
    // The area is worked out before this line because the move empties the picture.
    overlays_[{x, y}] = std::move(picture);
    owner_->update(area);
}

void CSkinManager::HideButtons(int firstRow, int rowCount) {
    if (!ValidRun(firstRow, rowCount))
        return;
    for (int row = firstRow; row < firstRow + rowCount; ++row)
        if (buttons_[row])
            buttons_[row]->hide();
}

void CSkinManager::ShowButtons(int firstRow, int rowCount) {
    if (!ValidRun(firstRow, rowCount))
        return;
    for (int row = firstRow; row < firstRow + rowCount; ++row)
        if (buttons_[row])
            buttons_[row]->show();
}

void CSkinManager::SetButtonBitmaps(int row, int normalId, int pressedId, int hoverId) {
    if (row < 0 || row >= table_.RowCount() || !buttons_[row])
        return;
    buttons_[row]->ChangeBitmaps(table_.rows[row].rect, {normalId, pressedId, hoverId});
}

void CSkinManager::RefreshToolTips(int firstRow, int rowCount) {
    if (!ValidRun(firstRow, rowCount))
        return;
    for (int row = firstRow; row < firstRow + rowCount; ++row)
        if (buttons_[row])
            buttons_[row]->SetToolTipText(table_.rows[row].controlId, true);
}

// Modes 1 and 2 only change pictures, so they do nothing until mode 0 has made the button.
void CSkinManager::SetZoomButton(int mode) {
    if (table_.extraButtons.empty() || !owner_)
        return;
    const SkinExtraButton& zoom = table_.extraButtons.front();
    switch (mode) {
    case 0:
        delete zoomButton_.data();
        zoomButton_ = MakeButton(zoom.controlId, zoom.rect, zoom.off);
        break;
    case 1:
        if (zoomButton_)
            zoomButton_->ChangeBitmaps(zoom.rect, zoom.on);
        break;
    case 2:
        if (zoomButton_)
            zoomButton_->ChangeBitmaps(zoom.rect, zoom.off);
        break;
    default:
        break;
    }
}

CSkinButton* CSkinManager::Button(int row) const {
    if (row < 0 || row >= table_.RowCount())
        return nullptr;
    return buttons_[row];
}

CSkinButton* CSkinManager::ButtonById(int controlId) const {
    for (const auto& button : buttons_)
        if (button && button->ControlId() == controlId)
            return button;
    if (zoomButton_ && zoomButton_->ControlId() == controlId)
        return zoomButton_;
    return nullptr;
}

}  // namespace media::skin
