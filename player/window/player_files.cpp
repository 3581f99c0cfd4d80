// The main window's file lists, the Directory and Search commands, and the opening and
// closing of recordings and still files.
#include "media/app/program_paths.h"
#include "media/skin/skin_manager.h"
#include "media/still/picture.h"
#include "media/still/watermark_jpeg.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"
#include "player/window/file_search_dlg.h"
#include "player/window/list_sort_helper.h"
#include "player/window/player_dlg.h"
#include "player/window/progress_dlg.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <utility>

namespace player {

namespace {

void Report(int id) { platform::ShowMessage(platform::LoadString(id)); }

// The match is on the last characters only, case-sensitive and with no dot asked for: "a.xvr" ends
// with "xvr", "a.XVR" does not.
bool EndsWithAny(const QString& name, std::initializer_list<const char*> tails) {
    for (const char* tail : tails)
        if (name.endsWith(QLatin1String(tail)))
            return true;
    return false;
}

// Empty input and a failed decode both give a null QImage, so callers can store the result without
// testing it first.
QImage DecodeStill(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty())
        return {};
    media::CDibImage picture;
    return picture.LoadJpeg(bytes.data(), bytes.size()) ? picture.ToImage() : QImage();
}

QString CaptionOf(const media::CaptureTimeRecord& record) {
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", record.year, record.month, record.day, record.hour,
                             record.minute, record.second);
}

}  // namespace

bool CPlayerDlg::IsStillFile() const { return EndsWithAny(currentFile_, {"xsr", "jpg"}); }
bool CPlayerDlg::IsRecordingFile() const { return EndsWithAny(currentFile_, {"xvr", "mpg"}); }

// selectedItem_ is a row number shared by both lists, with -1 for no selection; the path itself is
// read from the same row of list2_.
QString CPlayerDlg::SelectedPath() const { return selectedItem_ >= 0 ? FileRowPath(list2_, selectedItem_) : QString(); }

QString CPlayerDlg::SelectedDvrName() const {
    // topLevelItem returns null for a row past the end, so an outdated selection gives an empty
    // name.
    const QTreeWidgetItem* item = selectedItem_ >= 0 ? list1_->topLevelItem(selectedItem_) : nullptr;
    return item ? item->text(kColumnDvrName) : QString();
}

void CPlayerDlg::OnDirectory() {
    const auto folder = services_.chooseFolder(this, platform::LoadString(kChooseDirectoryMessage), media::DataFolder(QStringLiteral("Record")));
    if (!folder)
        return;
    QString path = *folder;
    // The listing gets the folder with a closing slash: "/a/Record" becomes "/a/Record/", and "/"
    // stays as it is.
    if (!path.endsWith(u'/'))
        path += u'/';
    FillFileLists(path);
}

void CPlayerDlg::OnSearch() {
    CFileSearchDlg search(this);
    search.SetResultLists(list1_, list2_);
    RunModal(search);
    // The dialog was handed the window's own lists, so a row number from before may no longer name
    // the same file.
    selectedItem_ = -1;
}

// Refills both lists row for row, skipping subfolders and names that DirectoryRow gives no row
// for. The loop serves events as it goes, so other handlers of this window can run between two
// rows.
void CPlayerDlg::FillFileLists(const QString& folder) {
    ResetFileLists(list1_, list2_);
    selectedItem_ = -1;
    const std::string folderText = folder.toStdString();
    const std::vector<FolderEntry> entries = ReadFolder(folderText);
    // The entry count is capped at INT32_MAX so that the cast to int cannot overflow.
    const int total = static_cast<int>(std::min<std::size_t>(entries.size(), INT32_MAX));
    CProgressDlg progress(this);
    connect(&progress, &CProgressDlg::stopRequested, this, &CPlayerDlg::OnListingStop);
    progress.move(x() + (width() - progress.width()) / 2, y() + (height() - progress.height()) / 2);
    progress.SetTotal(total);
    progress.show();
    const int step = ProgressStep(total);
    int listed = 0;
    for (const FolderEntry& entry : entries) {
        // A stop request can arrive while processEvents runs below; it is used up here, and the
        // rows added so far stay in the lists.
        if (listingStopped_) {
            listingStopped_ = false;
            break;
        }
        if (entry.isFolder)
            continue;
        const std::optional<FileRow> row = DirectoryRow(folderText, entry.name);
        if (!row)
            continue;
        AddFileRow(list1_, list2_, *row, icons_);
        // A row that was not parsed is still shown, but it neither counts towards the progress nor
        // serves events.
        if (!row->parsed)
            continue;
        ++listed;
        // The test for a positive step also keeps the remainder from dividing by zero. With a step
        // of 5 the bar moves at 5, 10, 15 and so on.
        if (step > 0 && listed % step == 0)
            progress.SetProgress(listed);
        // Serve the window while a long folder is listed: "Search Stop" and the buttons work.
        QCoreApplication::processEvents();
    }
    // A stop that came in during the last entry was not seen by the loop; left set, it would end
    // the next listing at its first entry.
    listingStopped_ = false;
}

void CPlayerDlg::OnClickFileList(int row) {
    if (row < 0 || row >= list1_->topLevelItemCount()) {
        selectedItem_ = -1;
        return;
    }
    // Only a row that exists becomes the selection, and its path is copied to the edit field;
    // nothing is opened until a double click.
    list1_->setCurrentItem(list1_->topLevelItem(row));
    selectedItem_ = row;
    pathEdit_->setPlainText(FileRowPath(list2_, row));
}

void CPlayerDlg::OnDblClkFileList(int row) {
    if (row < 0 || row >= list1_->topLevelItemCount())
        return;
    const QString path = FileRowPath(list2_, row);
    // The file may have been deleted or moved since it was listed. Its row then leaves both lists
    // together, which keeps their row numbers matched, and the selection is dropped because later
    // rows move up.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        Report(kVanishedFileMessage);
        RemoveFileRow(list1_, list2_, row);
        selectedItem_ = -1;
        return;
    }
    selectedItem_ = row;
    if (EndsWithAny(path, {"xvr", "mpg"}))
        OpenRecordedFile(path);
    else
        OpenStillImageFile(path);
}

void CPlayerDlg::OnColumnClickFileList(int column) {
    if (column < 0 || column >= static_cast<int>(sortDirection_.size()))
        return;
    // Each column remembers its own direction and flips it before sorting, so two clicks on one
    // column give opposite orders.
    sortDirection_[column] = !sortDirection_[column];
    // Both lists see the same texts and so end in the same order, row for row.
    CListSortHelper visible(list1_, column);
    CListSortHelper hidden(list2_, column);
    visible.Sort(sortDirection_[column], CListSortHelper::kText);
    hidden.Sort(sortDirection_[column], CListSortHelper::kText);
    // After sorting, the old row number would point at another file.
    selectedItem_ = -1;
}

// Returns true when the caller must give up its open for now. One request is kept, the latest:
// with A loading, asking for B and then C leaves C waiting. Asking for A again changes nothing.
bool CPlayerDlg::DeferWhileLoading(const QString& path, bool recording) {
    if (loadingPath_.isEmpty())
        return false;
    // A recording is being indexed and the scan serves the window: it must let go of its
    // file before anything is closed. The scan ends at its next step and this file opens
    // then. The file being loaded is already on its way.
    if (path != loadingPath_)
        pendingOpen_ = PendingOpen{path, recording};
    return true;
}

void CPlayerDlg::OpenPendingFile() {
    // The request is taken out before it is opened, since opening a recording can itself be
    // abandoned and come back here; left in place, it would be opened again.
    const std::optional<PendingOpen> next = std::exchange(pendingOpen_, std::nullopt);
    if (!next || isClosing_)
        return;
    if (next->recording)
        OpenRecordedFile(next->path);
    else
        OpenStillImageFile(next->path);
}

void CPlayerDlg::OpenRecordedFile(const QString& path) {
    if (DeferWhileLoading(path, true))
        return;
    // Each close function returns early if the other kind of file is current. After a recording,
    // the first call clears currentFile_, so the second also runs and resets the panes; after a
    // still file only the second does its work.
    CloseVideoFile();
    CloseStillFile();
    // A set loadingPath_ makes opens requested during the scan wait. It is cleared before the
    // result is looked at, or OpenPendingFile would only defer its file again.
    loadingPath_ = path;
    const CPlaybackEngine::OpenOutcome outcome = engine_->OpenRecording(path.toStdString());
    loadingPath_.clear();
    switch (outcome.result) {
    case CPlaybackEngine::OpenResult::CantOpen: Report(kCantOpenMessage); return;
    case CPlaybackEngine::OpenResult::ImproperFile: Report(kImproperFileMessage); return;
    case CPlaybackEngine::OpenResult::Abandoned:
        OpenPendingFile();
        return;
    case CPlaybackEngine::OpenResult::Opened: break;
    }
    // Only a file that opened becomes the current one.
    currentFile_ = path;
    quadByFile_ = outcome.quad;
    // A channel number outside 0 to 3 falls back to channel 0, which keeps the pane index in
    // range.
    if (outcome.quad)
        ShowQuadLayout();
    else
        ShowChannelLayout(outcome.channel >= 0 && outcome.channel < 4 ? outcome.channel : 0);
    MakeDisplay();
    engine_->StartPlayback(timeSlider_->value());
}

void CPlayerDlg::OpenStillImageFile(const QString& path) {
    if (DeferWhileLoading(path, false))
        return;
    CloseVideoFile();
    CloseStillFile();
    if (!stillIndex_.OpenPath(path.toStdString())) {
        Report(kCantOpenMessage);
        SetStatus(QString());
        return;
    }
    const bool stillSet = path.endsWith(QLatin1String("xsr"));
    // An abandoned scan leaves no file current: the index is closed again and currentFile_ stays
    // empty from the close calls above.
    if (stillIndex_.BuildIndex(stillSet ? kStillSetFile : kCapturePictureFile) == kScanAbandoned) {
        stillIndex_.Close();
        return;
    }
    SetStatus(QString());
    currentFile_ = path;
    // One bit per channel, lowest four only. A mask of 0x04 has one bit set, so channel 2 is shown
    // alone; 0x0B has three and takes the quad arrangement.
    const std::uint8_t mask = stillIndex_.ChannelMask() & 0x0F;
    const int pictures = stillIndex_.StillCount();
    const int bits = __builtin_popcount(mask);
    if (bits <= 1) {
        quadByFile_ = false;
        // __builtin_ctz is undefined for 0, so an empty mask picks channel 0 directly. Such a file
        // gets no caption below.
        const int channel = mask == 0 ? 0 : __builtin_ctz(mask);
        ShowChannelLayout(channel);
        if (pictures > 0)
            stillPictures_[channel] = DecodeStill(stillIndex_.CopyStillImage(0));
        if (mask != 0)
            captions_[channel]->setText(CaptionOf(stillIndex_.StillTime(0)));
        DrawStillPane(channel, false);
        return;
    }
    quadByFile_ = true;
    // A capture picture holds all channels in one image, kept in slot 0; the panes below then draw
    // from it with the second argument true.
    if (!stillSet && pictures > 0)
        stillPictures_[0] = DecodeStill(stillIndex_.CopyStillImage(0));
    ShowQuadLayout();
    // k counts the channels present, not the panes, and so is the picture's index. With mask 0x0B,
    // channels 0, 1 and 3 take pictures 0, 1 and 2, and pane 2 shows "no video".
    int k = 0;
    for (int n = 0; n < 4; ++n) {
        if (!(mask >> n & 1)) {
            ShowNoVideoPicture(n);
            continue;
        }
        // Pictures the file does not hold are never read: their panes show "no video".
        if (stillSet && k >= pictures) {
            ShowNoVideoPicture(n);
            ++k;
            continue;
        }
        if (stillSet) {
            stillPictures_[n] = DecodeStill(stillIndex_.CopyStillImage(k));
            DrawStillPane(n, false);
        } else {
            DrawStillPane(n, true);
        }
        captions_[n]->setText(CaptionOf(stillIndex_.StillTime(k)));
        ++k;
    }
}

void CPlayerDlg::CloseStillFile() {
    // A current recording is left alone. With no file open the function still runs and resets the
    // panes.
    if (IsRecordingFile())
        return;
    currentFile_.clear();
    ClearCaptions();
    SwitchZoomOff();
    watermarkShown_ = false;
    SetLook(8, 341, 345, 354);
    if (stillIndex_.IsMapped())
        stillIndex_.Close();
    for (int n = 0; n < 4; ++n) {
        paneShowsWatermark_[n] = false;
        watermarks_[n].reset();
        stillPictures_[n] = QImage();
        ShowNoVideoPicture(n);
    }
}

void CPlayerDlg::CloseVideoFile() {
    // The mirror of the test in CloseStillFile: a current still file is left for that function.
    if (IsStillFile())
        return;
    SwitchZoomOff();
    // Panorama has to end with its recording, or the tiles would stay over the panes of the next
    // file.
    if (panoramaMode_) {
        for (QWidget* tile : tiles_)
            tile->hide();
        panoramaMode_ = false;
        enlargedTile_ = -1;
        SetLook(16, 366, 364, 367);
    }
    watermarkShown_ = false;
    engine_->CloseRecording();
    // From here on neither file test holds, which is what lets a following CloseStillFile go
    // ahead.
    currentFile_.clear();
    ClearCaptions();
    for (int n = 0; n < 4; ++n) {
        motionFlags_[n] = 0;
        sensorFlags_[n] = 0;
    }
    UpdateEventIndicators();
    // The display goes last, after the engine has closed the recording.
    DestroyDisplay();
}

}  // namespace player
