/*
 * Checks how a capture file, a JPEG with a block of time records right after its end marker, is
 * built, saved, parsed and refused. Expected bytes start from FrameHeader, go through
 * CaptureTimeFromFrameHeader to a record, and from there into a trailer of two head bytes plus
 * nine per record. Pictures come from libjpeg or from a hand-made byte array, so the parser is
 * judged against data it did not make. The tests that save work in a temporary folder and also
 * look at what is left in it afterwards.
 */
#include "media/still/capture_file.h"

#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include <jpeglib.h>

using namespace media;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Header of a key frame of channel `channel` on 2006-11-20 14:05:09.
Bytes FrameHeader(std::uint8_t channel) {
    // The year is stored as years since 1900 and the month counts from 0: 106 gives 2006 and 10
    // gives November. Day, hour, minute and second sit at offsets 9, 10, 12 and 13, with 24 bytes
    // in all.
    return {channel, 0, 0, 0, 0, 0, 106, 10, 0, 20, 14, 0, 5, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

// A small JPEG made by hand: an application segment whose data holds the bytes of an EOI
// marker, a scan whose data holds a stuffed 0xFF and a restart marker, then the real EOI.
const Bytes kHandJpeg = {
    0xFF, 0xD8,                                      // SOI
    0xFF, 0xE0, 0x00, 0x06, 0xFF, 0xD9, 0xFF, 0xD9,  // APP0 with EOI bytes inside
    0xFF, 0xDA, 0x00, 0x03, 0x00,                    // SOS header
    0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56,        // entropy data, stuffed byte, RST0
    0xFF, 0xFF, 0xD9,                                // a fill byte, then EOI
};

// A real baseline JPEG from the installed library, as the capture dialog makes them.
Bytes EncodeJpeg(int width, int height) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output with malloc and may move it
    // as it grows. buffer and size hold the final values after jpeg_finish_compress, and the
    // caller frees the block.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that field is filled in first. The quality has to
    // come after, because the defaults set tables of their own.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 50, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 3; ++x) {
            row[static_cast<std::size_t>(x)] = static_cast<JSAMPLE>((x * 7 + y * 13) & 0xFF);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Decodes with the installed library; the picture's size, or 0 x 0 on failure.
std::pair<int, int> DecodeSize(const Bytes& file) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    std::vector<JSAMPLE> row(cinfo.output_width * static_cast<std::size_t>(cinfo.output_components));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
    }
    const std::pair<int, int> size{static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height)};
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return size;
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Trailer(const CaptureTrailer& trailer) {
    Bytes out;
    // EXPECT_EQ, since ASSERT_EQ returns without a value and cannot stand in a function that
    // returns one.
    EXPECT_EQ(SerializeCaptureTrailer(trailer, out), CaptureError::None);
    return out;
}

}  // namespace

TEST(CaptureTrailer, RecordBytesComeFromTheFrameHeader) {
    const auto record = CaptureTimeFromFrameHeader(FrameHeader(2));
    ASSERT_TRUE(record);
    // Year 2006 is 0x07D6, low byte first, and the month is stored from 1, so the header's 10
    // becomes 0x0B.
    EXPECT_EQ(SerializeCaptureTimeRecord(*record),
              (std::array<std::uint8_t, 9>{0x02, 0x00, 0xD6, 0x07, 0x0B, 0x14, 14, 5, 9}));
    EXPECT_EQ(record->FormatDateTime(), "2006-11-20 14:05:09");
    const Bytes header = FrameHeader(2);
    // One byte short of the 24-byte header yields no record.
    EXPECT_FALSE(CaptureTimeFromFrameHeader(std::span(header).first(23)));
}

TEST(CaptureTrailer, LayoutForOneChannelSeveralAndNone) {
    const CaptureTimeRecord ch1 = *CaptureTimeFromFrameHeader(FrameHeader(0));
    const CaptureTimeRecord ch3 = *CaptureTimeFromFrameHeader(FrameHeader(2));
    // A single capture of channel 3: 11 bytes.
    EXPECT_EQ(Trailer({0, 0x04, {ch3}}), (Bytes{0x00, 0x04, 0x02, 0x00, 0xD6, 0x07, 0x0B, 0x14, 14, 5, 9}));
    // Channels 1 and 3: 20 bytes, channel 1's record first.
    const Bytes both = Trailer({0, 0x05, {ch1, ch3}});
    // 2 head bytes + 2 records of 9 = 20, so the records' channel bytes lie at offsets 2 and 11.
    ASSERT_EQ(both.size(), 20u);
    EXPECT_EQ(both[2], 0x00);
    EXPECT_EQ(both[11], 0x02);
    // No channel: the head alone.
    EXPECT_EQ(Trailer({0, 0x00, {}}), (Bytes{0x00, 0x00}));

    Bytes out;
    // Both masks set two bits but come with one record; the refusal leaves the output empty.
    EXPECT_EQ(SerializeCaptureTrailer({0, 0x05, {ch1}}, out), CaptureError::BadTrailer);
    EXPECT_EQ(SerializeCaptureTrailer({0, 0x11, {ch1}}, out), CaptureError::BadTrailer);
    EXPECT_TRUE(out.empty());
}

TEST(CaptureTrailer, RecordOfChannelCountsOnlyTheSetBits) {
    CaptureTrailer trailer{0, 0x0A, {}};  // channels 2 and 4
    trailer.records = {*CaptureTimeFromFrameHeader(FrameHeader(1)), *CaptureTimeFromFrameHeader(FrameHeader(3))};
    EXPECT_EQ(trailer.RecordOfChannel(0), nullptr);
    // The argument counts from 0 and the record's index is the number of set bits below it: for
    // mask 1010b, channel 1 finds record 0 and channel 3 finds record 1.
    EXPECT_EQ(trailer.RecordOfChannel(1)->channel, 1);
    EXPECT_EQ(trailer.RecordOfChannel(2), nullptr);
    EXPECT_EQ(trailer.RecordOfChannel(3)->channel, 3);
    EXPECT_EQ(trailer.RecordOfChannel(4), nullptr);
    trailer.records.pop_back();  // as a cut-off file leaves it
    // The mask still names the channel, but index 1 is now past the one record left.
    EXPECT_EQ(trailer.RecordOfChannel(3), nullptr);
}

TEST(CaptureFile, SavedCaptureReadsBackAndStaysAnOrdinaryJpeg) {
    const Bytes jpeg = EncodeJpeg(48, 32);
    // Channel byte 255 differs from the channels named by the mask; it has to come back as
    // written.
    const CaptureTrailer trailer{0, 0x05, {*CaptureTimeFromFrameHeader(FrameHeader(255)),
                                           *CaptureTimeFromFrameHeader(FrameHeader(255))}};
    const auto folder = testing_support::MakeTempDir("frame");
    const auto path = folder / "Shop,20061120140509,Q,gate.jpg";
    // The temporary stream closes at the end of this statement, so the old file is complete before
    // the save replaces it.
    std::ofstream(path) << "an older capture of the same name";
    ASSERT_EQ(SaveCaptureFile(path, jpeg, trailer), CaptureSaveResult::Saved);

    const Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), jpeg.size() + 20);
    const CaptureFile capture = ParseCaptureFile(file);
    EXPECT_EQ(capture.error, CaptureError::None);
    EXPECT_EQ(Bytes(capture.jpeg.begin(), capture.jpeg.end()), jpeg);
    EXPECT_EQ(capture.trailer, trailer);
    EXPECT_EQ(DecodeSize(file), (std::pair{48, 32}));
    // Only the capture is left in the folder: no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(CaptureFile, SegmentsAreWalkedNotSearchedForTheEndMarker) {
    const Bytes file = [] {
        Bytes f = kHandJpeg;
        f.insert(f.end(), {0x00, 0x02, 0x01, 0x00, 0xD6, 0x07, 0x0B, 0x14, 14, 5, 9});
        return f;
    }();
    const CaptureFile capture = ParseCaptureFile(file);
    ASSERT_EQ(capture.error, CaptureError::None);
    // A plain search for FF D9 would stop at offset 6, inside the APP0 data; the real marker ends
    // the picture at byte 25.
    EXPECT_EQ(capture.jpeg.size(), kHandJpeg.size());
    ASSERT_EQ(capture.trailer.records.size(), 1u);
    EXPECT_EQ(capture.trailer.RecordOfChannel(1)->year, 2006);
}

TEST(CaptureFile, DamagedFilesGiveAClearError) {
    const Bytes jpeg = EncodeJpeg(16, 16);
    const CaptureTrailer trailer{0, 0x03, {*CaptureTimeFromFrameHeader(FrameHeader(0)),
                                           *CaptureTimeFromFrameHeader(FrameHeader(1))}};
    Bytes file = jpeg;
    const Bytes tail = Trailer(trailer);
    file.insert(file.end(), tail.begin(), tail.end());

    // Cut anywhere: the error says what is missing, and nothing is read past the end.
    for (std::size_t size = 0; size < file.size(); ++size) {
        const CaptureFile capture = ParseCaptureFile(std::span(file).first(size));
        CaptureError expected = CaptureError::TruncatedTrailer;
        // Two bytes are needed to see the start marker. At jpeg.size() or one byte more the
        // trailer's head is still incomplete, and later cuts fall inside the 18 bytes of records.
        if (size < 2) {
            expected = CaptureError::NotJpeg;
        } else if (size < jpeg.size()) {
            expected = CaptureError::TruncatedJpeg;
        } else if (size < jpeg.size() + 2) {
            expected = CaptureError::NoTrailer;
        }
        ASSERT_EQ(capture.error, expected) << "cut at " << size;
        // A missing or cut trailer does not cost the picture: its full extent is still reported.
        if (size >= jpeg.size()) {
            EXPECT_EQ(capture.jpeg.size(), jpeg.size());
        }
    }
    Bytes notJpeg = file;
    notJpeg[0] = 0x00;
    EXPECT_EQ(ParseCaptureFile(notJpeg).error, CaptureError::NotJpeg);
    // A segment length that points past the end of the file.
    const Bytes lying = {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xF0, 0x00};
    // The length 0xFFF0 claims 65520 bytes, counted from the length field itself, where three
    // remain.
    EXPECT_EQ(ParseCaptureFile(lying).error, CaptureError::TruncatedJpeg);
}

TEST(CaptureFile, SaveRefusesPicturesTheTrailerCouldNotFollow) {
    const auto folder = testing_support::MakeTempDir("frame");
    const CaptureTrailer none{0, 0, {}};
    Bytes jpeg = EncodeJpeg(16, 16);
    Bytes withTail = jpeg;
    withTail.push_back(0x00);  // the trailer would no longer follow the EOI
    EXPECT_EQ(SaveCaptureFile(folder / "a.jpg", withTail, none), CaptureSaveResult::BadInput);
    // Without its last byte the end marker is incomplete.
    EXPECT_EQ(SaveCaptureFile(folder / "b.jpg", std::span(jpeg).first(jpeg.size() - 1), none),
              CaptureSaveResult::BadInput);
    EXPECT_EQ(SaveCaptureFile(folder / "c.jpg", jpeg, {0, 0x01, {}}), CaptureSaveResult::BadInput);
    EXPECT_EQ(SaveCaptureFile(folder / "missing" / "d.jpg", jpeg, none), CaptureSaveResult::WriteFailed);
    // The refusals leave no file behind, and the missing subfolder is not created.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}
