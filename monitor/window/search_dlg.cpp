#include "monitor/window/search_dlg.h"

#include "media/skin/skin_resources.h"
#include "monitor/dialogs/dialog_controls.h"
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
#include <QTimeEdit>
#include <QTreeWidget>

namespace monitor {

namespace {

using namespace search_ids;

// The first row below the title band the skin draws across the top of the dialog.
constexpr int kContentTop = 34;

const media::skin::SkinWindow& Window(const char* name) {
    return *media::skin::MonitorSkinLayout().FindWindow(name);
}

dvr::SearchTime ToSearchTime(const QDateTime& time) {
    return {time.date().year(), time.date().month(), time.date().day(),
            time.time().hour(), time.time().minute(), time.time().second()};
}

void ConnectButton(media::skin::CSkinManager* skin, int id, QObject* receiver, const std::function<void()>& handler) {
    if (auto* button = skin->ButtonById(id))
        QObject::connect(button, &QAbstractButton::clicked, receiver, handler);
}

}  // namespace

// --- Search dialog ---------------------------------------------------------------------

CSearchDlg::CSearchDlg(bool backupMode, QWidget* parent, Clock clock)
    : CSkinDialog(media::skin::MonitorSkinLayout(), parent), backupMode_(backupMode), clock_(std::move(clock)) {
    if (!clock_)
        clock_ = [] { return QDateTime::currentDateTime(); };
}

CSearchDlg::~CSearchDlg() = default;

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

    events_ = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i)
        events_->addButton(WithControlId(new QRadioButton(texts.value(kEventNone + i), this), kEventNone + i), i);
    channels_ = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        channels_->addButton(WithControlId(new QRadioButton(texts.value(kChannelFirst + i), this), kChannelFirst + i),
                             i);
    }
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

void CSearchDlg::LayoutControls() {
    // The skin draws the dialog's title band over the top of its picture: everything sits
    // that much lower, and the bottom groups still end above the buttons.
    constexpr int kDown = kContentTop - 25;
    auto place = [this](int id, int x, int y, int width, int height) { PlaceControl(this, id, x, y + kDown, width, height); };
    place(kTimeGroup, 10, 25, 470, 70);
    place(kEventGroup, 10, 90, 120, 70);
    place(kChannelGroup, 135, 90, 345, 70);
    place(kCheck, 20, 55, 20, 20);
    place(kStartLabel, 40, 40, 70, 50);
    place(kEndLabel, 250, 40, 70, 50);
    place(kStartDate, 120, 40, 120, 20);
    place(kStartTime, 120, 65, 120, 20);
    place(kEndDate, 330, 40, 120, 20);
    place(kEndTime, 330, 65, 120, 20);
    // The event choices go below their group's title, however tall the language's font.
    const int titleHeight = FindControl<QGroupBox>(this, kEventGroup)->fontMetrics().height();
    const int eventsTop = std::max(97, 90 + titleHeight);
    const int eventStep = std::min(20, (90 + 70 - 2 - eventsTop) / 3);
    for (int i = 0; i < 3; ++i)
        place(kEventNone + i, 20, eventsTop + eventStep * i, 100, eventStep);
    for (int i = 0; i < 4; ++i)
        place(kChannelFirst + i, 150 + 55 * i, 120, 50, 20);
}

void CSearchDlg::OnSearch() { emit SearchRequested(); }

void CSearchDlg::OnPrevResult() { emit ShowLastResultRequested(); }

int CSearchDlg::ChannelChoice() const { return channels_ ? std::max(0, channels_->checkedId()) : 0; }

int CSearchDlg::EventChoice() const { return events_ ? std::max(0, events_->checkedId()) : 0; }

void CSearchDlg::SetChannelChoice(int channel) {
    if (auto* button = channels_ ? channels_->button(channel) : nullptr)
        button->setChecked(true);
}

void CSearchDlg::SetEventChoice(int event) {
    if (auto* button = events_ ? events_->button(event) : nullptr)
        button->setChecked(true);
}

QDateTime CSearchDlg::StartTime() const {
    return startDate_ ? QDateTime(startDate_->date(), startTime_->time()) : QDateTime();
}

QDateTime CSearchDlg::EndTime() const { return endDate_ ? QDateTime(endDate_->date(), endTime_->time()) : QDateTime(); }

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

void CSearchResultDlg::SplitReply() {
    rows_ = ParseSearchReply(std::string_view(reply_.constData(), static_cast<std::size_t>(reply_.size())));
    for (const SearchReplyRow& row : rows_) {
        auto* item = new QTreeWidgetItem(list_);
        for (int column = 0; column < kSearchColumnCount; ++column) {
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
    if (selectedRow_ < 0 || chosenPath_.empty()) {
        platform::ShowMessage(platform::LoadString(kSelectFileMessage));
        return;
    }
    CloseWithResult(QDialog::Accepted);
}

}  // namespace monitor
