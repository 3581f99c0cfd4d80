/*
 * Converts between stored texts and recording rules without touching the store or the screen.
 * ParseRecordingEntry brings the parsers together and starts from a continuous entry, which it
 * changes only when the matching value parses. IsValidKeyword serves both this reading and the
 * dialog's typing, so both sides keep the same rule.
 */
#include "media/app/recording_rules.h"

#include <algorithm>

namespace media {

namespace {

// Accepts ASCII digits only, so signs, blanks and digits of other scripts fail, and so does empty
// text.
bool AllDigits(QStringView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

}  // namespace

int EntryOfTarget(int target) {
    if (target >= 0 && target < kQuadEntry)
        return target;
    return target == kQuadTarget ? kQuadEntry : 0;
}

QString EndTypeValueName(int entry) { return QStringLiteral("RecordingEndType-CH%1").arg(entry); }
QString DurationValueName(int entry) { return QStringLiteral("RecordingTime-CH%1").arg(entry); }
QString EndTimeValueName(int entry) { return QStringLiteral("RecordingEndTime-CH%1").arg(entry); }
QString KeywordValueName(int entry) { return QStringLiteral("RecordKeyword-CH%1").arg(entry); }

std::optional<int> ParseDurationMinutes(const QString& text) {
    // Nine digits are at most 999999999, which fits an int, so the conversion below cannot
    // overflow.
    if (!AllDigits(text) || text.size() > 9)
        return std::nullopt;
    const int minutes = text.toInt();
    // The upper limit is 527040 minutes; "0" and "527041" are both refused.
    if (minutes < 1 || minutes > kMaxDurationMinutes)
        return std::nullopt;
    return minutes;
}

std::optional<QDateTime> ParseEndTime(const QString& text) {
    // yyyy/MM/dd/hh/mm, every field its full width.
    if (text.size() != 16)
        return std::nullopt;
    // The length check above makes these positions valid.
    for (int slash : {4, 7, 10, 13})
        if (text[slash] != QLatin1Char('/'))
            return std::nullopt;
    const QStringView view(text);
    const QStringView fields[] = {view.mid(0, 4), view.mid(5, 2), view.mid(8, 2), view.mid(11, 2), view.mid(14, 2)};
    for (const QStringView field : fields)
        if (!AllDigits(field))
            return std::nullopt;
    const QDate date(fields[0].toInt(), fields[1].toInt(), fields[2].toInt());
    const QTime time(fields[3].toInt(), fields[4].toInt(), 0);
    // Digits alone are not enough: "2025/02/30/10/00" has the right form but no such day.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

// Zero padding gives the fixed widths ParseEndTime demands: 7 March 2025, 9:05 becomes
// "2025/03/07/09/05".
QString FormatEndTime(const QDate& date, const QTime& time) {
    return QStringLiteral("%1/%2/%3/%4/%5")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

RecordingEntry ParseRecordingEntry(const QString& endType, const QString& duration, const QString& endTime,
                                   const QString& keyword) {
    RecordingEntry entry;
    if (endType == QLatin1String("1")) {
        if (const auto minutes = ParseDurationMinutes(duration)) {
            entry.endType = RecordingEndType::Duration;
            entry.durationMinutes = *minutes;
        }
    } else if (endType == QLatin1String("2")) {
        if (const auto time = ParseEndTime(endTime)) {
            entry.endType = RecordingEndType::EndTime;
            entry.endTime = *time;
        }
    }
    // The keyword is judged apart from the end rule, so a malformed duration does not lose it.
    if (IsValidKeyword(keyword))
        entry.keyword = keyword;
    return entry;
}

bool IsEndTimeAhead(const QDate& endDate, const QTime& endTime, const QDateTime& now) {
    const QDate today = now.date();
    if (endDate != today)
        return endDate > today;
    // Whole minutes are compared: at 14:30:50 an end time of 14:30 is refused and 14:31 accepted.
    const int endMinute = endTime.hour() * 60 + endTime.minute();
    const int nowMinute = now.time().hour() * 60 + now.time().minute();
    return endMinute > nowMinute;
}

bool IsKeywordCharacterAllowed(QChar c) {
    static const QString kForbidden = QStringLiteral("*/,\\:<>?|\"");
    return !kForbidden.contains(c) && c.category() != QChar::Other_Control;
}

// An empty keyword is valid.
bool IsValidKeyword(const QString& keyword) {
    return keyword.size() <= kKeywordMaxLength && std::all_of(keyword.begin(), keyword.end(), IsKeywordCharacterAllowed);
}

}  // namespace media
