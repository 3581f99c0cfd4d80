/*
 * Copies the checked recordings as a chain of downloads driven by signals. OnStart connects and
 * starts the first checked row; each end arrives in OnDownloadDone, which counts it and starts the
 * next checked row or finishes through EndBackup. running_ says that the chain should go on,
 * pendingEnd_ that an end is still due, and closeRequested_ that the dialog should close after it.
 * Stop and Close merely cancel the download and leave the rest to OnDownloadDone. paths_ runs
 * parallel to the list's rows, and current_ indexes both.
 */
#include "monitor/ftp/backup_dlg.h"

#include "media/app/disk_space.h"
#include "media/app/program_paths.h"
#include "media/skin/skin_style.h"
#include "monitor/ftp/backup_rules.h"
#include "monitor/ftp/search_reply.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>

namespace monitor {

namespace ids = backup_ids;
namespace messages = backup_messages;

namespace {

// The Start button while a backup runs (it then stops the backup).
constexpr media::skin::SkinLook kStartRunningLook{372, 370, 363};

const media::skin::SkinWindow& BackupWindow(const media::skin::SkinLayoutTable& table) {
    // Static because the function returns a reference, which must outlive the call when the table
    // has no "backup" window.
    static const media::skin::SkinWindow fallback{"backup", 401, 66, 2};
    const auto* window = table.FindWindow("backup");
    return window ? *window : fallback;
}

void Show(int messageId) { platform::ShowMessage(platform::LoadString(messageId)); }

template <typename Widget>
Widget* Named(Widget* widget, int id) {
    // The object name is the id in digits, so the list, for example, can be found as "1077".
    widget->setObjectName(QString::number(id));
    return widget;
}

}  // namespace

CBackupDlg::CBackupDlg(QWidget* parent, FtpTransferOptions options)
    : CSkinDialog(media::skin::MonitorSkinLayout(), parent), options_(options),
      hasFreeSpace_([] { return media::HasFreeDiskSpace(); }) {}

CBackupDlg::~CBackupDlg() = default;

void CBackupDlg::SetConnectionInfo(const QString& dvrName, const QString& address, int port, const QString& user,
                                   const QString& password) {
    dvrName_ = dvrName;
    address_ = address;
    port_ = port;
    user_ = user;
    password_ = password;
}

void CBackupDlg::SetReply(const QByteArray& reply) {
    reply_ = reply;
    // During a backup the list is left alone: FillList would clear paths_ and reset current_ while
    // the chain still uses them.
    if (list_ && !running_)
        FillList();
}

void CBackupDlg::SetFreeSpaceCheck(std::function<bool()> hasFreeSpace) {
    // An empty function is ignored, so hasFreeSpace_ can be called without a test.
    if (hasFreeSpace)
        hasFreeSpace_ = std::move(hasFreeSpace);
}

void CBackupDlg::SetBackupFolder(const QString& folder) { folder_ = folder; }

QString CBackupDlg::Folder() const { return folder_.isEmpty() ? media::DataFolder(QStringLiteral("Backup")) : folder_; }

void CBackupDlg::OnInitDialog() {
    media::skin::ApplyDialogControlStyle(this);
    const auto& window = BackupWindow(Skin()->Table());
    Skin()->ApplySkin(window);
    // The window's first skin row is Start and the one after it Close; SetStartLook relies on the
    // same order.
    if (auto* start = Skin()->Button(window.firstRow))
        connect(start, &QAbstractButton::clicked, this, &CBackupDlg::OnStart);
    if (auto* close = Skin()->Button(window.firstRow + 1))
        connect(close, &QAbstractButton::clicked, this, &CBackupDlg::OnCloseButton);

    list_ = Named(new QTreeWidget(this), ids::kList);
    list_->setColumnCount(kSearchColumnCount);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    QStringList titles;
    for (int column = 0; column < kSearchColumnCount; ++column)
        titles << platform::LoadString(kSearchColumnTitles[column]);
    list_->setHeaderLabels(titles);
    list_->header()->setDefaultAlignment(Qt::AlignCenter);
    list_->header()->setStretchLastSection(false);
    for (int column = 0; column < kSearchColumnCount; ++column)
        list_->setColumnWidth(column, kSearchColumnWidths[column]);
    progress_ = Named(new QProgressBar(this), ids::kProgress);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    counter_ = Named(new QLabel(this), ids::kCounter);
    counter_->setAttribute(Qt::WA_TranslucentBackground);
    // On the skin's light body: the dialog's own text colour, no background of its own.
    counter_->setStyleSheet(QStringLiteral("background: transparent;"));
    counter_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LayoutControls();

    transfer_ = new CFtpTransfer(this, options_);
    // Needs progress_ to exist already, so the transfer is created after the controls.
    connect(transfer_, &CFtpTransfer::ProgressChanged, progress_, &QProgressBar::setValue);
    connect(transfer_, &CFtpTransfer::DownloadDone, this, &CBackupDlg::OnDownloadDone);
    rowsChecked_ = rowsDone_ = 0;
    FillList();
}

void CBackupDlg::LayoutControls() {
    list_->setGeometry(20, 35, 560, 270);
    progress_->setGeometry(20, 310, 560, 20);
    // Beside the buttons, clear of the list and the progress bar.
    counter_->setGeometry(20, 350, 120, 20);
}

void CBackupDlg::FillList() {
    list_->clear();
    paths_.clear();
    for (auto& row : ParseSearchReply(std::string_view(reply_.constData(), static_cast<std::size_t>(reply_.size())))) {
        auto* item = new QTreeWidgetItem(list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        for (int column = 0; column < kSearchColumnCount; ++column) {
            // The reply is single-byte text.
            item->setText(column, QString::fromLatin1(row.columns[column].data(),
                                                      static_cast<qsizetype>(row.columns[column].size())));
            item->setTextAlignment(column, Qt::AlignCenter);
        }
        // Added in the same pass as the list item, so that paths_[row] belongs to that row.
        // Sorting or removing list items alone would make the backup copy the wrong file.
        paths_.push_back(std::move(row.remotePath));
    }
    current_ = -1;
}

bool CBackupDlg::IsChecked(int row) const {
    const auto* item = list_->topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

int CBackupDlg::NextCheckedRow(int after) const {
    // The search starts after the given row, so -1 begins at the top. With rows 1 and 4 checked,
    // the calls with -1, 1 and 4 give 1, 4 and -1.
    for (int row = after + 1; row < list_->topLevelItemCount(); ++row)
        if (IsChecked(row))
            return row;
    return -1;
}

void CBackupDlg::SelectCurrentRow() {
    if (auto* item = list_->topLevelItem(current_)) {
        list_->setCurrentItem(item);
        list_->scrollToItem(item);
    }
}

void CBackupDlg::ShowCounter() { counter_->setText(QStringLiteral("%1 / %2").arg(rowsDone_).arg(rowsChecked_)); }

void CBackupDlg::SetStartLook(bool running) {
    const auto& window = BackupWindow(Skin()->Table());
    if (running)
        Skin()->SetButtonBitmaps(window.firstRow, kStartRunningLook);
    else if (window.firstRow < Skin()->Table().RowCount())
        Skin()->SetButtonBitmaps(window.firstRow, Skin()->Table().rows[window.firstRow].look);
}

void CBackupDlg::OnStart() {
    EnsureInitialised();
    if (running_) {
        // Start acts as Stop; the end follows with the download's end.
        SetStartLook(false);
        // Cleared before the cancel, so that OnDownloadDone sees a stopped backup and ends it
        // instead of starting the next file, even if the end is reported during the call.
        running_ = false;
        transfer_->CancelDownload();
        return;
    }
    if (pendingEnd_)
        return;  // a stopped download is still winding down
    rowsChecked_ = rowsDone_ = rowsFailed_ = 0;
    if (list_->topLevelItemCount() == 0) {
        Show(messages::kSelectFile);
        return;
    }
    if (!hasFreeSpace_()) {
        Show(messages::kDiskFull);
        return;
    }
    // This count is fixed at the start and serves as the counter's total; boxes changed later do
    // not alter it.
    for (int row = 0; row < list_->topLevelItemCount(); ++row)
        rowsChecked_ += IsChecked(row) ? 1 : 0;
    current_ = NextCheckedRow(-1);
    if (current_ < 0) {
        Show(messages::kSelectFile);
        return;
    }
    SetStartLook(true);
    running_ = true;
    SelectCurrentRow();
    progress_->setRange(0, 100);
    progress_->setValue(0);
    transfer_->GetRemoteFileSize(address_, user_, password_, paths_[static_cast<std::size_t>(current_)]);
    if (!transfer_->Connect(address_, port_, user_, password_)) {
        Show(messages::kConnectionFailed);
        // No download was begun, so pendingEnd_ is still false and the user can press Start again
        // at once.
        EndBackup();
        return;
    }
    ShowCounter();
    StartCurrentDownload();
}

void CBackupDlg::StartCurrentDownload() {
    const std::string& path = paths_[static_cast<std::size_t>(current_)];
    const QString folder = Folder();
    const auto local = BackupFilePath(folder.toStdString(), dvrName_.toStdString(), path);
    // Set before the download is tried, so that from here on Close waits and Start is refused
    // until OnDownloadDone has run, even for a file that fails immediately.
    pendingEnd_ = true;
    // A path that names no local file, a folder that cannot be made and a file the DVR
    // will not open each count as a file that could not be copied, and the backup goes on.
    if (!local || !QDir().mkpath(folder) || !transfer_->Download(QString::fromStdString(local->string()), path))
        FinishSoon(TransferEnd::Failed);
}

void CBackupDlg::FinishSoon(TransferEnd end) {
    // Queued, so OnDownloadDone runs from the event loop after StartCurrentDownload has returned.
    // A direct call would nest one level deeper for each failing file in a row and leave no chance
    // to handle a click on Stop in between.
    QMetaObject::invokeMethod(this, [this, end] { OnDownloadDone(end); }, Qt::QueuedConnection);
}

void CBackupDlg::OnDownloadDone(TransferEnd end) {
    pendingEnd_ = false;
    progress_->setValue(0);
    if (closeRequested_ || !running_) {
        // Copied first because EndBackup clears closeRequested_.
        const bool close = closeRequested_;
        EndBackup();
        if (close)
            CloseWithResult(QDialog::Rejected);
        return;
    }
    if (end != TransferEnd::Complete)
        ++rowsFailed_;
    // Failed files count as done too. With three checked rows, the second end gives 2 < 3 and the
    // search goes on after current_; the third gives 3 < 3, which is false, and the backup is
    // over.
    ++rowsDone_;
    ShowCounter();
    // Only a row still checked is copied; when none is left the backup is over, whatever
    // the counters say after boxes changed during the backup.
    const int next = rowsDone_ < rowsChecked_ ? NextCheckedRow(current_) : -1;
    if (next >= 0) {
        current_ = next;
        SelectCurrentRow();
        // Space is asked for again before each further file. When it runs out, the disk message is
        // the only one shown, without a summary of the files copied so far.
        if (!hasFreeSpace_()) {
            Show(messages::kDiskFull);
            EndBackup();
            return;
        }
        transfer_->GetRemoteFileSize(address_, user_, password_, paths_[static_cast<std::size_t>(current_)]);
        StartCurrentDownload();
        return;
    }
    EndBackup();
    // The numbers are the failures and all files tried: five files with two failures give 2 and 5,
    // not 2 and 3.
    if (rowsFailed_ > 0)
        platform::ShowMessage(platform::LoadString(messages::kSomeNotCopied).arg(rowsFailed_).arg(rowsDone_));
    else
        Show(messages::kCompleted);
}

// Leaves the counters and current_ as they are, so the last figures stay visible until the next
// start.
void CBackupDlg::EndBackup() {
    SetStartLook(false);
    transfer_->Close();
    running_ = false;
    closeRequested_ = false;
    progress_->setValue(0);
}

void CBackupDlg::OnCloseButton() {
    // pendingEnd_ is tested as well because a backup just stopped is no longer running, yet its
    // download has still to end.
    if (running_ || pendingEnd_) {
        // The dialog closes once the download has stopped.
        closeRequested_ = true;
        transfer_->CancelDownload();
        return;
    }
    CloseWithResult(QDialog::Rejected);
}

void CBackupDlg::closeEvent(QCloseEvent* event) {
    if (running_ || pendingEnd_) {
        OnCloseButton();
        // Ignoring the event keeps the window open for now. OnDownloadDone closes it later, when
        // both flags are false and this test no longer holds it back.
        event->ignore();
        return;
    }
    CSkinDialog::closeEvent(event);
}

}  // namespace monitor
