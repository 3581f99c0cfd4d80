#pragma once
// The firmware upgrade dialog ("S/W Upgrade"): sends a kernel or ramdisk image from the PC
// into the DVR's upgrade folder over FTP, then has the DVR told over HTTP which image
// arrived and how large it is. Telling the DVR is the caller's: it hands the dialog a
// function that sends the notice (the firmware command of the DVR's command interface,
// over a DVR session of its own that needs no stream).
#include "monitor/ftp/ftp_transfer.h"
#include "dvr/request_body.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace monitor {

constexpr int kUpgradeTemplate = 770;
namespace upgrade_ids {
constexpr int kKernel = 1098, kRamdisk = 1099;
constexpr int kAddress = 1017, kPort = 1018, kUser = 1019, kPassword = 1021, kFile = 1085;
constexpr int kSelectFile = 1086, kStart = 1091, kClose = 1092, kProgress = 1093;
// The labels in front of the fields.
constexpr int kAddressLabel = 1100, kPortLabel = 1101, kUserLabel = 1102, kPasswordLabel = 1103, kFileLabel = 1104;
}  // namespace upgrade_ids

namespace upgrade_messages {
constexpr int kRequiredFields = 2010;    // "Please verify all the required fields!!"
constexpr int kCompleted = 2023;         // "File transfer completed."
constexpr int kConnectionFailed = 2027;  // "FTP connection failed."
constexpr int kCancelText = 2048;        // "Update Cancel"
constexpr int kStartText = 2049;         // "Update Start"
constexpr int kTransferFailed = 2081;    // the image did not reach the DVR whole
constexpr int kCannotSend = 2082;        // the file's name or size cannot be announced to the DVR
}  // namespace upgrade_messages

// What the DVR is told once an image has arrived whole.
struct FirmwareNotice {
    QString address;
    std::uint16_t port = 80;  // the DVR's HTTP port; 80 when the field was left empty
    dvr::CommandOp op = dvr::CommandOp::RamdiskUploaded;
    std::string remotePath;
    std::uint64_t size = 0;  // of the local file when the upload began
};
using FirmwareNoticeSender = std::function<void(const FirmwareNotice&)>;

enum class UpgradeKind { Kernel = 0, Ramdisk = 1 };

class CUpgradeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CUpgradeDlg(FirmwareNoticeSender sendNotice, QWidget* parent = nullptr, FtpTransferOptions options = {});
    ~CUpgradeDlg() override;

    // How Select File asks for the image (default: a file-open dialog for all files).
    void SetFileChooser(std::function<QString()> chooser);

    void OnSelectFile();
    // Update Start, or Update Cancel while an upload runs.
    void OnUpdateStart();
    void OnCloseButton();

    bool IsRunning() const { return running_; }
    UpgradeKind Kind() const;
    QString LocalPath() const { return localPath_; }
    const std::string& RemotePath() const { return remotePath_; }
    QLineEdit* Field(int id) const;
    QRadioButton* KindButton(UpgradeKind kind) const;
    QPushButton* StartButton() const { return start_; }
    QProgressBar* Progress() const { return progress_; }
    CFtpTransfer* Transfer() const { return transfer_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnUploadDone(TransferEnd end);
    void SetIdle();
    void EndDialog();

    FirmwareNoticeSender sendNotice_;
    std::function<QString()> chooser_;
    CFtpTransfer* transfer_ = nullptr;
    QRadioButton* kernel_ = nullptr;
    QRadioButton* ramdisk_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* file_ = nullptr;
    QPushButton* start_ = nullptr;
    QProgressBar* progress_ = nullptr;

    QString localPath_;
    QString fileName_;
    std::string remotePath_;
    FirmwareNotice notice_;  // of the upload in progress
    bool running_ = false;
    bool pendingEnd_ = false;  // an upload's end is still to come
    bool closeRequested_ = false;
};

}  // namespace monitor
