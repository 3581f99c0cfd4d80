/*
 * Exercises CJpegCodec, which turns packed bitmaps into JPEG and JPEG into RGB rows, together with
 * the free row helpers. Gradient and Noise fill a Dib, Encode turns it into a JPEG, and the tests
 * decode it, cut it or alter its header bytes. A picture that must not depend on the codec's own
 * encoder comes from LibjpegEncode. Failures are watched from two sides: the return value and the
 * messages a Reports object gathers through the callback given to the codec. Output buffers are
 * prefilled with a known byte where stray writes have to show.
 */
#include "media/still/jpeg_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using media::CJpegCodec;

namespace {

// A packed DIB built by hand: header, colour table, rows last first, padded to 4 bytes.
struct Dib {
    std::vector<std::uint8_t> bytes;

    // Takes a positive height, which marks a bottom-up bitmap. resize zero-fills, so unset pixels
    // and row padding are 0, and the palette must hold whole 4-byte entries. Row() relies on the
    // offsets stored at the end.
    Dib(int width, int height, int bitCount, const std::vector<std::uint8_t>& palette = {}) {
        platform::BitmapInfoHeader header;
        header.biWidth = width;
        header.biHeight = height;
        header.biBitCount = static_cast<std::uint16_t>(bitCount);
        // Rows round up to 4 bytes: 10 pixels of 1 bit need 2 bytes and occupy 4.
        const std::size_t stride = media::DibRowStride(width, bitCount);
        bytes.resize(sizeof header + palette.size() + stride * height);
        std::memcpy(bytes.data(), &header, sizeof header);
        if (!palette.empty())
            std::memcpy(bytes.data() + sizeof header, palette.data(), palette.size());
        rowsOffset = sizeof header + palette.size();
        this->stride = stride;
        this->height = height;
    }
    // Row y counted from the top of the picture.
    std::uint8_t* Row(int y) { return bytes.data() + rowsOffset + stride * (height - 1 - y); }

    // Start of the pixel data, which is the picture's bottom row. In a picture 2 rows high, Row(0)
    // lies one stride further on and Row(1) right here.
    std::size_t rowsOffset;
    std::size_t stride;
    int height;
};

// A 24-bit picture with smooth colour ramps: what a camera picture looks like to JPEG.
Dib Gradient(int width, int height) {
    Dib dib(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = dib.Row(y) + 3 * x;
            // Dividing by the size keeps the ramp below 255: of 40 rows the last gets 255 * 39 /
            // 40 = 248.
            p[0] = static_cast<std::uint8_t>(255 * y / height);        // blue
            p[1] = static_cast<std::uint8_t>(128);                     // green
            p[2] = static_cast<std::uint8_t>(255 * x / width);         // red
        }
    return dib;
}

// Busy detail (a hash of the position): many bytes of scan data.
Dib Noise(int width, int height) {
    Dib dib(width, height, 24);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 3 * width; ++x) {
            // The state wraps modulo 2^32 and carries on from byte to byte, from a fixed start, so
            // a given size yields the same bytes again. The top byte is taken because the low bits
            // of such a generator repeat after short periods.
            state = state * 1103515245u + 12345u;
            dib.Row(y)[x] = static_cast<std::uint8_t>(state >> 24);
        }
    return dib;
}

std::vector<std::uint8_t> Encode(const Dib& dib, int quality, CJpegCodec& codec) {
    std::vector<std::uint8_t> out(dib.bytes.size() + 65536);
    std::string error;
    const int length = codec.EncodeToMemory(dib.bytes.data(), dib.bytes.size(), out.data(), out.size(), quality, &error);
    // A failed encode returns 0 and so yields an empty vector, which callers can test for.
    out.resize(length > 0 ? length : 0);
    return out;
}

// A JPEG made by libjpeg itself, independently of the code under test.
std::vector<std::uint8_t> LibjpegEncode(int width, int height, int components, J_COLOR_SPACE space,
                                        const std::vector<std::uint8_t>& pixels) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    // jpeg_create_compress clears the rest of cinfo but keeps err, so the struct needs no
    // initialiser and err is set first.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // next_scanline moves on with each row written, so the pointer follows it. libjpeg's
        // interface takes non-const rows, hence the cast.
        JSAMPROW row = const_cast<std::uint8_t*>(pixels.data()) + cinfo.next_scanline * width * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> jpeg(buffer, buffer + size);
    free(buffer);
    return jpeg;
}

double Psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    // Identical input would divide by zero, so it gets a fixed 99. The limit of 30 dB used below
    // means a mean squared error of about 65: 65025 / 65 is close to 1000.
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (sum / n));
}

struct Reports {
    std::vector<std::string> messages;
    media::JpegErrorReporter Reporter() {
        // The callback holds this, so a Reports must outlive its codec and stay in place; the
        // tests declare it first.
        return [this](const std::string& m) { messages.push_back(m); };
    }
};

}  // namespace

TEST(CJpegCodec, RoundTripAtCaptureQuality) {
    Reports reports;
    CJpegCodec codec(reports.Reporter());
    Dib dib = Gradient(72, 40);
    const auto jpeg = Encode(dib, 50, codec);
    ASSERT_GT(jpeg.size(), 100u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    // Baseline: a SOF0 marker, and the luminance table of quality 50 is the standard one.
    bool baseline = false;
    int firstQuant = -1;
    for (std::size_t i = 0; i + 5 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
            baseline = true;
        // After FF DB come two length bytes and the id byte, so the first table value is at i + 5.
        // Just the first table in the file is read.
        if (firstQuant < 0 && jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB)
            firstQuant = jpeg[i + 5];
    }
    EXPECT_TRUE(baseline);
    // Quality 50 scales the standard tables by 100 percent, which leaves their first luminance
    // value at 16.
    EXPECT_EQ(firstQuant, 16);

    int width = 0, height = 0;
    const std::uint8_t* rgb = codec.DecodeToRgb(jpeg.data(), jpeg.size(), width, height);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(width, 72);
    EXPECT_EQ(height, 40);
    // Compare with the source in RGB, top row first.
    std::vector<std::uint8_t> source;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 72; ++x) {
            const std::uint8_t* p = dib.Row(y) + 3 * x;
            // The bitmap stores blue, green, red; the decoder gives red first. A row of 72 * 3 =
            // 216 bytes is already a multiple of 4, so padding cannot disturb a straight
            // comparison.
            source.insert(source.end(), {p[2], p[1], p[0]});
        }
    EXPECT_GT(Psnr(source.data(), rgb, source.size()), 30.0);
    EXPECT_TRUE(reports.messages.empty());
}

TEST(CJpegCodec, QualityMustLieBetweenZeroAndHundred) {
    CJpegCodec codec;
    Dib dib = Gradient(16, 16);
    struct Case {
        int quality;
        bool accepted;
    } const cases[] = {{-1, false}, {101, false}, {0, true}, {100, true}, {50, true}};
    for (const auto& c : cases) {
        // Filled with 0xAB, a byte no JPEG starts with, so a write at the front would show.
        std::vector<std::uint8_t> out(65536, 0xAB);
        const int length = codec.EncodeToMemory(dib.bytes.data(), dib.bytes.size(), out.data(), out.size(), c.quality,
                                                nullptr);
        EXPECT_EQ(length > 0, c.accepted) << c.quality;
        if (!c.accepted) {
            EXPECT_EQ(out[0], 0xAB) << "touched the buffer at quality " << c.quality;
        }
    }
}

TEST(CJpegCodec, RunningOutOfRoomFailsWithoutWritingPastTheCapacity) {
    CJpegCodec probe;
    Dib dib = Noise(128, 128);
    const std::size_t needed = Encode(dib, 50, probe).size();
    // Keeps every fixed capacity in the list below the size needed, so each of them has to fail.
    ASSERT_GT(needed, 4097u);
    for (std::size_t capacity : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{4096},
                                 std::size_t{4097}, needed - 1}) {
        Reports reports;
        CJpegCodec codec(reports.Reporter());
        constexpr std::size_t kGuard = 64;
        // The 64 guard bytes lie behind the capacity told to the codec; they also keep data()
        // non-null at capacity 0.
        std::vector<std::uint8_t> out(capacity + kGuard, 0xAB);
        EXPECT_EQ(codec.EncodeToMemory(dib.bytes.data(), dib.bytes.size(), out.data(), capacity, 50, nullptr), 0)
            << capacity;
        for (std::size_t i = capacity; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xAB) << "written past a capacity of " << capacity;
        EXPECT_EQ(reports.messages.size(), 1u);
        EXPECT_FALSE(codec.LastError().empty());
    }
    CJpegCodec codec;
    // A buffer of exactly the size needed must do; together with needed - 1 above this pins the
    // limit from both sides.
    std::vector<std::uint8_t> exact(needed);
    EXPECT_EQ(codec.EncodeToMemory(dib.bytes.data(), dib.bytes.size(), exact.data(), needed, 50, nullptr),
              static_cast<int>(needed));
}

TEST(CJpegCodec, Rgb555Channels) {
    struct Case {
        unsigned v;
        int out;
    } const cases[] = {{0, 0}, {1, 16}, {2, 24}, {15, 128}, {30, 248}, {31, 255}};
    // The listed values from 1 to 30 give (v + 1) * 8, so 15 becomes 128. 0 stays 0, and 31, which
    // would give 256, gives 255.
    for (const auto& c : cases)
        EXPECT_EQ(CJpegCodec::Rgb555ToRgb(c.v), c.out) << c.v;
}

TEST(CJpegCodec, EveryDibDepthBecomesRgbRowsTopFirst) {
    // Colour table: 0 black, 1 red, 2 green, 3 blue (entries are blue, green, red, 0).
    std::vector<std::uint8_t> palette16 = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    palette16.resize(16 * 4);
    auto palette = [&](int entries) {
        auto p = palette16;
        // Cuts the table to 2 entries for 1 bit or extends it with black to 256 for 8 bits.
        p.resize(entries * 4);
        return p;
    };
    struct Expect {
        int x, y;
        std::uint8_t r, g, b;
    };

    // 1 bit, 10 pixels wide: 8 pixels in the first byte, 2 in the second.
    Dib one(10, 2, 1, palette(2));
    // The highest bit is the leftmost pixel.
    one.Row(0)[0] = 0b10000001;  // x 0 and 7
    one.Row(0)[1] = 0b01000000;  // x 9
    Dib four(3, 1, 4, palette(16));
    // The high half of a byte is the left pixel.
    four.Row(0)[0] = 0x21;  // x 0 green, x 1 red
    four.Row(0)[1] = 0x30;  // x 2 blue
    Dib eight(2, 2, 8, palette(256));
    eight.Row(1)[1] = 3;  // bottom row, x 1: blue
    Dib sixteen(3, 1, 16);
    // Five bits per channel: 0x0421 holds 1 three times and 0x0842 holds 2 three times, giving 16
    // and 24. With equal channels these words say nothing about channel order.
    const std::uint16_t words[] = {0x7FFF, 0x0421, 0x0842};
    std::memcpy(sixteen.Row(0), words, sizeof words);
    Dib thirtyTwo(1, 2, 32);
    thirtyTwo.Row(0)[0] = 10;  // blue
    thirtyTwo.Row(0)[1] = 20;
    thirtyTwo.Row(0)[2] = 30;  // red
    thirtyTwo.Row(0)[3] = 99;  // unused

    struct Case {
        const char* name;
        Dib* dib;
        std::vector<Expect> expect;
    } cases[] = {
        {"1 bit", &one, {{0, 0, 255, 0, 0}, {1, 0, 0, 0, 0}, {7, 0, 255, 0, 0}, {8, 0, 0, 0, 0}, {9, 0, 255, 0, 0}, {9, 1, 0, 0, 0}}},
        {"4 bits", &four, {{0, 0, 0, 255, 0}, {1, 0, 255, 0, 0}, {2, 0, 0, 0, 255}}},
        {"8 bits", &eight, {{1, 1, 0, 0, 255}, {1, 0, 0, 0, 0}}},
        {"16 bits", &sixteen, {{0, 0, 255, 255, 255}, {1, 0, 16, 16, 16}, {2, 0, 24, 24, 24}}},
        {"32 bits", &thirtyTwo, {{0, 0, 30, 20, 10}, {0, 1, 0, 0, 0}}},
    };
    for (auto& c : cases) {
        platform::BitmapInfoHeader header;
        std::memcpy(&header, c.dib->bytes.data(), sizeof header);
        const int rowLength = header.biWidth * 3;
        // The rows start as 0x55, so a pixel left unwritten fails even where black is expected.
        std::vector<std::vector<std::uint8_t>> rows(header.biHeight, std::vector<std::uint8_t>(rowLength, 0x55));
        std::vector<std::uint8_t*> pointers;
        for (auto& row : rows)
            pointers.push_back(row.data());
        std::string error;
        ASSERT_EQ(CJpegCodec::DibToRgbRows(c.dib->bytes.data(), c.dib->bytes.size(), rowLength, pointers.data(), &error), 1)
            << c.name << ": " << error;
        for (const auto& e : c.expect) {
            const std::uint8_t* p = rows[e.y].data() + 3 * e.x;
            EXPECT_EQ(p[0], e.r) << c.name << " x " << e.x << " y " << e.y;
            EXPECT_EQ(p[1], e.g) << c.name << " x " << e.x << " y " << e.y;
            EXPECT_EQ(p[2], e.b) << c.name << " x " << e.x << " y " << e.y;
        }
    }
}

TEST(CJpegCodec, RefusesWhatIsNotABitmap) {
    Dib good = Gradient(8, 8);
    Dib twoBits(8, 8, 2);
    platform::BitmapInfoHeader wide;
    wide.biWidth = 60000;
    wide.biHeight = 60000;  // claims far more rows than the bytes hold
    std::vector<std::uint8_t> hostile(sizeof wide);
    std::memcpy(hostile.data(), &wide, sizeof wide);
    platform::BitmapInfoHeader upsideDown;
    upsideDown.biWidth = 8;
    upsideDown.biHeight = -8;
    // The bytes after the header could hold 8 x 8 pixels of 3 bytes, which leaves the sign of the
    // height as the thing under test.
    std::vector<std::uint8_t> negative(sizeof upsideDown + 8 * 8 * 3);
    std::memcpy(negative.data(), &upsideDown, sizeof upsideDown);

    struct Case {
        const char* name;
        const std::uint8_t* dib;
        std::size_t size;
        const char* error;
    } const cases[] = {
        {"null", nullptr, 0, ""},
        {"shorter than its header", good.bytes.data(), 20, "Invalid input data"},
        {"rows cut short", good.bytes.data(), good.bytes.size() - 1, "Invalid input data"},
        {"2 bits per pixel", twoBits.bytes.data(), twoBits.bytes.size(), "Invalid bitmap bit count"},
        {"huge claims", hostile.data(), hostile.size(), "Invalid input data"},
        {"negative height", negative.data(), negative.size(), "Invalid input data"},
    };
    for (const auto& c : cases) {
        Reports reports;
        CJpegCodec codec(reports.Reporter());
        std::vector<std::uint8_t> out(4096, 0xAB);
        std::string error;
        EXPECT_EQ(codec.EncodeToMemory(c.dib, c.size, out.data(), out.size(), 50, &error), 0) << c.name;
        // Compared whole, so the null bitmap must give 0 with an empty text, unlike the other
        // cases.
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(out[0], 0xAB) << c.name;
    }
    std::uint8_t* row = nullptr;
    std::string error;
    // A row length of 0 must be refused before the row pointers are used: there is a single null
    // pointer here for a picture of 8 rows.
    EXPECT_EQ(CJpegCodec::DibToRgbRows(good.bytes.data(), good.bytes.size(), 0, &row, &error), 0);
    EXPECT_EQ(error, "Invalid input data");
}

TEST(CJpegCodec, AnEmptyBlockFailsWithTheLibrarysMessage) {
    Reports reports;
    CJpegCodec codec(reports.Reporter());
    int width = -1, height = -1;
    EXPECT_EQ(codec.DecodeToRgb(nullptr, 0, width, height), nullptr);
    ASSERT_EQ(reports.messages.size(), 1u);
    // The text is libjpeg's own for a source without bytes, passed on unchanged.
    EXPECT_EQ(reports.messages[0], "Empty input file");
}

TEST(CJpegCodec, APictureCutAfterItsScanDecodesToFullSizeWithoutAMessage) {
    Reports reports;
    CJpegCodec codec(reports.Reporter());
    Dib dib = Noise(64, 48);
    auto jpeg = Encode(dib, 50, codec);
    ASSERT_FALSE(jpeg.empty());
    std::size_t scan = 0;
    // Keeps the last match. Scan data cannot hold FF DA by chance, since a 0xFF byte there is
    // followed by a stuffed zero.
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scan = i;
    ASSERT_GT(scan, 0u);
    const std::size_t cuts[] = {jpeg.size() - 2, (scan + jpeg.size()) / 2};  // no end marker; half the scan
    for (std::size_t cut : cuts) {
        int width = 0, height = 0;
        EXPECT_NE(codec.DecodeToRgb(jpeg.data(), cut, width, height), nullptr) << cut;
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 48);
    }
    // Missing scan data does not count as a failure: both cuts give a picture and report nothing.
    EXPECT_TRUE(reports.messages.empty());
}

TEST(CJpegCodec, AGreyPictureDecodesToEqualChannels) {
    std::vector<std::uint8_t> grey(24 * 16);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<std::uint8_t>(i * 3);
    const auto jpeg = LibjpegEncode(24, 16, 1, JCS_GRAYSCALE, grey);
    CJpegCodec codec;
    int width = 0, height = 0;
    const std::uint8_t* rgb = codec.DecodeToRgb(jpeg.data(), jpeg.size(), width, height);
    ASSERT_NE(rgb, nullptr);
    for (int i = 0; i < width * height; ++i) {
        ASSERT_EQ(rgb[3 * i], rgb[3 * i + 1]) << i;
        ASSERT_EQ(rgb[3 * i], rgb[3 * i + 2]) << i;
    }
}

TEST(CJpegCodec, RefusesHostileAndBrokenPictures) {
    CJpegCodec probe;
    const auto good = Encode(Gradient(16, 16), 50, probe);
    ASSERT_FALSE(good.empty());
    // The frame header's height and width, as written: 16 x 16.
    std::size_t sof = 0;
    for (std::size_t i = 0; i + 1 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_GT(sof, 0u);
    auto huge = good;  // 65000 x 65000: a header that asks for 12 gigabytes
    // Offset 5 follows the marker, two length bytes and the precision byte. Height comes first,
    // then width, each with its high byte first; 0xFDE8 is 65000.
    huge[sof + 5] = 0xFD;
    huge[sof + 6] = 0xE8;
    huge[sof + 7] = 0xFD;
    huge[sof + 8] = 0xE8;
    auto zeroWidth = good;
    zeroWidth[sof + 7] = 0;
    zeroWidth[sof + 8] = 0;
    const std::vector<std::uint8_t> garbage = {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};
    const std::vector<std::uint8_t> startOnly = {0xFF, 0xD8};

    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
    } const cases[] = {{"huge", &huge}, {"zero width", &zeroWidth}, {"garbage", &garbage}, {"start only", &startOnly}};
    for (const auto& c : cases) {
        Reports reports;
        CJpegCodec codec(reports.Reporter());
        int width = 0, height = 0;
        EXPECT_EQ(codec.DecodeToRgb(c.bytes->data(), c.bytes->size(), width, height), nullptr) << c.name;
        EXPECT_EQ(reports.messages.size(), 1u) << c.name;
    }
    Reports reports;
    // The second argument caps the pixel count, not the bytes: 16 x 16 = 256 passes a cap of 256
    // and fails one of 255.
    CJpegCodec smallCap(reports.Reporter(), 255);  // one pixel short of 16 x 16
    int width = 0, height = 0;
    EXPECT_EQ(smallCap.DecodeToRgb(good.data(), good.size(), width, height), nullptr);
    ASSERT_EQ(reports.messages.size(), 1u);
    EXPECT_EQ(reports.messages[0], "The JPEG picture is too large");
    CJpegCodec exactCap({}, 256);
    EXPECT_NE(exactCap.DecodeToRgb(good.data(), good.size(), width, height), nullptr);
}

TEST(JpegRows, AlignmentFlipAndSwap) {
    CJpegCodec codec;
    const std::uint8_t pixel[] = {1, 2, 3, 4, 5, 6};  // 1 x 2
    const std::uint8_t* aligned = codec.MakeDwordAlignedBuffer(pixel, 1, 2);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(media::DibRowStride(1, 24), 4u);
    // Each 3-byte row gains one zero byte to reach the stride of 4.
    EXPECT_EQ(std::vector<std::uint8_t>(aligned, aligned + 8), (std::vector<std::uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
    EXPECT_EQ(codec.MakeDwordAlignedBuffer(nullptr, 1, 1), nullptr);

    std::uint8_t rows[] = {1, 1, 2, 2, 3, 3};
    // The arguments are bytes per row and row count; with three rows the middle one stays.
    EXPECT_EQ(media::FlipRowsVertically(rows, 2, 3), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(rows, rows + 6), (std::vector<std::uint8_t>{3, 3, 2, 2, 1, 1}));
    std::uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(media::SwapRedBlue(rgb, 2, 1), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(rgb, rgb + 6), (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(media::FlipRowsVertically(nullptr, 2, 3), 0);
    EXPECT_EQ(media::SwapRedBlue(nullptr, 2, 3), 0);
}
