/*
 * Asks for the program password before the main window runs, and lets the user change it. Each
 * dialog loads the stored value when it is built and compares typed text with that copy, so
 * CLoginDlg has to load it again after the change dialog has run. A successful login hides the
 * dialog, runs the main window inside OnLogin and sets the dialog's result only after that call
 * returns. The helpers at the top build the controls from template texts and dialog units.
 */
#include "viewer/dialogs/login_dlg.h"

#include "media/skin/skin_resources.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"
#include "viewer/dialogs/program_password.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace viewer {

namespace {

// Horizontal and vertical dialog base units of the dialogs' 8-point font: a dialog unit
// is a quarter of the average character width and an eighth of the character height.
constexpr int kBaseUnitX = 6, kBaseUnitY = 13;

template <typename Widget>
Widget* Placed(Widget* widget, int id, int x, int y, int width, int height) {
    widget->setObjectName(QString::number(id));
    widget->setGeometry(DialogUnitsToPixels(x, y, width, height));
    return widget;
}

QLineEdit* MakePasswordEdit(QWidget* parent, int id, int x, int y, int width, int height) {
    auto* edit = Placed(new QLineEdit(parent), id, x, y, width, height);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kProgramPasswordMaxLength);
    return edit;
}

QPushButton* Button(QWidget* parent, const QHash<int, QString>& texts, int id, int x, int y, int width, int height) {
    auto* button = Placed(new QPushButton(texts.value(id), parent), id, x, y, width, height);
    // Without auto-default, Enter on a focused button is not taken as a click but goes on to the
    // dialog's keyPressEvent, which runs the login or the change.
    button->setAutoDefault(false);
    return button;
}

// Both dialogs have no system menu and no close box; Esc does nothing.
void PrepareWindow(QDialog* dialog, const QHash<int, QString>& texts, int width, int height) {
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setWindowTitle(texts.value(0));
    dialog->setFixedSize(DialogUnitsToPixels(0, 0, width, height).size());
}

bool IsEnter(const QKeyEvent* event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

}  // namespace

QRect DialogUnitsToPixels(int x, int y, int width, int height) {
    // Adding half the divisor rounds to the nearest pixel for sizes of zero or more: the login
    // dialog's width of 109 units gives (654 + 2) / 4 = 164, its height of 50 gives (650 + 4) / 8
    // = 81.
    auto px = [](int units) { return (units * kBaseUnitX + 2) / 4; };
    auto py = [](int units) { return (units * kBaseUnitY + 4) / 8; };
    return QRect(px(x), py(y), px(width), py(height));
}

CLoginDlg::CLoginDlg(std::function<void()> runMainWindow, QWidget* parent)
    : QDialog(parent), runMainWindow_(std::move(runMainWindow)) {
    namespace ids = login_ids;
    const auto texts = media::skin::LoadDialogTexts(kLoginTemplate);
    PrepareWindow(this, texts, 109, 50);
    password_ = MakePasswordEdit(this, ids::kPassword, 5, 5, 50, 15);
    connect(Button(this, texts, ids::kLogin, 60, 5, 45, 15), &QPushButton::clicked, this, &CLoginDlg::OnLogin);
    connect(Button(this, texts, ids::kModify, 5, 25, 50, 20), &QPushButton::clicked, this, &CLoginDlg::OnModify);
    connect(Button(this, texts, ids::kClose, 60, 25, 45, 20), &QPushButton::clicked, this, &QDialog::reject);
    // This load can also write the setting: when no password is stored, the initial one is put
    // there.
    stored_ = LoadProgramPassword();
}

CLoginDlg::~CLoginDlg() = default;

void CLoginDlg::OnLogin() {
    const QString entered = password_->text().left(kProgramPasswordMaxLength);
    // The typed text stays in the field after a mismatch, so the user can correct it.
    if (!MatchesStoredPassword(entered, stored_)) {
        platform::ShowMessage(platform::LoadString(login_messages::kWrongProgramPassword));
        return;
    }
    // An old clear value opens the viewer once; from now on only its one-way form is kept.
    if (FormOfStoredPassword(stored_) == StoredPasswordForm::OldClear && StoreProgramPassword(entered))
        stored_ = LoadProgramPassword();
    // The hidden dialog lives on while the main window runs, so the typed password is removed from
    // its field first.
    password_->clear();
    hide();
    // Set before the call, so it already reads true while the main window is running.
    mainWindowRan_ = true;
    if (runMainWindow_)
        runMainWindow_();
    done(QDialog::Accepted);
}

void CLoginDlg::OnModify() {
    {
        CPasswordDlg change(this);
        change.exec();
    }
    // Loaded whatever the outcome of the change dialog. If the password was emptied there, this
    // puts the initial password in force again.
    stored_ = LoadProgramPassword();
}

// Esc is swallowed, since QDialog would take it as a reject and close the dialog.
void CLoginDlg::keyPressEvent(QKeyEvent* event) {
    if (IsEnter(event))
        OnLogin();
    else if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}

CPasswordDlg::CPasswordDlg(QWidget* parent) : QDialog(parent) {
    namespace ids = login_ids;
    const auto texts = media::skin::LoadDialogTexts(kPasswordTemplate);
    PrepareWindow(this, texts, 104, 111);
    // The label rows are 25 units apart, like the edits below, and each label starts 2 units above
    // its edit (3 and 5, 28 and 30, 53 and 55).
    for (auto [id, y] : {std::pair{ids::kCurrentLabel, 3}, {ids::kNewLabel, 28}, {ids::kConfirmLabel, 53}}) {
        auto* label = Placed(new QLabel(texts.value(id), this), id, 0, y, 40, 20);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    current_ = MakePasswordEdit(this, ids::kPassword, 45, 5, 55, 15);
    new_ = MakePasswordEdit(this, ids::kNewPassword, 45, 30, 55, 15);
    confirm_ = MakePasswordEdit(this, ids::kConfirmPassword, 45, 55, 55, 15);
    connect(Button(this, texts, ids::kChange, 5, 80, 45, 25), &QPushButton::clicked, this, &CPasswordDlg::OnChange);
    connect(Button(this, texts, ids::kCancel, 55, 80, 45, 25), &QPushButton::clicked, this, &QDialog::reject);
    stored_ = LoadProgramPassword();
}

CPasswordDlg::~CPasswordDlg() = default;

void CPasswordDlg::OnChange() {
    const QString newPassword = new_->text();
    // A wrong current password and a wrong confirmation give the same message. Two empty new
    // fields pass as equal and store an empty value, which means that no password is set.
    if (!MatchesStoredPassword(current_->text(), stored_) || newPassword != confirm_->text()) {
        platform::ShowMessage(platform::LoadString(login_messages::kIncorrectPassword));
        return;
    }
    // On failure the dialog stays open with its fields unchanged, so the user can try again.
    if (!StoreProgramPassword(newPassword)) {
        platform::ShowMessage(platform::LoadString(login_messages::kPasswordNotStored));
        return;
    }
    platform::ShowMessage(platform::LoadString(login_messages::kPasswordChanged));
    accept();
}

void CPasswordDlg::keyPressEvent(QKeyEvent* event) {
    if (IsEnter(event))
        OnChange();
    else if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}

}  // namespace viewer
