#pragma once
// The side windows of Kovant's editor (schedule, motion zones, e-mail addresses): modal,
// and none has a cancel key. Esc is left to the control that has the focus and never
// closes the window; closing it from its frame is the same as Cancel.
#include <QDialog>

class QKeyEvent;

namespace setup {

class ModalForm : public QDialog {
    Q_OBJECT
public:
    explicit ModalForm(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace setup
