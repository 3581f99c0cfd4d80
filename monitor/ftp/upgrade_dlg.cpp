/*
 * Dialog that uploads a firmware image to the DVR and, once it has arrived whole, passes a notice
 * about it to the callback. OnUpdateStart checks the fields, prepares the notice, connects and
 * uploads; OnUploadDone finishes the job later from the event loop. Clicks are handled while
 * Upload is still on the stack, so three flags coordinate them. running_ decides whether the
 * button starts or cancels, pendingEnd_ holds from just before the upload until its end is
 * handled, and closeRequested_ delays closing until then.
 */
#include "monitor/ftp/upgrade_dlg.h"

#include "media/skin/skin_resources.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace monitor {

namespace ids = upgrade_ids;
namespace messages = upgrade_messages;

namespace {

// Both folders must be among those CFtpTransfer::CreateUpgradeDirs makes before an upload.
constexpr const char* kRamdiskFolder = "/hdda/upgrade/ramdisk";
constexpr const char* kKernelFolder = "/hdda/upgrade/kernel";
// The FTP port every upload uses; the typed port is the DVR's web port.
constexpr int kFtpPort = 21;
// Used for the notice when the port field is empty or 0.
constexpr std::uint16_t kDefaultHttpPort = 80;

void Show(int messageId) { platform::ShowMessage(platform::LoadString(messageId)); }

// Stores the control id as the object name in decimal, which is the key Field searches by.
template <typename Widget>
Widget* Named(Widget* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

QLineEdit* MakeEdit(QWidget* parent, int id, int maxLength) {
    auto* edit = Named(new QLineEdit(parent), id);
    edit->setMaxLength(maxLength);
    return edit;
}

}  // namespace

// Builds the controls first and the transfer object last, because the connections need both. The
// widgets and the transfer are children of the dialog and are deleted with it.
CUpgradeDlg::CUpgradeDlg(FirmwareNoticeSender sendNotice, QWidget* parent, FtpTransferOptions options)
    : QDialog(parent), sendNotice_(std::move(sendNotice)) {
    chooser_ = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("ALL Files (*)"), nullptr,
                                            QFileDialog::DontUseNativeDialog);
    };
    // Texts are looked up by control id; entry 0 is the window title, with a fixed title as
    // fallback.
    const auto texts = media::skin::LoadDialogTexts(kUpgradeTemplate);
    setWindowTitle(texts.value(0, QStringLiteral("S/W Upgrade")));

    kernel_ = Named(new QRadioButton(texts.value(ids::kKernel), this), ids::kKernel);
    ramdisk_ = Named(new QRadioButton(texts.value(ids::kRamdisk), this), ids::kRamdisk);
    // The group makes the two choices exclusive, and one is checked from the start, so Kind can
    // test the kernel button alone.
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(kernel_, static_cast<int>(UpgradeKind::Kernel));
    kinds->addButton(ramdisk_, static_cast<int>(UpgradeKind::Ramdisk));
    ramdisk_->setChecked(true);

    address_ = MakeEdit(this, ids::kAddress, 20);
    port_ = MakeEdit(this, ids::kPort, 5);
    // Limits typing to digits but not to the port range: 99999 gets through here and is refused in
    // OnUpdateStart.
    port_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), port_));
    user_ = MakeEdit(this, ids::kUser, 5);
    user_->setText(QStringLiteral("admin"));
    password_ = MakeEdit(this, ids::kPassword, 6);
    password_->setEchoMode(QLineEdit::Password);
    file_ = Named(new QLineEdit(this), ids::kFile);
    // The path can be set only through OnSelectFile, which keeps the shown text and localPath_ the
    // same.
    file_->setReadOnly(true);
    file_->setMinimumWidth(260);
    // The user name and the chosen file stand on white.
    for (QLineEdit* edit : {user_, file_})
        edit->setStyleSheet(QStringLiteral("QLineEdit { background: white; }"));

    auto* select = Named(new QPushButton(texts.value(ids::kSelectFile), this), ids::kSelectFile);
    start_ = Named(new QPushButton(platform::LoadString(messages::kStartText), this), ids::kStart);
    auto* close = Named(new QPushButton(texts.value(ids::kClose), this), ids::kClose);
    // Enter belongs to Update Start wherever the focus is (keyPressEvent), never to the
    // focused button.
    for (QPushButton* button : {select, start_, close}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    progress_ = Named(new QProgressBar(this), ids::kProgress);
    progress_->setRange(0, 100);
    progress_->setValue(0);

    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(kernel_);
    kindRow->addWidget(ramdisk_);
    kindRow->addStretch();
    auto* fields = new QGridLayout;
    const struct {
        int label;
        QWidget* field;
    } rows[] = {{ids::kAddressLabel, address_}, {ids::kPortLabel, port_}, {ids::kUserLabel, user_},
                {ids::kPasswordLabel, password_}};
    // Keeps counting past the loop: the four rows take 0 to 3 and the file row then uses 4.
    int line = 0;
    for (const auto& row : rows) {
        fields->addWidget(Named(new QLabel(texts.value(row.label), this), row.label), line, 0);
        fields->addWidget(row.field, line, 1);
        ++line;
    }
    fields->addWidget(Named(new QLabel(texts.value(ids::kFileLabel), this), ids::kFileLabel), line, 0);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(select);
    fields->addLayout(fileRow, line, 1);
    fields->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(kindRow);
    layout->addLayout(fields);
    layout->addWidget(progress_);
    layout->addLayout(buttons);

    transfer_ = new CFtpTransfer(this, options);
    // Emitted and received on the same thread, so the bar is updated before Tick goes on to handle
    // events.
    connect(transfer_, &CFtpTransfer::ProgressChanged, progress_, &QProgressBar::setValue);
    connect(transfer_, &CFtpTransfer::UploadDone, this, &CUpgradeDlg::OnUploadDone);
    connect(select, &QPushButton::clicked, this, &CUpgradeDlg::OnSelectFile);
    connect(start_, &QPushButton::clicked, this, &CUpgradeDlg::OnUpdateStart);
    connect(close, &QPushButton::clicked, this, &CUpgradeDlg::OnCloseButton);
}

CUpgradeDlg::~CUpgradeDlg() = default;

// An empty function is ignored, so OnSelectFile can call chooser_ without testing it.
void CUpgradeDlg::SetFileChooser(std::function<QString()> chooser) {
    if (chooser)
        chooser_ = std::move(chooser);
}

UpgradeKind CUpgradeDlg::Kind() const { return kernel_->isChecked() ? UpgradeKind::Kernel : UpgradeKind::Ramdisk; }

// Null when no line edit carries that id.
QLineEdit* CUpgradeDlg::Field(int id) const { return findChild<QLineEdit*>(QString::number(id)); }

QRadioButton* CUpgradeDlg::KindButton(UpgradeKind kind) const {
    return kind == UpgradeKind::Kernel ? kernel_ : ramdisk_;
}

void CUpgradeDlg::OnSelectFile() {
    const QString path = chooser_();
    // Backing out of the chooser keeps the file picked earlier.
    if (path.isEmpty())
        return;
    localPath_ = path;
    fileName_ = QFileInfo(path).fileName();
    file_->setText(path);
}

// Serves as both start and cancel. During an upload a second click enters here from the event
// handling inside Upload, while the first call is still waiting below.
void CUpgradeDlg::OnUpdateStart() {
    if (running_) {
        // Update Cancel: the upload stops after its current chunk and reports its end.
        transfer_->CancelUpload();
        // The button reads as idle at once, but pendingEnd_ stays set, so a further press is
        // ignored until OnUploadDone has run.
        running_ = false;
        start_->setText(platform::LoadString(messages::kStartText));
        return;
    }
    if (pendingEnd_)
        return;  // a cancelled upload is still winding down
    const QString address = address_->text().trimmed();
    const QString user = user_->text();
    const QString password = password_->text();
    bool portOk = true;
    // An empty field is handled apart because toInt would report it as an error; it counts as 0
    // and becomes port 80 in the notice.
    const int typedPort = port_->text().isEmpty() ? 0 : port_->text().toInt(&portOk);
    if (localPath_.isEmpty() || address.isEmpty() || user.isEmpty() || password.isEmpty() || !portOk ||
        typedPort > 65535) {
        Show(messages::kRequiredFields);
        return;
    }
    const UpgradeKind kind = Kind();
    // With the ramdisk kind and a file named image.bin this gives /hdda/upgrade/ramdisk/image.bin.
    remotePath_ = std::string(kind == UpgradeKind::Ramdisk ? kRamdiskFolder : kKernelFolder) + "/" +
                  fileName_.toStdString();
    // Filled before the upload, since the fields can still be edited while it runs; the notice
    // then describes what was actually started.
    notice_ = FirmwareNotice{};
    notice_.address = address;
    notice_.port = typedPort == 0 ? kDefaultHttpPort : static_cast<std::uint16_t>(typedPort);
    notice_.op = kind == UpgradeKind::Ramdisk ? dvr::CommandOp::RamdiskUploaded : dvr::CommandOp::KernelUploaded;
    notice_.remotePath = remotePath_;
    notice_.size = static_cast<std::uint64_t>(std::max<qint64>(QFileInfo(localPath_).size(), 0));
    // The notice carries the name and size as they are: a name that would change its
    // fields, or a size beyond what it can carry, is refused before anything is sent.
    if (!dvr::CommandBody(notice_.op, 0, 0, 0, notice_.remotePath, notice_.size).ok()) {
        Show(messages::kCannotSend);
        return;
    }

    running_ = true;
    start_->setText(platform::LoadString(messages::kCancelText));
    if (!transfer_->Connect(address, kFtpPort, user, password)) {
        Show(messages::kConnectionFailed);
        SetIdle();
        return;
    }
    // Set before the call because Upload handles events: a cancel or close arriving inside it must
    // already see an upload to wait for.
    pendingEnd_ = true;
    if (!transfer_->Upload(localPath_, remotePath_)) {
        // The image cannot be read, or the DVR would not take it: nothing was sent.
        pendingEnd_ = false;
        // No UploadDone follows a false return, so the cleanup and any close requested meanwhile
        // are dealt with here.
        SetIdle();
        Show(messages::kTransferFailed);
        if (closeRequested_)
            EndDialog();
    }
}

// Leaves pendingEnd_ and closeRequested_ alone; the callers settle those themselves.
void CUpgradeDlg::SetIdle() {
    progress_->setValue(0);
    running_ = false;
    start_->setText(platform::LoadString(messages::kStartText));
}

// Goes by the reported end, not by whether cancel was pressed. A cancelled upload resets the
// dialog without a message.
void CUpgradeDlg::OnUploadDone(TransferEnd end) {
    pendingEnd_ = false;
    SetIdle();
    if (end == TransferEnd::Complete) {
        // The sender is optional; with an empty one the completion message still appears.
        if (sendNotice_)
            sendNotice_(notice_);
        Show(messages::kCompleted);
    } else if (end == TransferEnd::Failed) {
        // The DVR is not told of an image that did not arrive whole.
        Show(messages::kTransferFailed);
    }
    if (closeRequested_)
        EndDialog();
}

void CUpgradeDlg::OnCloseButton() {
    // Both flags are needed: after Update Cancel running_ is already false while the upload is
    // still winding down.
    if (running_ || pendingEnd_) {
        // The dialog closes once the upload has stopped.
        closeRequested_ = true;
        transfer_->CancelUpload();
        return;
    }
    EndDialog();
}

// The request flag is cleared so that it cannot close the dialog by itself after a later upload.
// The result is Rejected even when an upload succeeded, so callers cannot read success from it.
void CUpgradeDlg::EndDialog() {
    closeRequested_ = false;
    transfer_->Close();
    done(QDialog::Rejected);
}

void CUpgradeDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        // Same path as the button, so Enter also cancels a running upload.
        OnUpdateStart();
        return;
    case Qt::Key_Escape:
        event->accept();  // Esc does not end the dialog
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CUpgradeDlg::closeEvent(QCloseEvent* event) {
    if (running_ || pendingEnd_) {
        // Takes the Close button's route, which records the request and cancels the upload;
        // ignoring the event keeps the window open until EndDialog runs.
        OnCloseButton();
        event->ignore();
        return;
    }
    transfer_->Close();
    QDialog::closeEvent(event);
}

}  // namespace monitor
