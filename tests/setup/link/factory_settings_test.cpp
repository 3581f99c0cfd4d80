/*
 * Checks how the factory defaults depend on three stored program settings: a password and two DDNS
 * server addresses. Each test starts with the settings removed, optionally stores its own values,
 * then loads the defaults and looks at the result, at the store, or at a record filled from them.
 * A missing value is replaced and saved, a usable one is passed on, and an unusable one is
 * replaced only in the loaded result.
 */
#include "setup/link/factory_settings.h"

#include "platform/settings_store.h"
#include "setup/link/program_settings.h"

#include <gtest/gtest.h>

using namespace setup;

namespace {

// The tests pick keys by position: 0 is the password, 1 server A, 2 server B.
const QString kKeys[] = {QStringLiteral("DefaultDvrPassword"), QStringLiteral("DefaultDnsServerA"),
                         QStringLiteral("DefaultDnsServerB")};

class FactorySettings : public ::testing::Test {
protected:
    // Stored settings outlast a test, so without this removal the values written by one test would
    // decide the outcome of the next.
    void SetUp() override {
        for (const QString& key : kKeys)
            platform::SettingsStore::Remove(platform::SettingsRoot::CurrentUser, ProgramSettingsKey(kDefaultsSection),
                                            key);
    }
};

}  // namespace

// The password and the DDNS servers are settings: missing, they take their presets and
// are written back for the user to find.
TEST_F(FactorySettings, PresetsAreWrittenBack) {
    const FactoryDefaults factory = LoadFactoryDefaults();
    EXPECT_EQ(factory.dvrPassword, "324132");
    EXPECT_EQ(factory.dnsServerA, (Ipv4{192, 0, 2, 1}));
    EXPECT_EQ(factory.dnsServerB, (Ipv4{192, 0, 2, 2}));
    // Reads the store again, because correct values in the returned struct alone would not show
    // that they were saved.
    EXPECT_EQ(ReadProgramSetting(kDefaultsSection, kKeys[0]), QStringLiteral("324132"));
    EXPECT_EQ(ReadProgramSetting(kDefaultsSection, kKeys[1]), QStringLiteral("192.0.2.1"));
    EXPECT_EQ(ReadProgramSetting(kDefaultsSection, kKeys[2]), QStringLiteral("192.0.2.2"));
}

// Values the user stored become the record's factory defaults in every field they feed.
TEST_F(FactorySettings, StoredValuesFeedTheDefaults) {
    ASSERT_TRUE(WriteProgramSetting(kDefaultsSection, kKeys[0], QStringLiteral("111222")));
    ASSERT_TRUE(WriteProgramSetting(kDefaultsSection, kKeys[1], QStringLiteral("10.0.0.1")));
    ASSERT_TRUE(WriteProgramSetting(kDefaultsSection, kKeys[2], QStringLiteral("10.0.0.2")));
    SettingsRecord record;
    // The layout is chosen before the defaults are filled in, and the checks below read the
    // network part of that layout.
    record.layout = SettingsLayout::New;
    SetAllDefaults(record, LoadFactoryDefaults());
    EXPECT_EQ(ReadText(record.system, systemset::kPassword), "111222");
    EXPECT_EQ(ReadText(record.networkNew, network::kAdminPassword), "111222");
    EXPECT_EQ(ReadText(record.networkNew, network::kUserPassword), "111222");
    EXPECT_EQ(ReadText(record.networkNew, network::kPppoePassword), "111222");
    // Server A feeds two fields, once as a four-byte address and once as host text.
    EXPECT_EQ(ReadIpv4(record.networkNew, network::kDdnsServer1), (Ipv4{10, 0, 0, 1}));
    EXPECT_EQ(ReadText(record.networkNew, network::kDdnsHost1), "10.0.0.1");
    EXPECT_EQ(ReadText(record.networkNew, network::kDdnsHost2), "10.0.0.2");
}

// A stored value the DVR could not take is not used, and not overwritten either.
TEST_F(FactorySettings, UnusableValuesFallBackToPresets) {
    // Six digits alone are not enough: 123450 falls back, while 111222 is taken in the test above.
    // The addresses fail for a missing part, a part over 255, no text at all, and a host name.
    const std::pair<const char*, const char*> cases[] = {
        {"12345", "192.0.2"}, {"1234567", "256.1.1.1"}, {"123450", ""}, {"abcdef", "host.example.com"}};
    for (const auto& [password, address] : cases) {
        WriteProgramSetting(kDefaultsSection, kKeys[0], QString::fromLatin1(password));
        WriteProgramSetting(kDefaultsSection, kKeys[1], QString::fromLatin1(address));
        const FactoryDefaults factory = LoadFactoryDefaults();
        EXPECT_EQ(factory.dvrPassword, "324132") << password;
        EXPECT_EQ(factory.dnsServerA, (Ipv4{192, 0, 2, 1})) << address;
        // Unlike a missing key, a refused password stays in the store as the user typed it.
        EXPECT_EQ(ReadProgramSetting(kDefaultsSection, kKeys[0]), QString::fromLatin1(password));
    }
}
