/*
 * Searches a folder of recordings or still pictures and fills the caller's two lists with the
 * matches. Setup builds the controls of both tabs in one window, offers the DVR names found in the
 * folders, then places the controls and shows the first tab. A search turns the current tab's
 * criteria into one or more passes; each reads the folder, filters its names and adds rows while a
 * progress window is up. Window events are handled during a pass, so a stop request arrives
 * through stopRequest_, which the pass clears at its end.
 */
#include "player/window/file_search_dlg.h"

#include "media/app/program_paths.h"
#include "media/app/registry_setting.h"
#include "media/skin/skin_layout.h"
#include "media/skin/skin_resources.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"
#include "player/window/progress_dlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTimeEdit>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace player {

namespace {

constexpr int kSkinBackground = 397;
constexpr int kSkinFirstRow = 30;
constexpr int kSkinRows = 2;
constexpr int kNothingFoundMessage = 2012;
constexpr int kNoFilesMessage = 2013;
constexpr int kVideoTabText = 2025;
constexpr int kStillTabText = 2026;

// The two tables decide what each tab shows. A control in neither, such as the tab bar, stays
// visible on both, so a new control needs an entry here as well as a place in PlaceControls.
const int kVideoControls[] = {CFileSearchDlg::kFolderGroup,     CFileSearchDlg::kRecordedRadio,
                              CFileSearchDlg::kBackupRadio,     CFileSearchDlg::kTimeGroup,
                              CFileSearchDlg::kStartTimeCheck,  CFileSearchDlg::kStartDate,
                              CFileSearchDlg::kStartTime,       CFileSearchDlg::kEndTimeLabel,
                              CFileSearchDlg::kEndDate,         CFileSearchDlg::kEndTime,
                              CFileSearchDlg::kVideoNameCheck,  CFileSearchDlg::kVideoNameList,
                              CFileSearchDlg::kVideoChannelCheck, CFileSearchDlg::kVideoChannelList,
                              CFileSearchDlg::kVideoKeywordCheck, CFileSearchDlg::kVideoKeyword};
const int kStillControls[] = {CFileSearchDlg::kStillDate,         CFileSearchDlg::kStillDateCheck,
                              CFileSearchDlg::kStillNameCheck,    CFileSearchDlg::kStillNameList,
                              CFileSearchDlg::kStillChannelCheck, CFileSearchDlg::kStillChannelList,
                              CFileSearchDlg::kStillKeywordCheck, CFileSearchDlg::kStillKeyword};

std::string Text(const QString& text) { return text.toStdString(); }

void Report(int id) { platform::ShowMessage(platform::LoadString(id)); }

}  // namespace

// Only the layout and the name are set here; the controls are made in OnInitDialog, and their
// pointers must not be used before it has run.
CFileSearchDlg::CFileSearchDlg(QWidget* parent) : CSkinDialog(media::skin::PlayerSkinLayout(), parent) {
    setObjectName(QStringLiteral("file-search-390"));
}

CFileSearchDlg::~CFileSearchDlg() = default;

// Both lists must be set before a search, as OnSearch returns at once when either is null. The
// dialog fills them but does not delete them.
void CFileSearchDlg::SetResultLists(QTreeWidget* visible, QTreeWidget* hidden) {
    visible_ = visible;
    hidden_ = hidden;
}

// The id becomes the object name, which is how Control finds the widget again. The dialog is the
// parent and so deletes it. Callers here pass an empty place, because PlaceControls sets the real
// one later.
template <typename T>
T* CFileSearchDlg::Make(int id, const QRect& place, const QString& text) {
    T* control = new T(this);
    control->setObjectName(QString::number(id));
    control->setGeometry(place);
    if constexpr (std::is_base_of_v<QAbstractButton, T> || std::is_same_v<T, QLabel>)
        control->setText(text);
    if constexpr (std::is_same_v<T, QGroupBox>)
        control->setTitle(text);
    return control;
}

// The search and close buttons belong to the skin and are asked for there. Others are found by the
// name Make gave them, among direct children only, so that inner parts of a combo box or date
// field cannot match. Null when there is no such control.
QWidget* CFileSearchDlg::Control(int id) const {
    if (id == kSearchButton || id == kCloseButton)
        return Skin() ? Skin()->ButtonById(id) : nullptr;
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CFileSearchDlg::OnInitDialog() {
    Skin()->ApplySkin(kSkinBackground, kSkinFirstRow, kSkinRows);
    if (auto* search = Skin()->ButtonById(kSearchButton))
        connect(search, &QAbstractButton::clicked, this, &CFileSearchDlg::OnSearch);
    if (auto* close = Skin()->ButtonById(kCloseButton))
        connect(close, &QAbstractButton::clicked, this, &CFileSearchDlg::OnCloseButton);
    icons_ = CreateFileListIcons();

    const QHash<int, QString> texts = media::skin::LoadDialogTexts(kTemplate);
    // A text missing from the dialog's template falls back to the English one given here.
    auto text = [&texts](int id, const char* fallback) { return texts.value(id, QString::fromUtf8(fallback)); };
    setWindowTitle(text(0, "File Search"));

    tab_ = Make<QTabBar>(kTab, {});
    // The order of the tabs matters: OnSelChangeTab and OnSearch take index 0 as video and the
    // other as stills.
    tab_->addTab(platform::LoadString(kVideoTabText));
    tab_->addTab(platform::LoadString(kStillTabText));
    // Connected after the tabs are added, because adding the first one already changes the current
    // index, and the controls to show or hide do not exist yet.
    connect(tab_, &QTabBar::currentChanged, this, &CFileSearchDlg::OnSelChangeTab);
    Make<QGroupBox>(kFolderGroup, {}, text(kFolderGroup, ""));
    recorded_ = Make<QRadioButton>(kRecordedRadio, {}, text(kRecordedRadio, "Recorded File"));
    backup_ = Make<QRadioButton>(kBackupRadio, {}, text(kBackupRadio, "Backup File"));
    // setChecked does not emit clicked, so OnFolderRadio does not run here; videoFolder_ is given
    // the same choice by hand further down.
    recorded_->setChecked(true);
    connect(recorded_, &QRadioButton::clicked, this, &CFileSearchDlg::OnFolderRadio);
    connect(backup_, &QRadioButton::clicked, this, &CFileSearchDlg::OnFolderRadio);
    Make<QGroupBox>(kTimeGroup, {}, text(kTimeGroup, ""));
    startTimeCheck_ = Make<QCheckBox>(kStartTimeCheck, {}, text(kStartTimeCheck, "Start Time"));
    // One clock reading serves every field, so the start and end of the range begin at the same
    // moment.
    const QDateTime now = QDateTime::currentDateTime();
    auto dateEdit = [&](int id) {
        auto* edit = Make<QDateEdit>(id, {});
        edit->setDate(now.date());
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        return edit;
    };
    auto timeEdit = [&](int id) {
        auto* edit = Make<QTimeEdit>(id, {});
        edit->setTime(now.time());
        edit->setDisplayFormat(QStringLiteral("HH : mm : ss"));
        return edit;
    };
    startDate_ = dateEdit(kStartDate);
    startTime_ = timeEdit(kStartTime);
    Make<QLabel>(kEndTimeLabel, {}, text(kEndTimeLabel, "End Time"));
    endDate_ = dateEdit(kEndDate);
    endTime_ = timeEdit(kEndTime);
    videoNameCheck_ = Make<QCheckBox>(kVideoNameCheck, {}, text(kVideoNameCheck, "DVR Name"));
    videoNames_ = Make<QComboBox>(kVideoNameList, {});
    videoChannelCheck_ = Make<QCheckBox>(kVideoChannelCheck, {}, text(kVideoChannelCheck, "CH"));
    videoChannels_ = Make<QComboBox>(kVideoChannelList, {});
    videoKeywordCheck_ = Make<QCheckBox>(kVideoKeywordCheck, {}, text(kVideoKeywordCheck, "Keyword"));
    videoKeyword_ = Make<QLineEdit>(kVideoKeyword, {});
    stillDateCheck_ = Make<QCheckBox>(kStillDateCheck, {}, text(kStillDateCheck, "Date"));
    stillDate_ = dateEdit(kStillDate);
    stillNameCheck_ = Make<QCheckBox>(kStillNameCheck, {}, text(kStillNameCheck, "DVR Name"));
    stillNames_ = Make<QComboBox>(kStillNameList, {});
    stillChannelCheck_ = Make<QCheckBox>(kStillChannelCheck, {}, text(kStillChannelCheck, "CH"));
    stillChannels_ = Make<QComboBox>(kStillChannelList, {});
    stillKeywordCheck_ = Make<QCheckBox>(kStillKeywordCheck, {}, text(kStillKeywordCheck, "Keyword"));
    stillKeyword_ = Make<QLineEdit>(kStillKeyword, {});
    // The entries stand in channel order, since OnSearch takes the channel number from the index:
    // index 0, "CH1", becomes "1".
    for (QComboBox* channels : {videoChannels_, stillChannels_}) {
        channels->addItems({QStringLiteral("CH1"), QStringLiteral("CH2"), QStringLiteral("CH3"), QStringLiteral("CH4")});
        channels->setCurrentIndex(0);
    }

    recordFolder_ = media::DataFolder(QStringLiteral("Record"));
    backupFolder_ = media::DataFolder(QStringLiteral("Backup"));
    videoFolder_ = recordFolder_;
    stillFolder_ = media::CapturePath();
    stopRequest_ = false;

    // All three always run: each fills its list, and any of them finding files will do.
    const bool recorded = ListRecordedFiles(recordFolder_);
    const bool stillSets = ListStillSetNames();
    const bool stillImages = ListStillImageNames();
    // The backup folder is read only when the other three listings found nothing, as && stops at
    // the first false. Its names then go into the video tab's list.
    if (!recorded && !stillSets && !stillImages && !ListRecordedFiles(backupFolder_)) {
        Report(kNoFilesMessage);
        // Closed once the dialog's own loop runs: a dialog cannot end before it has begun.
        QMetaObject::invokeMethod(this, [this] { CloseWithResult(QDialog::Rejected); }, Qt::QueuedConnection);
    }
    // A listing can succeed without giving a name, when the matching files lack the full name
    // layout, so the list may be empty here; -1 then means no selection.
    videoNames_->setCurrentIndex(videoNames_->count() > 0 ? 0 : -1);
    stillNames_->setCurrentIndex(stillNames_->count() > 0 ? 0 : -1);
    // Placing comes after all controls exist. The first tab is then shown by an explicit call,
    // because the current index has not changed since the connection was made.
    PlaceControls();
    OnSelChangeTab(0);
}

void CFileSearchDlg::PlaceControls() {
    const struct {
        int id;
        QRect place;
    } places[] = {
        {kTab, {5, 30, 477, 24}},           {kFolderGroup, {10, 55, 467, 40}},   {kRecordedRadio, {20, 67, 150, 20}},
        {kBackupRadio, {260, 67, 150, 20}}, {kTimeGroup, {10, 100, 467, 75}},    {kStartTimeCheck, {20, 125, 90, 40}},
        {kStartDate, {110, 115, 130, 20}},  {kStartTime, {110, 145, 130, 20}},   {kEndTimeLabel, {260, 125, 70, 40}},
        {kEndDate, {330, 115, 130, 20}},    {kEndTime, {330, 145, 130, 20}},     {kVideoNameCheck, {20, 185, 100, 20}},
        {kVideoNameList, {125, 185, 100, 20}}, {kVideoChannelCheck, {260, 185, 50, 20}},
        {kVideoChannelList, {330, 185, 100, 20}}, {kVideoKeywordCheck, {20, 227, 100, 20}},
        {kVideoKeyword, {125, 227, 180, 20}}, {kStillDateCheck, {20, 135, 70, 20}}, {kStillDate, {110, 135, 130, 20}},
        {kStillNameCheck, {20, 185, 100, 20}}, {kStillNameList, {125, 185, 100, 20}},
        {kStillChannelCheck, {260, 185, 50, 20}}, {kStillChannelList, {330, 185, 100, 20}},
        {kStillKeywordCheck, {20, 230, 100, 20}}, {kStillKeyword, {125, 230, 180, 20}},
    };
    // Every call starts again from the fixed places, so the shifts made by FitTextsInRows do not
    // add up when it is repeated.
    for (const auto& [id, place] : places)
        if (QWidget* control = Control(id))
            control->setGeometry(place);
    FitTextsInRows();
    // The group boxes frame the controls from behind.
    for (int id : {kFolderGroup, kTimeGroup})
        if (QWidget* box = Control(id))
            box->lower();
}

void CFileSearchDlg::FitTextsInRows() {
    // Each row's controls from left to right; controls stacked in one place share a column.
    // A text longer than its place (another language's) widens the place and moves the rest
    // of the row to the right, never to the left of where it stands.
    const std::vector<std::vector<std::vector<int>>> rows = {
        {{kRecordedRadio}, {kBackupRadio}},
        {{kStartTimeCheck}, {kStartDate, kStartTime}, {kEndTimeLabel}, {kEndDate, kEndTime}},
        {{kVideoNameCheck}, {kVideoNameList}, {kVideoChannelCheck}, {kVideoChannelList}},
        {{kVideoKeywordCheck}, {kVideoKeyword}},
        {{kStillDateCheck}, {kStillDate}},
        {{kStillNameCheck}, {kStillNameList}, {kStillChannelCheck}, {kStillChannelList}},
        {{kStillKeywordCheck}, {kStillKeyword}},
    };
    constexpr int kGap = 4;
    for (const auto& row : rows) {
        int right = 0;
        for (const auto& column : row) {
            // The first column keeps its own x; later ones start at least kGap after the one
            // before. With a check box at 20 that needs 130 instead of 90, the row's right edge is
            // 150, so the dates move from 110 to 154 and the end label from 260 to 288.
            int x = right > 0 ? right + kGap : 0;
            int width = 0;
            for (int id : column) {
                QWidget* control = Control(id);
                if (!control)
                    continue;
                x = std::max(x, control->x());
                // Only buttons and labels grow with their text; edit fields and drop-down lists
                // keep the width they were given.
                const bool text = qobject_cast<QAbstractButton*>(control) || qobject_cast<QLabel*>(control);
                width = std::max({width, control->width(), text ? control->sizeHint().width() : 0});
            }
            // A second loop, because x and width are final only once the whole column is measured;
            // stacked fields such as date and time thus stay aligned.
            for (int id : column)
                if (QWidget* control = Control(id))
                    control->setGeometry(x, control->y(), width, control->height());
            right = x + width;
        }
    }
}

// Merges the names with those already listed, so that several folders or file types can feed one
// list. Duplicates are found with case respected but sorting ignores it: "Cam" and "cam" both
// stay, side by side.
void CFileSearchDlg::FillNameList(QComboBox* list, const std::vector<std::string>& names) {
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->itemText(i);
    for (const std::string& name : names) {
        const QString text = QString::fromStdString(name);
        if (!all.contains(text))
            all << text;
    }
    // A sorted drop-down list, as the template asks.
    std::stable_sort(all.begin(), all.end(),
                     [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    list->clear();
    list->addItems(all);
}

// The result says whether any entry matched the pattern, not whether a name was added. The setup
// needs just that to decide if there is something to search.
bool CFileSearchDlg::ListRecordedFiles(const QString& folder) {
    std::vector<std::string> names;
    const bool found = CollectDvrNames(ReadFolder(Text(folder)), "*.xvr", names);
    FillNameList(videoNames_, names);
    return found;
}

bool CFileSearchDlg::ListStillSetNames() {
    std::vector<std::string> names;
    const bool found = CollectDvrNames(ReadFolder(Text(stillFolder_)), "*.xsr", names);
    FillNameList(stillNames_, names);
    return found;
}

// Feeds the same list as ListStillSetNames, so a DVR with both kinds of file appears once.
bool CFileSearchDlg::ListStillImageNames() {
    std::vector<std::string> names;
    const bool found = CollectDvrNames(ReadFolder(Text(stillFolder_)), "*.jpg", names);
    FillNameList(stillNames_, names);
    return found;
}

void CFileSearchDlg::OnSelChangeTab(int index) {
    const bool video = index == 0;
    for (int id : kVideoControls)
        if (QWidget* control = Control(id))
            control->setVisible(video);
    for (int id : kStillControls)
        if (QWidget* control = Control(id))
            control->setVisible(!video);
}

// The two radio buttons share a parent and exclude each other, so testing one is enough.
void CFileSearchDlg::OnFolderRadio() { videoFolder_ = backup_->isChecked() ? backupFolder_ : recordFolder_; }

// Only raises the flag; the loop in SearchFiles sees it at its next entry and ends the pass
// itself.
void CFileSearchDlg::OnStopRequest() { stopRequest_ = true; }

void CFileSearchDlg::OnCloseButton() { CloseWithResult(QDialog::Rejected); }

void CFileSearchDlg::OnSearch() {
    EnsureInitialised();
    // progress_ guards against re-entry: SearchFiles handles events while it walks, so another
    // click on the search button can arrive here in the middle of a search.
    if (!visible_ || !hidden_ || progress_)
        return;  // no lists to fill, or a search is already running
    ResetFileLists(visible_, hidden_);
    passPatterns_.clear();
    bool completed = true;
    const QString digits = QStringLiteral("yyyyMMddHHmmss");
    if (tab_->currentIndex() == 0) {
        TimeFilter filter;
        // One check box switches both ends of the range; unchecked, they stay empty and set no
        // limit. The format pads with zeros, so 9:05:07 gives "090507" and a stamp has its 14
        // digits.
        if (startTimeCheck_->isChecked()) {
            filter.start = Text(QDateTime(startDate_->date(), startTime_->time()).toString(digits));
            filter.end = Text(QDateTime(endDate_->date(), endTime_->time()).toString(digits));
        }
        SearchCriteria criteria;
        // With the box checked but no name in the list, the text is empty, which the criteria take
        // as any name.
        if (videoNameCheck_->isChecked())
            criteria.dvrName = Text(videoNames_->currentText());
        if (videoChannelCheck_->isChecked())
            criteria.channel = std::to_string(videoChannels_->currentIndex() + 1);
        if (videoKeywordCheck_->isChecked())
            criteria.keyword = Text(videoKeyword_->text());
        completed = SearchFiles(SearchKind::Video, videoFolder_, criteria, filter);
        // A pattern holds one channel, so quad files, marked "Q", need a pass of their own:
        // channel 2 searches "2", then "Q". Without a channel the first pass already takes in
        // every channel, and a second would list the quad files twice.
        if (completed && !criteria.channel.empty()) {
            criteria.channel = "Q";
            completed = SearchFiles(SearchKind::Video, videoFolder_, criteria, filter);
        }
    } else {
        TimeFilter filter;
        if (stillDateCheck_->isChecked())
            filter.day = Text(stillDate_->date().toString(QStringLiteral("yyyyMMdd")));
        SearchCriteria criteria;
        if (stillNameCheck_->isChecked())
            criteria.dvrName = Text(stillNames_->currentText());
        if (stillChannelCheck_->isChecked())
            criteria.channel = std::to_string(stillChannels_->currentIndex() + 1);
        if (stillKeywordCheck_->isChecked())
            criteria.keyword = Text(stillKeyword_->text());
        const bool channel = !criteria.channel.empty();
        // The empty string stands for the round with the criteria as chosen, "Q" for the quad
        // round, which runs only when a channel was picked. That makes two passes without a
        // channel and four with one; after a stop the remaining ones are skipped through
        // completed.
        for (const char* quadChannel : {"", "Q"}) {
            if (*quadChannel) {
                if (!channel)
                    break;
                criteria.channel = quadChannel;
            }
            completed = completed && SearchFiles(SearchKind::StillSet, stillFolder_, criteria, filter);
            completed = completed && SearchFiles(SearchKind::Capture, stillFolder_, criteria, filter);
        }
    }
    // Events ran during the passes, so the list is tested again before its rows are counted. A
    // stopped search closes the dialog even when it found nothing.
    if (!visible_ || visible_->topLevelItemCount() == 0) {
        Report(kNothingFoundMessage);
        if (completed)
            return;  // nothing found: the dialog stays open for other criteria
    }
    CloseWithResult(QDialog::Accepted);
}

// Runs one pass and returns false when it was stopped. Rows are appended, so the passes of one
// search add up in the lists; only OnSearch empties them.
bool CFileSearchDlg::SearchFiles(SearchKind kind, const QString& folder, const SearchCriteria& criteria,
                                 const TimeFilter& filter) {
    const std::string pattern = SearchNamePattern(kind, criteria);
    passPatterns_ << folder + QString::fromStdString(pattern);
    const std::string folderText = Text(folder);
    // The folder is read in full before the first row is added, so files that appear during the
    // walk are not listed.
    const std::vector<FolderEntry> matching = MatchingEntries(ReadFolder(folderText), pattern);
    // The cap keeps a huge count from overflowing int.
    const int total = static_cast<int>(std::min<std::size_t>(matching.size(), INT32_MAX));

    auto* progress = new CProgressDlg(this);
    progress_ = progress;
    connect(progress, &CProgressDlg::stopRequested, this, &CFileSearchDlg::OnStopRequest);
    // Centres the progress window on the dialog: at x 100 and 480 wide, a window 200 wide goes to
    // 240.
    progress->move(x() + (width() - progress->width()) / 2, y() + (height() - progress->height()) / 2);
    progress->SetTotal(total);
    progress->show();

    // With 100 matches the step is 4. The test comes before the increment, so the bar moves at
    // rows 5, 9, 13 and so on.
    const int step = ProgressStep(total);
    int rows = 0;
    int sinceUpdate = 0;
    bool stopped = false;
    for (const FolderEntry& entry : matching) {
        if (stopRequest_) {
            stopped = true;
            break;
        }
        // The wildcard also matches folders, which are no files to play and are passed over.
        if (entry.isFolder)
            continue;
        const SearchVerdict verdict = ClassifySearchEntry(kind, entry.name, filter);
        // The lists are tested for each entry, because events handled after an earlier row may
        // have changed them.
        if (verdict == SearchVerdict::Skip || !visible_ || !hidden_)
            continue;
        FileRow row = verdict == SearchVerdict::PlainRow ? PlainRow(folderText, entry.name)
                                                         : ParsedRow(folderText, entry.name);
        // The kind of search decides the icon, whatever the row builder has set.
        row.icon = kind == SearchKind::Video ? RowIcon::Recording : RowIcon::Still;
        AddFileRow(visible_, hidden_, row, icons_);
        if (verdict == SearchVerdict::PlainRow)
            continue;  // plain rows are neither counted nor wait for events
        ++rows;
        if (sinceUpdate == step) {
            progress->SetProgress(rows);
            sinceUpdate = 0;
        }
        ++sinceUpdate;
        // Serve the window while the walk runs, so that "Search Stop" is heard.
        QCoreApplication::processEvents();
        // The count covers this pass alone and starts again at 1 in the next.
        emit rowListed(rows);
    }
    // Catches a stop that arrived while the last row's events were handled, when the loop has no
    // further entry at which to see it.
    if (stopRequest_)
        stopped = true;
    delete progress;
    // Cleared so that the next pass or search does not stop at its first entry; the return value
    // carries the stop to the caller.
    stopRequest_ = false;
    return !stopped;
}

}  // namespace player
