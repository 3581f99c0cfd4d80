#include "media/app/registry_setting.h"

#include "media/app/program_paths.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

using namespace media;

namespace {
QString Stored(const QString& name) {
    return platform::SettingsStore::Read(SettingsRoot::LocalMachine, kEnvironmentsKey, name).value_or("<missing>");
}
}  // namespace

TEST(CRegistrySetting, ValueAndTerminatorMustFitTheBuffer) {
    CRegistrySetting registry;
    QString out;
    ASSERT_EQ(registry.WriteString(SettingsRoot::LocalMachine, kEnvironmentsKey, "V", QString(255, 'a')), 1);
    EXPECT_EQ(registry.ReadString(SettingsRoot::LocalMachine, kEnvironmentsKey, "V", out, 256), 1);
    EXPECT_EQ(out.size(), 255);
    ASSERT_EQ(registry.WriteString(SettingsRoot::LocalMachine, kEnvironmentsKey, "V", QString(256, 'a')), 1);
    EXPECT_EQ(registry.ReadString(SettingsRoot::LocalMachine, kEnvironmentsKey, "V", out, 256), 0);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(registry.ReadString(SettingsRoot::LocalMachine, kEnvironmentsKey, "Missing", out, 256), 0);
}

TEST(EnvironmentValues, MissingValuesTakeTheirDefaultsAndAreWrittenBack) {
    EXPECT_EQ(CapturePath(), DataFolder("Frame"));
    EXPECT_EQ(Stored("CapturePath"), DataFolder("Frame"));
    EXPECT_TRUE(CapturePath().endsWith('/'));
    EXPECT_EQ(WaterMarkPath(), GetModuleDirectory() + "Mark4015.raw");
    EXPECT_EQ(Stored("WaterMark"), GetModuleDirectory() + "Mark4015.raw");
    EXPECT_FALSE(EventSoundEnabled());
    EXPECT_EQ(Stored("EventSound"), QStringLiteral("0"));
}

TEST(EnvironmentValues, StoredValuesAreKept) {
    ASSERT_TRUE(WriteEnvironmentValue("EventSound", "1"));
    EXPECT_TRUE(EventSoundEnabled());
    ASSERT_TRUE(WriteEnvironmentValue("CapturePath", "/media/stills/"));
    EXPECT_EQ(CapturePath(), QStringLiteral("/media/stills/"));
}

TEST(EnvironmentValues, LongPathsAreValidPaths) {
    const QString deep = "/srv/" + QString(300, 'd') + "/";
    ASSERT_TRUE(WriteEnvironmentValue("CapturePath", deep));
    EXPECT_EQ(CapturePath(), deep);
    EXPECT_EQ(Stored("CapturePath"), deep) << "a long path is not overwritten by the default";
}

TEST(EnvironmentValues, OversizedPlainValueIsTreatedAsMissing) {
    ASSERT_TRUE(WriteEnvironmentValue("EventSound", QString(300, '1')));
    EXPECT_FALSE(EventSoundEnabled());
    EXPECT_EQ(Stored("EventSound"), QStringLiteral("0"));
}

TEST(ProgramPaths, FoldersEndInASlash) {
    EXPECT_TRUE(GetModuleDirectory().endsWith('/'));
    EXPECT_EQ(DataFolder("Record"), QString::fromStdString((platform::DataDirectory() / "Record/").string()));
}
