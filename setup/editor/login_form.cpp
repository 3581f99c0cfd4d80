/*
 * Asks for the login values and checks them on OK. The three rows are created in both modes, and
 * serial mode hides the address and port. The values leave by two routes: the password goes into
 * the session when its box loses the focus and again on OK, while the address and port stay in the
 * form for the caller to read after acceptance. A refused value shows a message and leaves the
 * window open.
 */
#include "setup/editor/login_form.h"

#include "setup/editor/controls.h"
#include "setup/editor/form_language.h"
#include "setup/link/login_values.h"
#include "setup/link/message_ids.h"
#include "setup/link/value_helpers.h"

#include <QLabel>
#include <QPushButton>

namespace setup {

namespace {

constexpr int kLabelLeft = 240;
constexpr int kLabelWidth = 1320;
constexpr int kBoxLeft = 1680;
constexpr int kBoxWidth = 2640;
constexpr int kRowHeight = 330;
constexpr int kButtonWidth = 1215;
constexpr int kButtonHeight = 420;

// A row's label and box.
SetupTextBox* AddRow(QWidget* form, int index, const char* caption, int tag, const char* boxName, int top) {
    QLabel* label = MakeLabel(form, QString::fromUtf8(caption), tag, {kLabelLeft, top, kLabelWidth, kRowHeight});
    label->setObjectName(QStringLiteral("Label1"));
    // The three labels share one object name, so the index is what tells them apart when the
    // constructor looks for them.
    SetControlIndex(label, index);
    auto* box = new SetupTextBox(form);
    box->setObjectName(QLatin1String(boxName));
    SetTwipsGeometry(box, {kBoxLeft, top, kBoxWidth, kRowHeight});
    return box;
}

}  // namespace

LoginForm::LoginForm(KovantSession& session, bool networkMode, QWidget* parent)
    : QDialog(parent), session_(session), networkMode_(networkMode) {
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("Login"));
    setFont(FormFont(1033));

    // Network mode shows the address and port above the password; serial mode asks for
    // the password alone, everything moved up.
    const int passwordTop = networkMode ? 1200 : 360;
    const int buttonTop = networkMode ? 1800 : 960;
    addressBox_ = AddRow(this, 1, "DVR Address", 288, "txtAddress", 360);
    portBox_ = AddRow(this, 2, "Port", 191, "txtPort", 780);
    // In serial mode this row has the same top, 360, as the hidden address row.
    password_ = AddRow(this, 0, "Password", 168, "txtPassword", passwordTop);
    for (QWidget* control : {static_cast<QWidget*>(addressBox_), static_cast<QWidget*>(portBox_)}) {
        control->setVisible(networkMode);
        // The result is used without a null check, so the numbers 1 and 2 must match the indexes
        // given to AddRow above.
        FindIndexed<QLabel>(this, QStringLiteral("Label1"), control == addressBox_ ? 1 : 2)->setVisible(networkMode);
    }

    // Six characters are the width of the session's login password.
    password_->SetInputLimit(6);
    password_->SetMasked(true);
    password_->SetKeyFilter(IsNameKey);
    addressBox_->SetInputLimit(30);
    // Five digits, so that every port a DVR may use can be typed.
    portBox_->SetInputLimit(5);
    // Digits alone do not make a port: 99999 can still be typed, so OK passes the text through
    // ParseDvrPort.
    portBox_->SetKeyFilter(IsDigitKey);

    QPushButton* ok = MakeButton(this, QStringLiteral("cmd_ok"), QStringLiteral("OK"), 233,
                                 {960, buttonTop, kButtonWidth, kButtonHeight});
    QPushButton* cancel = MakeButton(this, QStringLiteral("cmd_cancel"), QStringLiteral("Cancel"), 0,
                                     {2400, buttonTop, kButtonWidth, kButtonHeight});
    // Enter reaches OK through PreviewEnterKey, even while Cancel has the focus, so the dialog's
    // own default button handling is switched off.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &LoginForm::cmd_ok_Click);
    connect(cancel, &QPushButton::clicked, this, &LoginForm::cmd_cancel_Click);
    connect(password_, &SetupTextBox::lostFocus, this, [this] { StorePassword(); });

    // In serial mode the two hidden boxes are left out of the tab chain.
    if (networkMode) {
        setTabOrder(addressBox_, portBox_);
        setTabOrder(portBox_, password_);
    }
    setTabOrder(password_, ok);
    setTabOrder(ok, cancel);
    setFixedSize(TwipsToPixels(kWidth), TwipsToPixels(networkMode ? kNetworkHeight : kSerialHeight));
    if (session_.program.languageLibraryLoaded)
        ApplyLanguageToForm(session_.program.languageId, this);
    PreviewEnterKey(this, [this] { cmd_ok_Click(); });
    (networkMode ? addressBox_ : password_)->setFocus();
}

void LoginForm::StorePassword() {
    std::string password = password_->text().toStdString();
    // Shorter passwords are filled with NULs and longer ones cut: "abc" becomes those three bytes
    // and three NULs. The count is in UTF-8 bytes, so a character outside ASCII takes more than
    // one of the six.
    password.resize(6, '\0');
    session_.loginPassword = std::move(password);
}

void LoginForm::Refuse(int messageId, SetupTextBox* box) {
    ShowLanguageMessage(messageId, session_.program.languageId);
    // The focus moves after the message, so the user lands in the box that needs correcting.
    box->setFocus();
}

void LoginForm::cmd_ok_Click() {
    // Enter does not take the focus from the password box, so it is stored here as well. It stays
    // in the session even if the address or port is then refused or the window is cancelled.
    StorePassword();
    if (networkMode_) {
        const QString typed = addressBox_->text();
        const QString address = typed.trimmed();
        if (address.isEmpty()) {
            Refuse(msg::kEmptyDvrAddress, addressBox_);
            return;
        }
        // The address becomes part of the request's URL: only a host name or an IPv4
        // address may go there.
        if (!IsDvrAddress(address.toStdString())) {
            Refuse(msg::kBadDvrAddress, addressBox_);
            return;
        }
        const auto port = ParseDvrPort(portBox_->text().toStdString());
        if (!port) {
            Refuse(msg::kBadDvrPort, portBox_);
            return;
        }
        // Both are set together once the checks have passed, so a refused attempt leaves the
        // earlier values in place.
        address_ = typed;
        port_ = *port;
    }
    accept();
}

void LoginForm::cmd_cancel_Click() { reject(); }

}  // namespace setup
