/*
 * Drives the capture dialog from its source pictures to its results: a saved JPEG with a trailer,
 * a printed PDF page, or a message with nothing written. The CaptureDialog fixture answers the
 * dialog's questions about disk space, printer and chosen file from its own fields, so a test
 * steers the dialog by setting a field. Tests that save call SetFrameInfo, SetCaptureSource and
 * show before OnSave. What was written is then read back from disk and compared with colours and
 * bytes worked out here, while a MessageInterceptor records the messages.
 */
#include "media/still/capture_dlg.h"

#include "media/app/registry_setting.h"
#include "media/still/jpeg_coef_codec.h"
#include "media/still/watermark_jpeg.h"
#include "dvr/media_file_name.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "tests/media/skin/skin_test_support.h"
#include "tests/media/still/pdf_page.h"
#include "tests/support/test_environment.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace media;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// A media frame header of channel `channel` recorded on 20 November 2006 (year byte 106,
// month byte 10) at 12:34:56; `day` tells channels apart.
std::array<std::uint8_t, 24> FrameHeader(std::uint8_t channel, std::uint8_t day = 20) {
    // Bytes not set below stay 0. The year counts from 1900 and the month from 0, so 106 and 10
    // stand for 2006 and November; RecordBytes holds the same moment in the trailer's form.
    std::array<std::uint8_t, 24> header{};
    header[0] = channel;
    header[6] = 106;
    header[7] = 10;
    header[9] = day;
    header[10] = 12;
    header[12] = 34;
    header[13] = 56;
    return header;
}

// The nine bytes a FrameHeader turns into in the trailer. The year is a full number with its low
// byte first (0xD6, 0x07 is 0x07D6, 2006) and the month counts from 1 (0x0B is November), so a
// header month copied unchanged would fail the comparison.
std::vector<std::uint8_t> RecordBytes(std::uint8_t channel, std::uint8_t day = 20) {
    return {channel, 0, 0xD6, 0x07, 0x0B, day, 12, 34, 56};
}

QImage Solid(int width, int height, const QColor& colour) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// Four quarters of four colours, as a quad picture holds the four channels.
QImage Quarters(int width, int height, const std::array<QColor, 4>& colours) {
    QImage image(width, height, QImage::Format_RGB888);
    QPainter painter(&image);
    // Bit 0 of n picks the column and n / 2 the row, so n = 2 is the bottom left quarter. The
    // saved quad picture and the panes are checked in the same order.
    for (int n = 0; n < 4; ++n)
        painter.fillRect((n & 1) * width / 2, (n / 2) * height / 2, width / 2, height / 2, colours[n]);
    return image;
}

// A picture with detail everywhere, as a camera gives: the watermark needs coefficients.
QImage Textured(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    // The modulo keeps each component within 0 to 255, the range QColor accepts, and the three
    // different formulas keep neighbouring pixels apart.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor((x * 7 + y * 3) % 256, (x * x / 5 + y * 11) % 256, ((x ^ y) * 5) % 256));
    return image;
}

// Something like a camera's view, for the screenshots: sky, a street and a building.
QImage Scene(int width, int height, int variant) {
    QImage image(width, height, QImage::Format_RGB888);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height / 2);
    sky.setColorAt(0, QColor(90, 140, 200));
    sky.setColorAt(1, QColor(190, 210, 230));
    painter.fillRect(0, 0, width, height / 2, sky);
    painter.fillRect(0, height / 2, width, height - height / 2, QColor(80, 84, 90));
    // The variant moves the building 40 pixels to the right and adds 20 to its red, so the four
    // channels' views can be told apart; variant 3 gives red 210, still within range.
    painter.fillRect(width / 8 + variant * 40, height / 5, width / 3, height / 2, QColor(150 + variant * 20, 110, 90));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            painter.fillRect(width / 8 + variant * 40 + 12 + column * width / 10, height / 5 + 12 + row * height / 8,
                             width / 20, height / 14, QColor(240, 230, 160));
    painter.setPen(QPen(QColor(230, 230, 230), 3, Qt::DashLine));
    painter.drawLine(0, height * 3 / 4, width, height * 3 / 4);
    painter.setPen(Qt::white);
    painter.drawText(QRect(8, 6, width, 20), QStringLiteral("CH%1  2006-11-20 12:34:56").arg(variant + 1));
    return image;
}

// Random bytes compress badly, which is how the failures test makes a JPEG too large for the
// capture buffer. The fixed seed gives the same picture on each run. A row has width * 3 bytes,
// since RGB888 stores three for each pixel.
QImage Noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            image.scanLine(y)[x] = static_cast<uchar>(random.bounded(256));
    return image;
}

// The four colours lie much further apart than the tolerance of Near, so a picture in the wrong
// place cannot pass for the right one. Their order is the channel order, here and in
// ChannelPictures.
const QColor kRed(200, 30, 30), kGreen(30, 170, 60), kBlue(40, 60, 200), kYellow(230, 210, 40);
const std::array<QColor, 4> kChannelColours = {kRed, kGreen, kBlue, kYellow};

std::array<QImage, 4> ChannelPictures(int width, int height) {
    return {Solid(width, height, kRed), Solid(width, height, kGreen), Solid(width, height, kBlue),
            Solid(width, height, kYellow)};
}

QColor Mean(const QImage& image, const QRect& area) {
    double r = 0, g = 0, b = 0;
    // The area is cut to the image first, so pixelColor is not asked for points outside it. If
    // nothing is left, the loops do not run and the divisor of at least 1 gives black instead of a
    // division by zero.
    const QRect box = area & image.rect();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.red(), g += c.green(), b += c.blue();
        }
    const double n = std::max<qsizetype>(1, static_cast<qsizetype>(box.width()) * box.height());
    return QColor(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
}

::testing::AssertionResult Near(const QColor& actual, const QColor& expected, int tolerance = 14) {
    // The distance is the largest difference of one component, not a sum. Measured against kRed
    // (200, 30, 30), the colour (212, 35, 28) is 12 away and passes at 14. The tolerance leaves
    // room for what JPEG coding and scaling change.
    const int d = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                            std::abs(actual.blue() - expected.blue())});
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is not near "
                                         << expected.name().toStdString();
}

QImage DecodeJpeg(std::span<const std::uint8_t> jpeg) {
    CJpegCodec codec;
    int width = 0, height = 0;
    const std::uint8_t* rgb = codec.DecodeToRgb(jpeg.data(), jpeg.size(), width, height);
    if (rgb == nullptr)
        return {};
    // The QImage made here only refers to the decoder's buffer, so copy() takes the pixels before
    // the local codec is destroyed. The explicit row length matters, because QImage would
    // otherwise expect rows padded to four bytes.
    return QImage(rgb, width, height, width * 3, QImage::Format_RGB888).copy();
}

// A file that cannot be opened gives an empty array, the same as an empty file, so callers compare
// the content or parse it.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A view without a copy: the QByteArray has to outlive the span and must not be changed while the
// span is in use.
std::span<const std::uint8_t> Bytes(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())};
}

// Hidden files are listed too, so a temporary file whose name starts with a dot would also be
// noticed.
QStringList FilesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

// The "no video" picture of the built-in resources, as the capture shows it.
QImage NoVideoPicture(int id = 420) {
    CDibImage picture;
    EXPECT_TRUE(picture.LoadJpegResource(id));
    return picture.ToImage();
}

// A picture for printing: its DIB header and rows.
struct Dib {
    platform::BitmapInfoHeader header;
    std::vector<std::uint8_t> bits;
};

Dib DibOf(const QImage& image) {
    const std::vector<std::uint8_t> packed = PackedDibFromImage(image);
    Dib dib;
    // Takes the packed form apart right behind the header and counts the rest as pixel rows, so it
    // suits pictures that need no colour table in between.
    std::memcpy(&dib.header, packed.data(), sizeof dib.header);
    dib.bits.assign(packed.begin() + sizeof dib.header, packed.end());
    return dib;
}

// A capture saved through the dialog and read back.
struct SavedCapture {
    QByteArray file;
    CaptureFile capture;  // its spans point into `file`
    std::vector<std::uint8_t> trailer;  // the bytes after the JPEG
};

// Saves through the dialog, expects the success message and nothing else, and parses the file. The
// message text is that of the client's and the viewer's English libraries; the player's ends in a
// full stop, so this helper does not fit a dialog with the player's resources.
SavedCapture SaveAndRead(CCaptureDlg& dialog) {
    platform::MessageInterceptor messages;
    dialog.OnSave();
    EXPECT_EQ(messages.Texts(), QStringList{"The image has been saved!!"});
    SavedCapture saved;
    // The bytes go into the result before they are parsed, because the parsed spans point into
    // them. Returning the struct keeps the array's heap data where it is, so the spans stay valid.
    saved.file = ReadAll(dialog.OutputPath());
    saved.capture = ParseCaptureFile(Bytes(saved.file));
    EXPECT_EQ(saved.capture.error, CaptureError::None);
    // The JPEG starts at the first byte of the file, so its size is also the offset of the
    // trailer.
    saved.trailer.assign(saved.file.begin() + static_cast<qsizetype>(saved.capture.jpeg.size()), saved.file.end());
    return saved;
}

class CaptureDialog : public ::testing::Test {
protected:
    void SetUp() override {
        folder = QString::fromStdString(testing_support::MakeTempDir("captures").string());
        defaultPath = folder + QStringLiteral("/Shop,20061120093000,3,.jpg");
        // The setting lives in the store and not in the fixture, so a mark path written by an
        // earlier test would otherwise still be there.
        platform::SettingsStore::Remove(SettingsRoot::LocalMachine, kEnvironmentsKey, QStringLiteral("WaterMark"));
    }

    CaptureDialogServices Services() {
        // The functions capture the fixture itself and read its fields at the time of the call. A
        // test may therefore change freeBytes, pdfPath or chosenFile after the dialog is made, but
        // the dialog must not outlive the fixture.
        CaptureDialogServices services;
        services.driveSpace = [this](const QString& where) -> std::optional<DriveSpace> {
            queriedFolder = where;
            if (!freeBytes)
                return std::nullopt;
            return DriveSpace{100'000 * kMiB, *freeBytes};
        };
        services.defaultPrinter = [this]() -> std::unique_ptr<QPrinter> {
            // An empty path plays the part of a computer without a printer; otherwise the page is
            // printed into a PDF that the test can read.
            if (pdfPath.isEmpty())
                return nullptr;
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdfPath);
            return printer;
        };
        services.chooseFile = [this](QWidget*, const QString& start) {
            chooserStart = start;
            return chosenFile;
        };
        return services;
    }

    std::unique_ptr<CCaptureDlg> Make(const CaptureDialogVariant& variant = CaptureDialogVariant::Monitor()) {
        return std::make_unique<CCaptureDlg>(variant, nullptr, Services());
    }

    // A capture of one channel (0-3) whose picture is red, as the client sets it up.
    std::unique_ptr<CCaptureDlg> SingleCapture(int channel, int width = 352, int height = 240) {
        auto dialog = Make();
        const auto header = FrameHeader(static_cast<std::uint8_t>(channel));
        dialog->SetFrameInfo(false, defaultPath, header);
        // The mask names the channel, but the same four pictures are passed whichever it is. A
        // capture of channel 2 that comes out red and not blue thus shows that the first source
        // was used.
        dialog->SetCaptureSource(1u << channel, ChannelPictures(width, height), width, height);
        dialog->show();
        return dialog;
    }

    QString WriteMarkFile(const QString& name, const QByteArray& bytes) {
        // The file is placed beside the capture folder, not in it, so that FilesIn(folder) lists
        // nothing but what the dialog wrote.
        const QString path = folder + QStringLiteral("/../") + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QFileInfo(path).absoluteFilePath();
    }

    QString folder;
    QString defaultPath;
    // Plenty of room by default, so a test that is not about disk space needs no setting. Without
    // a value the free space counts as unknown.
    std::optional<std::uint64_t> freeBytes = 1000 * kMiB;
    QString queriedFolder;
    QString pdfPath;
    // No value means that the user cancelled the file chooser.
    std::optional<QString> chosenFile;
    QString chooserStart;
};

}  // namespace

// --- Saving ---------------------------------------------------------------------------------

TEST_F(CaptureDialog, OneChannelIsSavedFromTheFirstSourceWithItsRecord) {
    struct Case {
        int channel;
        int sourceWidth, sourceHeight;
        int savedWidth;
    };
    // The three widths pin the choice of the saved size: 360 is still saved 352 wide, one pixel
    // more gives 720, and 704 gives 720 as well. The height stays that of the source, so 361 x 240
    // becomes 720 x 240.
    for (const Case& c : {Case{2, 360, 240, 352}, Case{0, 361, 240, 720}, Case{3, 704, 480, 720}}) {
        SCOPED_TRACE(c.sourceWidth);
        QFile::remove(defaultPath);
        auto dialog = SingleCapture(c.channel, c.sourceWidth, c.sourceHeight);
        EXPECT_EQ(dialog->ChannelIndex(), c.channel);
        const SavedCapture saved = SaveAndRead(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);

        // The trailer: reserved 0, the channel's bit, then its record, right after the EOI.
        std::vector<std::uint8_t> expected = {0, static_cast<std::uint8_t>(1u << c.channel)};
        // For channel 2 the trailer is 0, 4 and nine record bytes, eleven in all.
        const auto record = RecordBytes(static_cast<std::uint8_t>(c.channel));
        expected.insert(expected.end(), record.begin(), record.end());
        EXPECT_EQ(saved.trailer, expected);

        const QImage picture = DecodeJpeg(saved.capture.jpeg);
        EXPECT_EQ(picture.size(), QSize(c.savedWidth, c.sourceHeight));
        EXPECT_TRUE(Near(Mean(picture, picture.rect()), kRed));  // always the first source
        EXPECT_EQ(FilesIn(folder), QStringList{QFileInfo(defaultPath).fileName()});  // no temporary left
    }
}

TEST_F(CaptureDialog, AQuadCaptureShowsAndSavesTheMaskedChannelsAndNoVideoElsewhere) {
    const QImage noVideo = NoVideoPicture();
    const QColor noVideoMean = Mean(noVideo, noVideo.rect());
    // The panes without a channel are recognised by the mean colour of this picture, so it must
    // not resemble the red and blue that mask 5 shows beside it.
    ASSERT_FALSE(Near(noVideoMean, kRed) || Near(noVideoMean, kBlue));
    struct Case {
        unsigned mask;
        std::uint8_t savedMask;
    };
    // Bits above the fourth have no channel: the trailer keeps the four it can hold.
    for (const Case& c : {Case{5, 5}, Case{0, 0}, Case{13, 13}, Case{0x15, 5}}) {
        SCOPED_TRACE(c.mask);
        QFile::remove(defaultPath);
        auto dialog = Make();
        // A different day for each channel makes the records differ beyond their first byte, so a
        // record built from another channel's header is found out.
        const auto h1 = FrameHeader(0, 21), h2 = FrameHeader(1, 22), h3 = FrameHeader(2, 23), h4 = FrameHeader(3, 24);
        dialog->SetFrameInfo(false, defaultPath, {h1, h2, h3, h4});
        dialog->SetCaptureSource(c.mask, ChannelPictures(352, 240), 352, 240);
        dialog->show();
        ASSERT_TRUE(dialog->IsQuadCapture());

        // Preview: each pane shows its channel, or the "no video" picture.
        const QImage shown = skin_test::Render(*dialog);
        for (int n = 0; n < 4; ++n) {
            // The panes have consecutive ids, 1037 to 1040, in channel order.
            QWidget* pane = dialog->Control(1037 + n);
            ASSERT_TRUE(pane && pane->isVisible());
            EXPECT_EQ(pane->size(), QSize(160, 120));
            const bool present = (c.mask >> n) & 1u;
            EXPECT_TRUE(Near(Mean(shown, pane->geometry()), present ? kChannelColours[n] : noVideoMean)) << n;
        }

        const SavedCapture saved = SaveAndRead(*dialog);
        std::vector<std::uint8_t> expected = {0, c.savedMask};
        // Records follow in rising channel order and absent channels leave no gap. Mask 5 gives
        // {0, 5} and the records of channels 0 and 2, 20 bytes; mask 0 gives the two leading bytes
        // alone. With 0x15, bit 4 is dropped and 5 remains.
        for (int n = 0; n < 4; ++n)
            if ((c.savedMask >> n) & 1u) {
                const auto record = RecordBytes(static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(21 + n));
                expected.insert(expected.end(), record.begin(), record.end());
            }
        EXPECT_EQ(saved.trailer, expected);

        const QImage picture = DecodeJpeg(saved.capture.jpeg);
        ASSERT_EQ(picture.size(), QSize(720, 480));
        for (int n = 0; n < 4; ++n) {
            // Sources of 352 x 240 are fitted into quarters of 360 x 240, so the quad picture is
            // 720 x 480 whatever the mask.
            const QRect quadrant((n & 1) * 360, (n / 2) * 240, 360, 240);
            const bool present = (c.mask >> n) & 1u;
            EXPECT_TRUE(Near(Mean(picture, quadrant), present ? kChannelColours[n] : noVideoMean)) << n;
        }
    }
}

TEST_F(CaptureDialog, TheKeywordGoesIntoTheDefaultNameOnceAndNeverIntoAChosenOne) {
    // This mark file has 601 bytes and the failures test uses one of 599; both are refused, so the
    // length has to be exact.
    const QString refused = WriteMarkFile("refused.raw", QByteArray(601, '\xFF'));
    ASSERT_TRUE(WriteEnvironmentValue(QStringLiteral("WaterMark"), refused));
    auto dialog = SingleCapture(2);
    EXPECT_EQ(dialog->WatermarkPath(), refused);
    dialog->KeywordEdit()->setFocus();
    QTest::keyClicks(dialog->KeywordEdit(), QStringLiteral("ga,te"));  // the comma cannot be typed
    ASSERT_EQ(dialog->KeywordEdit()->text(), QStringLiteral("gate"));
    dialog->WatermarkCheck()->setChecked(true);
    {
        platform::MessageInterceptor messages;
        dialog->OnSave();
        EXPECT_EQ(messages.Texts(), QStringList{"The Watermark file you have selected is incompatible."});
    }
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(FilesIn(folder).isEmpty());

    // The second attempt on the same dialog. Had the refused one already put the keyword into the
    // path, the name would now end in "gategate.jpg".
    dialog->WatermarkCheck()->setChecked(false);
    platform::MessageInterceptor messages;
    dialog->OnSave();
    EXPECT_EQ(messages.Texts(), QStringList{"The image has been saved!!"});
    EXPECT_EQ(FilesIn(folder), QStringList{"Shop,20061120093000,3,gate.jpg"});
    EXPECT_EQ(dialog->OutputPath(), folder + QStringLiteral("/Shop,20061120093000,3,gate.jpg"));
}

TEST_F(CaptureDialog, AChosenFileIsSavedAtOnceAndACancelKeepsTheDefaultName) {
    auto dialog = SingleCapture(1);
    dialog->KeywordEdit()->setText(QStringLiteral("gate"));
    auto* selected = qobject_cast<QRadioButton*>(dialog->Control(1043));
    ASSERT_TRUE(selected);

    // Cancelled: nothing saved, and the default name (with its keyword) is in force again.
    chosenFile.reset();
    QTest::mouseClick(selected, Qt::LeftButton);
    // The chooser opens on the plain default path, although the keyword edit already holds "gate".
    EXPECT_EQ(chooserStart, defaultPath);
    EXPECT_EQ(dialog->FileNameChoice(), 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(FilesIn(folder).isEmpty());

    chosenFile = folder + QStringLiteral("/picked.jpg");
    platform::MessageInterceptor messages;
    // The click alone saves: OnSave is not called here, and the message and the file must be there
    // when the click returns.
    QTest::mouseClick(selected, Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), QStringList{"The image has been saved!!"});
    EXPECT_EQ(FilesIn(folder), QStringList{"picked.jpg"});  // as chosen, without the keyword
    EXPECT_FALSE(dialog->isVisible());
}

TEST(CaptureNaming, TheKeywordIsAddedThroughTheNamingRules) {
    const QString folder = QStringLiteral("/data/Frame/");
    struct Case {
        QString name, keyword;
        std::optional<QString> expected;
    };
    // Slash, backslash and comma each turn into an underscore, while dots stay, so "../a,b\c" ends
    // up as ".._a_b_c" inside the same folder. The keyword of 250 letters would make a name of 276
    // characters; it is refused with no value instead of being cut short.
    const Case cases[] = {
        {"Shop,20061120093000,3,.jpg", "gate", "Shop,20061120093000,3,gate.jpg"},
        {"Shop,20061120093000,Q,door.jpg", "2", "Shop,20061120093000,Q,door2.jpg"},
        {"Shop,20061120093000,3,.jpg", "", "Shop,20061120093000,3,.jpg"},
        // A keyword set past the edit still cannot leave the folder or add a field.
        {"Shop,20061120093000,3,.jpg", "../a,b\\c", "Shop,20061120093000,3,.._a_b_c.jpg"},
        {"photo.jpg", "x", "photox.jpg"},
        {"Shop,20061120093000,3,.jpg", QString(250, QLatin1Char('k')), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " + " + c.keyword.toStdString());
        const auto path = CapturePathWithKeyword(folder + c.name, c.keyword);
        // Both must agree on having a value before the comparison below may read the expected one.
        ASSERT_EQ(path.has_value(), c.expected.has_value());
        if (path) {
            EXPECT_EQ(*path, folder + *c.expected);
        }
    }

    QLineEdit edit;
    CaptureKeywordValidator validator;
    edit.setValidator(&validator);
    edit.setMaxLength(kCaptureKeywordMaxLength);
    // The keys arrive one by one, so a forbidden character is dropped by itself and the letters
    // around it stay.
    QTest::keyClicks(&edit, QStringLiteral("a,b:c/d*e\\f<g>h?i|j\"k"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcdefghijk"));
}

TEST(CaptureNaming, TheDefaultNameLiesInTheCaptureFolder) {
    // The temporary folder exists but "Frame" inside it does not, which gives the check for its
    // creation a meaning.
    const QString captures = QString::fromStdString(testing_support::MakeTempDir("stills").string()) + "/Frame/";
    ASSERT_TRUE(WriteEnvironmentValue(QStringLiteral("CapturePath"), captures));
    // Channels count from 0 in the call and from 1 in the name, so 2 becomes "3"; 255 stands for
    // the quad picture, "Q". A channel of 4 fits neither and yields an empty path, as the last
    // line expects.
    for (const auto& [channel, text] : {std::pair{2, "3"}, std::pair{255, "Q"}}) {
        const QString path = MakeDefaultCapturePath(QStringLiteral("Shop/2"), channel);
        ASSERT_TRUE(path.startsWith(captures)) << path.toStdString();
        EXPECT_TRUE(QFileInfo(captures).isDir());  // made on first use
        const auto name = dvr::ParseMediaFileName(QFileInfo(path).fileName().toStdString());
        ASSERT_TRUE(name);
        // The slash in the DVR's name would start a subfolder, so it arrives as an underscore.
        EXPECT_EQ(name->dvrName, "Shop_2");
        EXPECT_EQ(name->channel, text);
        EXPECT_EQ(name->keyword, "");
        EXPECT_EQ(name->extension, ".jpg");
        EXPECT_TRUE(name->time.IsValid());
    }
    EXPECT_TRUE(MakeDefaultCapturePath(QStringLiteral("Shop"), 4).isEmpty());
}

// --- Failures -------------------------------------------------------------------------------

TEST_F(CaptureDialog, FailuresKeepTheDialogOpenAndWriteNothing) {
    // Becomes an ordinary file further down. A path that runs through a file cannot be created
    // whatever rights the user has, so the write fails on any account.
    const QString blocker = folder + QStringLiteral("/not-a-folder");
    struct Case {
        const char* name;
        // The defaults describe a capture that would succeed, so a case names just the condition
        // it breaks and the messages it expects.
        std::optional<std::uint64_t> free = 1000 * kMiB;
        std::optional<QString> mark = std::nullopt;  // checks "Insert WaterMark" with this mark file
        QString path = {};            // instead of the default name
        QImage picture = Solid(352, 240, kRed);
        QStringList messages;         // "*": the JPEG library's own report
    };
    const Case cases[] = {
        {.name = "50 MiB and a byte free", .free = 50 * kMiB + 1, .messages = {"Capture Failed!! HDD Full!!"}},
        {.name = "free space unknown", .free = std::nullopt, .messages = {"Capture Failed!! HDD Full!!"}},
        {.name = "mark file missing",
         .mark = folder + QStringLiteral("/none.raw"),
         .messages = {"The Watermark file name or path is not valid."}},
        {.name = "mark file refused",
         .mark = WriteMarkFile("short.raw", QByteArray(599, '\xFF')),
         .messages = {"The Watermark file you have selected is incompatible."}},
        {.name = "folder cannot be written",
         .path = blocker + QStringLiteral("/Shop,20061120093000,1,.jpg"),
         .messages = {"Capture Failed!! The image could not be saved."}},
        {.name = "picture too large for the capture buffer",
         .picture = Noise(720, 480),
         .messages = {"*", "Capture Failed!! The image could not be saved."}},
    };
    {
        QFile file(blocker);  // a file where the capture folder should be
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One byte over 50 MiB still counts as full, while the next test saves with 51 MiB.
        freeBytes = c.free;
        if (c.mark) {
            ASSERT_TRUE(WriteEnvironmentValue(QStringLiteral("WaterMark"), *c.mark));
        }
        auto dialog = Make();
        dialog->SetFrameInfo(false, c.path.isEmpty() ? defaultPath : c.path, FrameHeader(0));
        dialog->SetCaptureSource(1, c.picture, c.picture.width(), c.picture.height());
        dialog->show();
        // A mark path written by an earlier case stays in the settings; leaving the box unchecked
        // keeps it out of the cases that are not about marks.
        dialog->WatermarkCheck()->setChecked(c.mark.has_value());
        platform::MessageInterceptor messages;
        dialog->OnSave();
        const auto requests = messages.Requests();
        // Must hold before the loop, which indexes the requests by the expected messages. Full
        // requests are taken instead of their texts because the JPEG library's report is
        // recognised by its title.
        ASSERT_EQ(requests.size(), static_cast<std::size_t>(c.messages.size()));
        for (int i = 0; i < c.messages.size(); ++i) {
            if (c.messages[i] == "*") {
                EXPECT_EQ(requests[i].title, QStringLiteral("JPEG Fatal Error"));
            } else {
                EXPECT_EQ(requests[i].text, c.messages[i]);
            }
        }
        EXPECT_TRUE(dialog->isVisible());
        // The blocking file is the sole entry, so neither an output nor a half-written temporary
        // file was left behind.
        EXPECT_EQ(FilesIn(folder), QStringList{"not-a-folder"});
    }
}

TEST_F(CaptureDialog, FiftyOneMiBAreEnoughAndTheOutputFolderIsAsked) {
    freeBytes = 51 * kMiB;
    auto dialog = SingleCapture(0);
    platform::MessageInterceptor messages;
    dialog->OnSave();
    EXPECT_EQ(messages.Texts(), QStringList{"The image has been saved!!"});
    // The folder of the output file is asked, not the working directory or the file itself.
    EXPECT_EQ(queriedFolder, folder);

    // A folder not made yet: its nearest existing parent is asked.
    auto later = Make();
    later->SetFrameInfo(false, folder + QStringLiteral("/new/deeper/x.jpg"), FrameHeader(0));
    EXPECT_TRUE(later->HasFreeSpace());
    EXPECT_EQ(queriedFolder, folder);
}

TEST_F(CaptureDialog, AWriteThatFailsLeavesTheEarlierFileAsItWas) {
    {
        QFile earlier(defaultPath);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier capture");
    }
    auto dialog = SingleCapture(2);
    // Files may not grow beyond 1000 bytes: the write fails half way, for real.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Just the soft limit is lowered; an ordinary process may raise that again up to the hard
    // limit, which the restore below depends on. Since SIGXFSZ is ignored, a write past the limit
    // returns an error instead of ending the process.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    platform::MessageInterceptor messages;
    dialog->OnSave();
    // The limit is lifted before the signal handler returns and before the results are checked, so
    // that neither the test program's own output nor later tests run into it.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(messages.Texts(), QStringList{"Capture Failed!! The image could not be saved."});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(ReadAll(defaultPath), QByteArray("an earlier capture"));
    // The earlier capture is the one file in the folder, so the part that was written before the
    // failure is gone.
    EXPECT_EQ(FilesIn(folder).size(), 1);
}

// --- Watermark ------------------------------------------------------------------------------

TEST_F(CaptureDialog, AWatermarkedCaptureCarriesTheMarkAndItsTrailer) {
    watermark::Mark mark{};
    QByteArray markFile(watermark::kMarkFileSize, '\0');
    for (int row = 0; row < watermark::kMarkRows; ++row)
        for (int column = 0; column < watermark::kMarkColumns; ++column) {
            // A diagonal pattern: row 1, column 2 is set because 1 + 2 divides by 3, and the next
            // row sets column 1 instead. A mark read with rows or columns shifted by one would not
            // match. The file holds one byte for each cell, row after row, 0xFF for set and 0 for
            // clear.
            mark[row][column] = (row + column) % 3 == 0;
            markFile[row * watermark::kMarkColumns + column] = mark[row][column] ? '\xFF' : '\0';
        }
    ASSERT_TRUE(WriteEnvironmentValue(QStringLiteral("WaterMark"), WriteMarkFile("pattern.raw", markFile)));

    auto dialog = Make();
    dialog->SetFrameInfo(false, defaultPath, FrameHeader(1));
    dialog->SetCaptureSource(2, Textured(352, 240), 352, 240);
    dialog->show();
    dialog->WatermarkCheck()->setChecked(true);
    const SavedCapture saved = SaveAndRead(*dialog);
    const CaptureFile& capture = saved.capture;
    ASSERT_EQ(capture.error, CaptureError::None);
    std::vector<std::uint8_t> expected = {0, 0x02};
    const auto record = RecordBytes(1);
    expected.insert(expected.end(), record.begin(), record.end());
    EXPECT_EQ(saved.trailer, expected);

    CJpegCoefCodec codec;
    ASSERT_TRUE(codec.Decode(capture.jpeg.data(), capture.jpeg.size()));
    ASSERT_EQ(codec.GetWidth(), 352);
    const std::vector<std::uint8_t> scores =
        watermark::ScoreBlockPairs({codec.GetLuminancePlane(), codec.GetPlaneSize()}, 352, 240);
    const int columns = 352 / 8;
    // The first half of the scores is judged, one score for each pair of blocks.
    const int pairs = static_cast<int>(scores.size()) / 2;
    int judged = 0;
    for (int block = 0; block < pairs; ++block) {
        if (scores[block] == watermark::kNoScore)
            continue;
        ++judged;
        // The mark repeats across the picture. At 352 pixels there are 44 blocks in a row, so
        // block 100 lies in block row 2, column 12, and is compared with that cell of the mark
        // after both are wrapped to its size.
        const int bit = mark[(block / columns) % watermark::kMarkRows][(block % columns) % watermark::kMarkColumns];
        ASSERT_EQ(scores[block], bit ? 255 : 0) << "block " << block;
    }
    // Blocks without a score are skipped above, so without this count a picture that yielded no
    // scores at all would pass.
    EXPECT_GT(judged, pairs / 2);
}

// --- Printing -------------------------------------------------------------------------------

TEST_F(CaptureDialog, WithoutAPrinterNothingIsPrinted) {
    auto dialog = SingleCapture(0);
    platform::MessageInterceptor messages;
    // The fixture's pdfPath is still empty, so the dialog is given no printer.
    QTest::mouseClick(dialog->Skin()->ButtonById(761), Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), QStringList{"Please check printer connection."});
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(CaptureDialog, PrintsThePicturesCaptionsAndTheDvrOnOnePage) {
    // The places on the page. Two small pictures stand side by side with a gap of 10 (10 + 1600 +
    // 10 = 1620), and the second row starts 160 below the end of the first (480 + 1200 + 160 =
    // 1840). Each caption begins 150 above its picture: 330 for 480 and 1690 for 1840.
    const QRectF large(10, 480, 3200, 2400);
    const std::array<QRectF, 4> small = {QRectF(10, 480, 1600, 1200), QRectF(1620, 480, 1600, 1200),
                                         QRectF(10, 1840, 1600, 1200), QRectF(1620, 1840, 1600, 1200)};
    const std::array<QPointF, 4> captionAt = {QPointF(10, 330), QPointF(1620, 330), QPointF(10, 1690),
                                              QPointF(1620, 1690)};
    struct Picture {
        QRectF target;
        // The size after cropping. Ten pixels go from each side, so 352 x 240 prints as 332 x 220
        // and a quarter of a quad picture, 360 x 240, as 340 x 220.
        QSize pixels;
        // Left without a value for the whole quad picture, whose middle is the point where the
        // four colours meet.
        std::optional<QColor> colour;  // of its middle pixel
    };
    struct Case {
        const char* name;
        const CaptureDialogVariant* variant;
        // With one bit set, that channel is printed large. Mask 11 lacks bit 2, yet its case
        // expects Camera 3 as well: once several channels are captured, the four slots are printed
        // whatever the mask leaves out.
        unsigned mask;
        bool quadPicture;
        std::vector<std::pair<QPointF, QString>> captions;
        std::vector<Picture> pictures;
    };
    const Case cases[] = {
        {"quad picture", &CaptureDialogVariant::Monitor(), 15, true, {{captionAt[0], "Camera 1"}},
         {{large, {720, 480}, std::nullopt}}},
        {"four pictures",
         &CaptureDialogVariant::Monitor(),
         11,
         false,
         {{captionAt[0], "Camera 1"}, {captionAt[1], "Camera 2"}, {captionAt[2], "Camera 3"}, {captionAt[3], "Camera 4"}},
         {{small[0], {352, 240}, kRed}, {small[1], {352, 240}, kGreen}, {small[2], {352, 240}, kBlue},
          {small[3], {352, 240}, kYellow}}},
        // Channel 3: its own caption and picture, never the first slot's; less a 10-pixel border.
        {"channel 3", &CaptureDialogVariant::Monitor(), 4, false, {{captionAt[0], "Camera 3"}},
         {{large, {332, 220}, kBlue}}},
        // Channel 3 of a quad stream: the bottom-left quarter less its border.
        {"channel 3 of a quad picture", &CaptureDialogVariant::Monitor(), 4, true, {{captionAt[0], "Camera 3"}},
         {{large, {340, 220}, kBlue}}},
        // The multi-viewer's one picture, showing channel 2 of a quad stream.
        {"viewer", &CaptureDialogVariant::Viewer(), 2, true, {{captionAt[0], "Camera 1"}}, {{large, {340, 220}, kGreen}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skin_test::ScopedResources resources(skin_test::LoadLibrary(
            c.variant == &CaptureDialogVariant::Viewer() ? "Brenlo_4CH_LangEng.DLL" : "TAVO_4CH_LangEng.DLL"));
        pdfPath = folder + QStringLiteral("/%1.pdf").arg(QString::fromLatin1(c.name).replace(' ', '-'));
        auto dialog = Make(*c.variant);
        dialog->SetFrameInfo(c.quadPicture, defaultPath, FrameHeader(0));
        const int slotCount = c.variant->onePicture ? 1 : 4;
        for (int n = 0; n < slotCount; ++n) {
            // A quad stream puts the same four-coloured picture in each slot, so the printed
            // colour tells which quarter was cut out. Otherwise each slot has a single colour and
            // the printed one tells which slot was used.
            const QImage picture =
                c.quadPicture ? Quarters(720, 480, kChannelColours) : Solid(352, 240, kChannelColours[n]);
            const Dib dib = DibOf(picture);
            dialog->SetChannelBitmapInfo(n, dib.header);
            dialog->SetChannelBits(n, dib.bits);
            dialog->SetCaption(n, QStringLiteral("Camera %1").arg(n + 1));
        }
        dialog->SetCaptureSource(c.mask, ChannelPictures(352, 240), 352, 240);
        dialog->SetDvrName(QStringLiteral("Shop"));
        dialog->SetDvrAddress(QStringLiteral("192.168.0.10"));

        platform::MessageInterceptor messages;
        dialog->OnPrint();
        EXPECT_EQ(messages.Texts(), QStringList{"Printing completed."});

        const pdf_test::PdfPages page = pdf_test::ReadPdf(ReadAll(pdfPath));
        ASSERT_TRUE(page.ok);
        EXPECT_EQ(page.pageCount, 1);
        // Checked before the loop, which relies on the page's pictures coming in the same order as
        // the expected ones.
        ASSERT_EQ(page.images.size(), c.pictures.size());
        for (std::size_t i = 0; i < c.pictures.size(); ++i) {
            const auto& image = page.images[i];
            const QRectF t = image.target;
            EXPECT_NEAR(t.x(), c.pictures[i].target.x(), 0.5) << i;
            EXPECT_NEAR(t.y(), c.pictures[i].target.y(), 0.5) << i;
            EXPECT_NEAR(t.width(), c.pictures[i].target.width(), 0.5) << i;
            EXPECT_NEAR(t.height(), c.pictures[i].target.height(), 0.5) << i;
            EXPECT_EQ(QSize(image.width, image.height), c.pictures[i].pixels) << i;
            if (c.pictures[i].colour) {
                EXPECT_TRUE(Near(image.middle, *c.pictures[i].colour, 20)) << i;
            }
        }
        // The ASSERT inside leaves the lambda and not the test, so after a missing line the others
        // are still looked up. The PDF gives the baseline while the layout gives the top of the
        // line, hence the band of 150: for a caption at 330 it ends at 480, where the picture
        // begins.
        auto expectLine = [&page](const QString& text, const QPointF& top) {
            const pdf_test::PlacedText* line = page.FindText(text);
            ASSERT_TRUE(line) << text.toStdString();
            EXPECT_NEAR(line->origin.x(), top.x(), 1.0) << text.toStdString();
            // The baseline lies inside the band between the line's top and what follows.
            EXPECT_GT(line->origin.y(), top.y()) << text.toStdString();
            EXPECT_LT(line->origin.y(), top.y() + 150) << text.toStdString();
        };
        for (const auto& [at, text] : c.captions)
            expectLine(text, at);
        // Both lines lie below either arrangement, since the large picture ends at 2880 and the
        // lower small ones at 3040.
        expectLine(QStringLiteral("DVR Name : Shop"), QPointF(10, 3150));
        expectLine(QStringLiteral("DVR Address : 192.168.0.10"), QPointF(10, 3300));
        // Captions plus the two DVR lines account for the whole text, so a caption of a slot that
        // is not printed would be noticed.
        EXPECT_EQ(page.texts.size(), c.captions.size() + 2);
    }
}

// --- The three programs' dialogs ------------------------------------------------------------

TEST_F(CaptureDialog, EachProgramHasItsOwnIdsSkinAndTexts) {
    struct Case {
        const CaptureDialogVariant* variant;
        const char* program;
        int templateId;
        QString checkText;
    };
    const Case cases[] = {
        {&CaptureDialogVariant::Monitor(), "TAVO_4CH", 342, "Insert WaterMark"},
        {&CaptureDialogVariant::Player(), "Zelpo_4CH", 408, "Insert WaterMark"},
        {&CaptureDialogVariant::Viewer(), "Brenlo_4CH", 283, "Insert WaterMark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const auto& v = *c.variant;
        const skin::SkinWindow* window = v.table.FindWindow("capture");
        ASSERT_TRUE(window);
        EXPECT_EQ(window->background, v.background);
        EXPECT_EQ(window->firstRow, v.firstRow);
        EXPECT_EQ(window->rowCount, 3);
        // The variant and the skin table describe the same three buttons separately. Save, Print
        // and Close must be three consecutive rows in this order, or a button would be drawn with
        // another one's picture and place.
        EXPECT_EQ(v.table.rows[v.firstRow].controlId, v.saveButton);
        EXPECT_EQ(v.table.rows[v.firstRow + 1].controlId, v.printButton);
        EXPECT_EQ(v.table.rows[v.firstRow + 2].controlId, v.closeButton);
        EXPECT_EQ(v.dialogTemplate, c.templateId);

        auto library = skin_test::LoadLibrary(QStringLiteral("%1_LangEng.DLL").arg(c.program));
        ASSERT_TRUE(library);
        // Looks up each message the variant can show, since an id missing from the library would
        // not show until that particular message was needed.
        for (int id : {v.hddFullMessage, v.markPathMessage, v.markRefusedMessage, v.savedMessage, v.noPrinterMessage,
                       v.printedMessage, v.saveFailedMessage})
            EXPECT_TRUE(library->String(id).has_value()) << id;
        EXPECT_EQ(*library->String(v.savedMessage),
                  c.variant == &CaptureDialogVariant::Player() ? "The image has been saved." : "The image has been saved!!");

        skin_test::ScopedResources resources(library);
        auto dialog = Make(v);
        dialog->SetFrameInfo(false, defaultPath, FrameHeader(1));
        dialog->SetCaptureSource(2, Solid(352, 240, kGreen), 352, 240);
        // Brings the controls into being without showing the dialog, so their places can be read
        // first.
        dialog->EnsureInitialised();
        EXPECT_EQ(dialog->size(), QSize(550, 295));
        EXPECT_EQ(dialog->Control(v.panes[0])->geometry(), QRect(12, 43, 320, 240));
        EXPECT_EQ(dialog->Control(v.keywordEdit)->geometry(), QRect(360, 213, 150, 20));
        EXPECT_EQ(dialog->Control(v.groupBox)->geometry(), QRect(340, 103, 190, 75));
        EXPECT_EQ(dialog->WatermarkCheck()->text(), c.checkText);
        EXPECT_EQ(dialog->WatermarkCheck()->geometry(), QRect(350, 43, 190, 20));
        EXPECT_EQ(dialog->FileNameChoice(), 0);
        for (int id : {v.saveButton, v.printButton, v.closeButton})
            EXPECT_TRUE(dialog->Skin()->ButtonById(id)) << id;

        dialog->show();
        QTest::mouseClick(dialog->Skin()->ButtonById(v.closeButton), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        // Closing ends as Rejected, whereas a successful save ends as Accepted, so a caller can
        // tell the two apart.
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
}

TEST_F(CaptureDialog, Screenshots) {
    struct Shot {
        const char* program;
        const char* language;
        const CaptureDialogVariant* variant;
        unsigned mask;
        const char* keyword;
    };
    const Shot shots[] = {
        {"TAVO_4CH", "Eng", &CaptureDialogVariant::Monitor(), 13, "lobby"},
        {"TAVO_4CH", "German", &CaptureDialogVariant::Monitor(), 4, "Tor"},
        {"Brenlo_4CH", "Kor", &CaptureDialogVariant::Viewer(), 2, ""},
    };
    // There is no expectation on the look here; the images are for a person to compare. Mask 13
    // gives the quad view with the watermark box checked, the other two a single channel with it
    // clear, and the resources are switched before each dialog is made.
    for (const Shot& s : shots) {
        skin_test::ScopedResources resources(
            skin_test::LoadLibrary(QStringLiteral("%1_Lang%2.DLL").arg(s.program, s.language)));
        auto dialog = Make(*s.variant);
        dialog->SetFrameInfo(false, defaultPath, FrameHeader(0));
        const std::array<QImage, 4> sources = {Scene(352, 240, 0), Scene(352, 240, 1), Scene(352, 240, 2),
                                               Scene(352, 240, 3)};
        dialog->SetCaptureSource(s.mask, sources, 352, 240);
        dialog->show();
        dialog->WatermarkCheck()->setChecked(s.mask == 13);
        dialog->KeywordEdit()->setText(QString::fromLatin1(s.keyword));
        skin_test::SaveScreenshot(skin_test::Render(*dialog),
                                  QStringLiteral("capture-%1-%2").arg(s.program, s.language));
    }
}
