/*
 * Shows and saves how a recording ends, one entry at a time, for two dialogs that differ in a
 * table of ids and entry names. OnInitDialog creates the controls under their ids, LayoutControls
 * finds them again by those ids, and the chosen entry goes from the settings store through
 * LoadChannel into entries_ and through ShowChannel into the controls. OnOK takes the way back: it
 * checks everything first, then writes the store and entries_ together. SetTargetChannel has to be
 * called before the controls are initialised, because its values are applied there.
 */
#include "media/app/record_set_dlg.h"

#include "media/app/registry_setting.h"
#include "media/skin/skin_resources.h"
#include "media/skin/skin_style.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

namespace media {

namespace {

// A missing value and one too long for the buffer both read as empty, which the parser takes as
// malformed. Unlike ReadEnvironmentValue, no default is written back.
QString ReadStored(const QString& name) {
    QString value;
    if (!CRegistrySetting().ReadString(SettingsRoot::LocalMachine, kEnvironmentsKey, name, value, kValueCapacity))
        return {};
    return value;
}

// The decimal id becomes the object name, which is the key LayoutControls looks widgets up by.
template <typename Widget>
Widget* Named(Widget* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

}  // namespace

int RecordSetDialogVariant::EntryOfTarget(int target) const {
    // The namespace is spelled out because the member hides the free function of the same name;
    // without it the call would recurse. Target 255 gives entry 4 with the quad rule, but entry 0
    // in a sixteen-view list.
    if (quadTarget)
        return media::EntryOfTarget(target);
    return target >= 0 && target < EntryCount() ? target : 0;
}

const RecordSetDialogVariant& RecordSetDialogVariant::Monitor() {
    namespace ids = record_set_ids;
    // The initialiser is positional, so its order must follow the struct's members. The object is
    // static because dialogs keep a reference to it.
    static const RecordSetDialogVariant variant{
        skin::MonitorSkinLayout(),
        kRecordSetTemplate,
        skin::monitor_rows::kRecordSettingsBackground,
        skin::monitor_rows::kRecordSettingsFirst,
        {QStringLiteral("CH1"), QStringLiteral("CH2"), QStringLiteral("CH3"), QStringLiteral("CH4"),
         QStringLiteral("QUAD")},
        true,
        ids::kGroup, ids::kContinuous, ids::kDuration, ids::kEndTime, ids::kKeywordLabel, ids::kEndDate,
        ids::kDurationCombo, ids::kEndClock, ids::kKeyword, ids::kChannel, ids::kMinuteLabel,
        kInvalidEndTimeMessage,
    };
    return variant;
}

const RecordSetDialogVariant& RecordSetDialogVariant::Viewer() {
    // Built once, on the first call; the entry names run from "CH 1" at index 0 to "CH 16" at
    // index 15.
    static const RecordSetDialogVariant variant = [] {
        QStringList views;
        for (int view = 1; view <= kMaxRecordingEntries; ++view)
            views << QStringLiteral("CH %1").arg(view);
        return RecordSetDialogVariant{
            skin::ViewerSkinLayout(), 274, 365, skin::viewer_rows::kRecordSettingsFirst, views, false,
            // group, radios, keyword label, date, durations, time, keyword, entries, "Minute"
            1071, 1072, 1073, 1074, 1075, 1076, 1077, 1078, 1079, 1080, 1081,
            1014,  // "Invalid "End Recording" Time/Date."
        };
    }();
    return variant;
}

// The answer is never Intermediate, so the line edit refuses a bad edit at once. Empty text is
// acceptable.
QValidator::State KeywordValidator::validate(QString& input, int&) const {
    return IsValidKeyword(input) ? Acceptable : Invalid;
}

CRecordSetDlg::CRecordSetDlg(QWidget* parent, Clock clock)
    : CRecordSetDlg(RecordSetDialogVariant::Monitor(), parent, std::move(clock)) {}

// An empty clock is replaced here, so clock_ can be called everywhere without a check. The variant
// is held by reference and must outlive the dialog.
CRecordSetDlg::CRecordSetDlg(const RecordSetDialogVariant& variant, QWidget* parent, Clock clock)
    : CSkinDialog(variant.table, parent),
      variant_(variant),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })) {}

CRecordSetDlg::~CRecordSetDlg() = default;

void CRecordSetDlg::SetTargetChannel(bool channelComboEnabled, int target, bool keywordEnabled) {
    channelComboEnabled_ = channelComboEnabled;
    target_ = target;
    keywordEnabled_ = keywordEnabled;
}

void CRecordSetDlg::OnInitDialog() {
    const RecordSetDialogVariant& ids = variant_;
    skin::ApplyDialogControlStyle(this);
    // The two rows from firstRow on are OK and Close, connected below where the skin supplies
    // them.
    Skin()->ApplySkin(ids.background, ids.firstRow, 2);
    if (auto* ok = Skin()->Button(ids.firstRow))
        connect(ok, &QAbstractButton::clicked, this, [this] { OnOK(); });
    if (auto* close = Skin()->Button(ids.firstRow + 1))
        connect(close, &QAbstractButton::clicked, this, [this] { CloseWithResult(QDialog::Rejected); });

    const auto texts = skin::LoadDialogTexts(ids.dialogTemplate);
    auto* group = Named(new QGroupBox(texts.value(ids.group), this), ids.group);
    // The box is a sibling of the controls it frames and covers their area, so it has to lie at
    // the bottom of the stack to leave them visible and clickable.
    group->lower();
    channel_ = Named(new QComboBox(this), ids.entryList);
    channel_->addItems(ids.entryNames);
    endType_ = new QButtonGroup(this);
    const int radios[] = {ids.continuous, ids.duration, ids.endTime};
    // The button ids 0, 1 and 2 equal the RecordingEndType values, which CheckEndType and OnOK
    // rely on.
    for (int type = 0; type < 3; ++type)
        endType_->addButton(Named(new QRadioButton(texts.value(radios[type]), this), radios[type]), type);
    duration_ = Named(new QComboBox(this), ids.durationCombo);
    for (int minutes : kDurationChoices)
        duration_->addItem(QString::number(minutes));
    Named(new QLabel(texts.value(ids.minuteLabel), this), ids.minuteLabel);
    endDate_ = Named(new QDateEdit(this), ids.endDate);
    endDate_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    endDate_->setCalendarPopup(true);
    endClock_ = Named(new QTimeEdit(this), ids.endClock);
    endClock_->setDisplayFormat(QStringLiteral("HH:mm"));
    endClock_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    Named(new QLabel(texts.value(ids.keywordLabel), this), ids.keywordLabel);
    keyword_ = Named(new QLineEdit(this), ids.keyword);
    keyword_->setMaxLength(kKeywordMaxLength);
    // The line edit is the validator's parent and deletes it.
    keyword_->setValidator(new KeywordValidator(keyword_));
    LayoutControls();

    // One reading of the clock serves both fields, so date and time cannot fall on different sides
    // of midnight.
    const QDateTime now = clock_();
    endDate_->setDate(now.date());
    endClock_->setTime(now.time());
    CheckEndType(RecordingEndType::Continuous);
    duration_->setCurrentIndex(0);
    const int entry = variant_.EntryOfTarget(target_);
    channel_->setCurrentIndex(entry);
    // The first entry is loaded by hand: the list already stands on entry 0 after filling, so
    // selecting 0 would signal no change. Connecting afterwards keeps other entries from being
    // loaded twice.
    LoadChannel(entry);
    ShowChannel(entry);
    connect(channel_, &QComboBox::currentIndexChanged, this, &CRecordSetDlg::OnChannelChange);
    channel_->setEnabled(channelComboEnabled_);
    keyword_->setEnabled(keywordEnabled_);
    // The field starts empty whatever the store holds, and ShowChannel does not fill it either, so
    // OK without typing stores an empty keyword.
    keyword_->clear();
}

void CRecordSetDlg::LayoutControls() {
    const RecordSetDialogVariant& ids = variant_;
    auto place = [this](int id, int x, int y, int width, int height) {
        // An id without a widget is passed over.
        if (auto* widget = findChild<QWidget*>(QString::number(id)))
            widget->setGeometry(x, y, width, height);
    };
    place(ids.entryList, 10, 60, 60, 20);
    place(ids.group, 5, 35, 425, 120);
    place(ids.continuous, 70, 50, 190, 40);
    place(ids.duration, 70, 80, 180, 40);
    place(ids.endTime, 70, 110, 150, 40);
    place(ids.durationCombo, 250, 90, 50, 20);
    place(ids.minuteLabel, 305, 90, 100, 20);
    place(ids.endDate, 250, 120, 100, 20);
    place(ids.endClock, 355, 120, 65, 20);
    place(ids.keywordLabel, 83, 160, 150, 20);
    place(ids.keyword, 250, 160, 100, 20);
}

void CRecordSetDlg::OnChannelChange(int index) {
    // A combo box reports -1 when nothing is selected.
    if (!IsEntry(index))
        return;
    LoadChannel(index);
    ShowChannel(index);
}

void CRecordSetDlg::LoadChannel(int entry) {
    if (!IsEntry(entry))
        return;
    const QString endType = ReadStored(EndTypeValueName(entry));
    entries_[entry] = ParseRecordingEntry(endType, ReadStored(DurationValueName(entry)),
                                          ReadStored(EndTimeValueName(entry)), ReadStored(KeywordValueName(entry)));
}

// Does nothing until the controls exist, while LoadChannel works without them. Controls the
// entry's rule does not use are set back to the first duration and the current time, so nothing of
// the previously shown entry remains in them.
void CRecordSetDlg::ShowChannel(int entry) {
    if (!IsEntry(entry) || !duration_)
        return;
    const RecordingEntry& stored = entries_[entry];
    const QDateTime now = clock_();
    switch (stored.endType) {
    case RecordingEndType::Continuous:
        duration_->setCurrentIndex(0);
        endDate_->setDate(now.date());
        endClock_->setTime(now.time());
        break;
    case RecordingEndType::Duration: {
        // A stored duration that is not one of the choices leaves the list as it is.
        const int item = duration_->findText(QString::number(stored.durationMinutes));
        if (item >= 0)
            duration_->setCurrentIndex(item);
        endDate_->setDate(now.date());
        endClock_->setTime(now.time());
        break;
    }
    case RecordingEndType::EndTime:
        // A stored end time may have passed meanwhile; it is shown as it is, and OnOK refuses it.
        endDate_->setDate(stored.endTime.date());
        endClock_->setTime(stored.endTime.time());
        duration_->setCurrentIndex(0);
        break;
    }
    CheckEndType(stored.endType);
}

// Gives -1 before the buttons exist or when none is checked.
int CRecordSetDlg::CheckedEndType() const { return endType_ ? endType_->checkedId() : -1; }

void CRecordSetDlg::CheckEndType(RecordingEndType type) {
    if (auto* button = endType_ ? endType_->button(static_cast<int>(type)) : nullptr)
        button->setChecked(true);
}

QString CRecordSetDlg::Keyword() const { return keyword_ ? keyword_->text() : QString(); }

// All checks come before the first write, so a refused OK leaves both the store and entries_
// untouched.
bool CRecordSetDlg::OnOK() {
    EnsureInitialised();
    const int entry = channel_->currentIndex();
    if (!IsEntry(entry))
        return false;
    const int checked = CheckedEndType();
    // No checked button (-1) counts as continuous, like 0.
    const auto type = checked == 1 ? RecordingEndType::Duration
                      : checked == 2 ? RecordingEndType::EndTime
                                     : RecordingEndType::Continuous;
    const QDate date = endDate_->date();
    // Seconds are dropped because the stored form ends at the minute.
    const QTime time(endClock_->time().hour(), endClock_->time().minute());
    if (type == RecordingEndType::EndTime && !IsEndTimeAhead(date, time, clock_())) {
        platform::ShowMessage(platform::LoadString(variant_.invalidEndTimeMessage));
        return false;
    }
    const QString keyword = Keyword();
    if (!IsValidKeyword(keyword))
        return false;  // the validator lets none through; a safeguard for the file names

    RecordingEntry& stored = entries_[entry];
    // Only the value that belongs to the chosen rule is written besides the type and keyword. A
    // former end time stays in the store when a duration is chosen, but it is not read while the
    // type is 1.
    WriteEnvironmentValue(EndTypeValueName(entry), QString::number(static_cast<int>(type)));
    stored.endType = type;
    if (type == RecordingEndType::Duration) {
        const QString minutes = duration_->currentText().trimmed();
        WriteEnvironmentValue(DurationValueName(entry), minutes);
        stored.durationMinutes = minutes.toInt();
    } else if (type == RecordingEndType::EndTime) {
        WriteEnvironmentValue(EndTimeValueName(entry), FormatEndTime(date, time));
        stored.endTime = QDateTime(date, time);
    }
    WriteEnvironmentValue(KeywordValueName(entry), keyword);
    stored.keyword = keyword;
    // From here target_ holds an entry index for SavedEntry: the quad recording is 4, not 255.
    target_ = entry;
    CloseWithResult(QDialog::Accepted);
    return true;
}

}  // namespace media
