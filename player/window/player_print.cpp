/*
 * Scales pictures into given rectangles, either in a fresh image or on the single page the capture
 * dialog prints. The dialog's setters store up to four pictures and captions, the file name and
 * the channel choice, and the print handler only reads them, so they have to be set before the
 * button is clicked. The ending of the file name selects the still or the video layout, and the
 * channel choice then decides between one large picture and four small ones. Whole pictures,
 * quarters and trimmed borders are all worked out as source rectangles, so the stored pictures are
 * never changed.
 */
#include "player/window/player_print.h"

#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPrinter>

namespace player {

namespace {

constexpr int kBorder = 10;
constexpr int kNoPrinterMessage = 2007;
constexpr int kPrintedMessage = 2017;
constexpr int kPrintButton = 136;
constexpr int kTextHeight = 80;  // device units at 600 dpi: about 10 points
constexpr int kTextBand = 120;

// Page positions are in device units, so the printer's resolution fixes their size on paper.
const QRect kSinglePicture(10, 480, 3200, 2400);
const QPoint kSingleCaption(10, 330);
// Two columns of 1600 with a gap of 10, and two rows. The upper pictures end at 1680, the lower
// captions take 1690 to 1810, and the lower pictures start at 1840; changing one of these means
// checking the others.
const std::array<QRect, 4> kQuadPictures = {QRect(10, 480, 1600, 1200), QRect(1620, 480, 1600, 1200),
                                            QRect(10, 1840, 1600, 1200), QRect(1620, 1840, 1600, 1200)};
const std::array<QPoint, 4> kQuadCaptions = {QPoint(10, 330), QPoint(1620, 330), QPoint(10, 1690), QPoint(1620, 1690)};
// Built from two corner points, not from a size. It starts below the lower quad pictures, which
// end at 3040.
const QRect kFooter(QPoint(10, 3150), QPoint(5000, 4000));

// Bit 0 of the quarter picks the column and bit 1 the row. The right and bottom quarters take the
// odd pixel: quarter 3 of a 705 x 481 picture starts at 352, 240 and measures 353 x 241.
QRect QuarterOf(const QImage& picture, int quarter) {
    const int halfWidth = picture.width() / 2;
    const int halfHeight = picture.height() / 2;
    const int left = (quarter & 1) ? halfWidth : 0;
    const int top = (quarter & 2) ? halfHeight : 0;
    return QRect(left, top, (quarter & 1) ? picture.width() - halfWidth : halfWidth,
                 (quarter & 2) ? picture.height() - halfHeight : halfHeight);
}

// Trims 10 pixels from each side, so 640 x 480 becomes 620 x 460. A picture 20 pixels or less
// across ends up empty, which DrawSource skips.
QRect LessBorder(const QRect& source) { return source.adjusted(kBorder, kBorder, -kBorder, -kBorder); }

void DrawSource(QPainter& painter, const QRect& target, const QImage& picture, const QRect& source) {
    if (picture.isNull() || source.isEmpty())
        return;
    painter.drawImage(target, picture, source);
}

}  // namespace

void DrawQuadrant(QPainter& painter, const QRect& target, const QImage& picture, int quarter, bool quad, int mode) {
    if (picture.isNull())
        return;
    QRect source = picture.rect();
    // Mode 2 comes first: it draws the whole picture less its border even when quad is set.
    // Otherwise a quarter is cut only for 0 to 3, and any other number draws the full picture.
    if (mode == 2)
        source = LessBorder(source);
    else if (quad && quarter >= 0 && quarter < 4)
        source = QuarterOf(picture, quarter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    DrawSource(painter, target, picture, source);
}

QImage QuadrantImage(const QImage& picture, const QSize& size, int quarter, bool quad, int mode) {
    QImage out(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels. The fill also means that a null picture gives a plain
    // black image.
    out.fill(Qt::black);
    QPainter painter(&out);
    DrawQuadrant(painter, out.rect(), picture, quarter, quad, mode);
    return out;
}

CPlayerCaptureDlg::CPlayerCaptureDlg(QWidget* parent, media::CaptureDialogServices services)
    : CCaptureDlg(media::CaptureDialogVariant::Player(), parent, services), printServices_(services) {
    // With the fallback filled in here, OnPlayerPrint can call the function without testing for an
    // empty one.
    if (!printServices_.defaultPrinter)
        printServices_.defaultPrinter = media::SystemDefaultPrinter;
}

void CPlayerCaptureDlg::OnInitDialog() {
    CCaptureDlg::OnInitDialog();
    // The Print button prints the player's page.
    if (auto* print = Skin()->ButtonById(kPrintButton)) {
        // The base dialog's setup runs first, then its connections from this button to the dialog
        // are removed; otherwise one click could run two print handlers.
        disconnect(print, &QAbstractButton::clicked, this, nullptr);
        connect(print, &QAbstractButton::clicked, this, &CPlayerCaptureDlg::OnPlayerPrint);
    }
}

void CPlayerCaptureDlg::SetPrintPicture(int slot, const QImage& picture) {
    if (slot >= 0 && slot < 4)
        printPictures_[static_cast<std::size_t>(slot)] = picture;
}

void CPlayerCaptureDlg::SetPrintCaption(int slot, const QString& caption) {
    if (slot >= 0 && slot < 4)
        printCaptions_[static_cast<std::size_t>(slot)] = caption;
    // The page keeps its own copy of the caption, while the base dialog is given the same text for
    // whatever slot was passed.
    SetCaption(slot, caption);
}

void CPlayerCaptureDlg::SetFileName(const QString& fileName) {
    // This name is printed in the footer, and its ending also decides how OnPlayerPrint lays out
    // the page.
    fileName_ = fileName;
    SetDvrAddress(fileName);
}

// A channel equal to media::kQuadCaptureIndex asks for the four-channel page. The flag says that
// one picture holds all four channels as quarters.
void CPlayerCaptureDlg::SetPrintSource(int channel, bool quadPicture) {
    printChannel_ = channel;
    printQuadPicture_ = quadPicture;
}

void CPlayerCaptureDlg::OnPlayerPrint() {
    std::unique_ptr<QPrinter> printer = printServices_.defaultPrinter();
    if (!printer) {
        platform::ShowMessage(platform::LoadString(kNoPrinterMessage));
        return;
    }
    printer->setDocName(QString());
    // Set before painting begins, because the layout constants are counted in units of this
    // resolution.
    printer->setResolution(media::kPrintResolution);
    QPainter painter;
    if (!painter.begin(printer.get()))
        return;  // the document could not be started: nothing printed, nothing said
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("NanumGothic")});
    // A pixel size keeps the text in the same units as the caption bands: 80 high in a band of
    // 120.
    font.setPixelSize(kTextHeight);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Exact and case-sensitive: "JPG" prints as a video frame.
    if (fileName_.endsWith(QLatin1String("xsr")) || fileName_.endsWith(QLatin1String("jpg")))
        PrintStillImage(painter);
    else
        PrintVideoFrame(painter);
    DrawFooter(painter);
    // The page is finished before the message box appears, so printing does not wait for the user
    // to close it.
    painter.end();
    platform::ShowMessage(platform::LoadString(kPrintedMessage));
}

void CPlayerCaptureDlg::Caption(QPainter& painter, const QPoint& at, int width, const QString& text) {
    painter.drawText(QRect(at, QSize(width, kTextBand)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void CPlayerCaptureDlg::PrintVideoFrame(QPainter& painter) {
    const QImage& first = printPictures_[0];
    if (printChannel_ == media::kQuadCaptureIndex) {
        // One picture with all channels is printed whole in the large frame; separate pictures
        // each get their own quarter of the page, and empty slots leave only their caption.
        if (printQuadPicture_) {
            Caption(painter, kSingleCaption, kSinglePicture.width(), printCaptions_[0]);
            DrawSource(painter, kSinglePicture, first, first.rect());
        } else {
            for (std::size_t n = 0; n < 4; ++n) {
                Caption(painter, kQuadCaptions[n], kQuadPictures[n].width(), printCaptions_[n]);
                DrawSource(painter, kQuadPictures[n], printPictures_[n], printPictures_[n].rect());
            }
        }
        return;
    }
    // A single channel's caption and picture are always those of slot 1.
    Caption(painter, kSingleCaption, kSinglePicture.width(), printCaptions_[0]);
    // Channel 3 of a 704 x 480 quad picture is the quarter at 352, 240 of 352 x 240; less its
    // border, the part at 362, 250 of 332 x 220 is printed.
    const QRect source = printQuadPicture_ && printChannel_ >= 0 && printChannel_ < 4
                             ? LessBorder(QuarterOf(first, printChannel_))
                             : LessBorder(first.rect());
    DrawSource(painter, kSinglePicture, first, source);
}

void CPlayerCaptureDlg::PrintStillImage(QPainter& painter) {
    const QImage& first = printPictures_[0];
    if (printChannel_ == media::kQuadCaptureIndex) {
        if (printQuadPicture_) {
            Caption(painter, kSingleCaption, kSinglePicture.width(), printCaptions_[0]);
            DrawSource(painter, kSinglePicture, first, first.rect());
            return;
        }
        // Unlike a still set, whose slots are printed whole, a "jpg" capture has quarter n cut
        // from the picture in slot n.
        const bool capture = fileName_.endsWith(QLatin1String("jpg"));
        for (std::size_t n = 0; n < 4; ++n) {
            const QImage& picture = printPictures_[n];
            Caption(painter, kQuadCaptions[n], kQuadPictures[n].width(), printCaptions_[n]);
            // A quad capture holds every channel as a quarter of each slot's picture.
            const QRect source = capture ? LessBorder(QuarterOf(picture, static_cast<int>(n))) : picture.rect();
            DrawSource(painter, kQuadPictures[n], picture, source);
        }
        return;
    }
    // The caption comes from the channel's own slot, though the picture is that of the first slot.
    // A channel outside 0 to 3 uses caption 0.
    const std::size_t channel = printChannel_ >= 0 && printChannel_ < 4 ? static_cast<std::size_t>(printChannel_) : 0;
    Caption(painter, kSingleCaption, kSinglePicture.width(), printCaptions_[channel]);
    const QRect source = printQuadPicture_ ? LessBorder(QuarterOf(first, printChannel_)) : LessBorder(first.rect());
    DrawSource(painter, kSinglePicture, first, source);
}

void CPlayerCaptureDlg::DrawFooter(QPainter& painter) {
    // TextWrapAnywhere lets a long path without spaces break inside a word and go on in the next
    // line.
    painter.drawText(kFooter, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere,
                     QStringLiteral("File Name : %1").arg(fileName_));
}

}  // namespace player
