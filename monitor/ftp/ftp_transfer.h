#pragma once
// Moves files between the PC and the DVR over FTP for the backup and firmware upgrade
// dialogs: one connection from Connect to Close, downloads and uploads that run on the
// calling (window) thread while that thread's events keep being handled, so the window
// repaints and its cancel button works, and the size of a recording on the DVR.
//
// A transfer reports its percentage after every chunk (ProgressChanged, delivered at
// once) and its end with DownloadDone or UploadDone, which are posted: they arrive from
// the event loop after Download or Upload has returned. A download is written to a
// temporary file that takes the local name only when the whole file has arrived, so a cut
// or cancelled download never leaves a file that looks complete.
//
// Never delete the object while one of its transfers runs (IsTransferring()).
#include "platform/ftp.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <string>

namespace monitor {

enum class TransferEnd {
    Complete,
    Cancelled,
    Failed,  // cut, timed out, refused half way, or the local file failed
};

struct FtpTransferOptions {
    platform::FtpOptions ftp;         // time-outs (connecting: 7000 ms) and data connection mode
    std::uint16_t servicePort = 21;   // the DVR's FTP port, whatever port a caller passes
};

class CFtpTransfer : public QObject {
    Q_OBJECT
public:
    explicit CFtpTransfer(QObject* owner = nullptr, FtpTransferOptions options = {});
    ~CFtpTransfer() override;

    // Connects and logs in on the FTP port within the connect time-out. `port` is the
    // DVR's HTTP port: it is kept, not used.
    bool Connect(const QString& address, int port, const QString& user, const QString& password);
    void Close();
    bool IsConnected() const { return session_.IsConnected(); }
    int Port() const { return port_; }

    // The size of a recording as its folder lists it, over a connection of its own; 0 when
    // the file is not listed or the DVR cannot be reached. Kept for the next download of
    // that path, whose progress it scales.
    std::uint64_t GetRemoteFileSize(const QString& address, const QString& user, const QString& password,
                                    const std::string& remotePath);
    std::uint64_t RemoteFileSize() const { return remoteFileSize_; }

    // False when nothing was transferred (not connected, the local file could not be made,
    // or the DVR would not open the file); nothing is posted then. True: DownloadDone follows.
    // A file of the local name is replaced only by a complete download.
    bool Download(const QString& localPath, const std::string& remotePath);
    // Makes the upgrade folders, then sends the file. False when nothing was sent (not
    // connected, the local file cannot be read, or the DVR would not create the file);
    // nothing is posted then. True: UploadDone follows.
    bool Upload(const QString& localPath, const std::string& remotePath);
    // "/hdda/upgrade", "/hdda/upgrade/ramdisk" and "/hdda/upgrade/kernel", in that order;
    // folders that exist already are fine.
    void CreateUpgradeDirs();

    // Ask the running transfer to stop after its current chunk (or while it waits).
    void CancelDownload() { cancelDownload_ = true; }
    void CancelUpload() { cancelUpload_ = true; }
    bool IsTransferring() const { return transferring_; }

    const std::string& ErrorText() const { return errorText_; }

signals:
    void ProgressChanged(int percent);
    void DownloadDone(monitor::TransferEnd end);
    void UploadDone(monitor::TransferEnd end);

private:
    // The tick of a running transfer: reports the chunk, keeps the window thread's events
    // going and stops when `cancel` was set (clearing it).
    platform::FtpTick Tick(std::uint64_t size, bool& cancel);
    void Post(bool download, TransferEnd end);

    FtpTransferOptions options_;
    platform::FtpSession session_;
    QString address_;
    QString user_;
    int port_ = 0;
    std::uint64_t remoteFileSize_ = 0;
    std::string remoteSizePath_;  // the path whose size remoteFileSize_ is
    bool cancelDownload_ = false;
    bool cancelUpload_ = false;
    bool transferring_ = false;
    std::string errorText_;
};

}  // namespace monitor

Q_DECLARE_METATYPE(monitor::TransferEnd)
