/*
 * Checks how recording and picture file names become list rows, search patterns, filter verdicts
 * and DVR names. A full name holds the DVR name, fourteen time digits, the channel and a keyword,
 * parted by commas and closed by an extension. Most tests walk a table of inputs with the expected
 * answers, so a further rule is covered by adding a row.
 */
#include "player/files/file_rows.h"

#include <gtest/gtest.h>

using namespace player;

namespace {

struct DirectoryCase {
    const char* name;
    // When false, the members below are fillers: the loop moves on before it compares them.
    bool listed;
    const char* dvrName;
    const char* time;
    const char* channel;
    const char* keyword;
    RowIcon icon;
};

TEST(FileRows, DirectoryListingReadsNamesInTheirLayoutAndListsOthersPlainly) {
    // The first name splits at its commas, and its digits 20061119235959 are spread out as
    // 2006-11-19 23:59:59. The bare name xvr is listed too, so the ending counts without a dot,
    // and nothing is left for the first column.
    const DirectoryCase cases[] = {
        {"DVR1,20061119235959,Q,door.xvr", true, "DVR1", "2006-11-19 23:59:59", "Q", "door", RowIcon::Recording},
        {"Gate,20070102030405,2,.jpg", true, "Gate", "2007-01-02 03:04:05", "2", "", RowIcon::Still},
        {"Gate,20070102030405,3,front.xsr", true, "Gate", "2007-01-02 03:04:05", "3", "front", RowIcon::Still},
        // The time is not all digits: the name less its extension.
        {"DVR1,2006111923595X,2,.jpg", true, "DVR1,2006111923595X,2,", "", "", "", RowIcon::Still},
        {"a.xvr", true, "a", "", "", "", RowIcon::Recording},
        {"clip.mpg", true, "clip", "", "", "", RowIcon::Recording},
        {"xvr", true, "", "", "", "", RowIcon::Recording},
        {"notes.txt", false, "", "", "", "", RowIcon::Recording},
        {"Gate,20070102030405,2,.JPG", false, "", "", "", "", RowIcon::Still},  // the case counts
    };
    for (const DirectoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = DirectoryRow("/r/", c.name);
        // This has to be fatal, as reading through an empty optional below would be undefined.
        ASSERT_EQ(row.has_value(), c.listed);
        if (!c.listed)
            continue;
        EXPECT_EQ(row->dvrName, c.dvrName);
        EXPECT_EQ(row->time, c.time);
        EXPECT_EQ(row->channel, c.channel);
        EXPECT_EQ(row->keyword, c.keyword);
        EXPECT_EQ(row->icon, c.icon);
        EXPECT_EQ(row->path, std::string("/r/") + c.name);
    }
}

TEST(FileRows, ANameThatEndsEarlyLeavesTheLaterFieldsEmptyButKeepsItsPath) {
    // Here the extension follows the time directly, with no comma after the fourteen digits, and
    // the time must still be read.
    const FileRow row = ParsedRow("/r/", "DVR1,20061119235959.xvr");
    EXPECT_EQ(row.dvrName, "DVR1");
    EXPECT_EQ(row.time, "2006-11-19 23:59:59");
    EXPECT_EQ(row.channel, "");
    EXPECT_EQ(row.keyword, "");
    EXPECT_EQ(row.path, "/r/DVR1,20061119235959.xvr");
}

TEST(FileRows, SearchPatternsFollowTheCriteriaGiven) {
    struct Case {
        SearchKind kind;
        // Filled in the order DVR name, channel, keyword; an empty string sets no condition.
        SearchCriteria criteria;
        const char* pattern;
    };
    // The fourteen question marks hold the place of the time. Without a channel the keyword may
    // stand behind other text, as in *door; with one it must follow the comma directly, as in
    // 3,door. For Video, a keyword alone fixes the extension to .xvr.
    const Case cases[] = {
        {SearchKind::Video, {}, "*.*"},
        {SearchKind::Video, {"Gate", "", ""}, "Gate,*.*"},
        {SearchKind::Video, {"", "2", ""}, "*,2,*.*"},
        {SearchKind::Video, {"", "Q", ""}, "*,Q,*.*"},
        {SearchKind::Video, {"", "", "door"}, "*door.xvr"},
        {SearchKind::Video, {"Gate", "2", ""}, "Gate,??????????????,2,*.*"},
        {SearchKind::Video, {"Gate", "", "door"}, "Gate,??????????????,*door.*"},
        {SearchKind::Video, {"", "3", "door"}, "*,3,door.*"},
        {SearchKind::Video, {"Gate", "Q", "door"}, "Gate,??????????????,Q,door.*"},
        {SearchKind::StillSet, {}, "*.xsr"},
        {SearchKind::StillSet, {"", "", "door"}, "*door.xsr"},
        {SearchKind::Capture, {"Gate", "1", ""}, "Gate,??????????????,1,*.jpg"},
        {SearchKind::Capture, {"Gate", "", "door"}, "Gate,??????????????,*door.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchNamePattern(c.kind, c.criteria), c.pattern);
}

TEST(FileRows, WildcardsFollowTheWindowsRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A star stands for any run of characters, even none, and a question mark for exactly one, so
    // thirteen digits fail against fourteen marks. In a*b*c the c must still come after the b,
    // which aXXbYY cannot offer.
    const Case cases[] = {
        {"*.*", "anything.xvr", true},
        {"*.*", "no-dot", true},
        {"Gate,??????????????,2,*.*", "Gate,20070102030405,2,door.xvr", true},
        {"Gate,??????????????,2,*.*", "Gate,2007010203040,2,door.xvr", false},  // 13 digits
        {"Gate,??????????????,2,*.*", "Gatex,20070102030405,2,door.xvr", false},
        {"gate,*.*", "GATE,20070102030405,2,.xvr", true},  // letters in either case
        {"*door.xvr", "Gate,20070102030405,2,frontdoor.xvr", true},
        {"*door.xvr", "Gate,20070102030405,2,door.jpg", false},
        {"*,Q,*.*", "Gate,20070102030405,Q,.xvr", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"", "", true},
        {"", "x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(FileRows, SearchEntriesAreFilteredByKindNameAndTime) {
    // Both ends count as inside: 11:00:00 passes and 11:00:01 does not.
    const TimeFilter range{"20070102100000", "20070102110000", ""};
    // A day filter goes by the date digits, so 23:59:59 passes and midnight of the next day does
    // not.
    const TimeFilter day{"", "", "20070102"};
    struct Case {
        SearchKind kind;
        const char* name;
        const TimeFilter* filter;
        SearchVerdict verdict;
    };
    const TimeFilter none;
    // In the thirteen-digit name the keyword d makes up for the lost digit: at 26 characters it is
    // as long as a full name, so its length gives nothing away.
    const Case cases[] = {
        {SearchKind::Video, "Gate,20070102100000,1,.xvr", &range, SearchVerdict::ParsedRow},  // start
        {SearchKind::Video, "Gate,20070102110000,1,.xvr", &range, SearchVerdict::ParsedRow},  // end
        {SearchKind::Video, "Gate,20070102110001,1,.xvr", &range, SearchVerdict::Skip},
        {SearchKind::Video, "Gate,20070102095959,1,.xvr", &range, SearchVerdict::Skip},
        {SearchKind::Video, "clip.mpg", &none, SearchVerdict::PlainRow},
        {SearchKind::Video, "clip.mpg", &range, SearchVerdict::PlainRow},  // plain rows have no time
        {SearchKind::Video, "Gate,2007010210000,1,d.xvr", &none, SearchVerdict::Skip},   // 13 digits
        {SearchKind::Video, "Gate,2007010210000X,1,.xvr", &none, SearchVerdict::Skip},
        {SearchKind::Video, "Gate,20070102100000,1,.jpg", &none, SearchVerdict::Skip},   // not a recording
        {SearchKind::Capture, "Gate,20070102235959,1,.jpg", &day, SearchVerdict::ParsedRow},
        {SearchKind::Capture, "Gate,20070103000000,1,.jpg", &day, SearchVerdict::Skip},
        {SearchKind::StillSet, "short.xsr", &none, SearchVerdict::Skip},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifySearchEntry(c.kind, c.name, *c.filter), c.verdict) << c.name;
}

TEST(FileRows, ProgressStepIsAThirtiethRoundedUp) {
    // The count is divided by 30 and rounded up: 61 / 30 is just over 2 and gives 3. Only a count
    // of 0 gives a step of 0.
    EXPECT_EQ(ProgressStep(0), 0);
    EXPECT_EQ(ProgressStep(1), 1);
    EXPECT_EQ(ProgressStep(30), 1);
    EXPECT_EQ(ProgressStep(61), 3);
    EXPECT_EQ(ProgressStep(95), 4);
}

TEST(FileRows, DvrNamesAreCollectedOnceFromFullNamesOnly) {
    // The second member marks a folder: Dir has a full name and is left out for that alone. Bad
    // has a letter in its time, and Gate comes twice but is kept once.
    const std::vector<FolderEntry> entries = {
        {"Gate,20070102100000,1,.xvr", false}, {"Gate,20070102110000,2,.xvr", false},
        {"Door,20070102100000,Q,x.xvr", false}, {"short.xvr", false},
        {"Dir,20070102100000,1,.xvr", true}, {"Bad,2007010210000X,1,.xvr", false},
    };
    std::vector<std::string> names;
    EXPECT_TRUE(CollectDvrNames(entries, "*.xvr", names));
    EXPECT_EQ(names, (std::vector<std::string>{"Gate", "Door"}));
    names.clear();
    EXPECT_FALSE(CollectDvrNames(entries, "*.jpg", names));
    EXPECT_TRUE(names.empty());
}

}  // namespace
