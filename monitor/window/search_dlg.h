#pragma once
// Remote search: the dialog that asks for a time span, a channel and an event, and the
// list of the DVR's recordings it found, from which one is chosen to be played on the DVR.
#include "media/skin/skin_dialog.h"
#include "monitor/ftp/search_reply.h"
#include "dvr/request_body.h"

#include <QByteArray>
#include <QDateTime>

#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QDateEdit;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace monitor {

constexpr int kSearchTemplate = 289;
constexpr int kSearchResultTemplate = 769;

namespace search_ids {
constexpr int kPrevResult = 746, kSearch = 747, kClose = 748;
constexpr int kTimeGroup = 1061, kEventGroup = 1067, kChannelGroup = 1069;
constexpr int kCheck = 1062, kStartLabel = 1063, kEndLabel = 1064;
constexpr int kStartDate = 1065, kStartTime = 1066, kEndDate = 1052, kEndTime = 1055;
constexpr int kEventNone = 777;        // 777-779: None, Motion, Sensor
constexpr int kChannelFirst = 1071;    // 1071-1074: Ch1-Ch4
constexpr int kResultPlay = 764, kResultClose = 765, kResultList = 1076;
}  // namespace search_ids

constexpr int kSelectFileMessage = 2030;  // "Please select a file."

// The search dialog, modeless. Search and Prev.Result only report; the owner reads the
// values and closes the dialog.
class CSearchDlg : public media::skin::CSkinDialog {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    // The clock defaults to the local time.
    explicit CSearchDlg(bool backupMode, QWidget* parent = nullptr, Clock clock = {});
    ~CSearchDlg() override;

    bool BackupMode() const { return backupMode_; }

    void OnSearch();
    void OnPrevResult();

    // The values of the controls: channel 0-3, event 0 None, 1 Motion, 2 Sensor.
    int ChannelChoice() const;
    int EventChoice() const;
    QDateTime StartTime() const;
    QDateTime EndTime() const;
    // The search the controls describe.
    dvr::SearchRequest Request() const;

    QDateEdit* StartDateEdit() const { return startDate_; }
    QTimeEdit* StartTimeEdit() const { return startTime_; }
    QDateEdit* EndDateEdit() const { return endDate_; }
    QTimeEdit* EndTimeEdit() const { return endTime_; }
    void SetChannelChoice(int channel);
    void SetEventChoice(int event);

signals:
    void SearchRequested();
    void ShowLastResultRequested();

protected:
    void OnInitDialog() override;

private:
    void LayoutControls();

    bool backupMode_ = false;
    Clock clock_;
    QButtonGroup* channels_ = nullptr;
    QButtonGroup* events_ = nullptr;
    QDateEdit* startDate_ = nullptr;
    QTimeEdit* startTime_ = nullptr;
    QDateEdit* endDate_ = nullptr;
    QTimeEdit* endTime_ = nullptr;
};

// The list of the recordings a search found; ends with OK when one is chosen to be played.
class CSearchResultDlg : public media::skin::CSkinDialog {
    Q_OBJECT
public:
    explicit CSearchResultDlg(QWidget* parent = nullptr);
    ~CSearchResultDlg() override;

    // Before the dialog runs: the DVR's reply as it came.
    void SetReply(const QByteArray& reply) { reply_ = reply; }

    // A click on row `row` (-1: outside every row).
    void SelectRow(int row);
    void OnPlay();

    int RowCount() const;
    int SelectedRow() const { return selectedRow_; }
    // The remote path of the row chosen, and of any row.
    const std::string& ChosenPath() const { return chosenPath_; }
    std::string PathOfRow(int row) const;
    QTreeWidget* List() const { return list_; }

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetupColumns();
    void SplitReply();

    QByteArray reply_;
    std::vector<SearchReplyRow> rows_;
    int selectedRow_ = -1;
    std::string chosenPath_;
    QTreeWidget* list_ = nullptr;
};

}  // namespace monitor
