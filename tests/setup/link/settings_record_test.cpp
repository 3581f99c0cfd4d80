/*
 * Checks the factory defaults and the bounded field access of the settings record. The expected
 * bytes of each part are built by hand from literal offsets, not from the constants of the code
 * under test, so a wrong constant there cannot hide itself. Records are filled with a marker or a
 * pattern before the defaults run, which shows both the bytes written and those that must stay. A
 * CRC-32 over the serialized image then pins each layout as a whole.
 */
#include "setup/link/settings_record.h"

#include "setup/link/settings_file.h"
#include "tests/setup/link/record_fixtures.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

using namespace setup;
using setup_test::TestFactory;

namespace {

// No default has this value, so a field the defaults forgot stands out as clearly as a reserved
// byte they overwrote.
constexpr std::uint8_t kUntouched = 0xA5;

// What one part must hold after the factory defaults, written out from the DVR's
// documented layout with literal offsets; -1 marks a byte no default may write.
class ExpectedPart {
public:
    explicit ExpectedPart(std::size_t size) : bytes_(size, -1) {}
    // Writes consecutive bytes from `offset`. As in the other writers, at() throws if an
    // expectation runs past the part, so a mistyped offset cannot pass unnoticed.
    void Set(std::size_t offset, std::initializer_list<int> values) {
        for (int v : values)
            bytes_.at(offset++) = v;
    }
    void Fill(std::size_t offset, std::size_t count, int value) {
        for (std::size_t i = 0; i < count; ++i)
            bytes_.at(offset + i) = value;
    }
    // Claims the full width of the field: "CH-01" in 13 bytes is five characters and eight zeros.
    // The padding is thus expected to be written, not left as it was.
    void Text(std::size_t offset, std::size_t width, const std::string& text) {
        for (std::size_t i = 0; i < width; ++i)
            bytes_.at(offset + i) = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    }
    const std::vector<int>& bytes() const { return bytes_; }

private:
    // Holds int, not bytes, so that the marker -1 stays distinct from the real value 0xFF.
    std::vector<int> bytes_;
};

// Four 20-byte channel blocks start at 4 and end at 84, where four 8-byte blocks follow up to 116.
// For c = 1 the name lies at 24, its five values at 39 and the second block at 92.
ExpectedPart CameraDefaults() {
    ExpectedPart p(116);
    p.Set(0, {0});
    for (int c = 0; c < 4; ++c) {
        p.Text(4 + 20 * c, 13, "CH-0" + std::to_string(c + 1));
        p.Set(4 + 20 * c + 15, {0, 8, 8, 8, 8});
        p.Set(84 + 8 * c, {0, c + 1, 0, 0, 0, 0, 2});
    }
    return p;
}

// Each channel takes 172 bytes, 4 settings and 168 zeros, so the four blocks run from 5 to 693.
// The last 168 bytes start at 701 and end exactly at the part's size, 869.
ExpectedPart RecordDefaults() {
    ExpectedPart p(869);
    p.Set(0, {0, 0, 0});
    for (int c = 0; c < 4; ++c) {
        p.Set(5 + 172 * c, {2, 5, 8, 0});
        p.Fill(5 + 172 * c + 4, 168, 0);
    }
    p.Set(693, {0, 2, 0, 8, 0});
    p.Fill(701, 168, 0);
    return p;
}

// Both layouts agree up to 578; the new one adds a 64-byte zeroed field there. The offsets skipped
// between the calls are the reserved bytes that a layout conversion must not copy either.
ExpectedPart EventDefaults(bool isNew) {
    ExpectedPart p(isNew ? 642 : 578);
    p.Fill(0, 4, 4);
    p.Fill(4, 216, 0xFF);
    p.Set(220, {4});
    p.Fill(224, 54, 0xFF);
    p.Fill(278, 17, 0);
    p.Set(298, {0});
    p.Fill(302, 4, 0);
    p.Text(306, 32, "anonymous");
    p.Text(338, 13, "");
    p.Text(354, 21, "/");
    p.Set(375, {0});
    p.Fill(378, 8, 0);
    p.Set(386, {0, 0, 1, 1});
    p.Fill(390, 128, 0);
    p.Fill(518, 5, 0);
    p.Text(526, 32, "");
    p.Text(558, 13, "");
    p.Set(574, {0});
    if (isNew)
        p.Fill(578, 64, 0);
    return p;
}

ExpectedPart PlaybackDefaults() {
    ExpectedPart p(4);
    p.Set(0, {0, 1, 1});
    return p;
}

ExpectedPart DisplayDefaults() {
    ExpectedPart p(8);
    p.Set(0, {1, 1, 1, 1, 3});
    return p;
}

// The new layout appends an address and two 32-byte host texts to the old 112 bytes: 112 + 4 + 32
// + 32 = 180.
ExpectedPart NetworkDefaults(bool isNew) {
    ExpectedPart p(isNew ? 180 : 112);
    p.Set(0, {0, 0});
    p.Text(4, 7, "324132");
    p.Text(12, 7, "324132");
    p.Set(20, {192, 0, 2, 1, 0, 0, 0, 0});
    // Ports take four bytes, high byte first: 0x1BBC is 7100. The next port has this default in
    // the new layout only and is 0 in the old one.
    p.Set(28, {0x00, 0x00, 0x1B, 0xBC});
    p.Set(32, {0x00, 0x00, isNew ? 0x1B : 0, isNew ? 0xBC : 0});
    p.Set(36, {0});
    p.Set(40, {0, 0, 0, 0x50, 192, 168, 1, 200, 255, 255, 255, 0, 192, 168, 1, 1, 0, 0, 0, 0x50, 0, 0, 0, 0x50});
    p.Text(64, 32, "dvr");
    p.Text(96, 13, "324132");
    if (isNew) {
        p.Fill(112, 4, 0);
        p.Text(116, 32, "192.0.2.1");
        p.Text(148, 32, "192.0.2.2");
    }
    return p;
}

// The size is the same in both layouts; only the two language bytes at 40 and 41 differ, the
// letter 'E' against the code 0.
ExpectedPart SystemDefaults(bool isNew) {
    ExpectedPart p(64);
    p.Text(0, 13, "4CH DVR");
    p.Text(16, 7, "324132");
    p.Set(24, {0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0});
    p.Set(40, {isNew ? 'E' : 0, isNew ? 'E' : 0});
    p.Fill(44, 4, 0);
    p.Set(48, {1, 0, 0, 0});
    p.Fill(52, 10, 0);
    return p;
}

// The order must follow the numeric values of PartId, because the test pairs entry k with part k.
std::vector<ExpectedPart> ExpectedDefaults(SettingsLayout layout) {
    const bool isNew = layout == SettingsLayout::New;
    return {CameraDefaults(),   RecordDefaults(),          EventDefaults(isNew), PlaybackDefaults(),
            DisplayDefaults(),  NetworkDefaults(isNew),    SystemDefaults(isNew)};
}

// Fills the copies of both layouts, so that a write into the copy not in use can be seen too.
SettingsRecord AllBytes(std::uint8_t value, SettingsLayout layout) {
    SettingsRecord record;
    record.layout = layout;
    for (int k = 0; k < kPartCount; ++k) {
        for (SettingsLayout which : {SettingsLayout::Old, SettingsLayout::New}) {
            PartBytes part = record.Part(static_cast<PartId>(k), which);
            std::fill(part.begin(), part.end(), value);
        }
    }
    return record;
}

// The common reflected CRC-32, one bit at a time. Subtracting the low bit from 0 gives a mask of
// all ones or all zeros, which applies the polynomial only when a one is shifted out. The text
// "123456789" gives 0xCBF43926.
std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

const char* Name(SettingsLayout layout) { return layout == SettingsLayout::New ? "new" : "old"; }

}  // namespace

// The defaults write exactly the documented fields with the documented values: every
// other byte (reserved, or the other layout's copies) keeps what it held.
TEST(FactoryDefaults, WriteExactlyTheDocumentedBytes) {
    for (SettingsLayout layout : {SettingsLayout::Old, SettingsLayout::New}) {
        SettingsRecord record = AllBytes(kUntouched, layout);
        SetAllDefaults(record, TestFactory());
        const auto expected = ExpectedDefaults(layout);
        for (int k = 0; k < kPartCount; ++k) {
            const ConstPartBytes part = record.Part(static_cast<PartId>(k));
            // The sizes must agree before the loop uses one index for both sequences.
            ASSERT_EQ(part.size(), expected[k].bytes().size());
            for (std::size_t i = 0; i < part.size(); ++i) {
                const int want = expected[k].bytes()[i];
                EXPECT_EQ(part[i], want < 0 ? kUntouched : want)
                    << Name(layout) << " layout, part " << k << ", offset " << i;
            }
        }
        const SettingsLayout other = layout == SettingsLayout::New ? SettingsLayout::Old : SettingsLayout::New;
        for (PartId part : {PartId::Event, PartId::Network}) {
            for (std::uint8_t b : record.Part(part, other))
                ASSERT_EQ(b, kUntouched) << "the " << Name(other) << " copy must stay as it was";
        }
    }
}

// The whole default image in both layouts, as a settings file would hold it, pinned by
// its CRC-32 (with a few fields named for a readable failure).
TEST(FactoryDefaults, ImageOfBothLayouts) {
    struct Case {
        SettingsLayout layout;
        std::size_t size;
        std::uint32_t crc;
    };
    // The sizes are a two-byte version word plus the seven parts: 116 + 869 + 578 + 4 + 8 + 112 +
    // 64 = 1751 gives 1753, and the larger new event and network parts add 64 + 68 = 132 for 1885.
    for (const Case& c : {Case{SettingsLayout::Old, 1753, 0xBA03817Fu}, Case{SettingsLayout::New, 1885, 0x7BBA80FAu}}) {
        // Must be a fresh record: the defaults skip reserved bytes, yet the image contains them,
        // so the CRC also depends on what a new record holds there.
        SettingsRecord record;
        record.layout = c.layout;
        SetAllDefaults(record, TestFactory());
        const auto image = SerializeSettingsFile(record, VideoType::Ntsc);
        ASSERT_EQ(image.size(), c.size);
        EXPECT_EQ(ReadText(record.camera, camera::kName.At(camera::Channel(0))), "CH-01");
        EXPECT_EQ(ReadText(record.system, systemset::kPassword), "324132");
        EXPECT_EQ(record.system[systemset::kOsdLanguage], c.layout == SettingsLayout::New ? 0x45 : 0x00);
        EXPECT_EQ(ReadPort(record.Network(), network::kDdnsPort2), c.layout == SettingsLayout::New ? 7100u : 0u);
        EXPECT_EQ(Crc32(image), c.crc) << std::hex << Crc32(image) << " for the " << Name(c.layout) << " layout";
    }
}

// "Default Value Setting" on a record the DVR or a file filled: reserved bytes keep
// their non-zero values.
TEST(FactoryDefaults, KeepReservedBytesOfALoadedRecord) {
    SettingsRecord record = setup_test::PatternedRecord(SettingsLayout::New);
    const SettingsRecord before = record;
    SetAllDefaults(record, TestFactory());
    // One reserved byte is sampled in each of several parts. The pattern makes this one 1 + 7 +
    // 101 = 109, so clearing a part before setting its defaults would show.
    EXPECT_EQ(record.camera[1], before.camera[1]);                      // after the sequence time
    EXPECT_EQ(record.record[3], before.record[3]);                      // after the audio sync
    EXPECT_EQ(record.eventNew[221], before.eventNew[221]);              // after the Quad sensitivity
    EXPECT_EQ(record.networkNew[37], before.networkNew[37]);            // after the DDNS link
    EXPECT_EQ(record.system[62], before.system[62]);                    // the last two bytes
    EXPECT_EQ(record.eventOld, before.eventOld);
    EXPECT_EQ(record.networkOld, before.networkOld);
}

TEST(RecordText, FixedWidthFieldsAreNulPadded) {
    SettingsRecord record;
    // Channels count from 0, so this is the third name, at 4 + 2 * 20 = 44; the byte after it is
    // 57.
    const TextField name = camera::kName.At(camera::Channel(2));
    WriteText(record.camera, name, "ABCDEFGHIJKLM");  // exactly 13: no terminator
    // With no terminator stored, the read has to stop at the field's width.
    EXPECT_EQ(ReadText(record.camera, name), "ABCDEFGHIJKLM");
    EXPECT_EQ(record.camera[name.offset + 13], 0) << "the neighbouring byte is not written";

    WriteText(record.camera, name, "ABCDEFGHIJKLMNOP");  // cut to the width
    EXPECT_EQ(ReadText(record.camera, name), "ABCDEFGHIJKLM");

    WriteText(record.camera, name, "CH-03");
    // A shorter text must clear the rest of the longer one before it, or old characters would stay
    // in the record and in saved files.
    for (std::size_t i = 5; i < 13; ++i)
        EXPECT_EQ(record.camera[name.offset + i], 0);
    EXPECT_EQ(ReadText(record.camera, name), "CH-03");
}

TEST(RecordText, FieldsOutsideTheirPartAreRefused) {
    SettingsRecord record;
    // Each refused access ends just past its part: 2 + 3 = 5 of 4 bytes, 5 + 4 = 9 of 8, and 109 +
    // 4 = 113 of the 112 in the old network copy. The last check is the opposite edge: 57 + 7 = 64
    // fits the system part exactly.
    EXPECT_THROW(WriteText(record.playback, TextField{2, 3}, "x"), std::out_of_range);
    EXPECT_THROW(ReadPort(record.display, 5), std::out_of_range);
    EXPECT_THROW(WriteIpv4(record.Network(), kNetworkSizeOld - 3, {1, 2, 3, 4}), std::out_of_range);
    EXPECT_NO_THROW(WriteText(record.system, TextField{57, 7}, "1234567"));
}
