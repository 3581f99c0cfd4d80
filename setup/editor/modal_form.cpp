#include "setup/editor/modal_form.h"

#include <QKeyEvent>

namespace setup {

ModalForm::ModalForm(QWidget* parent) : QDialog(parent) { setModal(true); }

void ModalForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace setup
