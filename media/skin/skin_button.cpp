/*
 * Paints a button by copying one of three pixmaps, chosen at paint time from the pressed state and
 * hover_. LoadPictures replaces the rectangle, the look and the pixmaps together, so size and
 * pictures stay in step. The enter and leave handlers flip hover_ and ask for a repaint.
 */
#include "media/skin/skin_button.h"

#include "media/skin/skin_resources.h"
#include "platform/resource_bundle.h"

#include <QPainter>

namespace media::skin {

CSkinButton::CSkinButton(QWidget* parent) : QAbstractButton(parent) {
    // A click leaves the keyboard focus where it was, and Tab passes the button by.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

CSkinButton::~CSkinButton() = default;

void CSkinButton::LoadPictures(const SkinRect& rect, const SkinLook& look) {
    rect_ = rect;
    look_ = look;
    normal_ = LoadSkinBitmap(look.normal);
    pressed_ = LoadSkinBitmap(look.pressed);
    hoverPicture_ = LoadSkinBitmap(look.hover);
}

void CSkinButton::SetBitmaps(const SkinRect& rect, const SkinLook& look) { LoadPictures(rect, look); }

void CSkinButton::ChangeBitmaps(const SkinRect& rect, const SkinLook& look) {
    LoadPictures(rect, look);
    update();
}

void CSkinButton::SetToolTipText(const QString& text, bool activate) {
    if (text.isEmpty())
        return;
    toolTipText_ = text;
    toolTipActive_ = activate;
    // An inactive tooltip is blanked in Qt only; toolTipText_ keeps the text for ToolTipText().
    setToolTip(activate ? text : QString());
}

void CSkinButton::SetToolTipText(int stringId, bool activate) {
    SetToolTipText(platform::LoadString(stringId), activate);
}

CSkinButton::Picture CSkinButton::CurrentPicture() const {
    if (isDown())
        return Picture::Pressed;
    return hover_ ? Picture::Hover : Picture::Normal;
}

QSize CSkinButton::sizeHint() const { return {rect_.Width(), rect_.Height()}; }

void CSkinButton::paintEvent(QPaintEvent*) {
    const QPixmap* picture = &normal_;
    switch (CurrentPicture()) {
    case Picture::Pressed: picture = &pressed_; break;
    case Picture::Hover: picture = &hoverPicture_; break;
    case Picture::Normal: break;
    }
    // With a null picture nothing is drawn, so whatever lies behind the button shows.
    if (picture->isNull())
        return;
    // Copied at its own pixels: the drawn size is the rectangle, never a stretch.
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), *picture, QRect(0, 0, rect_.Width(), rect_.Height()));
}

void CSkinButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace media::skin
