/*
 * Turns mouse and key input into a slider position, draws it from pictures and reports it through
 * HScroll. A press starts a drag, moves follow it and the release ends it; dragging_ and moved_
 * carry that gesture from one handler to the next. Both input paths store the position with
 * setValue before sending a notice, so a receiver gets the new one. Painting works out thumb and
 * fill afresh from value(), so a position set from outside is drawn too.
 */
#include "media/skin/skin_slider.h"

#include "media/skin/skin_resources.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace media::skin {

namespace {

// The keys the slider moves itself by, with the notice each sends. Up and down act as
// left and right, as they do on a standard trackbar.
struct KeyRule {
    int key;
    int notice;
};
constexpr KeyRule kKeyRules[] = {
    {Qt::Key_PageUp, TB_PAGEUP}, {Qt::Key_PageDown, TB_PAGEDOWN}, {Qt::Key_End, TB_BOTTOM},
    {Qt::Key_Home, TB_TOP},      {Qt::Key_Left, TB_LINEUP},       {Qt::Key_Right, TB_LINEDOWN},
    {Qt::Key_Up, TB_LINEUP},     {Qt::Key_Down, TB_LINEDOWN},
};

const KeyRule* FindKeyRule(int key) {
    for (const auto& rule : kKeyRules)
        if (rule.key == key)
            return &rule;
    return nullptr;
}

// Key steps are computed in long long, where INT_MAX + 1 still fits; this brings the result back
// into int.
int ClampToInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace

CSkinSlider::CSkinSlider(QWidget* parent) : QAbstractSlider(parent) {
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background for this widget, so paintEvent has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CSkinSlider::~CSkinSlider() = default;

void CSkinSlider::SetBitmaps(int channelId, int thumbId, int dragThumbId, int focusThumbId, int margin) {
    channel_ = LoadSkinBitmap(channelId);
    fill_ = LoadSkinBitmap(fillId_);
    thumb_ = LoadSkinBitmap(thumbId);
    dragThumb_ = LoadSkinBitmap(dragThumbId ? dragThumbId : thumbId);
    focusThumb_ = LoadSkinBitmap(focusThumbId ? focusThumbId : thumbId);
    margin_ = margin;
    thumbX_ = margin;
    thumbY_ = height() / 2 - thumb_.height() / 2;
}

void CSkinSlider::SetFillBitmapId(int id) {
    fillId_ = id;
    fill_ = LoadSkinBitmap(fillId_);
    update();
}

SliderGeometry CSkinSlider::Geometry() const {
    return {width(), margin_, thumb_.width(), minimum(), maximum()};
}

bool CSkinSlider::SetPosFromPoint(int x) {
    const SliderGeometry geometry = Geometry();
    // Set even when false is returned; the next paint replaces it with the place that belongs to
    // value().
    thumbX_ = geometry.ThumbXAtPoint(x);
    // The control keeps its positions within its range, so max + 1 means max: only a
    // position that really moves counts as a change.
    const long long wanted = std::clamp<long long>(geometry.PositionAtPoint(x), minimum(), maximum());
    if (wanted == value())
        return false;
    setValue(ClampToInt(wanted));
    return true;
}

void CSkinSlider::NotifyParent(int code) { emit HScroll(code, value()); }

void CSkinSlider::RedrawNow() { repaint(); }

void CSkinSlider::paintEvent(QPaintEvent*) {
    const SliderGeometry geometry = Geometry();
    thumbX_ = geometry.ThumbX(value());
    thumbY_ = height() / 2 - thumb_.height() / 2;
    QPainter painter(this);
    if (!channel_.isNull())
        painter.drawPixmap(rect(), channel_, channel_.rect());
    else
        painter.fillRect(rect(), palette().window());
    const int fillWidth = geometry.FillWidth(value());
    // The fill's columns are copied one to one, so a higher position uncovers more of the picture;
    // only its height is scaled.
    if (fillWidth > 0 && !fill_.isNull())
        painter.drawPixmap(QRect(0, 0, fillWidth, height()), fill_, QRect(0, 0, fillWidth, channel_.height()));
    const QPixmap& thumb = dragging_ ? dragThumb_ : hasFocus() ? focusThumb_ : thumb_;
    if (!thumb.isNull())
        painter.drawPixmap(thumbX_, thumbY_, thumb);
}

void CSkinSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || dragging_) {
        QAbstractSlider::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    // Collects whether any step of this drag changes the position, so that the release can decide
    // on the final notice.
    moved_ = false;
    setFocus(Qt::MouseFocusReason);
    if (SetPosFromPoint(qRound(event->position().x()))) {
        moved_ = true;
        NotifyParent(TB_THUMBTRACK);
    }
    RedrawNow();
}

void CSkinSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        QAbstractSlider::mouseMoveEvent(event);
        return;
    }
    if (SetPosFromPoint(qRound(event->position().x()))) {
        moved_ = true;
        NotifyParent(TB_THUMBTRACK);
        RedrawNow();
    }
}

void CSkinSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) {
        QAbstractSlider::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    if (SetPosFromPoint(qRound(event->position().x()))) {
        NotifyParent(TB_THUMBTRACK);
        moved_ = true;
    }
    // A drag that changed something ends with one TB_THUMBPOSITION after its TB_THUMBTRACK
    // notices; a click that leaves the position alone sends neither, yet VolumeChanged still
    // follows.
    if (moved_) {
        NotifyParent(TB_THUMBPOSITION);
        moved_ = false;
    }
    RedrawNow();
    emit VolumeChanged();
}

void CSkinSlider::keyPressEvent(QKeyEvent* event) {
    const KeyRule* rule = FindKeyRule(event->key());
    if (!rule) {
        // QAbstractSlider would act on some keys itself, so its handler is bypassed.
        QWidget::keyPressEvent(event);
        return;
    }
    const long long position = value();
    const long long lowest = minimum();
    // One past the end, as the limit for downward steps. With a range of 0 to 100, position 95 and
    // page step 10, min(101, 105) gives 101, which setValue brings to 100.
    const long long beyond = static_cast<long long>(maximum()) + 1;
    long long wanted = position;
    switch (rule->notice) {
    case TB_PAGEUP: wanted = std::max(lowest, position - pageStep()); break;
    case TB_PAGEDOWN: wanted = std::min(beyond, position + pageStep()); break;
    case TB_BOTTOM: wanted = beyond; break;
    case TB_TOP: wanted = lowest; break;
    case TB_LINEUP: wanted = std::max(lowest, position - singleStep()); break;
    case TB_LINEDOWN: wanted = std::min(beyond, position + singleStep()); break;
    default: break;
    }
    setValue(ClampToInt(wanted));  // the control keeps it within its range
    RedrawNow();
    // Sent for each handled key press, even at the end of the range where the position stays.
    NotifyParent(rule->notice);
}

void CSkinSlider::keyReleaseEvent(QKeyEvent* event) {
    if (!FindKeyRule(event->key())) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // A held key can produce repeated releases; only the real one ends the track.
    if (!event->isAutoRepeat())
        NotifyParent(TB_ENDTRACK);
}

}  // namespace media::skin
