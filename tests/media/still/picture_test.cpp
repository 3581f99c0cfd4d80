/*
 * Checks the bitmap picture object by round trips: a painted test image is encoded to JPEG, loaded
 * again, and compared by header fields, stored bytes and drawn pixels. JPEG is lossy, so colours
 * are compared with a tolerance, while sizes must be exact. Failed loads are checked for leaving
 * the previous picture in place and for the message they raise. The last test walks the language
 * libraries and loads pictures by resource id, which depends on the library set as current
 * beforehand.
 */
#include "media/still/picture.h"

#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/resource_bundle.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

using media::CDibImage;

namespace {

// Red on the left, blue on the right, the bottom quarter white.
QImage Quarters() {
    // Every pixel must be painted because a new QImage is uninitialised; the three rectangles
    // cover all 64 x 48, with rows 36 to 47 white.
    QImage image(64, 48, QImage::Format_RGB888);
    QPainter painter(&image);
    painter.fillRect(0, 0, 32, 36, Qt::red);
    painter.fillRect(32, 0, 32, 36, Qt::blue);
    painter.fillRect(0, 36, 64, 12, Qt::white);
    return image;
}

// Goes through the class's own encoder. Failure gives an empty vector, which callers can assert
// on.
std::vector<std::uint8_t> JpegOf(const QImage& image, int quality = 90) {
    CDibImage encoder;
    const auto dib = media::PackedDibFromImage(image);
    // The output size is not known beforehand, so the buffer takes the bitmap's size plus 8192
    // bytes and is cut to the returned length afterwards.
    std::vector<std::uint8_t> out(dib.size() + 8192);
    const int length = encoder.EncodeJpeg(dib.data(), dib.size(), out.data(), out.size(), quality, nullptr);
    out.resize(length > 0 ? length : 0);
    return out;
}

// Less than 40 levels apart in each channel absorbs the JPEG loss, yet still separates red, blue,
// white and green, which differ by 255 in some channel.
bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

}  // namespace

TEST(CDibImage, LoadsAJpegAsABottomUpBitmapAndDrawsItStretched) {
    const auto jpeg = JpegOf(Quarters());
    ASSERT_FALSE(jpeg.empty());
    CDibImage picture;
    EXPECT_FALSE(picture.HasPicture());
    ASSERT_TRUE(picture.LoadJpeg(jpeg.data(), jpeg.size()));
    EXPECT_EQ(picture.Width(), 64);
    EXPECT_EQ(picture.Height(), 48);
    EXPECT_EQ(picture.Header().biSize, 40u);
    EXPECT_EQ(picture.Header().biBitCount, 24);
    EXPECT_EQ(picture.Header().biHeight, 48);  // positive: bottom-up
    EXPECT_EQ(picture.Header().biSizeImage, 64u * 48u * 3u);
    // The first stored row is the picture's last (white), blue-green-red.
    EXPECT_GT(picture.Bits()[0], 200);
    // Top-left of the picture is the last stored row: red, stored blue first.
    const std::uint8_t* topLeft = picture.Bits() + media::DibRowStride(64, 24) * 47;
    EXPECT_LT(topLeft[0], 60);
    EXPECT_GT(topLeft[2], 200);

    QImage canvas(200, 100, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    // The last two arguments are the right and bottom edges, not a width and height.
    EXPECT_EQ(picture.Draw(painter, 10, 10, 138, 106), 1);  // 128 x 96: twice the size
    painter.end();
    // At twice the size and offset 10, canvas (20, 20) shows picture pixel (5, 5), (120, 20) shows
    // (55, 5), and (70, 95) falls in row 42, inside the white band.
    EXPECT_TRUE(Near(canvas.pixelColor(20, 20), Qt::red));
    EXPECT_TRUE(Near(canvas.pixelColor(120, 20), Qt::blue));
    EXPECT_TRUE(Near(canvas.pixelColor(70, 95), Qt::white));
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::black));  // nothing outside the rectangle
    EXPECT_EQ(canvas.pixelColor(150, 50), QColor(Qt::black));
}

TEST(CDibImage, APictureThatDoesNotDecodeLeavesTheOldOneAndShowsTheLibrarysMessage) {
    // Must exist before the failing load so that the message it raises is recorded.
    platform::MessageInterceptor messages;
    const auto jpeg = JpegOf(Quarters());
    CDibImage picture;
    ASSERT_TRUE(picture.LoadJpeg(jpeg.data(), jpeg.size()));
    const std::uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(picture.LoadJpeg(garbage, sizeof garbage));
    EXPECT_EQ(picture.Width(), 64);
    EXPECT_EQ(picture.Height(), 48);
    ASSERT_TRUE(picture.HasPicture());
    // One request in all: the good load raised none and the bad one exactly one.
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].title, QStringLiteral("JPEG Fatal Error"));
    EXPECT_EQ(messages.Requests()[0].icon, platform::MessageIcon::Critical);
    EXPECT_TRUE(messages.Requests()[0].text.startsWith("Not a JPEG file"));

    CDibImage empty;
    QImage canvas(10, 10, QImage::Format_RGB32);
    QPainter painter(&canvas);
    // Without a picture Draw reports 0, against 1 when it has drawn.
    EXPECT_EQ(empty.Draw(painter, 0, 0, 10, 10), 0);
}

// One 24-bit pixel takes 3 bytes, and bitmap rows are padded to a multiple of 4. Widths such as 64
// need no padding and would not show a stride computed as width * 3.
TEST(CDibImage, AOnePixelWidePictureHasFourByteRows) {
    QImage one(1, 3, QImage::Format_RGB888);
    one.fill(Qt::green);
    const auto jpeg = JpegOf(one);
    CDibImage picture;
    ASSERT_TRUE(picture.LoadJpeg(jpeg.data(), jpeg.size()));
    EXPECT_EQ(media::DibRowStride(picture.Width(), 24), 4u);
    EXPECT_TRUE(Near(picture.ToImage().pixelColor(0, 2), Qt::green));
}

TEST(StatusPictures, EveryLanguageLibraryHoldsThePicturesItsProgramShows) {
    // The status pictures come from the build's resource pipeline; what matters here is
    // that each one is there under its id and decodes through the picture object.
    struct Program {
        const char* name;
        std::vector<int> ids;
    } const programs[] = {
        {"TAVO_4CH", {333, 334, 344, 416, 420}},
        {"Zelpo_4CH", {409, 262}},
        {"Brenlo_4CH", {380, 381, 382, 441}},
    };
    for (const auto& program : programs) {
        for (const char* language : {"Eng", "Kor", "Spain", "German", "French"}) {
            // Builds the program's name, "_Lang", the language and ".DLL"; three programs in five
            // languages make 15 libraries.
            const auto file = platform::ProgramDirectory() / (std::string(program.name) + "_Lang" + language + ".DLL");
            auto bundle = platform::ResourceBundle::Load(file);
            ASSERT_TRUE(bundle) << file;
            // LoadJpegResource takes just an id, so the library to search has to be made current
            // first.
            platform::SetCurrentResources(bundle);
            for (int id : program.ids) {
                CDibImage picture;
                ASSERT_TRUE(picture.LoadJpegResource(id)) << file << " " << id;
                EXPECT_GE(picture.Width(), 320) << id;
                EXPECT_GE(picture.Height(), 240) << id;
            }
            // Clears the current library before the next one is loaded, so an id absent there
            // cannot be found in this one.
            platform::SetCurrentResources(nullptr);
        }
    }
    // No library is current here, and the failed load must leave the object without a picture.
    CDibImage missing;
    EXPECT_FALSE(missing.LoadJpegResource(999999));
    EXPECT_FALSE(missing.HasPicture());
}
