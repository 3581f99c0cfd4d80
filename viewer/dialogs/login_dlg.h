#pragma once
// The program password asked before the multi-viewer's main window (CLoginDlg), and the
// dialog that changes it (CPasswordDlg). Plain dialogs laid out in dialog units.
#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;

namespace viewer {

// Dialog templates (their texts) and control ids.
constexpr int kLoginTemplate = 343;
constexpr int kPasswordTemplate = 344;
namespace login_ids {
constexpr int kPassword = 393, kLogin = 394, kModify = 395, kClose = 1019;
constexpr int kNewPassword = 398, kConfirmPassword = 399, kChange = 402, kCancel = 403;
constexpr int kCurrentLabel = 397, kNewLabel = 400, kConfirmLabel = 401;
}  // namespace login_ids
namespace login_messages {
constexpr int kWrongProgramPassword = 1091, kIncorrectPassword = 1092, kPasswordChanged = 1093;
constexpr int kPasswordNotStored = 1193;
}  // namespace login_messages

// A rectangle in dialog units of the dialogs' font, in pixels.
QRect DialogUnitsToPixels(int x, int y, int width, int height);

class CLoginDlg : public QDialog {
    Q_OBJECT
public:
    // `runMainWindow` runs the main window modally and returns when it has ended.
    explicit CLoginDlg(std::function<void()> runMainWindow, QWidget* parent = nullptr);
    ~CLoginDlg() override;

    // Login (and Enter): on a match the dialog hides, runs the main window and then
    // closes; otherwise message 1091 and the dialog stays with the text typed.
    void OnLogin();
    // Runs the change dialog, then loads the stored value again.
    void OnModify();
    // Whether the main window ran.
    bool MainWindowRan() const { return mainWindowRan_; }
    QLineEdit* PasswordEdit() const { return password_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> runMainWindow_;
    QString stored_;
    QLineEdit* password_ = nullptr;
    bool mainWindowRan_ = false;
};

class CPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPasswordDlg(QWidget* parent = nullptr);
    ~CPasswordDlg() override;

    // Change (and Enter): the current password must match and the new one equal its
    // confirmation (message 1092 otherwise); then it is stored, message 1093, and the
    // dialog closes.
    void OnChange();

    QLineEdit* CurrentEdit() const { return current_; }
    QLineEdit* NewEdit() const { return new_; }
    QLineEdit* ConfirmEdit() const { return confirm_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString stored_;
    QLineEdit* current_ = nullptr;
    QLineEdit* new_ = nullptr;
    QLineEdit* confirm_ = nullptr;
};

}  // namespace viewer
