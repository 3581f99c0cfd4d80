/*
 * Checks the rules behind the recording settings without a dialog or stored settings: reading the
 * stored texts into an entry, comparing an end time with the clock, and judging keywords. Parsing
 * never reports an error; a bad type, duration or end time turns the entry into a continuous one,
 * so these tables fix exactly which texts count as bad. The last test also ties channel targets to
 * entry numbers and to the names of the stored values.
 */
#include "media/app/recording_rules.h"

#include <gtest/gtest.h>

using namespace media;

// Just the value belonging to the type counts: type 1 ignores the end time and type 2 the
// duration. Numbers must be plain digits, so a leading blank or a sign is refused. The longest
// duration is 366 * 1440 = 527040 minutes, which makes 527041 the first one too long.
TEST(RecordingRules, StoredValuesMalformedReadAsContinuous) {
    using T = RecordingEndType;
    const struct {
        const char* endType;
        const char* duration;
        const char* endTime;
        T type;
        int minutes;
        QDateTime end;
    } cases[] = {
        {nullptr, nullptr, nullptr, T::Continuous, 0, {}},
        {"", "30", "", T::Continuous, 0, {}},
        {"0", "30", "2030/01/02/03/04", T::Continuous, 0, {}},
        {"1", "30", nullptr, T::Duration, 30, {}},
        {"1", "45", nullptr, T::Duration, 45, {}},  // not a choice of the list, still a duration
        {"1", nullptr, nullptr, T::Continuous, 0, {}},
        {"1", "", nullptr, T::Continuous, 0, {}},
        {"1", "abc", nullptr, T::Continuous, 0, {}},
        {"1", "-5", nullptr, T::Continuous, 0, {}},
        {"1", "0", nullptr, T::Continuous, 0, {}},
        {"1", " 30", nullptr, T::Continuous, 0, {}},
        {"1", "99999999999999", nullptr, T::Continuous, 0, {}},
        {"1", "527041", nullptr, T::Continuous, 0, {}},  // longer than a year
        {"2", nullptr, "2030/01/02/03/04", T::EndTime, 0, QDateTime(QDate(2030, 1, 2), QTime(3, 4))},
        {"2", nullptr, "2030/02/30/03/04", T::Continuous, 0, {}},  // no such day
        {"2", nullptr, "2030/01/02/24/00", T::Continuous, 0, {}},
        {"2", nullptr, "2030/01/02/03", T::Continuous, 0, {}},
        {"2", nullptr, "2030/01/02/03/04/05", T::Continuous, 0, {}},
        {"2", nullptr, "2030-01-02-03-04", T::Continuous, 0, {}},
        {"2", nullptr, "2030/+1/02/03/04", T::Continuous, 0, {}},
        {"2", nullptr, "", T::Continuous, 0, {}},
        {"3", "30", "2030/01/02/03/04", T::Continuous, 0, {}},
        {"1 ", "30", nullptr, T::Continuous, 0, {}},
    };
    for (const auto& c : cases) {
        // A null pointer becomes a null QString, which stands for a value missing from the
        // settings; "" stands for one stored empty.
        const RecordingEntry entry = ParseRecordingEntry(QString::fromUtf8(c.endType), QString::fromUtf8(c.duration),
                                                         QString::fromUtf8(c.endTime), QString());
        EXPECT_EQ(entry.endType, c.type) << (c.endType ? c.endType : "-") << " " << (c.duration ? c.duration : "-")
                                         << " " << (c.endTime ? c.endTime : "-");
        EXPECT_EQ(entry.durationMinutes, c.minutes) << (c.duration ? c.duration : "-");
        // Unless the type is EndTime, the entry must hold an invalid date and time, equal to the
        // empty one in the table.
        EXPECT_EQ(entry.endTime, c.end) << (c.endTime ? c.endTime : "-");
    }
    EXPECT_EQ(ParseRecordingEntry("0", {}, {}, "door").keyword, QStringLiteral("door"));
    // A bad keyword is dropped by itself and does not affect the rest of the entry.
    EXPECT_EQ(ParseRecordingEntry("0", {}, {}, "../etc").keyword, QString());  // could not have been typed
    EXPECT_EQ(FormatEndTime(QDate(2030, 1, 2), QTime(3, 4)), QStringLiteral("2030/01/02/03/04"));
    // A year below 1000 has to survive the round trip, so writer and reader must agree on how its
    // digits are laid out.
    EXPECT_EQ(ParseEndTime(FormatEndTime(QDate(987, 12, 31), QTime(23, 59))), QDateTime(QDate(987, 12, 31), QTime(23, 59)));
}

// The end time carries no seconds and counts from the start of its minute. With the clock at
// 14:30:45, 14:30 is 45 seconds gone and 14:31 is 15 seconds away. Date and time are judged
// together: 9:00 has passed today but is ahead tomorrow.
TEST(RecordingRules, EndTimeMustBeAhead) {
    const QDateTime now(QDate(2024, 3, 10), QTime(14, 30, 45));
    const struct {
        QDate date;
        QTime time;
        bool ahead;
    } cases[] = {
        {QDate(2024, 3, 10), QTime(14, 30), false},  // this minute
        {QDate(2024, 3, 10), QTime(14, 31), true},   // the next one
        {QDate(2024, 3, 10), QTime(9, 0), false},
        {QDate(2024, 3, 9), QTime(23, 59), false},
        {QDate(2024, 3, 11), QTime(0, 0), true},
        {QDate(2024, 3, 11), QTime(9, 0), true},  // tomorrow, at an hour already past today
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsEndTimeAhead(c.date, c.time, now), c.ahead) << c.date.toString().toStdString() << " "
                                                                << c.time.toString().toStdString();
}

TEST(RecordingRules, KeywordCharactersAndEntries) {
    // Besides the characters that are awkward in file names, control characters such as tab and
    // newline are refused.
    for (QChar c : QStringLiteral("*/,\\:<>?|\"\t\n"))
        EXPECT_FALSE(IsKeywordCharacterAllowed(c)) << int(c.unicode());
    // Dots are allowed, so a text like "../etc" fails because of its slash.
    for (QChar c : QStringLiteral("aZ09 -_.#é가"))
        EXPECT_TRUE(IsKeywordCharacterAllowed(c)) << int(c.unicode());
    EXPECT_TRUE(IsValidKeyword(QStringLiteral("0123456789")));
    // Ten characters is the limit; the eleventh makes the keyword invalid. An empty keyword is
    // valid.
    EXPECT_FALSE(IsValidKeyword(QStringLiteral("0123456789A")));
    EXPECT_TRUE(IsValidKeyword(QString()));
    EXPECT_EQ(EntryOfTarget(2), 2);
    EXPECT_EQ(EntryOfTarget(255), kQuadEntry);
    // Entry 4 belongs to the quad but is reached through target 255. The number 4 as a target is
    // out of range and falls back to entry 0, as -1 does.
    EXPECT_EQ(EntryOfTarget(4), 0);
    EXPECT_EQ(EntryOfTarget(-1), 0);
    EXPECT_EQ(EndTypeValueName(4), QStringLiteral("RecordingEndType-CH4"));
    EXPECT_EQ(KeywordValueName(0), QStringLiteral("RecordKeyword-CH0"));
}
