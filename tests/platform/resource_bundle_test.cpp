/*
 * Covers the way from string table text to the strings the program shows: parsing the table,
 * loading a language library, and choosing the set that LoadString reads. The libraries come from
 * the folder in KTR_PROGRAM_DIR, which must be set before these tests run.
 */
#include "platform/resource_bundle.h"

#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <fstream>

using platform::ResourceBundle;

namespace {
std::filesystem::path Library(const char* name) { return std::filesystem::path(std::getenv("KTR_PROGRAM_DIR")) / name; }
}  // namespace

TEST(ResourceBundle, StringTableSyntax) {
    const auto table = ResourceBundle::ParseStringTable(
        "# comment\n2046\tNow running!!\r\n12\tline\\none\\ttab\\\\slash\n\nbad line\n-3\tnegative\nx\tno id\n");
    // Entries 2046, 12 and -3 remain. The comment, the empty line, the line without a tab and the
    // one whose id is not a number are skipped without spoiling the rest.
    EXPECT_EQ(table.size(), 3);
    EXPECT_EQ(table.value(2046), QStringLiteral("Now running!!"));
    EXPECT_EQ(table.value(12), QStringLiteral("line\none\ttab\\slash"));
    EXPECT_EQ(table.value(-3), QStringLiteral("negative"));
}

TEST(ResourceBundle, LoadsABuiltLanguageLibrary) {
    auto bundle = ResourceBundle::Load(Library("TAVO_4CH_LangKor.DLL"));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->FileName(), QStringLiteral("TAVO_4CH_LangKor.DLL"));
    EXPECT_TRUE(bundle->String(2046)->startsWith(QStringLiteral("TAVO_4CH")));
    EXPECT_TRUE(bundle->Contains("strings.txt"));
    EXPECT_FALSE(bundle->String(999999).has_value());
}

TEST(ResourceBundle, RefusesMissingAndForeignFiles) {
    EXPECT_FALSE(ResourceBundle::Load(Library("NoSuch_LangKor.DLL")));
    const auto junk = testing_support::MakeTempDir("junk") / "junk.DLL";
    // The file exists and can be read, so the refusal has to come from its contents.
    std::ofstream(junk) << "MZ this is not a resource library";
    EXPECT_FALSE(ResourceBundle::Load(junk));
}

TEST(ResourceBundle, CurrentResourcesFallBackToTheBuiltInSet) {
    platform::SetCurrentResources(nullptr);
    EXPECT_EQ(platform::CurrentResources(), ResourceBundle::Builtin());
    EXPECT_TRUE(platform::LoadString(2046).isEmpty()) << "this test program carries no built-in strings";
    platform::SetCurrentResources(ResourceBundle::Load(Library("TAVO_4CH_LangKor.DLL")));
    EXPECT_FALSE(platform::LoadString(2046).isEmpty());
    // The current set is shared by the whole process; this keeps the Korean strings out of later
    // tests.
    platform::SetCurrentResources(nullptr);
}
