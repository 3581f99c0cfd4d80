#pragma once
// The look of the ordinary controls (edits, combo boxes, pickers, radio buttons) placed
// on the light body of a skinned dialog, matching the skin's pictures.
#include <QString>

class QWidget;

namespace media::skin {

// Gives a dialog's controls the skin's look and the skin's font.
void ApplyDialogControlStyle(QWidget* dialog);

}  // namespace media::skin
