/*
 * Gives the editor's side windows a shared frame: a modal dialog with a tagged caption and an OK
 * and Cancel pair. A derived form calls AddOkCancel in its constructor and PlaceButtonsUnder once
 * its content has its final size, since the buttons are null before the first call and take their
 * places from the content's edges.
 */
#include "setup/editor/modal_form.h"

#include "setup/editor/controls.h"
#include "setup/editor/form_language.h"
#include "setup/editor/twips.h"

#include <QKeyEvent>
#include <QPushButton>

namespace setup {

namespace {
constexpr int kButtonWidth = 1320, kButtonHeight = 420, kButtonGap = 150;
constexpr int kOkText = 233, kCancelText = 234;
}  // namespace

ModalForm::ModalForm(const QString& name, const QString& caption, int captionTag, QWidget* parent) : QDialog(parent) {
    setModal(true);
    setObjectName(name);
    setWindowTitle(caption);
    SetCaptionTag(this, captionTag);
    setFont(FormFont(1033));
}

void ModalForm::keyPressEvent(QKeyEvent* event) {
    // QDialog's own handler would reject the dialog on Esc; accepting the event also keeps it from
    // the parent.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ModalForm::AddOkCancel(const QString& okName, const QString& cancelName) {
    ok_ = MakeButton(this, okName, QStringLiteral("OK"), kOkText, {0, 0, kButtonWidth, kButtonHeight});
    cancel_ = MakeButton(this, cancelName, QStringLiteral("Cancel"), kCancelText, {0, 0, kButtonWidth, kButtonHeight});
}

void ModalForm::PlaceButtonsUnder(const QWidget* content, int margin) {
    const QRect area = TwipsGeometry(content);
    // QRect's bottom and right are the last units inside, hence the + 1. With right at 6840,
    // Cancel starts at 5520 and OK at 6840 - 2640 - 150 = 4050.
    const int top = area.bottom() + 1 + kButtonGap;
    const int right = area.right() + 1;
    SetTwipsGeometry(cancel_, {right - kButtonWidth, top, kButtonWidth, kButtonHeight});
    SetTwipsGeometry(ok_, {right - 2 * kButtonWidth - kButtonGap, top, kButtonWidth, kButtonHeight});
    setFixedSize(TwipsToPixels(right + margin), TwipsToPixels(top + kButtonHeight + margin));
}

}  // namespace setup
