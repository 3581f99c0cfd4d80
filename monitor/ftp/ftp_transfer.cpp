/*
 * Runs FTP downloads and uploads on the calling thread over one session, pumping Qt events from
 * inside the transfer. Connect must succeed before Download or Upload, which hand the session a
 * sink or source plus the callback made by Tick. Because Tick handles events, other methods can be
 * entered while a transfer is still on the stack; transferring_ turns away a nested Connect,
 * Download or Upload. The cancel flags are set by such nested calls and read by Tick. Post queues
 * the end signal, so receivers run after the transfer has unwound.
 */
#include "monitor/ftp/ftp_transfer.h"

#include "monitor/ftp/backup_rules.h"
#include "monitor/ftp/search_reply.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <array>

namespace monitor {

namespace {

// Where the DVR looks for new firmware images.
constexpr std::array<const char*, 3> kUpgradeDirs = {"/hdda/upgrade", "/hdda/upgrade/ramdisk", "/hdda/upgrade/kernel"};
// Upper limit for one read of the local file; a smaller buffer wins, so a capacity of 1024 gives
// 1024 and 8192 gives 3000.
constexpr std::size_t kUploadChunk = 3000;

std::string Utf8(const QString& text) { return text.toStdString(); }

// Flips a flag for as long as a transfer runs.
class Running {
public:
    // Clearing happens in the destructor, so each early return of a transfer also releases the
    // flag.
    explicit Running(bool& flag) : flag_(flag) { flag_ = true; }
    ~Running() { flag_ = false; }
    // A copy would clear the flag when it dies, while the transfer is still running.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    bool& flag_;
};

}  // namespace

CFtpTransfer::CFtpTransfer(QObject* owner, FtpTransferOptions options)
    : QObject(owner), options_(options), session_(options.ftp) {
    // Lets TransferEnd travel as a signal argument through queued connections.
    qRegisterMetaType<monitor::TransferEnd>();
}

CFtpTransfer::~CFtpTransfer() = default;

bool CFtpTransfer::Connect(const QString& address, int port, const QString& user, const QString& password) {
    // An event handler run by Tick can land here in mid-transfer; reconnecting would pull the
    // session from under that transfer.
    if (transferring_)
        return false;
    address_ = address;
    port_ = port;
    user_ = user;
    const platform::FtpResult result =
        session_.Connect(Utf8(address), options_.servicePort, Utf8(user), Utf8(password));
    errorText_ = session_.ErrorText();
    return result == platform::FtpResult::Ok;
}

void CFtpTransfer::Close() { session_.Close(); }

std::uint64_t CFtpTransfer::GetRemoteFileSize(const QString& address, const QString& user, const QString& password,
                                              const std::string& remotePath) {
    // Reset before probing, so a failed probe leaves 0 for this path rather than the size of an
    // earlier one.
    remoteFileSize_ = 0;
    remoteSizePath_ = remotePath;
    platform::FtpSession probe(options_.ftp);
    if (probe.Connect(Utf8(address), options_.servicePort, Utf8(user), Utf8(password)) != platform::FtpResult::Ok)
        return 0;
    // The folder keeps its closing slash, so folder + entry.name below rebuilds the full path: 40
    // characters less 22 leaves the first 18.
    const std::string folder(RecordingFolder(remotePath));
    std::vector<platform::FtpEntry> entries;
    if (probe.List(folder, entries) == platform::FtpResult::Ok) {
        for (const auto& entry : entries) {
            if (!entry.directory && entry.name.ends_with(".xvr") && folder + entry.name == remotePath)
                remoteFileSize_ = entry.size;
        }
    }
    probe.Close();
    return remoteFileSize_;
}

// The returned callback holds this object and a reference to the flag, so it must not outlive
// either. A size of 0 keeps the percentage at 0.
platform::FtpTick CFtpTransfer::Tick(std::uint64_t size, bool& cancel) {
    return [this, size, &cancel](std::uint64_t moved, bool chunk) {
        if (chunk)
            emit ProgressChanged(PercentDone(moved, size));
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Checked after the events, so a cancel click handled just above stops the transfer in
        // this same tick.
        if (cancel) {
            cancel = false;
            return false;
        }
        return true;
    };
}

// The end is captured by value, and this object is the call's context: if it is destroyed first,
// Qt drops the queued call.
void CFtpTransfer::Post(bool download, TransferEnd end) {
    QMetaObject::invokeMethod(
        this,
        [this, download, end] {
            if (download)
                emit DownloadDone(end);
            else
                emit UploadDone(end);
        },
        Qt::QueuedConnection);
}

bool CFtpTransfer::Download(const QString& localPath, const std::string& remotePath) {
    if (transferring_ || !session_.IsConnected())
        return false;
    Running running(transferring_);
    // A stop asked for while no download ran (the last one could not start) is over.
    cancelDownload_ = false;
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly)) {
        errorText_ = file.errorString().toStdString();
        return false;
    }
    // The probed size counts only for the path it was read for. Otherwise 0 stands for unknown,
    // which holds the percentage at 0 and makes the length check below pass for any count.
    const std::uint64_t listedSize = remoteSizePath_ == remotePath ? remoteFileSize_ : 0;
    // A short write, such as on a full disk, returns false to the session.
    const platform::FtpSink sink = [&file](const std::uint8_t* data, std::size_t size) {
        return file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == static_cast<qint64>(size);
    };
    const platform::FtpResult result = session_.Get(remotePath, sink, Tick(listedSize, cancelDownload_));
    errorText_ = session_.ErrorText();
    // Returns without posting, which is what tells the caller that no DownloadDone will come.
    if (result == platform::FtpResult::Unavailable) {
        file.cancelWriting();
        return false;
    }
    // Failed is the starting value, so any result not handled below, a short file or a failed
    // commit ends as a failure.
    TransferEnd end = TransferEnd::Failed;
    if (result == platform::FtpResult::Cancelled) {
        end = TransferEnd::Cancelled;
    } else if (result == platform::FtpResult::Ok) {
        // A recording on the DVR only grows: fewer bytes than its folder listed means the
        // server ended the transfer early.
        if (session_.Moved() < listedSize)
            errorText_ = "the DVR sent less than the file's listed size";
        else if (file.commit())
            end = TransferEnd::Complete;
        else
            errorText_ = file.errorString().toStdString();
    }
    if (end != TransferEnd::Complete)
        file.cancelWriting();
    Post(true, end);
    return true;
}

bool CFtpTransfer::Upload(const QString& localPath, const std::string& remotePath) {
    if (transferring_ || !session_.IsConnected())
        return false;
    Running running(transferring_);
    cancelUpload_ = false;
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText_ = file.errorString().toStdString();
        return false;
    }
    // The clamp keeps a negative size from turning into a huge unsigned one.
    const auto size = static_cast<std::uint64_t>(std::max<qint64>(file.size(), 0));
    // Done after the local file has opened, so an unreadable file leaves the DVR's folders
    // untouched.
    CreateUpgradeDirs();
    // Returns the bytes read, 0 at the end of the file and -1 on a read error.
    const platform::FtpSource source = [&file](std::uint8_t* data, std::size_t capacity) -> std::ptrdiff_t {
        const qint64 got = file.read(reinterpret_cast<char*>(data), static_cast<qint64>(std::min(capacity, kUploadChunk)));
        return got < 0 ? -1 : static_cast<std::ptrdiff_t>(got);
    };
    const platform::FtpResult result = session_.Put(remotePath, source, Tick(size, cancelUpload_));
    errorText_ = session_.ErrorText();
    if (result == platform::FtpResult::Unavailable)
        return false;
    TransferEnd end = TransferEnd::Failed;
    if (result == platform::FtpResult::Cancelled) {
        end = TransferEnd::Cancelled;
    } else if (result == platform::FtpResult::Ok) {
        // The DVR is told the size the file had when the upload began.
        if (session_.Moved() == size)
            end = TransferEnd::Complete;
        else
            errorText_ = "the file changed while it was being sent";
    }
    Post(false, end);
    return true;
}

// The parent comes first in the list because the other two lie inside it. Results are ignored, so
// a folder that already exists does not stop the upload.
void CFtpTransfer::CreateUpgradeDirs() {
    for (const char* folder : kUpgradeDirs)
        session_.MakeDirectory(folder);
}

}  // namespace monitor
