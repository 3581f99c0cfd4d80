/*
 * Draws the zoom drag's rectangle from an overlay widget kept at the size of its parent window.
 * Start, MoveTo and Stop change two corners and a shown flag, then repaint or hide the widget.
 * paintEvent orders the corners into a rectangle, splits its outline into strips and inverts the
 * pixels under them.
 */
#include "media/display/zoom_band.h"

#include <QPainter>

#include <algorithm>

namespace media {

CZoomBand::CZoomBand(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("zoom-band"));
    hide();
}

void CZoomBand::Start(QWidget* window, QPoint corner) {
    // Changing the parent hides a widget, so show() has to come after this.
    if (window != nullptr && window != parentWidget())
        setParent(window);
    start_ = end_ = corner;
    shown_ = true;
    Cover();
    show();
    raise();
    update();
}

void CZoomBand::MoveTo(QPoint corner) {
    if (!shown_ || corner == end_)
        return;
    end_ = corner;
    Cover();
    // The whole window repaints: the old band goes with the picture drawn again under it.
    update();
}

void CZoomBand::Stop() {
    if (!shown_)
        return;
    shown_ = false;
    hide();
}

QRect CZoomBand::Band() const {
    // This constructor includes both corners: a press at (10, 10) and a pointer at (4, 12) give 7
    // x 3 pixels.
    return QRect(QPoint(std::min(start_.x(), end_.x()), std::min(start_.y(), end_.y())),
                 QPoint(std::max(start_.x(), end_.x()), std::max(start_.y(), end_.y())));
}

void CZoomBand::Cover() {
    if (parentWidget() != nullptr && geometry() != parentWidget()->rect())
        setGeometry(parentWidget()->rect());
}

// A pixel listed twice would be inverted back, so the sides skip the corner rows: 5 x 4 gives 5 +
// 5 + 2 + 2 = 14 pixels.
std::vector<QRect> CZoomBand::OutlineOf(const QRect& band) {
    if (band.isEmpty())
        return {};
    std::vector<QRect> parts = {QRect(band.left(), band.top(), band.width(), 1)};
    if (band.height() > 1)
        parts.emplace_back(band.left(), band.bottom(), band.width(), 1);
    if (band.height() > 2) {
        parts.emplace_back(band.left(), band.top() + 1, 1, band.height() - 2);
        if (band.width() > 1)
            parts.emplace_back(band.right(), band.top() + 1, 1, band.height() - 2);
    }
    return parts;
}

void CZoomBand::paintEvent(QPaintEvent*) {
    if (!shown_)
        return;
    QPainter painter(this);
    // Not the destination: the source colour does not count.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    for (const QRect& part : OutlineOf(Band()))
        painter.fillRect(part, Qt::white);
}

}  // namespace media
