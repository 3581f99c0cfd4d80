/*
 * Checks that media file paths are built as name, fourteen time digits, channel and keyword,
 * joined by commas and followed by an extension, and that the parser recovers those fields. Most
 * cases go through both directions, so a change to the separators or to the replacement of
 * characters has to be made in builder and parser together. Fixed times keep the expected names
 * stable, except in the last test, which reads the clock.
 */
#include "dvr/media_file_name.h"

#include <gtest/gtest.h>

#include <string>

using namespace dvr;

namespace {
const FileNameTime kNov20 = {2006, 11, 20, 9, 30, 0};
}

TEST(MediaFileName, BuildsTheDocumentedLayout) {
    // Channel 255 is written as Q, while the others are written one higher than their number, so
    // channel 2 below becomes 3.
    const auto built = BuildMediaFilePath("/data/Record/", "Shop", kNov20, 255, "door", MediaFileKind::Recording);
    ASSERT_TRUE(built.ok());
    EXPECT_EQ(built.path, "/data/Record/Shop,20061120093000,Q,door.xvr");
    // Single-digit time fields are padded to two digits, and an empty keyword still leaves its
    // comma before the extension.
    EXPECT_EQ(BuildMediaFilePath("/f", "DVR1", {2006, 1, 2, 3, 4, 5}, 2, "", MediaFileKind::Capture).path,
              "/f/DVR1,20060102030405,3,.jpg");
}

TEST(MediaFileName, RoundTripsThroughTheParser) {
    struct Case {
        std::string dvrName;
        std::uint8_t channel;
        std::string keyword;
        MediaFileKind kind;
        // What the parser gives back: the fields as they were made safe.
        std::string parsedName;
        std::string parsedChannel;
        std::string parsedKeyword;
    };
    // Keywords with dots, such as "v1.2 night" and "..", require the parser to take the extension
    // from the last dot, not the first.
    const Case cases[] = {
        {"Shop", 255, "door", MediaFileKind::Recording, "Shop", "Q", "door"},
        {"Shop", 0, "", MediaFileKind::Capture, "Shop", "1", ""},
        {"", 3, "", MediaFileKind::Recording, "", "4", ""},
        {"Gate 2", 1, "v1.2 night", MediaFileKind::Capture, "Gate 2", "2", "v1.2 night"},
        {"가게", 2, "문", MediaFileKind::Recording, "가게", "3", "문"},
        // A comma would add a field; separators would leave the folder.
        {"Shop,1", 255, "a,b", MediaFileKind::Recording, "Shop_1", "Q", "a_b"},
        {"../../etc", 0, "x/../../y", MediaFileKind::Recording, ".._.._etc", "1", "x_.._.._y"},
        {"C:\\DVR", 0, "tab\there\n", MediaFileKind::Capture, "C:_DVR", "1", "tab_here_"},
        {"..", 255, "..", MediaFileKind::Recording, "..", "Q", ".."},
    };
    for (const Case& c : cases) {
        const auto built = BuildMediaFilePath("/data/Record/", c.dvrName, kNov20, c.channel, c.keyword, c.kind);
        ASSERT_TRUE(built.ok()) << c.dvrName;
        // Had a separator from the name or keyword survived, the parent would be a different
        // folder.
        EXPECT_EQ(built.path.parent_path(), "/data/Record") << built.path;
        const auto parsed = ParseMediaFileName(built.path.filename().string());
        // Stops the test here, because the lines below dereference the optional.
        ASSERT_TRUE(parsed) << built.path;
        EXPECT_EQ(parsed->dvrName, c.parsedName);
        EXPECT_EQ(parsed->timeDigits, "20061120093000");
        EXPECT_EQ(parsed->time, kNov20);
        EXPECT_EQ(parsed->channel, c.parsedChannel);
        EXPECT_EQ(ChannelFromText(parsed->channel), c.channel);
        EXPECT_EQ(parsed->keyword, c.parsedKeyword);
        EXPECT_EQ(parsed->extension, FileExtension(c.kind));
    }
}

TEST(MediaFileName, NamesOutsideTheLayoutAreNotParsed) {
    // These fail on a non-digit in the time, on 13 or 15 digits instead of 14, or on fewer than
    // three commas.
    for (const char* name : {"a.xvr", "DVR1,2006111923595X,2,.jpg", "DVR1,2006111923595,2,.jpg",
                             "DVR1,200611192359590,2,.jpg", "DVR1,20061119235959", "DVR1,20061119235959,Q",
                             "no comma at all.xvr", ""}) {
        EXPECT_FALSE(ParseMediaFileName(name).has_value()) << name;
    }
}

TEST(MediaFileName, ParsesNamesMadeElsewhere) {
    // Files copied from the DVR or named by hand keep whatever their fields hold.
    const auto parsed = ParseMediaFileName(",20061119235959,7,door,left");
    // Commas after the third belong to the keyword, and without a dot the extension is empty.
    // Channel "7" is kept as text though it converts to no channel number.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->dvrName, "");
    EXPECT_EQ(parsed->channel, "7");
    EXPECT_FALSE(ChannelFromText(parsed->channel).has_value());
    EXPECT_EQ(parsed->keyword, "door,left");
    EXPECT_EQ(parsed->extension, "");
}

TEST(MediaFileName, RefusesWhatCannotMakeAName) {
    // 4 is the first number past the valid channels 0 to 3, and 254 lies just below the special
    // 255.
    EXPECT_EQ(BuildMediaFilePath("/r", "Shop", kNov20, 4, "", MediaFileKind::Recording).error,
              FileNameError::BadChannel);
    EXPECT_EQ(BuildMediaFilePath("/r", "Shop", kNov20, 254, "", MediaFileKind::Recording).error,
              FileNameError::BadChannel);
    EXPECT_EQ(BuildMediaFilePath("/r", "Shop", {2006, 13, 1, 0, 0, 0}, 0, "", MediaFileKind::Recording).error,
              FileNameError::BadTime);
    // A five-digit year would make the time fifteen digits long.
    EXPECT_EQ(BuildMediaFilePath("/r", "Shop", {10000, 1, 1, 0, 0, 0}, 0, "", MediaFileKind::Recording).error,
              FileNameError::BadTime);
    // A name the file system could not create: 255 bytes is the most it takes.
    const std::string longName(233, 'n');
    // 233 name bytes, three commas, 14 time digits, one channel character and the four of ".xvr"
    // make exactly 255; the one-byte keyword below makes 256.
    EXPECT_EQ(BuildMediaFilePath("/r", longName, kNov20, 0, "", MediaFileKind::Recording).path.filename().string().size(),
              255u);
    EXPECT_EQ(BuildMediaFilePath("/r", longName, kNov20, 0, "k", MediaFileKind::Recording).error,
              FileNameError::TooLong);
}

TEST(MediaFileName, LocalTimeFillsTheFourteenDigits) {
    const auto now = std::chrono::system_clock::now();
    const FileNameTime t = LocalFileNameTime(now);
    EXPECT_TRUE(t.IsValid());
    const auto built = BuildMediaFilePath("/r", "D", t, 0, "", MediaFileKind::Recording);
    ASSERT_TRUE(built.ok());
    // Compared with t rather than with now, since the digits hold whole seconds only.
    EXPECT_EQ(ParseMediaFileName(built.path.filename().string())->time, t);
}
