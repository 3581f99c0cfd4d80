#pragma once
// The side windows of Kovant's editor (schedule, motion zones, e-mail addresses): modal,
// and none has a cancel key. Esc is left to the control that has the focus and never
// closes the window; closing it from its frame is the same as Cancel.
#include <QDialog>

class QKeyEvent;
class QPushButton;

namespace setup {

class ModalForm : public QDialog {
    Q_OBJECT
public:
    // `captionTag`: the language string of the window's caption.
    ModalForm(const QString& name, const QString& caption, int captionTag, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

    // The OK and Cancel buttons of the grid windows, with their design names.
    void AddOkCancel(const QString& okName, const QString& cancelName);
    // Puts them under `content`, flush with its right edge, and fits the window around
    // `content` and the buttons with `margin` twips to spare.
    void PlaceButtonsUnder(const QWidget* content, int margin);

    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace setup
