#pragma once
// The address book the client runs before every login: the user picks or types a DVR
// (name, address, port), chooses the user level and types the password; the dialog
// hands these back on Connect. The list of DVRs is kept in "IPList.db"; the password and
// the level never are.
#include "media/skin/skin_dialog.h"
#include "monitor/dialogs/address_book.h"

#include <QString>

class QButtonGroup;
class QLineEdit;
class QTreeWidget;

namespace monitor {

// The dialog's template (its texts) and the ids of its controls.
constexpr int kAddressBookTemplate = 259;
namespace address_book_ids {
constexpr int kList = 1010;
constexpr int kNameLabel = 1011, kAddressLabel = 1012, kPortLabel = 1013, kPasswordLabel = 1015;
constexpr int kName = 1016, kAddress = 1017, kPort = 1018, kPassword = 1021;
constexpr int kAdmin = 771, kUser = 772;
constexpr int kAdd = 737, kModify = 738, kDelete = 739, kConnect = 740, kClose = 741;
}  // namespace address_book_ids

// Strings: the list's column titles and the dialog's messages.
constexpr int kDvrNameString = 2001, kDvrAddressString = 2002, kPortString = 2003;
constexpr int kDeleteDvrQuestion = 2004;
constexpr int kRequiredFieldsMessage = 2010;
// A damaged "IPList.db": kept as "IPList.db.bak", or (when no copy could be made) not
// written over at all.
constexpr int kDamagedBookKeptMessage = 2095;
constexpr int kDamagedBookNotSavedMessage = 2096;
// A save that failed: the file keeps what it held.
constexpr int kBookNotSavedMessage = 2097;

enum class UserLevel { Admin = 0, User = 1 };

// "IPList.db" in the data folder.
QString AddressBookPath();

class CAddressBookDlg : public media::skin::CSkinDialog {
    Q_OBJECT
public:
    explicit CAddressBookDlg(QWidget* parent = nullptr, QString bookPath = AddressBookPath());
    ~CAddressBookDlg() override;

    // After Connect: what the user chose. The password is handed over, never stored.
    QString DvrName() const { return name_; }
    QString DvrAddress() const { return address_; }
    QString Port() const { return port_; }
    UserLevel Level() const { return level_; }
    QString Password() const { return password_; }

    // Reads the book; a damaged file is reported once and kept (see the messages).
    void LoadList();
    // Writes the book; when it cannot, the user is told and the file keeps what it held.
    // False when nothing was written (also for a damaged book that could not be copied).
    bool SaveList();

    // The dialog's commands.
    void OnClickRow(int row);
    void OnAdd();
    void OnModify();
    void OnDelete();
    // Ends the dialog with OK unless a required field is empty (message 2010).
    bool OnConnect();
    void OnClose();

    const AddressBook& Book() const { return book_; }
    bool IsModified() const { return modified_; }
    // The row the user chose in the list, or -1.
    int SelectedRow() const;
    QTreeWidget* List() const { return list_; }
    QLineEdit* NameEdit() const { return name_edit_; }
    QLineEdit* AddressEdit() const { return address_edit_; }
    QLineEdit* PortEdit() const { return port_edit_; }
    QLineEdit* PasswordEdit() const { return password_edit_; }
    void SetLevel(UserLevel level);
    UserLevel CheckedLevel() const;

public slots:
    void reject() override;

protected:
    void OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    AddressBookEntry TypedEntry() const;
    // Adds what the edits hold as a new row unless its address is known; true when added.
    bool AddTypedEntry();
    void ShowRow(int row);
    void ClearTexts();
    void SaveIfModified();

    QString bookPath_;
    AddressBook book_;
    bool modified_ = false;
    bool saveBlocked_ = false;  // the file is damaged and no copy of it could be kept

    QString name_;
    QString address_;
    QString port_;
    UserLevel level_ = UserLevel::Admin;
    QString password_;

    QTreeWidget* list_ = nullptr;
    QLineEdit* name_edit_ = nullptr;
    QLineEdit* address_edit_ = nullptr;
    QLineEdit* port_edit_ = nullptr;
    QLineEdit* password_edit_ = nullptr;
    QButtonGroup* level_group_ = nullptr;
};

}  // namespace monitor
