#pragma once
// The DVR channel list: add, change and delete DVR channels with their logins, tick up to
// sixteen and give each a screen, and on Connect hand the main window what each of its
// sixteen views is to show. The list lives in "MultiIPList.db" in the data folder.
#include "media/skin/skin_dialog.h"
#include "viewer/channels/channel_list.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;

namespace viewer {

class CEditListCtrl;

constexpr int kDvrListTemplate = 358;
namespace dvr_list_ids {
constexpr int kList = 396;
constexpr int kNameLabel = 1021, kAddressLabel = 1023, kPortLabel = 1040, kChannelLabel = 1084, kPasswordLabel = 1042;
constexpr int kName = 1043, kAddress = 1044, kPort = 1045, kChannel = 1083, kPassword = 1047;
constexpr int kAdmin = 391, kUser = 392;
constexpr int kAdd = 166, kModify = 167, kDelete = 168, kConnect = 169, kClose = 170;
}  // namespace dvr_list_ids
namespace dvr_list_columns {
constexpr int kName = 0, kScreen = 1, kAddress = 2, kChannel = 3, kPort = 4;
}
namespace dvr_list_messages {
constexpr int kDeleteQuestion = 1012, kMaximumChannels = 1089, kSameAddress = 1094;
constexpr int kDamagedCopied = 1191, kDamagedNotCopied = 1192;
constexpr int kNotSaved = 1196;  // a save that failed: the file keeps what it held
}  // namespace dvr_list_messages
// Column titles in order.
constexpr int kDvrListColumnStrings[5] = {1009, 1096, 1010, 1095, 1011};
constexpr int kDvrListColumnWidths[5] = {120, 60, 120, 30, 50};

// Where the list is kept.
QString ChannelListPath();
// The password codec of the user's own data protection.
PasswordCodec UserPasswordCodec();

class CDvrListDlg : public media::skin::CSkinDialog {
    Q_OBJECT
public:
    explicit CDvrListDlg(QWidget* parent = nullptr, QString listPath = ChannelListPath(),
                         PasswordCodec codec = UserPasswordCodec());
    ~CDvrListDlg() override;

    // After Connect: what each screen is to show.
    const ScreenConnectionTable& Connections() const { return connections_; }

    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnConnect();
    void OnCloseButton();
    // A press in the list: row (-1 below the last row) and column.
    void OnClickList(int row, int column);
    // The user ticked or unticked a row.
    void OnTickChanged(int row, bool ticked);
    // The screen editor's choice for the selected row (-1: none).
    void OnScreenChosen(int index);

    const DvrChannelList& List() const { return list_; }
    int SelectedRow() const { return selected_; }
    CEditListCtrl* ListControl() const { return listControl_; }
    QLineEdit* Edit(int id) const;
    QComboBox* ChannelCombo() const { return channel_; }
    void SetUserType(UserType type);
    UserType CheckedUserType() const;
    // Whether the list will be saved (not after a damaged file could not be copied).
    bool SavingAllowed() const { return savingAllowed_; }

protected:
    void OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void LoadDvrList();
    bool SaveDvrList();
    DvrChannelEntry ReadFields() const;
    void ShowRow(int row);
    void ClearFields();
    void RefreshRows();

    QString listPath_;
    PasswordCodec codec_;
    DvrChannelList list_;
    ScreenConnectionTable connections_;
    int selected_ = -1;
    bool savingAllowed_ = true;
    CEditListCtrl* listControl_ = nullptr;
    QComboBox* channel_ = nullptr;
    QButtonGroup* userType_ = nullptr;
};

}  // namespace viewer
