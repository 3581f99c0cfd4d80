#pragma once
// The recording settings dialog: how the next local recording of a channel (or of the
// quad picture, or of a multi-viewer's view) ends, and the keyword its file names carry;
// remembered per entry.
#include "media/app/recording_rules.h"
#include "media/skin/skin_dialog.h"

#include <QStringList>
#include <QValidator>

#include <array>
#include <functional>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

namespace media {

// Refuses every character a keyword may not hold, however it arrives (typed on any
// keyboard layout, pasted, set by a program), and an eleventh character.
class KeywordValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

// The dialog's template (its texts) and the ids of its controls.
constexpr int kRecordSetTemplate = 283;
namespace record_set_ids {
constexpr int kGroup = 1047, kContinuous = 1048, kDuration = 1049, kEndTime = 1050, kKeywordLabel = 1051;
constexpr int kEndDate = 1052, kDurationCombo = 1053, kEndClock = 1055, kKeyword = 1058, kChannel = 1080,
              kMinuteLabel = 1081;
}  // namespace record_set_ids
constexpr int kInvalidEndTimeMessage = 2021;

// The most entries a variant has (the multi-viewer's sixteen views).
constexpr int kMaxRecordingEntries = 16;

// What differs between the client's dialog (four channels and the quad recording) and the
// multi-viewer's (sixteen views): entries, template, skin and control ids.
struct RecordSetDialogVariant {
    const skin::SkinLayoutTable& table;
    int dialogTemplate;
    int background, firstRow;  // OK, then Close
    QStringList entryNames;    // the entry list's items; an entry's index names its values
    bool quadTarget;           // target 255 is the quad entry (else a target is the entry)
    int group, continuous, duration, endTime, keywordLabel, endDate, durationCombo, endClock, keyword, entryList,
        minuteLabel;
    int invalidEndTimeMessage;

    int EntryCount() const { return static_cast<int>(entryNames.size()); }
    // The entry a caller's target selects; anything outside the entries gives entry 0.
    int EntryOfTarget(int target) const;

    static const RecordSetDialogVariant& Monitor();  // TAVO_4CH
    static const RecordSetDialogVariant& Viewer();   // Brenlo_4CH
};

class CRecordSetDlg : public skin::CSkinDialog {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    // The clock defaults to the local time. Without a variant: the client's dialog.
    explicit CRecordSetDlg(QWidget* parent = nullptr, Clock clock = {});
    CRecordSetDlg(const RecordSetDialogVariant& variant, QWidget* parent = nullptr, Clock clock = {});
    ~CRecordSetDlg() override;

    // Before the dialog opens: whether the channel can be chosen, the entry to show (0-3,
    // or 255 for the quad recording; the multi-viewer's view 0-15) and whether a keyword
    // can be typed.
    void SetTargetChannel(bool channelComboEnabled, int target, bool keywordEnabled);

    // Reads an entry's stored values; shows an entry's end rule in the controls.
    void LoadChannel(int entry);
    void ShowChannel(int entry);
    // Checks the end time, stores the chosen entry's values and closes with OK; false
    // (the dialog stays open, nothing stored) when the end time is not ahead.
    bool OnOK();

    // After OK: the entry saved, its values and the keyword typed.
    int SavedEntry() const { return target_; }
    const RecordingEntry& Entry(int entry) const { return entries_.at(entry); }
    QString Keyword() const;

    QComboBox* ChannelCombo() const { return channel_; }
    QComboBox* DurationCombo() const { return duration_; }
    QDateEdit* EndDate() const { return endDate_; }
    QTimeEdit* EndClock() const { return endClock_; }
    QLineEdit* KeywordEdit() const { return keyword_; }
    int CheckedEndType() const;
    void CheckEndType(RecordingEndType type);

protected:
    void OnInitDialog() override;

private:
    void LayoutControls();
    void OnChannelChange(int index);
    bool IsEntry(int entry) const { return entry >= 0 && entry < variant_.EntryCount(); }

    const RecordSetDialogVariant& variant_;
    Clock clock_;
    bool channelComboEnabled_ = true;
    bool keywordEnabled_ = true;
    int target_ = 0;
    std::array<RecordingEntry, kMaxRecordingEntries> entries_{};
    QComboBox* channel_ = nullptr;
    QComboBox* duration_ = nullptr;
    QButtonGroup* endType_ = nullptr;
    QDateEdit* endDate_ = nullptr;
    QTimeEdit* endClock_ = nullptr;
    QLineEdit* keyword_ = nullptr;
};

}  // namespace media
