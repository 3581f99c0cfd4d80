/*
 * Checks reading and writing of stored settings, the defaults they fall back to, and the folders
 * the program derives. The getters have a side effect: a missing value is replaced by its default
 * and written to the store. Tests therefore call the getter first and then look with Stored, which
 * reads the store directly and so cannot cause that write itself. The folder tests change the
 * environment before they ask for a path.
 */
#include "media/app/registry_setting.h"

#include "media/app/program_paths.h"
#include "platform/paths.h"
#include "tests/media/app/first_start.h"
#include "tests/media/app/fresh_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace media;

using RegistryString = media_test::FreshSettings;
using EnvironmentValues = media_test::FreshSettings;
using ProgramPaths = media_test::FreshSettings;

namespace {
QString Stored(const QString& name) {
    return platform::SettingsStore::Read(SettingsRoot::LocalMachine, kEnvironmentsKey, name).value_or("<missing>");
}
}  // namespace

// The size counts the terminator: 255 characters need 256 places and fit, 256 need 257 and do not.
// Writing has no such limit, so a value can be stored that a reader with this buffer cannot get.
TEST_F(RegistryString, ValueAndTerminatorMustFitTheBuffer) {
    CRegistrySetting registry;
    QString out;
    ASSERT_EQ(registry.WriteString(SettingsRoot::LocalMachine, kEnvironmentsKey, "V", QString(255, 'a')), 1);
    EXPECT_EQ(registry.ReadString(SettingsRoot::LocalMachine, kEnvironmentsKey, "V", out, 256), 1);
    EXPECT_EQ(out.size(), 255);
    ASSERT_EQ(registry.WriteString(SettingsRoot::LocalMachine, kEnvironmentsKey, "V", QString(256, 'a')), 1);
    EXPECT_EQ(registry.ReadString(SettingsRoot::LocalMachine, kEnvironmentsKey, "V", out, 256), 0);
    // out still held 255 characters from the first read, so a failed read must clear it and not
    // leave the old text.
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(registry.ReadString(SettingsRoot::LocalMachine, kEnvironmentsKey, "Missing", out, 256), 0);
}

TEST_F(EnvironmentValues, MissingValuesTakeTheirDefaultsAndAreWrittenBack) {
    EXPECT_EQ(CapturePath(), DataFolder("Frame"));
    // This depends on the getter call above, which wrote the default.
    EXPECT_EQ(Stored("CapturePath"), DataFolder("Frame"));
    EXPECT_TRUE(CapturePath().endsWith('/'));
    EXPECT_EQ(WaterMarkPath(), GetModuleDirectory() + "Mark4015.raw");
    EXPECT_EQ(Stored("WaterMark"), GetModuleDirectory() + "Mark4015.raw");
    EXPECT_FALSE(EventSoundEnabled());
    EXPECT_EQ(Stored("EventSound"), QStringLiteral("0"));
}

TEST_F(EnvironmentValues, StoredValuesAreKept) {
    ASSERT_TRUE(WriteEnvironmentValue("EventSound", "1"));
    EXPECT_TRUE(EventSoundEnabled());
    ASSERT_TRUE(WriteEnvironmentValue("CapturePath", "/media/stills/"));
    EXPECT_EQ(CapturePath(), QStringLiteral("/media/stills/"));
}

TEST_F(EnvironmentValues, LongPathsAreValidPaths) {
    // The path has 5 + 300 + 1 = 306 characters, more than the 256 places used for reading above;
    // paths must not be cut off or dropped at that size.
    const QString deep = "/srv/" + QString(300, 'd') + "/";
    ASSERT_TRUE(WriteEnvironmentValue("CapturePath", deep));
    EXPECT_EQ(CapturePath(), deep);
    EXPECT_EQ(Stored("CapturePath"), deep) << "a long path is not overwritten by the default";
}

TEST_F(EnvironmentValues, OversizedPlainValueIsTreatedAsMissing) {
    // Unlike a path, a plain value of 300 characters is not accepted. It reads as missing, so the
    // default 0 replaces it in the store.
    ASSERT_TRUE(WriteEnvironmentValue("EventSound", QString(300, '1')));
    EXPECT_FALSE(EventSoundEnabled());
    EXPECT_EQ(Stored("EventSound"), QStringLiteral("0"));
}

TEST_F(ProgramPaths, FoldersEndInASlash) {
    EXPECT_TRUE(GetModuleDirectory().endsWith('/'));
    EXPECT_EQ(DataFolder("Record"), QString::fromStdString((platform::DataDirectory() / "Record/").string()));
}

TEST_F(ProgramPaths, DataFoldersAreMadeOnFirstUseForTheOwnerAlone) {
    // Gives the test a home folder of its own and clears the data folder settings. The missing
    // kind works for root too, so no skip is needed.
    const media_test::FirstStart start(media_test::FirstStart::ProgramFolder::Missing);
    const auto& home = start.Home();
    const struct {
        const char* xdgDataHome;  // empty: not set
        std::filesystem::path dataFolder;
        std::filesystem::path firstMade;  // the outermost folder made for it
    } cases[] = {
        {"", start.DataFolder(), home / ".local"},
        {"xdg", home / "xdg/KTR-204", home / "xdg"},
    };
    for (const auto& c : cases) {
        const std::string xdg = *c.xdgDataHome ? (home / c.xdgDataHome).string() : std::string();
        // Overrides the empty value set by the first start for this round alone; an empty text
        // leaves $HOME/.local/share in force.
        testing_support::ScopedEnv xdgDataHome("XDG_DATA_HOME", xdg);
        for (const char* name : {"", "Record", "Frame", "Backup"}) {
            // The empty name stands for the data folder itself. Appending "" adds a slash where
            // there is none yet, so the expected text ends in exactly one.
            const auto folder = c.dataFolder / name;
            // This call makes the folder, so it has to come before the checks on disk.
            EXPECT_EQ(DataFolder(name), QString::fromStdString((folder / "").string())) << name;
            EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
            // The parents count as well: the outermost folder made on the way, such as .local,
            // must also be 0700 and not take its mode from the umask.
            for (const auto& made : {folder, c.dataFolder, c.firstMade})
                EXPECT_EQ(std::filesystem::status(made).permissions(), std::filesystem::perms::owner_all) << made;
        }
    }
}
