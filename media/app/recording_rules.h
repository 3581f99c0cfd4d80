#pragma once
// How a local recording ends and which keyword its file names carry, as the recording
// settings store them: parsing and checking of the stored texts, plain logic.
#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace media {

enum class RecordingEndType { Continuous = 0, Duration = 1, EndTime = 2 };

struct RecordingEntry {
    RecordingEndType endType = RecordingEndType::Continuous;
    int durationMinutes = 0;
    QDateTime endTime;  // to the minute
    QString keyword;
};

// Entries 0-3 are channels 1-4, entry 4 the quad recording (the caller's target 255).
constexpr int kRecordingEntries = 5;
constexpr int kQuadEntry = 4;
constexpr int kQuadTarget = 255;
int EntryOfTarget(int target);

constexpr int kKeywordMaxLength = 10;
constexpr std::array<int, 10> kDurationChoices = {1, 2, 5, 10, 30, 60, 90, 120, 150, 180};
// The longest duration a stored value may give: a year.
constexpr int kMaxDurationMinutes = 366 * 24 * 60;

// The names of an entry's stored values.
QString EndTypeValueName(int entry);    // "RecordingEndType-CH%d"
QString DurationValueName(int entry);   // "RecordingTime-CH%d"
QString EndTimeValueName(int entry);    // "RecordingEndTime-CH%d"
QString KeywordValueName(int entry);    // "RecordKeyword-CH%d"

// A duration in minutes: decimal digits only, 1 .. kMaxDurationMinutes.
std::optional<int> ParseDurationMinutes(const QString& text);
// "%04d/%02d/%02d/%02d/%02d" (year, month, day, hour, minute) of a real date and time.
std::optional<QDateTime> ParseEndTime(const QString& text);
QString FormatEndTime(const QDate& date, const QTime& time);

// The stored texts of one entry (null strings for missing values). Anything missing or
// malformed reads as continuous recording; a keyword that could not have been typed is
// dropped.
RecordingEntry ParseRecordingEntry(const QString& endType, const QString& duration, const QString& endTime,
                                   const QString& keyword);

// An end date and time that is still to come: a later day, or today at a later minute.
bool IsEndTimeAhead(const QDate& endDate, const QTime& endTime, const QDateTime& now);

// The keyword becomes part of file names, between commas: none of * / , \ : < > ? | "
// nor control characters, and at most kKeywordMaxLength characters.
bool IsKeywordCharacterAllowed(QChar c);
bool IsValidKeyword(const QString& keyword);

}  // namespace media
