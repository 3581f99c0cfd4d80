/*
 * Connects the main window's menu and transfer commands to the serial and HTTP links. A command
 * passes through Transfer, which asks for the login, picks the link from the Network check mark
 * and starts the driver; the driver then calls back through the TransferUi methods for progress,
 * questions and messages. form_ must be set, by Attach or by one of the hooks, before a method
 * that touches the window runs. The session supplies the language, model and password, and the
 * port choice is also written to the program settings for the next start.
 */
#include "setup/editor/transfer_commands.h"

#include "setup/editor/form_language.h"
#include "setup/editor/login_form.h"
#include "setup/editor/transmit_form.h"
#include "setup/link/message_ids.h"
#include "setup/link/program_settings.h"

#include "platform/message_box.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace setup {

namespace {

// These names are used both to write the settings and to read them back at start-up, so a change
// here loses the values already saved.
const QString kCommunicationSection = QStringLiteral("Communication");
const QString kPropertiesSection = QStringLiteral("Properties");
const QString kValueKey = QStringLiteral("Value");
const QString kCommPortKey = QStringLiteral("CommPort");
const QString kSettingsKey = QStringLiteral("Settings");
// Display text only; the line settings applied to the port come from the stored Settings value.
const QString kSerialLineText = QStringLiteral("9600 8-N-1");

QString ComItemName(int port) { return QStringLiteral("Menu_Com%1").arg(port); }

// The status bar's port icon: a lamp, lit while a port is open.
QPixmap PortIcon(bool on) {
    QPixmap icon(14, 14);
    // A new QPixmap has undefined contents, so the area around the circle must be cleared first.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(on ? QColor(0, 192, 0) : QColor(160, 160, 160));
    painter.drawEllipse(1, 1, 12, 12);
    return icon;
}

bool IsSerialModel(const std::string& model) { return model == "4CH DVR" || model == "1CH DVR"; }

}  // namespace

// Members are built in the order they are declared, so serial_ and http_ must stay ahead of
// driver_, which receives both here.
TransferCommands::TransferCommands(KovantSession& session, TransferIntervals intervals, QObject* parent)
    : QObject(parent), session_(session), serial_(this), http_(this),
      driver_(session.record, serial_, http_, *this, intervals, this) {}

TransferCommands::~TransferCommands() = default;

// The lambdas capture this object, so it must outlive any window that can still call them. Each
// one sets form_ first, because a hook may run before Attach.
MainForm::Hooks TransferCommands::Hooks(MainForm::Hooks base) {
    base.restoreSerialPort = [this](MainForm& form) {
        form_ = &form;
        RestoreSerialPort();
    };
    base.transfer = [this](MainForm& form, TransferDirection direction) {
        form_ = &form;
        if (direction == TransferDirection::ReadFromDvr)
            ReadFromDvr();
        else
            WriteToDvr();
    };
    return base;
}

// Copies the current check marks before connecting the items, so that a refused choice can be put
// back. Call it once per window: a second call would connect the items again, and one click would
// then run its handler twice.
void TransferCommands::Attach(MainForm& form) {
    form_ = &form;
    networkChecked_ = Item(QStringLiteral("Menu_Network"))->isChecked();
    for (int port = 1; port <= 4; ++port)
        comChecked_[port] = Item(ComItemName(port))->isChecked();
    QAction* network = Item(QStringLiteral("Menu_Network"));
    network->setEnabled(true);
    connect(network, &QAction::triggered, this, [this] { Menu_Network_Click(); });
    // The port number is the index into comChecked_, so element 0 stays unused.
    for (int port = 1; port <= 4; ++port) {
        QAction* item = Item(ComItemName(port));
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this, port] { Menu_Com_Click(port); });
    }
}

QAction* TransferCommands::Item(const QString& name) const { return form_->MenuItem(name); }

// Overwrites the marks Qt has just flipped with the ones kept here. setChecked does not emit
// triggered, so the click handlers do not run again.
void TransferCommands::ApplyCheckMarks() {
    Item(QStringLiteral("Menu_Network"))->setChecked(networkChecked_);
    for (int port = 1; port <= 4; ++port)
        Item(ComItemName(port))->setChecked(comChecked_[port]);
}

// The port matters only when open is true. A port outside 1 to 4 lights the lamp but leaves the
// Comport text as it was.
void TransferCommands::SetPortPanels(bool open, int port) {
    QLabel* status = form_->StatusPanel(QStringLiteral("status"));
    status->setPixmap(PortIcon(open));
    status->setProperty("icon", open ? QStringLiteral("ON") : QStringLiteral("OFF"));
    if (!open)
        form_->StatusPanel(QStringLiteral("Comport"))->clear();
    else if (port >= 1 && port <= 4)
        form_->StatusPanel(QStringLiteral("Comport"))->setText(QStringLiteral("Com %1").arg(port));
}

// Opens COM<port>; when it cannot be opened, the port used before is opened again and
// everything stays as it was.
void TransferCommands::Menu_Com_Click(int port) {
    platform::SerialPort& serial = serial_.Port();
    // Must be read before Close; 0 stands for no port to go back to.
    const int old = serial.IsOpen() ? serial.PortNumber() : 0;
    serial.Close();
    if (serial.Open(port)) {
        // Marks, mode and stored settings change only after the port has opened, so a failure
        // leaves the previous choice in force for the next start too.
        comChecked_.fill(false);
        comChecked_[port] = true;
        session_.communicationMode = 1;
        WriteProgramSetting(kCommunicationSection, kValueKey, QStringLiteral("1"));
        WriteProgramSetting(kPropertiesSection, kCommPortKey, QString::number(port));
        SetPortPanels(true, port);
        if (IsSerialModel(session_.program.modelName))
            form_->StatusPanel(QStringLiteral("Setup"))->setText(kSerialLineText);
    } else {
        const std::int32_t language = session_.program.languageId;
        platform::ShowMessage(MessageText(msg::kComPortOpenFailed[port - 1], language),
                              MessageText(msg::kSerialPortTitle, language), platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning);
        if (old > 0)
            serial.Open(old);
    }
    // Tested after the attempt to reopen, so it reflects the final state. With Com1 open and Com3
    // refused, Com1 is opened again and the lamp stays lit. Coming from network mode nothing is
    // reopened, so the Network mark stays and the panels show a closed port.
    if (serial.IsOpen())
        networkChecked_ = false;
    else
        SetPortPanels(false, 0);
    // Needed after a failure too: Qt has already flipped the mark of the item that was clicked,
    // and this puts it back.
    ApplyCheckMarks();
}

// Closes an open serial port first, so the port is released while the network is in use. Choosing
// Network when it is already checked would make Qt clear the mark; setting networkChecked_ and
// applying the marks keeps it on.
void TransferCommands::Menu_Network_Click() {
    if (serial_.Port().IsOpen()) {
        serial_.Port().Close();
        SetPortPanels(false, 0);
        comChecked_.fill(false);
    }
    session_.communicationMode = 0;
    WriteProgramSetting(kCommunicationSection, kValueKey, QStringLiteral("0"));
    networkChecked_ = true;
    ApplyCheckMarks();
    form_->StatusPanel(QStringLiteral("Setup"))
        ->setText(session_.program.languageId == 3082 ? QStringLiteral("Red") : QStringLiteral("Network"));
}

void TransferCommands::RestoreSerialPort() {
    platform::SerialPort& serial = serial_.Port();
    const QString settings = ReadProgramSetting(kPropertiesSection, kSettingsKey).value_or(QString());
    // The line settings are applied before the port is opened. If they are rejected, the message
    // is shown and the port, marks and panels are left alone.
    if (!settings.isEmpty()) {
        QString error;
        if (!serial.SetSettings(settings, &error)) {
            platform::ShowMessage(error, kProgramTitle, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
            return;
        }
    }
    const QString stored = ReadProgramSetting(kPropertiesSection, kCommPortKey).value_or(QString());
    // With nothing stored, Com1 is tried.
    int port = 1;
    bool usable = true;
    if (!stored.isEmpty()) {
        bool isNumber = false;
        const int number = stored.toInt(&isNumber);
        // Text that is no number, and numbers below 1 such as "0", are unusable, so Open is never
        // tried with them.
        if (isNumber && number >= 1)
            port = number;
        else
            usable = false;  // not a port: as if it could not be opened
    }
    // A port that is already open is kept and not opened a second time.
    if (usable && !serial.IsOpen())
        usable = serial.Open(port);
    if (usable) {
        // A stored port such as 7 can be opened although the menu has no item for it; the marks
        // then stay as they are.
        if (port >= 1 && port <= 4) {
            comChecked_.fill(false);
            comChecked_[port] = true;
            for (int n = 1; n <= 4; ++n)
                Item(ComItemName(n))->setChecked(n == port);
        }
        // Also saves the default, so a first start that opens Com1 has a stored port from then on.
        WriteProgramSetting(kPropertiesSection, kCommPortKey, QString::number(port));
        SetPortPanels(true, port);
    } else {
        // With no port stored there was no last time: the default port that fails to open
        // is not reported as the one used last time.
        if (!stored.isEmpty()) {
            const std::int32_t language = session_.program.languageId;
            platform::ShowMessage(MessageText(msg::kReopenFailedBefore, language) + QString::number(port) +
                                      MessageText(msg::kReopenFailedAfter, language),
                                  MessageText(msg::kSerialPortTitle, language), platform::MessageButtons::Ok,
                                  platform::MessageIcon::Warning);
        }
        SetPortPanels(false, 0);
    }
}

// Reads the menu item itself, so the mark the user sees decides which link is used.
bool TransferCommands::NetworkMode() const { return Item(QStringLiteral("Menu_Network"))->isChecked(); }

// The answer comes from LoginAccepted and not from the result of exec. In network mode the address
// and port typed in the login become the HTTP target, so this must run before the driver starts.
bool TransferCommands::Login() {
    LoginForm login(session_, NetworkMode(), form_);
    login.exec();
    if (!login.LoginAccepted())
        return false;
    if (NetworkMode())
        http_.SetTarget(login.LoginAddress().trimmed(), login.LoginPort());
    return true;
}

void TransferCommands::ReadFromDvr() { Transfer(TransferKind::Read); }

void TransferCommands::WriteToDvr() {
    // Cleared at each write command, before the login, so a flag set during an earlier write does
    // not carry over.
    driver_.Engine().ClearLanguageConfirmed();
    Transfer(TransferKind::Write);
}

void TransferCommands::Transfer(TransferKind kind) {
    // Busy is tested first, so no login window appears while a transfer is running.
    if (driver_.Engine().Busy() || !Login())
        return;
    const TransferLink link = NetworkMode() ? TransferLink::Network : TransferLink::Serial;
    // In serial mode the closed port is reported only after the login has been accepted.
    if (link == TransferLink::Serial && !serial_.Port().IsOpen()) {
        ShowMessageId(msg::kSerialPortClosed);
        return;
    }
    if (kind == TransferKind::Read)
        driver_.Read(link, session_.program.modelName, session_.loginPassword);
    else
        driver_.Write(link, session_.program.modelName, session_.loginPassword);
}

// Blocks in exec until the window closes, while the driver's work goes on in the nested event
// loop. The window lives on the stack, so progress_ is valid only during this call.
void TransferCommands::OpenProgress(int captionId, int maximum) {
    TransmitForm window(form_);
    if (session_.program.languageLibraryLoaded)
        ApplyLanguageToForm(session_.program.languageId, &window);
    // Set after the language has been applied, so the caption chosen by the driver is the one that
    // remains.
    window.setWindowTitle(MessageText(captionId, session_.program.languageId));
    window.SetMaximum(maximum);
    progress_ = &window;
    // finished is emitted both when CloseProgress accepts the window and when the user closes it,
    // so the driver hears of the closing either way.
    connect(&window, &QDialog::finished, this, [this] { driver_.ProgressClosed(); });
    window.exec();
    progress_ = nullptr;
}

void TransferCommands::SetProgress(int value) {
    if (progress_)
        progress_->SetValue(value);
}

// accept emits finished, so the driver's ProgressClosed runs before this returns. The visibility
// test keeps a window that is already closed from being finished twice.
void TransferCommands::CloseProgress() {
    if (progress_ && progress_->isVisible())
        progress_->accept();
}

void TransferCommands::ShowMessageId(int id) { ShowLanguageMessage(id, session_.program.languageId); }

void TransferCommands::ShowPacketProblem(int packetNumber) {
    const std::int32_t language = session_.program.languageId;
    // The number goes between two message texts, so each language can place it within its own
    // sentence.
    ShowProgramMessage(MessageText(msg::kPacketDamagedBefore, language) + QString::number(packetNumber) +
                       MessageText(msg::kPacketDamagedAfter, language));
}

void TransferCommands::ShowText(const QString& text) { ShowProgramMessage(text); }

bool TransferCommands::AskRetry() {
    const std::int32_t language = session_.program.languageId;
    const platform::MessageResult answer = platform::ShowMessage(
        MessageText(msg::kRetryLine1, language) + QLatin1Char('\n') + MessageText(msg::kRetryLine2, language),
        MessageText(msg::kRetryTitle, language), platform::MessageButtons::YesNo, platform::MessageIcon::None);
    // Closing the box without an answer counts as no.
    return answer == platform::MessageResult::Yes;
}

void TransferCommands::SwitchLayout(SettingsLayout layout) {
    if (layout == SettingsLayout::New)
        form_->NewVersionSetting();
    else
        form_->OldVersionSetting();
}

void TransferCommands::ShowRecord() { form_->CtrlValueSetting(); }

}  // namespace setup
