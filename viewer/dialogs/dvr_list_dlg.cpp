/*
 * Runs the dialog in which a user edits the channel list, ticks rows and chooses screens. User
 * actions reach a handler, the handler changes list_, and RefreshRows then copies the model back
 * into the list control. The handlers share selected_, the row that Modify, Delete and the screen
 * editor act on, with -1 for none. OnInitDialog has to build the controls before the list is
 * loaded. Both Connect and Close try to save, but only Connect fills the table the caller reads
 * afterwards.
 */
#include "viewer/dialogs/dvr_list_dlg.h"

#include "media/app/dialog_controls.h"
#include "media/app/dvr_entry_fields.h"
#include "media/app/list_dialog.h"
#include "media/app/program_paths.h"
#include "media/skin/skin_resources.h"
#include "media/skin/skin_style.h"
#include "platform/data_protection.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"
#include "viewer/dialogs/edit_list_ctrl.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>

namespace viewer {

namespace ids = dvr_list_ids;
namespace columns = dvr_list_columns;
namespace messages = dvr_list_messages;
using media::WithControlId;

// The two parts are joined without a separator, so the folder text has to bring its own.
QString ChannelListPath() { return media::DataFolder() + kChannelListFileName; }

// Both functions hold the same protector through a shared pointer, which keeps it alive as long as
// any copy of the codec exists. Sharing also leaves the lambdas copyable, as std::function
// requires.
PasswordCodec UserPasswordCodec() {
    const auto protector = std::make_shared<platform::DataProtector>(platform::DataProtector::ForCurrentUser());
    PasswordCodec codec;
    codec.protect = [protector](const QString& password) -> std::optional<QString> {
        const auto sealed = protector->Protect(password.toUtf8());
        if (!sealed)
            return std::nullopt;
        // Base64 has no commas or line ends, so the sealed bytes fit into one field of the file's
        // line.
        return QString::fromLatin1(sealed->toBase64());
    };
    codec.unprotect = [protector](const QString& field) -> std::optional<QString> {
        // A character outside Base64 makes the decoding fail instead of being skipped, which marks
        // the field as not protected.
        const auto decoded =
            QByteArray::fromBase64Encoding(field.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // The length has to be tested as well, because a short clear password can be valid Base64:
        // "abcd" decodes without error.
        if (!decoded || field.size() <= media::kPasswordMaxLength)
            return std::nullopt;  // six characters or fewer: an old file's clear password
        const auto plain = protector->Unprotect(decoded.decoded);
        if (!plain)
            return std::nullopt;
        return QString::fromUtf8(*plain);
    };
    return codec;
}

CDvrListDlg::CDvrListDlg(QWidget* parent, QString listPath, PasswordCodec codec)
    : CSkinDialog(media::skin::ViewerSkinLayout(), parent), listPath_(std::move(listPath)), codec_(std::move(codec)) {}

CDvrListDlg::~CDvrListDlg() = default;

void CDvrListDlg::OnInitDialog() {
    media::skin::ApplyDialogControlStyle(this);
    Skin()->ApplySkin(*media::skin::ViewerSkinLayout().FindWindow("channel-list"));
    const std::pair<int, void (CDvrListDlg::*)()> commands[] = {
        {ids::kAdd, &CDvrListDlg::OnAdd},         {ids::kModify, &CDvrListDlg::OnModify},
        {ids::kDelete, &CDvrListDlg::OnDelete},   {ids::kConnect, &CDvrListDlg::OnConnect},
        {ids::kClose, &CDvrListDlg::OnCloseButton},
    };
    // A command whose button the skin does not have is passed over.
    for (const auto& [id, handler] : commands)
        if (auto* button = Skin()->ButtonById(id))
            connect(button, &QAbstractButton::clicked, this, handler);
    // The order matters: loading ends in RefreshRows, which fills the list control, and
    // ClearFields writes to the edit boxes and the channel box. None of them exist before
    // CreateControls.
    CreateControls();
    LoadDvrList();
    ClearFields();
}

void CDvrListDlg::CreateControls() {
    const auto texts = media::skin::LoadDialogTexts(kDvrListTemplate);
    if (texts.contains(0))
        setWindowTitle(texts.value(0));
    listControl_ = WithControlId(new CEditListCtrl(this), ids::kList);
    media::SetReportColumns(listControl_, kDvrListColumnStrings, kDvrListColumnWidths);
    // Mouse presses on an item view arrive at its viewport, so a filter on the list control itself
    // would not see them.
    listControl_->viewport()->installEventFilter(this);
    // The signal comes for changes of text as well as of the check box. Only the name column
    // carries the box, so the other columns are ignored.
    connect(listControl_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == columns::kName)
            OnTickChanged(listControl_->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });
    connect(listControl_, &CEditListCtrl::ScreenChosen, this, &CDvrListDlg::OnScreenChosen);
    // The rows below move up after a removal, so the old selected number could point at a
    // different row and is dropped.
    connect(listControl_, &CEditListCtrl::RowDeleted, this, [this](int row) {
        list_.Remove(row);
        selected_ = -1;
        RefreshRows();
    });

    for (int id : {ids::kNameLabel, ids::kAddressLabel, ids::kPortLabel, ids::kChannelLabel, ids::kPasswordLabel})
        WithControlId(new QLabel(texts.value(id), this), id);
    // The prefix checks are used because text is judged while it is being typed, when it may be
    // unfinished or empty.
    media::MakeFieldEdit(this, ids::kName, kCameraNameMaxLength, IsCameraNamePrefix);
    media::MakeFieldEdit(this, ids::kAddress, media::kDvrAddressMaxLength, media::IsDvrAddressPrefix);
    media::MakeFieldEdit(this, ids::kPort, media::kPortMaxLength, media::IsPortPrefix);
    media::MakeFieldEdit(this, ids::kPassword, media::kPasswordMaxLength, media::IsPasswordPrefix)
        ->setEchoMode(QLineEdit::Password);
    channel_ = WithControlId(new QComboBox(this), ids::kChannel);
    // The position in the box is the stored channel: "CH - 1" is index 0. ReadFields and ShowRow
    // rely on this.
    for (int channel = 1; channel <= kChannelCount; ++channel)
        channel_->addItem(QStringLiteral("CH - %1").arg(channel));
    // The group's button ids are the UserType values, not the control ids, so checkedId() can be
    // compared with the enum directly.
    userType_ = new QButtonGroup(this);
    userType_->addButton(WithControlId(new QRadioButton(texts.value(ids::kAdmin), this), ids::kAdmin),
                         static_cast<int>(UserType::Admin));
    userType_->addButton(WithControlId(new QRadioButton(texts.value(ids::kUser), this), ids::kUser),
                         static_cast<int>(UserType::User));

    using media::PlaceControl;
    // Controls are placed by id, so each must have been created and given its id above.
    PlaceControl(this, ids::kList, 5, 31, 392, 250);
    PlaceControl<QLabel>(this, ids::kNameLabel, 45, 295, 122, 20);
    PlaceControl<QLabel>(this, ids::kAddressLabel, 45, 320, 122, 20);
    PlaceControl<QLabel>(this, ids::kPortLabel, 45, 345, 122, 20);
    PlaceControl<QLabel>(this, ids::kChannelLabel, 45, 370, 122, 20);
    PlaceControl<QLabel>(this, ids::kPasswordLabel, 45, 425, 122, 20);
    PlaceControl<QLineEdit>(this, ids::kName, 192, 298, 122, 20);
    PlaceControl<QLineEdit>(this, ids::kAddress, 192, 323, 122, 20);
    PlaceControl<QLineEdit>(this, ids::kPort, 192, 348, 122, 20);
    PlaceControl(this, ids::kChannel, 192, 373, 122, 20);
    PlaceControl(this, ids::kAdmin, 105, 400, 70, 20);
    PlaceControl(this, ids::kUser, 192, 400, 90, 20);
    PlaceControl<QLineEdit>(this, ids::kPassword, 192, 428, 122, 20);
}

// Callers in this class use the result without testing it, so the id must be one of the four edit
// boxes made in CreateControls.
QLineEdit* CDvrListDlg::Edit(int id) const { return media::FindControl<QLineEdit>(this, id); }

void CDvrListDlg::SetUserType(UserType type) {
    if (auto* button = userType_->button(static_cast<int>(type)))
        button->setChecked(true);
}

// With no button checked the group reports -1, which counts as Admin.
UserType CDvrListDlg::CheckedUserType() const {
    return userType_->checkedId() == static_cast<int>(UserType::User) ? UserType::User : UserType::Admin;
}

// The tick and screen keep their defaults, so a row added from the fields starts unticked with
// screen 0. Modify replaces both values with its own.
DvrChannelEntry CDvrListDlg::ReadFields() const {
    DvrChannelEntry entry;
    entry.cameraName = Edit(ids::kName)->text();
    entry.address = Edit(ids::kAddress)->text();
    entry.port = Edit(ids::kPort)->text();
    entry.password = Edit(ids::kPassword)->text();
    // A combo box with nothing chosen reports -1, which becomes channel 0.
    entry.channel = std::max(0, channel_->currentIndex());
    entry.userType = CheckedUserType();
    return entry;
}

// Leaves selected_ alone; a handler that also wants the row forgotten has to reset it.
void CDvrListDlg::ClearFields() {
    for (int id : {ids::kName, ids::kAddress, ids::kPort, ids::kPassword})
        Edit(id)->clear();
    channel_->setCurrentIndex(0);
    SetUserType(UserType::Admin);
}

// The row must exist, as at() throws otherwise; OnClickList checks the range before it calls this.
void CDvrListDlg::ShowRow(int row) {
    const DvrChannelEntry& entry = list_.Rows().at(row);
    Edit(ids::kName)->setText(entry.cameraName);
    if (entry.address.isEmpty())
        return;
    Edit(ids::kAddress)->setText(entry.address);
    channel_->setCurrentIndex(entry.channel);
    Edit(ids::kPort)->setText(entry.port);
    SetUserType(entry.userType);
    Edit(ids::kPassword)->setText(entry.password);
}

// The list control shows the model's rows; the model is changed only by the handlers,
// so redrawing it never runs the tick rules.
void CDvrListDlg::RefreshRows() {
    // Without the blocker, setting a check state would emit itemChanged, and OnTickChanged would
    // call this method again in the middle of the loop.
    const QSignalBlocker blocker(listControl_);
    const auto& rows = list_.Rows();
    // Surplus items go from the end, whichever row was removed, because the loop below rewrites
    // the rest. With five items and four rows the last item is deleted and items 0 to 3 get fresh
    // texts. Taking an item hands over its ownership, hence the delete.
    while (listControl_->topLevelItemCount() > static_cast<int>(rows.size()))
        delete listControl_->takeTopLevelItem(listControl_->topLevelItemCount() - 1);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        QTreeWidgetItem* item = listControl_->topLevelItem(row);
        if (!item) {
            // Constructing the item with the tree as parent appends it, so its position equals the
            // row being filled.
            item = new QTreeWidgetItem(listControl_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            for (int column = 0; column < 5; ++column)
                item->setTextAlignment(column, Qt::AlignCenter);
        }
        const DvrChannelEntry& entry = rows[row];
        item->setCheckState(0, entry.checked ? Qt::Checked : Qt::Unchecked);
        item->setText(columns::kName, entry.cameraName);
        item->setText(columns::kScreen, QString::number(entry.screen));
        item->setText(columns::kAddress, entry.address);
        item->setText(columns::kChannel, QString::number(entry.channel + 1));
        item->setText(columns::kPort, entry.port);
        item->setSelected(row == selected_);
    }
    listControl_->viewport()->update();
}

// Rows go in through Add so that their screens are marked taken. ParseLine has already applied the
// field rules, which leaves Duplicate as the one refusal to expect; the earlier row then stays and
// the user is told for each repeated line.
void CDvrListDlg::LoadDvrList() {
    const ChannelListReading reading = LoadChannelListFile(listPath_, codec_);
    for (const DvrChannelEntry& entry : reading.entries) {
        if (list_.Add(entry) == DvrChannelList::AddResult::Duplicate)
            platform::ShowMessage(platform::LoadString(messages::kSameAddress));
    }
    RefreshRows();
    // The helper runs only for a damaged reading. Its result decides whether later saves may
    // replace the file, so damaged content that could not be copied is not overwritten.
    savingAllowed_ = !reading.IsDamaged() ||
                     media::KeepDamagedListFile(listPath_, messages::kDamagedCopied, messages::kDamagedNotCopied);
}

// False means the list was not written, either because saving is barred or because the write
// failed. Only the second case is reported here.
bool CDvrListDlg::SaveDvrList() {
    if (!savingAllowed_)
        return false;  // the user was told when the list was read
    if (SaveChannelListFile(listPath_, list_.Rows(), codec_))
        return true;
    media::ReportFailedListSave(messages::kNotSaved, listPath_);
    return false;
}

// Also runs on Enter. A missing address, name or password ends it silently with the fields kept,
// so the user can go on typing.
void CDvrListDlg::OnAdd() {
    DvrChannelEntry entry = ReadFields();
    if (entry.address.isEmpty() || entry.cameraName.isEmpty() || entry.password.isEmpty())
        return;
    if (entry.port.isEmpty()) {
        entry.port = kDefaultDvrPort;
        Edit(ids::kPort)->setText(entry.port);
    }
    if (list_.Add(entry) == DvrChannelList::AddResult::Duplicate)
        platform::ShowMessage(platform::LoadString(messages::kSameAddress));
    RefreshRows();
    ClearFields();
}

void CDvrListDlg::OnModify() {
    const DvrChannelEntry fields = ReadFields();
    if (fields.address.isEmpty() || fields.cameraName.isEmpty() || fields.password.isEmpty())
        return;
    // Modify puts the default port into the row by itself; this only makes the edit box show the
    // same.
    if (fields.port.isEmpty())
        Edit(ids::kPort)->setText(kDefaultDvrPort);
    // With no row selected the model answers NoRow and nothing changes. After a success the redraw
    // shows the row unticked but with its old screen.
    if (list_.Modify(selected_, fields) == DvrChannelList::ModifyResult::Duplicate)
        platform::ShowMessage(platform::LoadString(messages::kSameAddress));
    RefreshRows();
}

// The row removed is the selected one, whatever the fields contain; filled fields are only a
// condition for asking the question.
void CDvrListDlg::OnDelete() {
    const DvrChannelEntry fields = ReadFields();
    if (fields.address.isEmpty() || fields.cameraName.isEmpty() || fields.port.isEmpty() || fields.password.isEmpty())
        return;
    if (platform::ShowMessage(platform::LoadString(messages::kDeleteQuestion), {}, platform::MessageButtons::YesNo,
                              platform::MessageIcon::Question) != platform::MessageResult::Yes)
        return;
    if (!list_.Remove(selected_))
        return;
    // No row is chosen afterwards: a second Delete must not take the row that moved up.
    selected_ = -1;
    RefreshRows();
    ClearFields();
}

void CDvrListDlg::OnConnect() {
    SaveDvrList();
    // The table has to be filled before the dialog closes, because the caller reads Connections()
    // once it sees Accepted.
    connections_ = list_.Connections();
    CloseWithResult(QDialog::Accepted);
}

// Edits are kept on this way out too. The result is Rejected and connections_ is left as it was.
void CDvrListDlg::OnCloseButton() {
    SaveDvrList();
    CloseWithResult(QDialog::Rejected);
}

void CDvrListDlg::OnClickList(int row, int column) {
    // Set before the range check so that a press below the last row drops the selection; Modify
    // and Delete then find no row to act on.
    selected_ = row;
    if (row < 0 || row >= list_.Count())
        return;  // below the last row: nothing is filled
    if (QTreeWidgetItem* item = listControl_->topLevelItem(row)) {
        const QSignalBlocker blocker(listControl_);
        listControl_->setCurrentItem(item);
        item->setSelected(true);
    }
    // The editor's answer arrives later in OnScreenChosen, which uses selected_, so the row has to
    // be chosen before the editor opens. The fields are not filled for this column.
    if (column == columns::kScreen) {
        listControl_->ShowCellCombo(row, column);
        return;
    }
    ShowRow(row);
}

void CDvrListDlg::OnTickChanged(int row, bool ticked) {
    if (row < 0 || row >= list_.Count())
        return;
    // The control has already drawn the new tick when this runs. If the model refuses a
    // seventeenth, the redraw at the end takes the tick off the screen again.
    if (list_.SetTicked(row, ticked) == DvrChannelList::TickResult::MaxExceeded) {
        platform::ShowMessage(platform::LoadString(messages::kMaximumChannels));
        if (selected_ == row)
            selected_ = -1;
    }
    RefreshRows();
}

void CDvrListDlg::OnScreenChosen(int index) {
    // The index in the editor is used as the screen number itself, 0 meaning none. With -1 for the
    // row or the index, the model changes nothing.
    list_.ChooseScreen(selected_, index);
    RefreshRows();
}

// Keys arrive here only when the focused control has not used them. Enter adds a row and stops
// here, so the base class cannot act on it as well.
void CDvrListDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnAdd();
        return;
    // Commas separate the fields in the list file and are dropped.
    case Qt::Key_Comma:
        return;
    default:
        CSkinDialog::keyPressEvent(event);
    }
}

bool CDvrListDlg::eventFilter(QObject* watched, QEvent* event) {
    if (listControl_ && watched == listControl_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            const QPoint point = press->position().toPoint();
            const int column = listControl_->header()->logicalIndexAt(point.x());
            // Row and column are worked out now and copied into the call below, because the event
            // no longer exists when the queued call runs. By then the list has finished handling
            // the press, including any toggled box.
            const int row = listControl_->RowAt(point);
            // The check box toggles by itself; the press still chooses the row.
            QMetaObject::invokeMethod(this, [this, row, column] { OnClickList(row, column); }, Qt::QueuedConnection);
        }
    }
    // The press is not consumed here; the base class decides whether it goes on to the list.
    return CSkinDialog::eventFilter(watched, event);
}

}  // namespace viewer
