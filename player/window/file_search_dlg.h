#pragma once
// Finds recordings and stills by what their names say (DVR name, time, channel, keyword)
// and writes one row per file into the main window's two file lists, with a progress
// window per pass. Two tabs: "Video File" (record or backup folder) and "Still Image File"
// (the capture folder).
#include "media/skin/skin_dialog.h"
#include "player/files/file_rows.h"
#include "player/window/file_lists.h"

#include <QPointer>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;
class QTabBar;
class QTimeEdit;
class QTreeWidget;

namespace player {

class CProgressDlg;

class CFileSearchDlg : public media::skin::CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 390;
    enum ControlId {
        kSearchButton = 132, kCloseButton = 134,
        kTab = 1021, kTimeGroup = 1022, kStartTimeCheck = 1023, kVideoNameCheck = 1024,
        kStartDate = 1025, kStartTime = 1026, kEndDate = 1027, kEndTime = 1028, kVideoNameList = 1029,
        kVideoChannelCheck = 1030, kVideoChannelList = 1031, kVideoKeywordCheck = 1032, kVideoKeyword = 1033,
        kEndTimeLabel = 1036, kRecordedRadio = 1046, kBackupRadio = 1047, kFolderGroup = 1051,
        kStillDate = 1071, kStillDateCheck = 1072, kStillNameCheck = 1073, kStillNameList = 1074,
        kStillChannelCheck = 1075, kStillChannelList = 1076, kStillKeywordCheck = 1077, kStillKeyword = 1078,
    };

    explicit CFileSearchDlg(QWidget* parent = nullptr);
    ~CFileSearchDlg() override;

    // The main window's visible and hidden file lists, which the search fills.
    void SetResultLists(QTreeWidget* visible, QTreeWidget* hidden);

    void OnSearch();
    void OnCloseButton();
    void OnSelChangeTab(int index);
    void OnFolderRadio();
    // "Search Stop" of a pass's progress window.
    void OnStopRequest();

    // Fills the DVR-name lists; true when any of the folders held a file of its kind.
    bool ListRecordedFiles(const QString& folder);
    bool ListStillSetNames();
    bool ListStillImageNames();

    // One pass over the matching entries of a folder; false when it was stopped.
    bool SearchFiles(SearchKind kind, const QString& folder, const SearchCriteria& criteria, const TimeFilter& filter);

    const QString& VideoFolder() const { return videoFolder_; }
    const QString& StillFolder() const { return stillFolder_; }
    QWidget* Control(int id) const;
    // The progress window of the running pass; null between passes.
    CProgressDlg* Progress() const { return progress_; }
    // The wildcards of the passes run so far (folder included), for the curious.
    const QStringList& PassPatterns() const { return passPatterns_; }

signals:
    // After every counted row of a pass, once its events have been handled.
    void rowListed(int rows);

protected:
    void OnInitDialog() override;

private:
    template <typename T>
    T* Make(int id, const QRect& place, const QString& text = {});
    void PlaceControls();
    // Widens a text control whose text is longer than its place, moving the rest of its
    // row along.
    void FitTextsInRows();
    void FillNameList(QComboBox* list, const std::vector<std::string>& names);

    QPointer<QTreeWidget> visible_;
    QPointer<QTreeWidget> hidden_;
    FileListIcons icons_;
    QString recordFolder_;
    QString backupFolder_;
    QString videoFolder_;
    QString stillFolder_;
    bool stopRequest_ = false;
    QStringList passPatterns_;
    QPointer<CProgressDlg> progress_;

    QTabBar* tab_ = nullptr;
    QRadioButton* recorded_ = nullptr;
    QRadioButton* backup_ = nullptr;
    QCheckBox* startTimeCheck_ = nullptr;
    QDateEdit* startDate_ = nullptr;
    QTimeEdit* startTime_ = nullptr;
    QDateEdit* endDate_ = nullptr;
    QTimeEdit* endTime_ = nullptr;
    QCheckBox* videoNameCheck_ = nullptr;
    QComboBox* videoNames_ = nullptr;
    QCheckBox* videoChannelCheck_ = nullptr;
    QComboBox* videoChannels_ = nullptr;
    QCheckBox* videoKeywordCheck_ = nullptr;
    QLineEdit* videoKeyword_ = nullptr;
    QCheckBox* stillDateCheck_ = nullptr;
    QDateEdit* stillDate_ = nullptr;
    QCheckBox* stillNameCheck_ = nullptr;
    QComboBox* stillNames_ = nullptr;
    QCheckBox* stillChannelCheck_ = nullptr;
    QComboBox* stillChannels_ = nullptr;
    QCheckBox* stillKeywordCheck_ = nullptr;
    QLineEdit* stillKeyword_ = nullptr;
};

}  // namespace player
