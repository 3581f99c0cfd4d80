/*
 * Builds the two dialogs of a remote search. The first opens on the last 24 hours with no event
 * filter and the first channel, and turns its controls into a dvr::SearchRequest when the owner
 * asks for one. It reports button presses by signals and starts no search itself. The second takes
 * the reply bytes through SetReply before it is initialised, parses them into rows and fills a
 * tree in the same order, so that a row number means the same entry in both. Selecting a row
 * stores its remote path, and OnPlay accepts the dialog only when there is such a path.
 */
#include "monitor/window/search_dlg.h"

#include "media/app/dialog_controls.h"
#include "media/skin/skin_resources.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyleOptionGroupBox>
#include <QTimeEdit>
#include <QTreeWidget>

namespace monitor {

namespace {

using namespace search_ids;
using media::FindControl;
using media::PlaceControl;
using media::WithControlId;

// The room between the title band the skin draws across the top of the dialog and the
// rule it draws above the buttons.
constexpr int kContentTop = 33, kContentBottom = 163;

// How far below its top a group box's title ends, as the style draws it.
int TitleHeight(QGroupBox* group) {
    // The option is filled by hand because QGroupBox keeps its own initStyleOption protected.
    // Title and alignment must match the group's, or the style would measure another label.
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.textAlignment = group->alignment();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    // QRect::bottom is the last row inside the rectangle, so one is added to get the first free
    // row below the title.
    return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group).bottom() + 1;
}

// The name must be one the monitor layout holds, since the result is dereferenced at once.
const media::skin::SkinWindow& Window(const char* name) {
    return *media::skin::MonitorSkinLayout().FindWindow(name);
}

dvr::SearchTime ToSearchTime(const QDateTime& time) {
    return {time.date().year(), time.date().month(), time.date().day(),
            time.time().hour(), time.time().minute(), time.time().second()};
}

// The receiver is the connection's context, so the handler is dropped when the dialog goes. An id
// the applied skin has no button for is passed over.
void ConnectButton(media::skin::CSkinManager* skin, int id, QObject* receiver, const std::function<void()>& handler) {
    if (auto* button = skin->ButtonById(id))
        QObject::connect(button, &QAbstractButton::clicked, receiver, handler);
}

}  // namespace

// --- Search dialog ---------------------------------------------------------------------

CSearchDlg::CSearchDlg(bool backupMode, QWidget* parent, Clock clock)
    : CSkinDialog(media::skin::MonitorSkinLayout(), parent), backupMode_(backupMode), clock_(std::move(clock)) {
    // Tests or callers may supply a clock; an empty function would throw when OnInitDialog calls
    // it.
    if (!clock_)
        clock_ = [] { return QDateTime::currentDateTime(); };
}

CSearchDlg::~CSearchDlg() = default;

// The skin comes first because ConnectButton looks its buttons up there, and the controls must all
// exist before LayoutControls finds them by id.
void CSearchDlg::OnInitDialog() {
    Skin()->ApplySkin(Window(backupMode_ ? "backup-search" : "search"));
    const auto texts = media::skin::LoadDialogTexts(kSearchTemplate);
    setWindowTitle(texts.value(0));
    for (int id : {kTimeGroup, kEventGroup, kChannelGroup})
        WithControlId(new QGroupBox(texts.value(id), this), id);
    auto* check = WithControlId(new QCheckBox(this), kCheck);
    check->setChecked(true);  // set on open; nothing reads it
    for (int id : {kStartLabel, kEndLabel})
        WithControlId(new QLabel(texts.value(id), this), id);

    // The clock is read once so that the four pickers agree: a reading of 14:30:00 gives a span
    // from 14:30:00 yesterday to 14:30:00 today.
    const QDateTime now = clock_();
    auto makeDate = [this](int id, const QDate& date) {
        auto* edit = WithControlId(new QDateEdit(date, this), id);
        edit->setDisplayFormat(QStringLiteral("yy - MM - dd"));
        return edit;
    };
    auto makeTime = [this](int id, const QTime& time) {
        auto* edit = WithControlId(new QTimeEdit(time, this), id);
        edit->setDisplayFormat(QStringLiteral("HH : mm : ss"));
        return edit;
    };
    startDate_ = makeDate(kStartDate, now.date().addDays(-1));
    startTime_ = makeTime(kStartTime, now.time());
    endDate_ = makeDate(kEndDate, now.date());
    endTime_ = makeTime(kEndTime, now.time());

    // All radio buttons share the dialog as parent, so without two groups Qt would treat events
    // and channels as one exclusive set. Group ids count from 0, unlike the control ids: control
    // 778 is event 1.
    events_ = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i)
        events_->addButton(WithControlId(new QRadioButton(texts.value(kEventNone + i), this), kEventNone + i), i);
    channels_ = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        channels_->addButton(WithControlId(new QRadioButton(texts.value(kChannelFirst + i), this), kChannelFirst + i),
                             i);
    }
    // The groups must be filled by now, as a choice without a button is ignored.
    SetEventChoice(0);
    SetChannelChoice(0);

    ConnectButton(Skin(), kSearch, this, [this] { OnSearch(); });
    ConnectButton(Skin(), kPrevResult, this, [this] { OnPrevResult(); });
    ConnectButton(Skin(), kClose, this, [this] { close(); });
    LayoutControls();
    // The controls sit on the skin: transparent, black text.
    for (QWidget* control : findChildren<QWidget*>()) {
        if (qobject_cast<QRadioButton*>(control) || qobject_cast<QGroupBox*>(control) || qobject_cast<QLabel*>(control)) {
            QPalette palette = control->palette();
            palette.setColor(QPalette::WindowText, Qt::black);
            control->setPalette(palette);
            control->setAutoFillBackground(false);
        }
    }
}

// Works downwards from the title band: font height fixes the picker rows, these fix the bottom of
// the time group, and the lower groups take what remains. With a font height and title height of
// 16, rows is 33 + 8 + 3 = 44, timeBottom is 90 and lowTop is 92.
void CSearchDlg::LayoutControls() {
    // The skin draws a title band across the top of the dialog and a rule above its buttons;
    // the groups share the room between. Nothing sits under a group's title, however tall
    // the language's font: the pickers, right of it, begin at the group's frame.
    auto* timeGroup = FindControl<QGroupBox>(this, kTimeGroup);
    const int timeTitle = kContentTop + TitleHeight(timeGroup);
    const int rows = kContentTop + timeGroup->fontMetrics().height() / 2 + 3;
    const int timeBottom = rows + 2 * 20 + 2 + 4;
    timeGroup->setGeometry(10, kContentTop, 470, timeBottom - kContentTop);
    PlaceControl(this, kStartDate, 120, rows, 120, 20);
    PlaceControl(this, kStartTime, 120, rows + 22, 120, 20);
    PlaceControl(this, kEndDate, 330, rows, 120, 20);
    PlaceControl(this, kEndTime, 330, rows + 22, 120, 20);
    PlaceControl(this, kStartLabel, 40, timeTitle, 70, rows + 42 - timeTitle);
    PlaceControl(this, kEndLabel, 250, timeTitle, 70, rows + 42 - timeTitle);
    // An offset of 11 centres the 20 high box on the two rows, which span 42. A tall title pushes
    // it lower.
    PlaceControl(this, kCheck, 20, std::max(timeTitle, rows + 11), 20, 20);

    const int lowTop = timeBottom + 2;
    auto* eventGroup = FindControl<QGroupBox>(this, kEventGroup);
    eventGroup->setGeometry(10, lowTop, 120, kContentBottom - lowTop);
    PlaceControl<QGroupBox>(this, kChannelGroup, 135, lowTop, 345, kContentBottom - lowTop);
    const int choices = lowTop + TitleHeight(eventGroup);
    // Three choices share the space, less 2 for the frame, and shrink when the title is tall. With
    // choices at 108 the step is min(20, 53 / 3) = 17, so the last one ends at 159.
    const int step = std::min(20, (kContentBottom - 2 - choices) / 3);
    for (int i = 0; i < 3; ++i)
        PlaceControl(this, kEventNone + i, 20, choices + step * i, 100, step);
    for (int i = 0; i < 4; ++i)
        PlaceControl(this, kChannelFirst + i, 150 + 55 * i, choices + (kContentBottom - choices - 20) / 2, 50, 20);
}

void CSearchDlg::OnSearch() { emit SearchRequested(); }

void CSearchDlg::OnPrevResult() { emit ShowLastResultRequested(); }

// checkedId is -1 when no button is checked, and the group is null before OnInitDialog; both read
// as channel 0.
int CSearchDlg::ChannelChoice() const { return channels_ ? std::max(0, channels_->checkedId()) : 0; }

int CSearchDlg::EventChoice() const { return events_ ? std::max(0, events_->checkedId()) : 0; }

// A number outside 0 to 3, or a call before OnInitDialog, changes nothing. Checking one button
// unchecks the others in its group.
void CSearchDlg::SetChannelChoice(int channel) {
    if (auto* button = channels_ ? channels_->button(channel) : nullptr)
        button->setChecked(true);
}

void CSearchDlg::SetEventChoice(int event) {
    if (auto* button = events_ ? events_->button(event) : nullptr)
        button->setChecked(true);
}

// The date and time pickers are created together, so testing one covers both. Before that the
// result is an invalid QDateTime.
QDateTime CSearchDlg::StartTime() const {
    return startDate_ ? QDateTime(startDate_->date(), startTime_->time()) : QDateTime();
}

QDateTime CSearchDlg::EndTime() const { return endDate_ ? QDateTime(endDate_->date(), endTime_->time()) : QDateTime(); }

// Meant for an initialised dialog, as the times are invalid before. The cast relies on the event
// buttons standing in the order of dvr::SearchEvent. Start and end are passed on as set, without
// comparing them.
dvr::SearchRequest CSearchDlg::Request() const {
    dvr::SearchRequest request;
    request.start = ToSearchTime(StartTime());
    request.end = ToSearchTime(EndTime());
    request.channel = ChannelChoice();
    request.event = static_cast<dvr::SearchEvent>(EventChoice());
    return request;
}

// --- Result list -----------------------------------------------------------------------

CSearchResultDlg::CSearchResultDlg(QWidget* parent) : CSkinDialog(media::skin::MonitorSkinLayout(), parent) {}

CSearchResultDlg::~CSearchResultDlg() = default;

// SetupColumns empties the tree, so it must run before SplitReply adds rows. The selection is
// cleared too, so no path chosen from an earlier reply remains.
void CSearchResultDlg::OnInitDialog() {
    Skin()->ApplySkin(Window("search-results"));
    setWindowTitle(media::skin::LoadDialogTexts(kSearchResultTemplate).value(0));
    list_ = WithControlId(new QTreeWidget(this), kResultList);
    list_->setGeometry(20, 35, 560, 290);
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    SetupColumns();
    selectedRow_ = -1;
    chosenPath_.clear();
    SplitReply();

    connect(list_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { SelectRow(list_->indexOfTopLevelItem(item)); });
    // The row is selected first because OnPlay reads the stored choice; without a valid row
    // nothing happens, not even the message.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        SelectRow(list_->indexOfTopLevelItem(item));
        if (selectedRow_ >= 0)
            OnPlay();
    });
    // A press below the last row chooses no row.
    list_->viewport()->installEventFilter(this);
    ConnectButton(Skin(), kResultPlay, this, [this] { OnPlay(); });
    ConnectButton(Skin(), kResultClose, this, [this] { CloseWithResult(QDialog::Rejected); });
}

// itemClicked is not emitted for empty space, so the press is caught on the viewport, whose
// coordinates itemAt expects. The event is still passed on, leaving the tree its normal handling.
bool CSearchResultDlg::eventFilter(QObject* watched, QEvent* event) {
    if (list_ && watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (list_->itemAt(press->position().toPoint()) == nullptr)
            SelectRow(-1);
    }
    return CSkinDialog::eventFilter(watched, event);
}

void CSearchResultDlg::SetupColumns() {
    list_->clear();
    list_->setColumnCount(kSearchColumnCount);
    QStringList titles;
    for (int id : kSearchColumnTitles)
        titles << platform::LoadString(id);
    list_->setHeaderLabels(titles);
    for (int column = 0; column < kSearchColumnCount; ++column) {
        list_->setColumnWidth(column, kSearchColumnWidths[static_cast<std::size_t>(column)]);
        list_->headerItem()->setTextAlignment(column, Qt::AlignCenter);
    }
}

// The view is given the reply's length, so a zero byte does not end it early. Each item is
// appended to the tree, which is not sorted, so top-level item i shows rows_[i].
void CSearchResultDlg::SplitReply() {
    rows_ = ParseSearchReply(std::string_view(reply_.constData(), static_cast<std::size_t>(reply_.size())));
    for (const SearchReplyRow& row : rows_) {
        auto* item = new QTreeWidgetItem(list_);
        for (int column = 0; column < kSearchColumnCount; ++column) {
            // Latin-1 maps each byte to one character, so no byte value fails to convert.
            item->setText(column, QString::fromLatin1(row.columns[static_cast<std::size_t>(column)]));
            item->setTextAlignment(column, Qt::AlignCenter);
        }
    }
}

int CSearchResultDlg::RowCount() const { return static_cast<int>(rows_.size()); }

std::string CSearchResultDlg::PathOfRow(int row) const {
    if (row < 0 || row >= RowCount())
        return {};
    return rows_[static_cast<std::size_t>(row)].remotePath;
}

// Keeps index, path and highlight in step. With three rows, 0 to 2 are accepted, while -1 or 3
// clears all of them. setCurrentItem does not emit itemClicked, so the click handler is not
// entered again.
void CSearchResultDlg::SelectRow(int row) {
    if (row < 0 || row >= RowCount()) {
        selectedRow_ = -1;
        chosenPath_.clear();
        if (list_)
            list_->clearSelection();
        return;
    }
    selectedRow_ = row;
    chosenPath_ = PathOfRow(row);
    if (list_)
        list_->setCurrentItem(list_->topLevelItem(row));
}

void CSearchResultDlg::OnPlay() {
    // The path is tested as well because a listed row may carry an empty one. The dialog then
    // stays open for another choice.
    if (selectedRow_ < 0 || chosenPath_.empty()) {
        platform::ShowMessage(platform::LoadString(kSelectFileMessage));
        return;
    }
    CloseWithResult(QDialog::Accepted);
}

}  // namespace monitor
