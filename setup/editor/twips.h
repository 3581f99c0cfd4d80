#pragma once
// Window geometry in twips (1/1440 inch), the unit the forms are designed in, at 15 twips
// per pixel. Each placed widget remembers its geometry in twips, so that centring and
// other arithmetic in twips stays exact where a size is not a whole number of pixels.
#include <QRect>

class QWidget;

namespace setup {

inline constexpr int kTwipsPerPixel = 15;

// The nearest whole pixel.
constexpr int TwipsToPixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

// left, top, width, height in twips.
using TwipsRect = QRect;

void SetTwipsGeometry(QWidget* widget, const TwipsRect& twips);
// What SetTwipsGeometry set; the pixel geometry in twips for a widget never placed so.
TwipsRect TwipsGeometry(const QWidget* widget);
void SetTwipsTop(QWidget* widget, int top);
void SetTwipsHeight(QWidget* widget, int height);
void SetTwipsTopLeft(QWidget* widget, int left, int top);

}  // namespace setup
