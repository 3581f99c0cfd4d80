/*
 * Stores a widget's twips rectangle as a dynamic property beside its rounded pixel geometry; the
 * setters for single values read it, change it and place the widget again.
 */
#include "setup/editor/twips.h"

#include <QVariant>
#include <QWidget>

namespace setup {

namespace {
constexpr char kTwipsProperty[] = "twipsGeometry";
}

void SetTwipsGeometry(QWidget* widget, const TwipsRect& twips) {
    // Keeps the value lost in rounding: 100 twips become 7 pixels, which would read back as 105.
    widget->setProperty(kTwipsProperty, twips);
    widget->setGeometry(TwipsToPixels(twips.left()), TwipsToPixels(twips.top()), TwipsToPixels(twips.width()),
                        TwipsToPixels(twips.height()));
}

TwipsRect TwipsGeometry(const QWidget* widget) {
    const QVariant stored = widget->property(kTwipsProperty);
    if (stored.isValid())
        return stored.toRect();
    const QRect px = widget->geometry();
    return {px.x() * kTwipsPerPixel, px.y() * kTwipsPerPixel, px.width() * kTwipsPerPixel,
            px.height() * kTwipsPerPixel};
}

void SetTwipsTop(QWidget* widget, int top) {
    TwipsRect twips = TwipsGeometry(widget);
    // moveTop keeps the height; setTop would move only the upper edge and change it.
    twips.moveTop(top);
    SetTwipsGeometry(widget, twips);
}

void SetTwipsHeight(QWidget* widget, int height) {
    TwipsRect twips = TwipsGeometry(widget);
    twips.setHeight(height);
    SetTwipsGeometry(widget, twips);
}

void SetTwipsTopLeft(QWidget* widget, int left, int top) {
    TwipsRect twips = TwipsGeometry(widget);
    twips.moveTo(left, top);
    SetTwipsGeometry(widget, twips);
}

}  // namespace setup
