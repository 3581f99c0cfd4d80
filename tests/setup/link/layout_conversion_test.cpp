/*
 * Checks ConvertLayout, which switches a settings record between the old and new layouts in place.
 * The event and network parts have a separate copy for each layout, so a conversion fills the
 * target's copies from the source's and leaves the source as it was. The tests cover the range
 * both layouts share, the fields only the new layout has, and the OSD language byte, whose
 * encoding differs. Patterned records show which bytes moved; records with factory defaults show
 * which values result.
 */
#include "setup/link/layout_conversion.h"

#include "tests/setup/link/record_fixtures.h"

#include <gtest/gtest.h>

#include <set>

using namespace setup;
using setup_test::PatternedRecord;
using setup_test::TestFactory;

namespace {

// Reserved bytes of the shared range of each part, from the DVR's documented layout.
const std::set<std::size_t> kEventReserved = {221, 222, 223, 295, 296, 297, 299, 300, 301, 351,
                                              352, 353, 376, 377, 523, 524, 525, 571, 572, 573,
                                              575, 576, 577};
// These are the gaps after fields that do not end on a four-byte boundary: a 7-byte text at 4 ends
// at 10 and leaves 11, and a 13-byte text at 96 ends at 108 and leaves 109 to 111.
const std::set<std::size_t> kNetworkReserved = {2, 3, 11, 19, 37, 38, 39, 109, 110, 111};

// Compares the first `shared` bytes of a converted copy, so each span must be at least that long.
// `targetBefore` must be taken before the conversion, as it is the only evidence of what a
// reserved byte held. In a patterned record the two layouts' copies differ by 101 at each offset,
// so a reserved byte copied by mistake cannot match by chance.
void ExpectCopied(ConstPartBytes from, ConstPartBytes to, ConstPartBytes targetBefore, std::size_t shared,
                  const std::set<std::size_t>& reserved, const char* what) {
    for (std::size_t i = 0; i < shared; ++i) {
        if (reserved.count(i))
            EXPECT_EQ(to[i], targetBefore[i]) << what << " reserved byte " << i << " must not be copied";
        else
            EXPECT_EQ(to[i], from[i]) << what << " byte " << i << " must be copied";
    }
}

}  // namespace

// Mend: choosing the layout in use used to copy the other layout's copies (all zero
// after start-up) over the user's settings.
TEST(LayoutConversion, TheLayoutInUseChangesNothing) {
    for (SettingsLayout layout : {SettingsLayout::Old, SettingsLayout::New}) {
        SettingsRecord record = PatternedRecord(layout);
        const SettingsRecord before = record;
        // False means that nothing was converted; the record comparison below proves that nothing
        // was written either.
        EXPECT_FALSE(ConvertLayout(record, layout, TestFactory()));
        EXPECT_EQ(record, before);
    }
}

// Every field of the shared range moves across in both directions; reserved bytes and the
// source copies stay as they were.
TEST(LayoutConversion, CopiesEverySharedFieldAndNoReservedByte) {
    for (SettingsLayout target : {SettingsLayout::Old, SettingsLayout::New}) {
        const SettingsLayout source = target == SettingsLayout::New ? SettingsLayout::Old : SettingsLayout::New;
        SettingsRecord record = PatternedRecord(source, 3);
        const SettingsRecord before = record;
        ASSERT_TRUE(ConvertLayout(record, target, TestFactory()));
        EXPECT_EQ(record.layout, target);
        // The old size bounds the check in both directions, because the new copy has the same
        // fields first and adds its own after them: 64 bytes for event (578 to 642) and 68 for
        // network (112 to 180).
        ExpectCopied(before.Part(PartId::Event, source), record.Part(PartId::Event, target),
                     before.Part(PartId::Event, target), kEventSizeOld, kEventReserved, "event");
        ExpectCopied(before.Part(PartId::Network, source), record.Part(PartId::Network, target),
                     before.Part(PartId::Network, target), kNetworkSizeOld, kNetworkReserved, "network");
        for (PartId part : {PartId::Event, PartId::Network}) {
            const ConstPartBytes was = before.Part(part, source);
            const ConstPartBytes now = record.Part(part, source);
            EXPECT_TRUE(std::equal(was.begin(), was.end(), now.begin())) << "source copies stay";
        }
        // The system part is not compared, since the conversion re-encodes its OSD language byte.
        EXPECT_EQ(record.camera, before.camera);
        EXPECT_EQ(record.record, before.record);
        EXPECT_EQ(record.playback, before.playback);
        EXPECT_EQ(record.display, before.display);
    }
}

// Converting to the new layout resets its own fields from the factory values; converting
// to the old one leaves them in the new copy.
TEST(LayoutConversion, NewOnlyFieldsAreResetGoingNew) {
    SettingsRecord record;
    record.layout = SettingsLayout::New;
    SetAllDefaults(record, TestFactory());
    // Values that differ from the factory ones, so that a reset can be told from a field left
    // alone.
    WriteText(record.eventNew, event::kFtpHostName, "ftp.example.com");
    WriteText(record.networkNew, network::kDdnsHost1, "ddns.example.com");
    WriteIpv4(record.networkNew, network::kDnsIp, {8, 8, 4, 4});

    ASSERT_TRUE(ConvertLayout(record, SettingsLayout::Old, TestFactory()));
    EXPECT_EQ(ReadText(record.eventNew, event::kFtpHostName), "ftp.example.com") << "kept while the old layout rules";
    // Changed in the old copy only, after the first conversion. Finding it in the new copy at the
    // end proves that shared fields come from the old copy and are not reset with the new-only
    // ones.
    WriteIpv4(record.eventOld, event::kFtpServerIp, {10, 1, 2, 3});

    ASSERT_TRUE(ConvertLayout(record, SettingsLayout::New, TestFactory()));
    EXPECT_EQ(ReadText(record.eventNew, event::kFtpHostName), "");
    EXPECT_EQ(ReadText(record.eventNew, event::kSmtpHostName), "");
    EXPECT_EQ(ReadIpv4(record.networkNew, network::kDnsIp), (Ipv4{0, 0, 0, 0}));
    // The DDNS hosts do not reset to empty: they become the two factory addresses written as
    // dotted text.
    EXPECT_EQ(ReadText(record.networkNew, network::kDdnsHost1), "192.0.2.1");
    EXPECT_EQ(ReadText(record.networkNew, network::kDdnsHost2), "192.0.2.2");
    EXPECT_EQ(ReadIpv4(record.eventNew, event::kFtpServerIp), (Ipv4{10, 1, 2, 3})) << "from the old copy";
}

// First "Old Version" after start-up: the new copies (defaults) fill the zeroed old ones.
TEST(LayoutConversion, FirstOldVersionAfterStartUp) {
    SettingsRecord record;
    record.layout = SettingsLayout::New;
    SetAllDefaults(record, TestFactory());
    ASSERT_TRUE(ConvertLayout(record, SettingsLayout::Old, TestFactory()));
    EXPECT_EQ(ReadText(record.eventOld, event::kFtpUser), "anonymous");
    // The old layout's own default for this port is 0, so 7100 can only have come across from the
    // new copy.
    EXPECT_EQ(ReadPort(record.networkOld, network::kDdnsPort2), 7100u) << "the new copy's value, not the old default";
    EXPECT_EQ(ReadText(record.networkOld, network::kAdminPassword), "324132");
    EXPECT_EQ(record.system[systemset::kOsdLanguage], 0x00);
}

TEST(LayoutConversion, OsdLanguageIsReEncodedAtOffset40Only) {
    struct Case {
        SettingsLayout from;
        std::uint8_t before;
        std::uint8_t after;
    };
    // Old codes become letters and back. 0x12 gives 'J' just as 0x22 does, and 0x44 passes through
    // unchanged. Going old, letters without an old code become 0x00, so a round trip can lose the
    // choice: 'G' turns into 0x00, which then turns into 'E'.
    const Case cases[] = {
        {SettingsLayout::Old, 0x00, 'E'}, {SettingsLayout::Old, 0x11, 'K'}, {SettingsLayout::Old, 0x22, 'J'},
        {SettingsLayout::Old, 0x33, 'S'}, {SettingsLayout::Old, 0x44, 0x44}, {SettingsLayout::Old, 0x12, 'J'},
        {SettingsLayout::New, 'E', 0x00}, {SettingsLayout::New, 'K', 0x11}, {SettingsLayout::New, 'J', 0x22},
        {SettingsLayout::New, 'S', 0x33}, {SettingsLayout::New, 'G', 0x00}, {SettingsLayout::New, 'F', 0x00},
        {SettingsLayout::New, 0x7F, 0x00},
    };
    for (const Case& c : cases) {
        SettingsRecord record;
        record.layout = c.from;
        record.system[systemset::kOsdLanguage] = c.before;
        // Both bytes start equal, so a conversion that touched the copy as well would show.
        record.system[systemset::kOsdLanguageCopy] = c.before;
        const SettingsLayout to = c.from == SettingsLayout::Old ? SettingsLayout::New : SettingsLayout::Old;
        ASSERT_TRUE(ConvertLayout(record, to, TestFactory()));
        EXPECT_EQ(record.system[systemset::kOsdLanguage], c.after) << "from " << int(c.before);
        EXPECT_EQ(record.system[systemset::kOsdLanguageCopy], c.before) << "the copy keeps its value";
    }
}
