#pragma once
// The DVR login asked before every transfer: the password always, the DVR's address and
// port in network mode. The password goes only into the session's login password (sent
// in the start frames): it is shown as "*", never stored in the settings or logged.
#include "setup/editor/kovant_session.h"

#include <QDialog>
#include <QString>

namespace setup {

class SetupTextBox;

class LoginForm : public QDialog {
    Q_OBJECT
public:
    // Window heights and row tops in twips, by mode.
    static constexpr int kWidth = 4620;
    static constexpr int kNetworkHeight = 2820;
    static constexpr int kSerialHeight = 1920;

    LoginForm(KovantSession& session, bool networkMode, QWidget* parent = nullptr);

    void cmd_ok_Click();
    void cmd_cancel_Click();

    // OK was pressed and the values passed their checks.
    bool LoginAccepted() const { return result() == QDialog::Accepted; }
    // The address as typed (network mode), and the port (80 for an empty box).
    const QString& LoginAddress() const { return address_; }
    int LoginPort() const { return port_; }

private:
    void StorePassword();
    void Refuse(int messageId, SetupTextBox* box);

    KovantSession& session_;
    bool networkMode_;
    SetupTextBox* password_;
    SetupTextBox* addressBox_;
    SetupTextBox* portBox_;
    QString address_;
    int port_ = 80;
};

}  // namespace setup
