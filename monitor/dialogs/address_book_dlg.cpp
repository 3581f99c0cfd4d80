/*
 * Keeps a DVR list in memory as book_ and shows it row for row: row n of the list is entry n of
 * the book, so the commands change the book first and then the same row on screen. LoadList fills
 * both from the file, and the commands mark changes in modified_. Connect, Close and the window's
 * own close then write the file through SaveIfModified. Connect also copies the typed values into
 * the result members before it closes with Accepted. The command handlers begin with
 * EnsureInitialised because they use edits and a list that exist only once CreateControls has run.
 */
#include "monitor/dialogs/address_book_dlg.h"

#include "media/app/dialog_controls.h"
#include "media/app/list_dialog.h"
#include "media/app/program_paths.h"
#include "media/skin/skin_resources.h"
#include "media/skin/skin_style.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTreeWidget>

namespace monitor {

namespace ids = address_book_ids;

namespace {

using media::PlaceControl;
using media::WithControlId;

// The two arrays below run in parallel, and ShowRow fills its texts in the same order: name,
// address, port. A new column needs an entry in all three places.
constexpr int kColumns = 3;
constexpr int kColumnTitles[kColumns] = {kDvrNameString, kDvrAddressString, kPortString};
constexpr int kColumnWidths[kColumns] = {120, 120, 50};

}  // namespace

QString AddressBookPath() { return media::DataFolder() + QStringLiteral("IPList.db"); }

CAddressBookDlg::CAddressBookDlg(QWidget* parent, QString bookPath)
    : CSkinDialog(media::skin::MonitorSkinLayout(), parent), bookPath_(std::move(bookPath)) {}

CAddressBookDlg::~CAddressBookDlg() = default;

void CAddressBookDlg::OnInitDialog() {
    media::skin::ApplyDialogControlStyle(this);
    Skin()->ApplySkin(*media::skin::MonitorSkinLayout().FindWindow("address-book"));
    // Connect has no handler here because OnConnect returns bool and so does not fit the table's
    // pointer type; the loop gives it a lambda that drops the result.
    const std::pair<int, void (CAddressBookDlg::*)()> commands[] = {
        {ids::kAdd, &CAddressBookDlg::OnAdd},         {ids::kModify, &CAddressBookDlg::OnModify},
        {ids::kDelete, &CAddressBookDlg::OnDelete},   {ids::kClose, &CAddressBookDlg::OnClose},
        {ids::kConnect, nullptr},
    };
    for (const auto& [id, handler] : commands) {
        auto* button = Skin()->ButtonById(id);
        // A button the skin does not supply is passed over, and the others are still connected.
        if (!button)
            continue;
        if (handler)
            connect(button, &QAbstractButton::clicked, this, handler);
        else
            connect(button, &QAbstractButton::clicked, this, [this] { OnConnect(); });
    }
    // The controls come first: LoadList shows no rows without a list, ClearTexts uses the edits
    // directly, and SetLevel does nothing without the button group.
    CreateControls();
    modified_ = false;
    LoadList();
    ClearTexts();
    SetLevel(UserLevel::Admin);
}

void CAddressBookDlg::CreateControls() {
    const auto texts = media::skin::LoadDialogTexts(kAddressBookTemplate);
    list_ = WithControlId(new QTreeWidget(this), ids::kList);
    media::SetUpReportList(list_);
    media::SetReportColumns(list_, kColumnTitles, kColumnWidths);
    connect(list_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { OnClickRow(list_->indexOfTopLevelItem(item)); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnConnect(); });
    // Mouse events of an item view arrive at its viewport, not at the view itself, so the filter
    // has to sit there for eventFilter to see the presses.
    list_->viewport()->installEventFilter(this);

    for (int id : {ids::kNameLabel, ids::kAddressLabel, ids::kPortLabel, ids::kPasswordLabel})
        WithControlId(new QLabel(texts.value(id), this), id);
    name_edit_ = media::MakeFieldEdit(this, ids::kName, media::kDvrNameMaxLength, media::IsDvrNamePrefix);
    address_edit_ =
        media::MakeFieldEdit(this, ids::kAddress, media::kDvrAddressMaxLength, media::IsDvrAddressPrefix);
    port_edit_ = media::MakeFieldEdit(this, ids::kPort, media::kPortMaxLength, media::IsPortPrefix);
    password_edit_ = media::MakeFieldEdit(this, ids::kPassword, media::kPasswordMaxLength, media::IsPasswordPrefix);
    password_edit_->setEchoMode(QLineEdit::Password);

    level_group_ = new QButtonGroup(this);
    // The group's button ids are the UserLevel values, not the control ids, so SetLevel can look a
    // button up by level and CheckedLevel can compare checkedId with the enum.
    level_group_->addButton(WithControlId(new QRadioButton(texts.value(ids::kAdmin), this), ids::kAdmin),
                            static_cast<int>(UserLevel::Admin));
    level_group_->addButton(WithControlId(new QRadioButton(texts.value(ids::kUser), this), ids::kUser),
                            static_cast<int>(UserLevel::User));

    PlaceControl(this, ids::kList, 5, 31, 299, 195);
    PlaceControl(this, ids::kNameLabel, 15, 240, 122, 20);
    PlaceControl(this, ids::kAddressLabel, 15, 265, 122, 20);
    PlaceControl(this, ids::kPortLabel, 15, 289, 122, 20);
    PlaceControl(this, ids::kPasswordLabel, 15, 419, 122, 20);
    PlaceControl(this, ids::kName, 162, 238, 122, 20);
    PlaceControl(this, ids::kAddress, 162, 263, 122, 20);
    PlaceControl(this, ids::kPort, 162, 287, 122, 20);
    PlaceControl(this, ids::kPassword, 162, 417, 122, 20);
    PlaceControl(this, ids::kAdmin, 75, 385, 70, 20);
    PlaceControl(this, ids::kUser, 162, 385, 90, 20);
}

void CAddressBookDlg::LoadList() {
    AddressBookReading reading = LoadAddressBookFile(bookPath_);
    book_ = std::move(reading.book);
    // Set afresh at each load. An intact file leaves it false without calling KeepDamagedListFile;
    // a damaged one blocks saving only when that call returns false. A later good read therefore
    // lifts the block.
    saveBlocked_ = reading.IsDamaged() &&
                   !media::KeepDamagedListFile(bookPath_, kDamagedBookKeptMessage, kDamagedBookNotSavedMessage);
    // The book is loaded even when there are no controls yet; only the rows on screen are left
    // out.
    if (!list_)
        return;
    list_->clear();
    for (int row = 0; row < book_.Count(); ++row)
        ShowRow(row);
}

bool CAddressBookDlg::SaveList() {
    if (saveBlocked_)
        return false;  // the user was told when the book was read
    if (SaveAddressBookFile(bookPath_, book_))
        return true;
    media::ReportFailedListSave(kBookNotSavedMessage, bookPath_);
    return false;
}

void CAddressBookDlg::SaveIfModified() {
    // A failed save leaves modified_ set, so the change still counts as unsaved and a later call
    // tries again.
    if (modified_ && SaveList())
        modified_ = false;
}

void CAddressBookDlg::ShowRow(int row) {
    // The row must be a valid index of the book; at() throws for any other, including a negative
    // one, which the cast turns into a huge number.
    const AddressBookEntry& entry = book_.Entries().at(static_cast<std::size_t>(row));
    QTreeWidgetItem* item = list_->topLevelItem(row);
    // Rewrites an existing row or appends a missing one. With three rows shown, ShowRow(1) changes
    // the second and ShowRow(3) adds a fourth. Because a new item goes to the end, rows must be
    // added in order, without gaps.
    if (!item) {
        item = new QTreeWidgetItem;
        list_->addTopLevelItem(item);
    }
    const QString* texts[kColumns] = {&entry.name, &entry.address, &entry.port};
    for (int column = 0; column < kColumns; ++column) {
        item->setText(column, *texts[column]);
        item->setTextAlignment(column, Qt::AlignCenter);
    }
}

int CAddressBookDlg::SelectedRow() const {
    if (!list_)
        return -1;
    const auto selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.front());
}

AddressBookEntry CAddressBookDlg::TypedEntry() const {
    return {name_edit_->text(), address_edit_->text(), port_edit_->text()};
}

void CAddressBookDlg::ClearTexts() {
    for (QLineEdit* edit : {name_edit_, address_edit_, port_edit_, password_edit_})
        edit->clear();
}

void CAddressBookDlg::SetLevel(UserLevel level) {
    if (auto* button = level_group_ ? level_group_->button(static_cast<int>(level)) : nullptr)
        button->setChecked(true);
}

UserLevel CAddressBookDlg::CheckedLevel() const {
    // Anything but a checked User button gives Admin, including no checked button (id -1) and
    // controls not yet created.
    return level_group_ && level_group_->checkedId() == static_cast<int>(UserLevel::User) ? UserLevel::User
                                                                                          : UserLevel::Admin;
}

void CAddressBookDlg::OnClickRow(int row) {
    EnsureInitialised();
    // Also covers the -1 that indexOfTopLevelItem gives for an item that is not in the list.
    if (row < 0 || row >= book_.Count())
        return;
    list_->setCurrentItem(list_->topLevelItem(row));
    const AddressBookEntry& entry = book_.Entries()[static_cast<std::size_t>(row)];
    // A row without an address stays chosen, but the edits keep what they held.
    if (entry.address.isEmpty())
        return;
    name_edit_->setText(entry.name);
    address_edit_->setText(entry.address);
    port_edit_->setText(entry.port);
}

bool CAddressBookDlg::AddTypedEntry() {
    if (book_.Add(TypedEntry()) != AddressBook::AddResult::Added)
        return false;
    // The new entry is the book's last: if two entries become three, row 2 is the one to show, and
    // ShowRow appends it.
    ShowRow(book_.Count() - 1);
    return true;
}

void CAddressBookDlg::OnAdd() {
    EnsureInitialised();
    if (name_edit_->text().isEmpty() || address_edit_->text().isEmpty())
        return;
    // Filled in before AddTypedEntry reads the edits, so the default port is both stored in the
    // entry and visible to the user. It stays in the edit even if the entry is then not added.
    if (port_edit_->text().isEmpty())
        port_edit_->setText(media::kDefaultPort);
    if (AddTypedEntry())
        modified_ = true;
}

void CAddressBookDlg::OnModify() {
    EnsureInitialised();
    const int row = SelectedRow();
    if (name_edit_->text().isEmpty() || address_edit_->text().isEmpty() || row < 0)
        return;
    if (!book_.Replace(row, TypedEntry()))
        return;  // an empty port cannot stand in the file
    ShowRow(row);
    modified_ = true;
}

void CAddressBookDlg::OnDelete() {
    EnsureInitialised();
    // Clicking a row with an address fills these edits, but they need not match the chosen row:
    // the row removed is the selected one, whatever the edits say.
    if (name_edit_->text().isEmpty() || address_edit_->text().isEmpty() || port_edit_->text().isEmpty())
        return;
    const int row = SelectedRow();
    if (row < 0)
        return;  // nothing chosen, nothing to ask about
    if (platform::ShowMessage(platform::LoadString(kDeleteDvrQuestion), {}, platform::MessageButtons::YesNo,
                              platform::MessageIcon::Question) != platform::MessageResult::Yes)
        return;
    book_.Remove(row);
    // takeTopLevelItem detaches the item and passes its ownership to the caller, hence the delete.
    // The book and the list lose the same index, which keeps their rows in step.
    delete list_->takeTopLevelItem(row);
    // The rows below moved up: no row stays chosen, so a later Delete cannot hit another.
    list_->clearSelection();
    // Qt keeps the current item apart from the selection, so both are cleared.
    list_->setCurrentItem(nullptr);
    ClearTexts();
    modified_ = true;
}

bool CAddressBookDlg::OnConnect() {
    EnsureInitialised();
    const AddressBookEntry typed = TypedEntry();
    const QString password = password_edit_->text();
    // Unlike OnAdd, this fills in no default port. On failure the dialog stays open with the edits
    // untouched and nothing saved.
    if (!IsValidEntry(typed) || !media::IsValidPassword(password)) {
        platform::ShowMessage(platform::LoadString(kRequiredFieldsMessage));
        return false;
    }
    // An address already in the book is no error here: no row is added, the stored one is not
    // changed, and the login goes on with the typed values.
    if (AddTypedEntry())
        modified_ = true;
    // The outcome is not checked, so a book that cannot be written does not keep the user from
    // connecting.
    SaveIfModified();
    name_ = typed.name;
    address_ = typed.address;
    port_ = typed.port;
    level_ = CheckedLevel();
    password_ = password;
    CloseWithResult(QDialog::Accepted);
    return true;
}

void CAddressBookDlg::OnClose() {
    EnsureInitialised();
    SaveIfModified();
    CloseWithResult(QDialog::Rejected);
}

void CAddressBookDlg::reject() {
    // The window's own close command: what was added is kept, as with Close.
    SaveIfModified();
    CSkinDialog::reject();
}

void CAddressBookDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepted and handled here, so that QDialog does not also click its default button on
        // Enter.
        event->accept();
        OnConnect();
        return;
    case Qt::Key_Comma:
        event->accept();  // a comma would split a line of the book
        return;
    default:
        CSkinDialog::keyPressEvent(event);
    }
}

bool CAddressBookDlg::eventFilter(QObject* watched, QEvent* event) {
    // A press in the list below its last row leaves no row chosen and the edits as they are.
    if (list_ && watched == list_->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The viewport's mouse position is already in the coordinates itemAt expects. Returning
        // true keeps the press from the list; a press on a row goes on to the normal handling and
        // leads to OnClickRow.
        if (!list_->itemAt(mouse->position().toPoint())) {
            list_->clearSelection();
            list_->setCurrentItem(nullptr);
            return true;
        }
    }
    return CSkinDialog::eventFilter(watched, event);
}

}  // namespace monitor
