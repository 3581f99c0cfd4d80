/*
 * Checks the plain functions that turn a DVR's search reply into table rows, name the local backup
 * file and work out a percentage. They share no state, so the tests are mostly tables of input and
 * expected output. The two halves treat bad input differently: parsing a reply shows whatever can
 * be read from a broken line, while naming a backup file gives no path at all unless the time and
 * channel are sound.
 */
#include "monitor/ftp/backup_rules.h"
#include "monitor/ftp/search_reply.h"

#include <gtest/gtest.h>

#include <limits>

using namespace monitor;

namespace {

using Columns = std::array<std::string, kSearchColumnCount>;

}  // namespace

TEST(SearchReply, LinesBecomeRowsOfFourColumns) {
    // Seven lines, but six rows: a line counts only once its line end has arrived. In the first,
    // the start time comes from the file name without its century, 002 becomes channel 3 because
    // numbering starts at 0, and event 1 reads Motion. Channel 255 shows as Q.
    const std::string reply =
        "/hdda/rec/00/abcd/20061120093000_002.xvr,061120094500,1\n"
        "/hdda/rec/00/abcd/20061120100000_255.xvr,061120101500,3\n"
        "/hdda/rec/00/abcd/20061120101500_000.xvr,061120103000,7\n"
        "/hdda/rec/00/abcd/20061120103000_001.xvr,061120104500,2\n"
        "/hdda/rec/00/abcd/20061120104500_003.xvr,061120110000,0\n"
        "/hdda/rec/00/abcd/20061120110000_003.xvr,061120111500,9,1\n"
        "/hdda/rec/00/abcd/20061120111500_003.xvr,061120113000,1";  // no final line end
    const auto rows = ParseSearchReply(reply);
    // Must stop the test on a mismatch, because the loop below indexes expected by the row number.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].remotePath, "/hdda/rec/00/abcd/20061120093000_002.xvr");
    const Columns expected[] = {
        {"06-11-20 09:30:00", "06-11-20 09:45:00", "3", "Motion"},
        {"06-11-20 10:00:00", "06-11-20 10:15:00", "Q", "Forced"},
        {"06-11-20 10:15:00", "06-11-20 10:30:00", "1", ""},  // an unknown event shows nothing
        {"06-11-20 10:30:00", "06-11-20 10:45:00", "2", "Sensor"},
        {"06-11-20 10:45:00", "06-11-20 11:00:00", "4", "Forced"},
        {"06-11-20 11:00:00", "06-11-20 11:15:00", "4", ""},  // four fields: the event lands nowhere
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].columns, expected[i]);
    }
}

TEST(SearchReply, MalformedLinesShowWhatCanBeRead) {
    // The event is read from the last field and written to the column whose index is the number of
    // fields, so one field puts it in column 1 and three put it in column 3, its proper place.
    // Channel digits that are missing or are not digits, as in short and abc, show as channel 1,
    // the same as 000. Time characters are copied unchecked, hence the X.
    const struct {
        const char* line;
        Columns columns;
    } cases[] = {
        {"", {"", "Forced", "", ""}},  // one empty field: it is also the event, 0, in column 1
        {"short,0611,1", {"", "06-11-", "1", "Motion"}},  // too short for a time or channel
        {"/x/y,061120094500", {"", "06-11-20 09:45:00", "", ""}},  // two fields: the event takes column 2
        {"/hdda/rec/00/abcd/2006112009300X_abc.xvr,\xff\xfe,2", {"06-11-20 09:30:0X", "\xff\xfe-", "1", "Sensor"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        const std::string line = test.line;
        const auto rows = ParseSearchReply(line + "\n");
        ASSERT_EQ(rows.size(), 1u);
        // Without a comma find gives npos, and substr then takes the whole line.
        EXPECT_EQ(rows[0].remotePath, line.substr(0, line.find(',')));
        EXPECT_EQ(rows[0].columns, test.columns);
    }
    EXPECT_TRUE(ParseSearchReply("").empty());
    EXPECT_TRUE(ParseSearchReply("no line end at all").empty());
    // A line of 100001 empty fields is still one row and must not write past the four columns.
    EXPECT_EQ(ParseSearchReply(std::string(100000, ',') + "\n").size(), 1u);
}

TEST(SearchReply, TimesAndFolders) {
    EXPECT_EQ(FormatReplyTime("061120094500"), "06-11-20 09:45:00");
    EXPECT_EQ(FormatReplyTime("06112009450099"), "06-11-20 09:45:00");  // twelve digits at most
    // A separator follows each of the first five pairs as soon as the pair is there, so a cut time
    // ends in one.
    EXPECT_EQ(FormatReplyTime("0611"), "06-11-");
    EXPECT_EQ(FormatReplyTime(""), "");
    // The closing slash is part of the folder, so a file name can be appended directly.
    EXPECT_EQ(RecordingFolder("/hdda/rec/00/abcd/20061120093000_002.xvr"), "/hdda/rec/00/abcd/");
    EXPECT_EQ(RecordingFolder("20061120093000_002.xvr"), "");
    EXPECT_EQ(RecordingFolder("x"), "");
}

TEST(BackupRules, LocalNamesComeOnlyFromTimeAndChannel) {
    const std::filesystem::path folder = "/data/Backup";
    // The third row shows the DVR's own name being cleaned: both slashes become underscores, so it
    // cannot lead out of the folder.
    const struct {
        const char* dvrName;
        const char* remotePath;
        const char* expected;  // nullptr: no local file
    } cases[] = {
        {"Shop", "/hdda/rec/00/abcd/20061120093000_255.xvr", "Shop,20061120093000,Q,.xvr"},
        {"Shop", "/hdda/rec/00/abcd/20061120093000_001.xvr", "Shop,20061120093000,2,.xvr"},
        {"../../etc", "/hdda/rec/00/abcd/20061120093000_000.xvr", ".._.._etc,20061120093000,1,.xvr"},
        {"Shop", "/hdda/rec/00/ab/../20061120_3000_000.xvr", nullptr},  // a separator among the digits
        {"Shop", "/hdda/rec/00/abcd/2006112009300/_000.xvr", nullptr},
        {"Shop", "/hdda/rec/00/abcd/20061120093000_0a0.xvr", nullptr},
        {"Shop", "/hdda/rec/00/abcd/20061120093000_004.xvr", nullptr},  // no such channel
        {"Shop", "/hdda/rec/00/abcd/20061320093000_000.xvr", nullptr},  // month 13
        {"Shop", "/hdda/rec/00/abcd/20061120093000_00", nullptr},       // cut short
        {"Shop", "", nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.remotePath);
        const auto path = BackupFilePath(folder, test.dvrName, test.remotePath);
        if (!test.expected) {
            EXPECT_FALSE(path.has_value());
            continue;
        }
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(path->parent_path(), folder);
        EXPECT_EQ(path->filename().string(), test.expected);
    }
}

TEST(BackupRules, PercentNeverWrapsOrPassesAHundred) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // Results are rounded down, so 52428799 of 52428800 is 99 and 100 means done. That row times
    // 100 is 5242879900, too big for 32 bits, and kMax / 2 times 100 is too big for 64, so a plain
    // multiplication would wrap.
    const struct {
        std::uint64_t done, size;
        int percent;
    } cases[] = {
        {0, 0, 0},           {8192, 0, 0},  // size unknown
        {0, 100, 0},         {99, 100, 99}, {100, 100, 100}, {150, 100, 100},
        {52428799, 52428800, 99},             {52428800, 52428800, 100},  // 50 MB
        {kMax - 1, kMax, 99}, {kMax / 2, kMax, 49},  {kMax, 1, 100},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.done) + " of " + std::to_string(test.size));
        EXPECT_EQ(PercentDone(test.done, test.size), test.percent);
    }
}
