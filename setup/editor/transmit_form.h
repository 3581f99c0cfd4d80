#pragma once
// The modal progress window a transfer runs behind. Its closing, by the transfer or by the
// user, ends the transfer.
#include <QDialog>

class QProgressBar;

namespace setup {

class TransmitForm : public QDialog {
    Q_OBJECT
public:
    explicit TransmitForm(QWidget* parent = nullptr);

    // The bar's range is 0 to `maximum`; a value outside it is shown at the nearest end.
    void SetMaximum(int maximum);
    void SetValue(int value);
    QProgressBar* Progress() const { return progress_; }

private:
    QProgressBar* progress_;
};

}  // namespace setup
