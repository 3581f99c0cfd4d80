#pragma once
// The look of the ordinary controls (edits, combo boxes, pickers, radio buttons) placed
// on the light body of a skinned dialog, matching the skin's pictures.
#include <QFont>
#include <QString>

class QWidget;

namespace media::skin {

// Gives a dialog's controls the skin's look and the skin's font.
void ApplyDialogControlStyle(QWidget* dialog);

// `font` made smaller a pixel at a time until `text` fits `width` pixels, but never below
// 7 pixels, the smallest size still legible: a text that does not fit even then is cut.
QFont FontToFit(QFont font, const QString& text, int width);

}  // namespace media::skin
