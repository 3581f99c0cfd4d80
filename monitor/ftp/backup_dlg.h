#pragma once
// The backup dialog: the recordings a backup search found, each with a check box; Start
// copies the checked ones from the DVR into the Backup folder, one after another over one
// FTP connection, under the names of local recordings, so that the player finds them.
#include "monitor/ftp/ftp_transfer.h"
#include "media/skin/skin_dialog.h"

#include <QByteArray>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QTreeWidget;

namespace monitor {

namespace backup_ids {
constexpr int kList = 1077, kProgress = 1084, kCounter = 780, kStart = 766, kClose = 767;
}  // namespace backup_ids

namespace backup_messages {
constexpr int kCompleted = 2024;         // "Backup completed."
constexpr int kConnectionFailed = 2027;  // "FTP connection failed."
constexpr int kSelectFile = 2030;        // "Please select a file."
constexpr int kDiskFull = 2052;          // "Backup Failed!! HDD Full!!"
constexpr int kSomeNotCopied = 2080;     // how many of the checked files could not be copied
}  // namespace backup_messages

class CBackupDlg : public media::skin::CSkinDialog {
    Q_OBJECT
public:
    explicit CBackupDlg(QWidget* parent = nullptr, FtpTransferOptions options = {});
    ~CBackupDlg() override;

    // Before the dialog runs: the DVR and the login the copy uses, and the search's reply.
    void SetConnectionInfo(const QString& dvrName, const QString& address, int port, const QString& user,
                           const QString& password);
    // Shown at once when the dialog is open, else when it opens.
    void SetReply(const QByteArray& reply);
    // The free-space test asked before each file (default: the data folder's drive).
    void SetFreeSpaceCheck(std::function<bool()> hasFreeSpace);
    // Where the copies go (default: the data folder's "Backup", made when missing).
    void SetBackupFolder(const QString& folder);

    // Start (Stop while a backup runs) and Close.
    void OnStart();
    void OnCloseButton();

    bool IsRunning() const { return running_; }
    int RowsChecked() const { return rowsChecked_; }
    int RowsDone() const { return rowsDone_; }
    int CurrentRow() const { return current_; }
    QTreeWidget* List() const { return list_; }
    QProgressBar* Progress() const { return progress_; }
    QLabel* Counter() const { return counter_; }
    CFtpTransfer* Transfer() const { return transfer_; }
    const std::vector<std::string>& RemotePaths() const { return paths_; }

protected:
    void OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FillList();
    void LayoutControls();
    void OnDownloadDone(TransferEnd end);
    // Starts the current file's download; a file that cannot start ends at once, as a
    // failed download would.
    void StartCurrentDownload();
    void FinishSoon(TransferEnd end);
    // The button idle, the connection closed, not running.
    void EndBackup();
    void SetStartLook(bool running);
    void SelectCurrentRow();
    void ShowCounter();
    bool IsChecked(int row) const;
    int NextCheckedRow(int after) const;
    QString Folder() const;

    FtpTransferOptions options_;
    QString dvrName_;
    QString address_;
    int port_ = 0;
    QString user_;
    QString password_;
    QByteArray reply_;
    std::function<bool()> hasFreeSpace_;
    QString folder_;

    QTreeWidget* list_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* counter_ = nullptr;
    CFtpTransfer* transfer_ = nullptr;
    std::vector<std::string> paths_;

    int current_ = -1;
    int rowsChecked_ = 0;
    int rowsDone_ = 0;
    int rowsFailed_ = 0;
    bool running_ = false;
    bool closeRequested_ = false;
    bool pendingEnd_ = false;  // a download's end is still to come
};

}  // namespace monitor
