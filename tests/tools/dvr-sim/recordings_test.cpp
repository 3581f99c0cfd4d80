/*
 * Checks how recordings are named, searched for and dated. A StoredRecording is turned into a
 * fixed 40-character path and parsed back, and search replies are taken apart into lines and
 * comma-separated fields, whose paths go through the same parser. Further tests cover the reading
 * of a search query from form fields and the CivilTime helpers that the paths, queries and replies
 * rest on. The tests share no state, and the expected values are mostly written out as literals.
 */
#include "tools/dvr-sim/recordings.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace dvrsim;

namespace {

// std::getline drops the line ends, and a final "\n" adds no empty entry, so the size is the
// number of lines. An empty text gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Splits at commas without any quoting. An empty field between commas is kept, but one after a
// last comma would be lost.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) {
        fields.push_back(field);
    }
    return fields;
}

TEST(RecordingsTest, PathsHaveTheFixedLayoutAndReadBack) {
    const StoredRecording recording{{2006, 11, 20, 9, 30, 0}, 2};
    const std::string path = RecordingPath(recording);
    EXPECT_EQ(path, "/hdda/rec/06/1120/20061120093000_002.xvr");
    // 18 characters of directory, 14 of time, "_", 3 of channel and 4 of extension make 40. The
    // fixed positions below hold only with this length, so it is asserted first.
    ASSERT_EQ(path.size(), 40u);
    EXPECT_EQ(path.substr(18, 14), "20061120093000");  // the start time
    EXPECT_EQ(path.substr(33, 3), "002");              // the channel

    const auto back = ParseRecordingPath(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->start, recording.start);
    EXPECT_EQ(back->channel, 2);
    // Channel 255 must be accepted although it is far above the single channels; the next test
    // shows that 4 is refused.
    const auto quad = ParseRecordingPath(RecordingPath({{2010, 1, 2, 3, 4, 5}, 255}));
    ASSERT_TRUE(quad);
    EXPECT_EQ(quad->channel, 255);
}

TEST(RecordingsTest, PathsOfAnotherLayoutAreNotRecordings) {
    // Most of these differ from a good path in one detail, so that a single missing check shows.
    // The last has a good file name under a foreign directory, which must not be enough.
    for (const char* path : {
             "",
             "/hdda/rec/06/1120/20061120093000_002.xv",   // 39 characters
             "/hdda/rec/06/1120/20061120093000_002.avi",  // another extension
             "/hdda/rec/06/1120/20061320093000_002.xvr",  // month 13
             "/hdda/rec/06/1120/20061131093000_002.xvr",  // 31 November
             "/hdda/rec/06/1120/2006112009300x_002.xvr",  // a letter in the time
             "/hdda/rec/06/1120/20061120093000_004.xvr",  // channel 4
             "/hdda/rec/06/1120/20061120093000_-01.xvr",  // a sign
             "/hdda/rec/06/1120x20061120093000_002.xvr",  // no closing "/" of the directory
             "../../../../etc/passwd/20061120093000_002.xvr",
         }) {
        EXPECT_FALSE(ParseRecordingPath(path)) << path;
    }
}

TEST(RecordingsTest, SearchListsTheChannelsRecordingsInTheSpanWithTheirEvents) {
    // The span opens at 9:20, between two quarter hours. The recording of 9:15 would still be
    // running then but isn't listed: a recording is chosen by its start time. The end counts as
    // inside, so 11:00 is the seventh line. Event 0 sets no filter.
    SearchQuery query{{2006, 11, 20, 9, 20, 0}, {2006, 11, 20, 11, 0, 0}, 3, 0};
    const auto lines = Lines(SearchReplyText(query));
    // Quarter hours from 9:30 to 11:00.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines.front().substr(0, 40), "/hdda/rec/06/1120/20061120093000_003.xvr");
    EXPECT_EQ(lines.back().substr(0, 40), "/hdda/rec/06/1120/20061120110000_003.xvr");
    std::set<std::string> events;
    for (const std::string& line : lines) {
        const auto fields = Fields(line);
        ASSERT_EQ(fields.size(), 3u) << line;
        const auto recording = ParseRecordingPath(fields[0]);
        ASSERT_TRUE(recording) << line;
        EXPECT_EQ(recording->channel, 3);
        // The second field is the last second of the recording, 899 seconds after its start:
        // 09:30:00 gives 061120094459.
        EXPECT_EQ(fields[1], ShortStamp(AddSeconds(recording->start, 15 * 60 - 1)));
        EXPECT_EQ(fields[2], std::to_string(recording->EventCode()));
        events.insert(fields[2]);
    }
    // With event 0 the seven lines must show all four codes between them, which also proves that
    // code 0 doesn't select only recordings of code 0.
    EXPECT_EQ(events, (std::set<std::string>{"0", "1", "2", "3"}));

    for (int event : {1, 2}) {
        query.event = event;
        const auto filtered = Lines(SearchReplyText(query));
        // Without this check an empty reply would pass, as the loop below would have nothing to
        // look at.
        EXPECT_FALSE(filtered.empty());
        for (const std::string& line : filtered) {
            EXPECT_EQ(Fields(line)[2], std::to_string(event)) << line;
        }
    }
}

TEST(RecordingsTest, SearchReplyEdges) {
    // End before start: nothing. A span of years: at most the limit, each line ended by "\n".
    EXPECT_EQ(SearchReplyText({{2006, 11, 20, 12, 0, 0}, {2006, 11, 20, 11, 0, 0}, 0, 0}), "");
    // A century of quarter hours is millions of recordings, so the reply must stop at the limit,
    // and after a whole line.
    const std::string many = SearchReplyText({{2000, 1, 1, 0, 0, 0}, {2099, 12, 31, 23, 59, 59}, 1, 0});
    EXPECT_EQ(Lines(many).size(), kMaxSearchLines);
    EXPECT_EQ(many.back(), '\n');
}

TEST(RecordingsTest, SearchQueryNeedsEveryFieldInRange) {
    std::string error;
    const auto ok =
        ParseSearchQuery(FormFields("MODE=4&STARTTIME=061120093000&ENDTIME=061121093000&CH=1&EVENT=2"), error);
    ASSERT_TRUE(ok) << error;
    // The query's times are 12 digits with a two-digit year: 061120093000 is 09:30:00 on 20
    // November 2006.
    EXPECT_EQ(ok->start, (CivilTime{2006, 11, 20, 9, 30, 0}));
    EXPECT_EQ(ok->end, (CivilTime{2006, 11, 21, 9, 30, 0}));
    EXPECT_EQ(ok->channel, 1);
    EXPECT_EQ(ok->event, 2);
    // In turn: no start time, a start time without seconds, channel 4, event 3 and minute 60.
    // Event 3 is refused here although recordings can carry that code.
    for (const char* body : {
             "MODE=4&ENDTIME=061121093000&CH=1&EVENT=0",
             "MODE=4&STARTTIME=0611200930&ENDTIME=061121093000&CH=1&EVENT=0",
             "MODE=4&STARTTIME=061120093000&ENDTIME=061121093000&CH=4&EVENT=0",
             "MODE=4&STARTTIME=061120093000&ENDTIME=061121093000&CH=1&EVENT=3",
             "MODE=4&STARTTIME=061120096000&ENDTIME=061121093000&CH=1&EVENT=0",
         }) {
        EXPECT_FALSE(ParseSearchQuery(FormFields(body), error)) << body;
    }
}

TEST(CivilTimeTest, ConvertsAndRefusesImpossibleTimes) {
    // One second must carry through every field up to the year.
    EXPECT_EQ(AddSeconds({2006, 12, 31, 23, 59, 59}, 1), (CivilTime{2007, 1, 1, 0, 0, 0}));
    // 2008 is a leap year, so a day after 28 February is the 29th; below, the same date in 2006 is
    // refused.
    EXPECT_EQ(AddSeconds({2008, 2, 28, 12, 0, 0}, 86400), (CivilTime{2008, 2, 29, 12, 0, 0}));
    EXPECT_EQ(ParseCivilTime("2006-11-20 09:30:00"), (CivilTime{2006, 11, 20, 9, 30, 0}));
    EXPECT_EQ(FormatCivilTime({2006, 11, 20, 9, 30, 0}), "2006-11-20 09:30:00");
    EXPECT_EQ(ShortStamp({2006, 11, 20, 9, 30, 5}), "061120093005");
    for (const char* text : {"2006-02-29 00:00:00", "2006-11-20 24:00:00", "2006-11-20 09:30", "1899-12-31 00:00:00",
                             "2006/11/20 09:30:00", "2006-11-20T09:30:00"}) {
        EXPECT_FALSE(ParseCivilTime(text)) << text;
    }
}

}  // namespace
