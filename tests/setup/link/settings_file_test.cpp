#include "setup/link/settings_file.h"

#include "tests/setup/link/record_fixtures.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

using namespace setup;
using setup_test::PatternedRecord;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

mode_t Mode(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Opens a file the way File > Open does: read and check it, then put it in the record.
SettingsFileError Open(const fs::path& file, SettingsRecord& record, VideoType& videoType) {
    LoadedSettings loaded;
    const SettingsFileError error = ReadSettingsFile(file, loaded);
    if (error == SettingsFileError::None) {
        ApplyLoadedSettings(loaded, record);
        videoType = loaded.videoType;
    }
    return error;
}

std::size_t FilesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

// A saved file has the exact size and version word of its layout and video type, and
// opening it brings every byte back, reserved ones included, into the copies of the
// file's layout; the other layout's copies stay as they were.
TEST(SettingsFile, RoundTripInBothLayouts) {
    struct Case {
        SettingsLayout layout;
        VideoType video;
        std::size_t size;
        std::uint8_t word;
    };
    const Case cases[] = {{SettingsLayout::Old, VideoType::Ntsc, 1753, 0},
                          {SettingsLayout::Old, VideoType::Pal, 1753, 1},
                          {SettingsLayout::New, VideoType::Ntsc, 1885, 2},
                          {SettingsLayout::New, VideoType::Pal, 1885, 3}};
    const fs::path folder = testing_support::MakeTempDir("kvf-round-trip");
    for (const Case& c : cases) {
        const fs::path file = folder / "site.kvf";
        const SettingsRecord saved = PatternedRecord(c.layout, 9);
        ASSERT_EQ(WriteSettingsFile(file, saved, c.video), SettingsFileError::None);
        const auto bytes = ReadBytes(file);
        ASSERT_EQ(bytes.size(), c.size);
        EXPECT_EQ(bytes[0], c.word);
        EXPECT_EQ(bytes[1], 0);
        EXPECT_EQ(bytes[2], saved.camera[0]) << "the camera part follows the word at once";
        EXPECT_EQ(bytes[c.size - 1], saved.system[63]) << "the system part ends the file";

        const SettingsLayout other = c.layout == SettingsLayout::New ? SettingsLayout::Old : SettingsLayout::New;
        SettingsRecord opened = PatternedRecord(other, 200);
        const SettingsRecord before = opened;
        VideoType video = c.video == VideoType::Pal ? VideoType::Ntsc : VideoType::Pal;
        ASSERT_EQ(Open(file, opened, video), SettingsFileError::None);
        EXPECT_EQ(opened.layout, c.layout);
        EXPECT_EQ(video, c.video);
        for (int k = 0; k < kPartCount; ++k) {
            const ConstPartBytes want = saved.Part(static_cast<PartId>(k));
            const ConstPartBytes got = opened.Part(static_cast<PartId>(k));
            EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin(), got.end())) << "part " << k;
        }
        for (PartId part : {PartId::Event, PartId::Network}) {
            const ConstPartBytes was = before.Part(part, other);
            const ConstPartBytes now = opened.Part(part, other);
            EXPECT_TRUE(std::equal(was.begin(), was.end(), now.begin())) << "the other layout's copy stays";
        }
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
        fs::remove(file);
    }
}

// Mend: a file that is not exactly a settings file is refused whole; the record, the
// layout and the video type keep every value.
TEST(SettingsFile, BadFilesChangeNothing) {
    SettingsRecord good = PatternedRecord(SettingsLayout::New, 5);
    const auto newImage = SerializeSettingsFile(good, VideoType::Pal);
    good.layout = SettingsLayout::Old;
    const auto oldImage = SerializeSettingsFile(good, VideoType::Ntsc);

    auto with = [](std::vector<std::uint8_t> bytes, auto change) {
        change(bytes);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        SettingsFileError error;
    };
    const Case cases[] = {
        {"empty", {}, SettingsFileError::WrongSize},
        {"one byte", {0x02}, SettingsFileError::WrongSize},
        {"truncated new", with(newImage, [](auto& b) { b.pop_back(); }), SettingsFileError::WrongSize},
        {"truncated old", with(oldImage, [](auto& b) { b.resize(1000); }), SettingsFileError::WrongSize},
        {"oversized old", with(oldImage, [](auto& b) { b.push_back(0); }), SettingsFileError::WrongSize},
        {"oversized new", with(newImage, [](auto& b) { b.resize(4096, 0x41); }), SettingsFileError::WrongSize},
        {"old word on a new-size file", with(newImage, [](auto& b) { b[0] = 1; }), SettingsFileError::WrongSize},
        {"new word on an old-size file", with(oldImage, [](auto& b) { b[0] = 2; }), SettingsFileError::WrongSize},
        {"version 4", with(newImage, [](auto& b) { b[0] = 4; }), SettingsFileError::UnknownVersion},
        {"version 0x0100", with(oldImage, [](auto& b) { b[1] = 1; }), SettingsFileError::UnknownVersion},
        {"version 0xFFFF", with(oldImage, [](auto& b) { b[0] = b[1] = 0xFF; }), SettingsFileError::UnknownVersion},
    };
    const fs::path folder = testing_support::MakeTempDir("kvf-bad");
    for (const Case& c : cases) {
        const fs::path file = folder / "bad.kvf";
        WriteBytes(file, c.bytes);
        SettingsRecord record = PatternedRecord(SettingsLayout::Old, 77);
        const SettingsRecord before = record;
        VideoType video = VideoType::Ntsc;
        EXPECT_EQ(Open(file, record, video), c.error) << c.name;
        EXPECT_EQ(record, before) << c.name;
        EXPECT_EQ(video, VideoType::Ntsc) << c.name;
    }

    SettingsRecord record;
    VideoType video = VideoType::Ntsc;
    EXPECT_EQ(Open(folder / "missing.kvf", record, video), SettingsFileError::CannotOpen);
    EXPECT_EQ(Open(folder, record, video), SettingsFileError::CannotOpen) << "a folder is not a file";
    const std::filesystem::path pipe = folder / "pipe.kvf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(Open(pipe, record, video), SettingsFileError::CannotOpen) << "a pipe nobody writes must not hang";
    EXPECT_EQ(record, SettingsRecord());
}

// The saved file holds passwords in clear, so it is owner-only and read-only; saving
// again over it (also from the other layout) replaces it whole, and opening it leaves its
// protection as it was.
TEST(SettingsFile, SaveReplacesAReadOnlyFileAndProtectsTheNewOne) {
    const fs::path folder = testing_support::MakeTempDir("kvf-save");
    const fs::path file = folder / "site.kvf";
    SettingsRecord record = PatternedRecord(SettingsLayout::New);
    ASSERT_EQ(WriteSettingsFile(file, record, VideoType::Ntsc), SettingsFileError::None);
    EXPECT_EQ(Mode(file), static_cast<mode_t>(S_IRUSR));

    record.layout = SettingsLayout::Old;
    ASSERT_EQ(WriteSettingsFile(file, record, VideoType::Pal), SettingsFileError::None);
    EXPECT_EQ(fs::file_size(file), 1753u);
    EXPECT_EQ(ReadBytes(file)[0], 1);
    EXPECT_EQ(Mode(file), static_cast<mode_t>(S_IRUSR));
    EXPECT_EQ(FilesIn(folder), 1u) << "no temporary file is left behind";

    SettingsRecord opened;
    VideoType video = VideoType::Ntsc;
    ASSERT_EQ(Open(file, opened, video), SettingsFileError::None);
    EXPECT_EQ(Mode(file), static_cast<mode_t>(S_IRUSR)) << "reading does not change the file";
}

// A save that cannot complete reports it and leaves the old file as it was.
TEST(SettingsFile, FailedSaveKeepsTheOldFile) {
    const fs::path folder = testing_support::MakeTempDir("kvf-fail");
    const SettingsRecord record = PatternedRecord(SettingsLayout::New);
    EXPECT_EQ(WriteSettingsFile(folder / "no-such-folder" / "x.kvf", record, VideoType::Ntsc),
              SettingsFileError::WriteFailed);

    // A folder in the way of the rename: the save fails and its temporary file goes.
    const fs::path blocked = folder / "blocked.kvf";
    fs::create_directory(blocked);
    WriteBytes(blocked / "inside", {1, 2, 3});
    EXPECT_EQ(WriteSettingsFile(blocked, record, VideoType::Ntsc), SettingsFileError::WriteFailed);
    EXPECT_EQ(ReadBytes(blocked / "inside"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(FilesIn(folder), 1u);
}

// Mend: values out of range that a file brings (a PTZ model the list does not have, a
// port with its top bit set) are kept and saved again unchanged.
TEST(SettingsFile, OutOfRangeValuesArePassedThrough) {
    SettingsRecord record;
    record.layout = SettingsLayout::Old;
    SetAllDefaults(record, setup_test::TestFactory());
    record.camera[camera::Ptz(1) + camera::kPtzModel] = 99;
    record.networkOld[network::kStaticPort] = 0x80;
    const auto image = SerializeSettingsFile(record, VideoType::Ntsc);

    LoadedSettings loaded;
    ASSERT_EQ(ParseSettingsFile(image, loaded), SettingsFileError::None);
    SettingsRecord opened;
    ApplyLoadedSettings(loaded, opened);
    EXPECT_EQ(opened.camera[camera::Ptz(1) + camera::kPtzModel], 99);
    EXPECT_EQ(ReadPort(opened.networkOld, network::kStaticPort), 0x80000050u);
    EXPECT_EQ(SerializeSettingsFile(opened, loaded.videoType), image);
}
