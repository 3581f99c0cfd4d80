#pragma once
// The main window's link to the DVR: the Communication menu (Network, Com1-Com4), the
// serial port reopened at start-up, and Read From DVR / Write To DVR with their login and
// progress windows. The transfer itself runs in TransferDriver; this class gives it its
// windows and messages.
#include "setup/editor/kovant_session.h"
#include "setup/editor/main_form.h"
#include "setup/editor/transmit_form.h"
#include "setup/link/http_link.h"
#include "setup/link/serial_link.h"
#include "setup/link/transfer_driver.h"

#include <QObject>
#include <QPointer>

#include <array>

namespace setup {

class TransferCommands : public QObject, private TransferUi {
    Q_OBJECT
public:
    explicit TransferCommands(KovantSession& session, TransferIntervals intervals = {}, QObject* parent = nullptr);
    ~TransferCommands() override;

    // The main window's hooks: the serial port reopened at start-up and the two transfer
    // commands; the other hooks of `base` are kept.
    MainForm::Hooks Hooks(MainForm::Hooks base = {});
    // Makes the Communication menu work on `form` (call once the window is built).
    void Attach(MainForm& form);

    // The Communication menu.
    void Menu_Com_Click(int port);
    void Menu_Network_Click();
    // Start-up in serial mode: the port and line settings used last time.
    void RestoreSerialPort();

    // The two commands, once the visible tab has been checked.
    void ReadFromDvr();
    void WriteToDvr();

    SerialLink& Serial() { return serial_; }
    HttpLink& Http() { return http_; }
    TransferDriver& Driver() { return driver_; }
    // The progress window while it is shown.
    TransmitForm* Progress() const { return progress_; }

private:
    bool NetworkMode() const;
    // Shows the login; false when it was cancelled or closed.
    bool Login();
    void Transfer(TransferKind kind);
    void SetPortPanels(bool open, int port);
    void ApplyCheckMarks();
    QAction* Item(const QString& name) const;

    // TransferUi.
    void OpenProgress(int captionId, int maximum) override;
    void SetProgress(int value) override;
    void CloseProgress() override;
    void ShowMessageId(int id) override;
    void ShowPacketProblem(int packetNumber) override;
    void ShowText(const QString& text) override;
    bool AskRetry() override;
    void SwitchLayout(SettingsLayout layout) override;
    void ShowRecord() override;

    KovantSession& session_;
    MainForm* form_ = nullptr;
    SerialLink serial_;
    HttpLink http_;
    TransferDriver driver_;
    QPointer<TransmitForm> progress_;
    // The check marks of Com1-Com4 and Network, kept here: a checkable item flips its own
    // mark when chosen, before its handler decides.
    std::array<bool, 5> comChecked_{};
    bool networkChecked_ = false;
};

}  // namespace setup
