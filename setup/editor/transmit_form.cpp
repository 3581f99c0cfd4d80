/*
 * Builds a fixed-size window around one progress bar and keeps its range and value within bounds.
 */
#include "setup/editor/transmit_form.h"

#include "setup/editor/controls.h"
#include "setup/editor/form_language.h"

#include <QProgressBar>

#include <algorithm>

namespace setup {

TransmitForm::TransmitForm(QWidget* parent) : QDialog(parent), progress_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("TransmitForm"));
    setWindowTitle(QStringLiteral("Read from DVR"));
    SetCaptionTag(this, 245);
    setFont(FormFont(1033));
    progress_->setObjectName(QStringLiteral("Progress"));
    progress_->setMinimum(0);
    progress_->setTextVisible(false);
    SetTwipsGeometry(progress_, {240, 300, 4320, 330});
    setFixedSize(TwipsToPixels(4800), TwipsToPixels(930));
}

// Call it before SetValue, which clamps to this maximum. A negative count becomes 0, so the range
// never turns upside down.
void TransmitForm::SetMaximum(int maximum) { progress_->setMaximum(std::max(maximum, 0)); }

void TransmitForm::SetValue(int value) {
    // QProgressBar ignores a value outside its range, so without the clamp an overshoot would
    // leave the bar short of its end.
    progress_->setValue(std::clamp(value, progress_->minimum(), progress_->maximum()));
}

}  // namespace setup
