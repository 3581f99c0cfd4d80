/*
 * Turns captured pictures into a JPEG file or a printed page, with a preview in up to four panes.
 * The caller supplies paths, frame headers, sources and print bits; the mask given to
 * SetCaptureSource decides between one channel and a four-way layout. Saving checks disk space,
 * settles the name, composes sources_ into one image, encodes it into the shared jpegBuffer_, may
 * embed a watermark, and writes it with a trailer of channel mask and time records. Printing takes
 * another route and draws the bitmaps held in printSlots_. Saving needs the controls that
 * OnInitDialog creates.
 */
#include "media/still/capture_dlg.h"

#include "media/app/disk_space.h"
#include "media/app/recording_rules.h"
#include "media/app/registry_setting.h"
#include "media/skin/skin_resources.h"
#include "media/skin/skin_style.h"
#include "media/still/watermark_jpeg.h"
#include "dvr/media_file_name.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>

#include <chrono>
#include <cstdlib>

namespace media {

namespace {

// Sides of the composed pictures.
constexpr int kNarrowWidth = 352;    // for sources up to 360 pixels wide
constexpr int kNarrowSourceMax = 360;
constexpr int kWideWidth = 720;
constexpr int kQuadWidth = 720;
constexpr int kQuadHeight = 480;
// A capture taller than this is no DVR picture; refused rather than allocated.
constexpr int kMaxCaptureHeight = 2048;
// Pictures are printed and the "no video" picture is drawn without this border.
constexpr int kBorder = 10;
// Printed text: its height and the band above a picture it is written in, device units.
constexpr int kPrintTextHeight = 80;
constexpr int kPrintTextBand = 150;
constexpr int kPrintFooterWidth = 4800;

// Where a page puts one large picture or four small ones, in device units.
const QRect kSinglePicture(10, 480, 3200, 2400);
const std::array<QRect, kCaptureChannels> kQuadPictures = {QRect(10, 480, 1600, 1200), QRect(1620, 480, 1600, 1200),
                                                           QRect(10, 1840, 1600, 1200),
                                                           QRect(1620, 1840, 1600, 1200)};
// A caption starts one text band above its picture: 480 - 150 = 330 for the upper row and 1840 -
// 150 = 1690 for the lower. The upper pictures end at 1680, so moving a picture means moving its
// caption too.
const std::array<QPoint, kCaptureChannels> kQuadCaptions = {QPoint(10, 330), QPoint(1620, 330), QPoint(10, 1690),
                                                            QPoint(1620, 1690)};
const QPoint kSingleCaption(10, 330);
// The footer starts below the lowest picture edge, 1840 + 1200 = 3040, and its two lines are one
// text band of 150 apart.
const QPoint kDvrNameAt(10, 3150);
const QPoint kDvrAddressAt(10, 3300);

// The check box takes the look of the skin's radio buttons.
const char kCheckBoxStyle[] = R"(
QCheckBox::indicator { width: 12px; height: 12px; border: 1px solid #8a96a3; border-radius: 2px; background: #ffffff; }
QCheckBox::indicator:checked { border-color: #c96c00; background: #f78e00; }
)";

// Stores the numeric id as the object name, which is the key Control() searches by. Ids must
// therefore stay unique within the dialog.
template <typename Widget>
Widget* Named(Widget* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

std::filesystem::path FileSystemPath(const QString& path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

QString FromFileSystem(const std::filesystem::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.string())); }

// The nearest folder of `path` that exists: a capture folder may not be made yet.
QString ExistingFolderOf(const QString& path) {
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        // The root folder is its own parent, so this test ends the climb. If only /data exists,
        // /data/dvr/a.jpg starts at /data/dvr and yields /data, which the free space query can
        // then be asked about.
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

// Draws `source` (clipped to the picture) stretched over `target`, pixel by pixel as the
// preview and the capture want it; nothing for an empty picture or source.
void DrawStretched(QPainter& painter, const QRect& target, const QImage& picture, const QRect& source) {
    // Clipping shrinks the source but not the target. A requested 720 x 480 over a 352 x 240
    // picture becomes the whole 352 x 240, stretched over the full target, rather than filling
    // just a corner of it.
    const QRect clipped = source & picture.rect();
    if (picture.isNull() || clipped.isEmpty() || target.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, picture, clipped);
    painter.restore();
}

QRect WithoutBorder(const QRect& area) { return area.adjusted(kBorder, kBorder, -kBorder, -kBorder); }

std::optional<QString> DefaultChooseFile(QWidget* parent, const QString& startPath) {
    QFileDialog dialog(parent, QString(), startPath, QStringLiteral("JPEG Files (*.jpg)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    // Cancelling gives no value, which OnSelectedFileName tells apart from a chosen path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

// The keyword put before the extension of a name that is not in the suite's layout.
std::optional<QString> InsertBeforeExtension(const QString& path, const QString& keyword) {
    const QString safe = QString::fromStdString(dvr::SanitizeNameField(keyword.toStdString()));
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot is searched in the file name alone, so a dot in a folder name does not count. For
    // /tmp/shot.jpg the index is 13 - 8 + 4 = 9, just before ".jpg"; a name without a dot gets the
    // keyword at its end.
    const qsizetype at = path.size() - name.size() + (dot < 0 ? name.size() : dot);
    QString result = path;
    result.insert(at, safe);
    // The limit counts encoded bytes, not characters: in UTF-8 one Hangul letter takes three. A
    // longer name is refused here rather than when the file is opened.
    if (QFile::encodeName(QFileInfo(result).fileName()).size() > 255)
        return std::nullopt;
    return result;
}

}  // namespace

// --- Variants ---------------------------------------------------------------------------

const CaptureDialogVariant& CaptureDialogVariant::Monitor() {
    // The values are matched to the members by position, so they must follow the declaration order
    // of the struct; a member added in the middle shifts all later ids. The static is built at the
    // first call, and the returned reference stays valid afterwards.
    static const CaptureDialogVariant variant{skin::MonitorSkinLayout(),
                                              342,
                                              341,
                                              60,
                                              {1037, 1038, 1039, 1040},
                                              1041,
                                              1042,
                                              1043,
                                              1044,
                                              1045,
                                              1046,
                                              760,
                                              761,
                                              762,
                                              420,
                                              false,
                                              false,
                                              2050,
                                              2020,
                                              2019,
                                              2009,
                                              2018,
                                              2025,
                                              2090};
    return variant;
}

const CaptureDialogVariant& CaptureDialogVariant::Player() {
    static const CaptureDialogVariant variant{skin::PlayerSkinLayout(),
                                              408,
                                              407,
                                              32,
                                              {1037, 1038, 1039, 1040},
                                              1041,
                                              1042,
                                              1043,
                                              1033,
                                              1044,
                                              1045,
                                              135,
                                              136,
                                              137,
                                              262,
                                              true,
                                              false,
                                              2028,
                                              2009,
                                              2008,
                                              2003,
                                              2007,
                                              2017,
                                              2090};
    return variant;
}

const CaptureDialogVariant& CaptureDialogVariant::Viewer() {
    static const CaptureDialogVariant variant{skin::ViewerSkinLayout(),
                                              283,
                                              388,
                                              76,
                                              {1061, 1062, 1063, 1064},
                                              1065,
                                              1066,
                                              1067,
                                              1068,
                                              1069,
                                              1070,
                                              180,
                                              181,
                                              182,
                                              0,
                                              false,
                                              true,
                                              1114,
                                              1007,
                                              1006,
                                              1008,
                                              1085,
                                              1087,
                                              1190};
    return variant;
}

// --- Free functions ---------------------------------------------------------------------

std::unique_ptr<QPrinter> SystemDefaultPrinter() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Without a default printer the result is null, which OnPrint answers with a message of its
    // own.
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

QString MakeDefaultCapturePath(const QString& dvrName, int channel) {
    // The file name builder takes the channel as one byte, so a larger number would wrap: 256
    // would become channel 0. Out of range gives an empty path.
    if (channel < 0 || channel > 255)
        return {};
    const QString folder = CapturePath();
    QDir().mkdir(folder);  // one level; an existing folder is no error
    const auto built = dvr::BuildMediaFilePath(FileSystemPath(folder), dvrName.toStdString(),
                                               dvr::LocalFileNameTime(std::chrono::system_clock::now()),
                                               static_cast<std::uint8_t>(channel), {}, dvr::MediaFileKind::Capture);
    return built.ok() ? FromFileSystem(built.path) : QString();
}

std::optional<QString> CapturePathWithKeyword(const QString& defaultPath, const QString& keyword) {
    if (keyword.isEmpty())
        return defaultPath;
    const QString name = QFileInfo(defaultPath).fileName();
    // The folder keeps its trailing separator because the rebuilt name is simply appended to it on
    // return.
    const QString folder = defaultPath.left(defaultPath.size() - name.size());
    const auto parts = dvr::ParseMediaFileName(QFile::encodeName(name).toStdString());
    const auto channel = parts ? dvr::ChannelFromText(parts->channel) : std::nullopt;
    // A name that lacks a part, or whose channel, time or extension does not fit the layout,
    // cannot be rebuilt from fields. It keeps its text and just receives the keyword before the
    // extension.
    if (!parts || !channel || !parts->time.IsValid() || parts->extension != dvr::FileExtension(dvr::MediaFileKind::Capture))
        return InsertBeforeExtension(defaultPath, keyword);
    // Built again from its fields, so the keyword is made safe like every other field.
    const auto built = dvr::BuildMediaFilePath({}, parts->dvrName, parts->time, *channel,
                                               parts->keyword + keyword.toStdString(), dvr::MediaFileKind::Capture);
    if (!built.ok())
        return std::nullopt;
    return folder + FromFileSystem(built.path);
}

QValidator::State CaptureKeywordValidator::validate(QString& input, int&) const {
    // The answer is either Invalid or Acceptable, with no intermediate state, so the line edit
    // refuses an offending key at once. Empty input is acceptable and means no keyword.
    if (input.size() > kCaptureKeywordMaxLength)
        return Invalid;
    for (QChar c : input)
        if (!IsKeywordCharacterAllowed(c))
            return Invalid;
    return Acceptable;
}

QImage ImageFromDib(const platform::BitmapInfoHeader& header, std::span<const std::uint8_t> bits) {
    // Only uncompressed 24-bit bitmaps pass. A header of zeros fails on biSize, so a print slot
    // holding one gives a null image and nothing is drawn.
    if (header.biSize < sizeof header || header.biPlanes != 1 || header.biBitCount != 24 || header.biCompression != 0)
        return {};
    const std::int64_t width = header.biWidth;
    // Widened to 64 bits before taking the absolute value, since the lowest 32-bit number has no
    // positive counterpart. The product of both sides then fits as well.
    const std::int64_t height = std::abs(static_cast<std::int64_t>(header.biHeight));
    if (width <= 0 || height <= 0 || static_cast<std::uint64_t>(width * height) > kMaxJpegPixels)
        return {};
    const std::size_t stride = DibRowStride(width, 24);
    // Bitmap rows are padded to four bytes: 353 pixels make 1059 bytes, stored as 1060. Dividing
    // the buffer size by the stride tests for enough rows without a product that could overflow;
    // 254399 bytes hold 239 full rows, so a height of 240 is refused.
    if (stride == 0 || bits.size() / stride < static_cast<std::size_t>(height))
        return {};
    // This image borrows the caller's bytes without copying them, and BGR888 matches their order
    // in the bitmap. It must not leave this function itself, as it would dangle once the bits are
    // gone.
    const QImage rows(bits.data(), static_cast<int>(width), static_cast<int>(height), static_cast<qsizetype>(stride),
                      QImage::Format_BGR888);
    // A positive height stores the last row first; either way the result owns its pixels.
    return header.biHeight > 0 ? rows.mirrored(false, true) : rows.copy();
}

// --- The dialog -------------------------------------------------------------------------

// A preview pane: the dialog paints it; presses go on to the dialog, which moves the window.
class CCaptureDlg::Pane : public QWidget {
public:
    Pane(CCaptureDlg* dialog, int index) : QWidget(dialog), dialog_(dialog), index_(index) {
        // Tells Qt not to erase the background first. This relies on PaintPane covering the whole
        // area, which it does by filling it with black before anything else.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        dialog_->PaintPane(index_, painter, rect());
    }

private:
    CCaptureDlg* dialog_;
    int index_;
};

CCaptureDlg::CCaptureDlg(const CaptureDialogVariant& variant, QWidget* parent, CaptureDialogServices services)
    : CSkinDialog(variant.table, parent), variant_(variant), services_(std::move(services)),
      jpegBuffer_(kCaptureJpegCapacity) {
    // Services left empty are replaced by the real ones here, so the rest of the class calls all
    // three without testing them.
    if (!services_.driveSpace)
        services_.driveSpace = [](const QString& folder) { return QueryDriveSpace(folder); };
    if (!services_.defaultPrinter)
        services_.defaultPrinter = SystemDefaultPrinter;
    if (!services_.chooseFile)
        services_.chooseFile = DefaultChooseFile;
}

// Defined where CWatermarkJpeg is a complete type, which deleting watermark_ requires.
CCaptureDlg::~CCaptureDlg() = default;

void CCaptureDlg::SetFrameInfo(bool quadPicture, const QString& defaultPath,
                               const std::array<std::span<const std::uint8_t>, kCaptureChannels>& headers) {
    quadPicture_ = quadPicture;
    defaultPath_ = defaultPath;
    outputPath_ = defaultPath;
    // A header that yields no time leaves a default record, so no time from an earlier call
    // survives in that slot.
    for (int n = 0; n < kCaptureChannels; ++n)
        timeRecords_[n] = CaptureTimeFromFrameHeader(headers[n]).value_or(CaptureTimeRecord{});
}

// The lone header goes into slot 0 whatever channel it came from, because that is where Trailer()
// looks for a single capture.
void CCaptureDlg::SetFrameInfo(bool quadPicture, const QString& defaultPath, std::span<const std::uint8_t> header) {
    SetFrameInfo(quadPicture, defaultPath, {header, {}, {}, {}});
}

void CCaptureDlg::SetChannelBitmapInfo(int channel, const platform::BitmapInfoHeader& header) {
    if (channel >= 0 && channel < kCaptureChannels)
        printSlots_[channel].header = header;
}

// The bits are copied, so the caller may release its buffer after the call. Size and header are
// compared later, in ImageFromDib, so the two setters can be called in either order; a channel out
// of range is ignored in both.
void CCaptureDlg::SetChannelBits(int channel, std::span<const std::uint8_t> bits) {
    if (channel >= 0 && channel < kCaptureChannels)
        printSlots_[channel].bits.assign(bits.begin(), bits.end());
}

void CCaptureDlg::SetCaptureSource(unsigned mask, const std::array<QImage, kCaptureChannels>& sources, int width,
                                   int height) {
    // Exactly one of the four low bits selects that channel. Anything else, including 0 or several
    // bits such as 5, counts as a four-way capture, and mask_ then tells which quarters hold a
    // picture.
    switch (mask) {
    case 1: channelIndex_ = 0; break;
    case 2: channelIndex_ = 1; break;
    case 4: channelIndex_ = 2; break;
    case 8: channelIndex_ = 3; break;
    default: channelIndex_ = kQuadCaptureIndex; break;
    }
    mask_ = mask;
    sources_ = sources;
    pictureWidth_ = width;
    pictureHeight_ = height;
    // Before OnInitDialog there are no panes, and that method does its own layout. Later calls
    // must lay out again, since the new mask can change the number of visible panes.
    if (panes_[0]) {
        LayoutControls();
        for (Pane* pane : panes_)
            pane->update();
    }
}

// The picture goes into slot 0 whatever the mask says, and previewing and composing a single
// channel read it there. Captions and print bits, by contrast, are stored under the real channel
// number.
void CCaptureDlg::SetCaptureSource(unsigned mask, const QImage& source, int width, int height) {
    SetCaptureSource(mask, {source, QImage(), QImage(), QImage()}, width, height);
}

void CCaptureDlg::SetCaption(int channel, const QString& caption) {
    if (channel >= 0 && channel < kCaptureChannels)
        captions_[channel] = caption;
}

void CCaptureDlg::OnInitDialog() {
    skin::ApplyDialogControlStyle(this);
    // Appended to the sheet already set, because setStyleSheet replaces the whole text and would
    // otherwise drop the rules present so far.
    setStyleSheet(styleSheet() + QString::fromLatin1(kCheckBoxStyle));
    Skin()->ApplySkin(variant_.background, variant_.firstRow, 3);
    // An id for which the skin has no button is skipped, leaving that action unconnected.
    auto bind = [this](int id, void (CCaptureDlg::*handler)()) {
        if (auto* button = Skin()->ButtonById(id))
            connect(button, &QAbstractButton::clicked, this, handler);
    };
    bind(variant_.saveButton, &CCaptureDlg::OnSave);
    bind(variant_.printButton, &CCaptureDlg::OnPrint);
    if (auto* close = Skin()->ButtonById(variant_.closeButton))
        connect(close, &QAbstractButton::clicked, this, [this] { CloseWithResult(QDialog::Rejected); });

    watermark_ = std::make_unique<CWatermarkJpeg>();

    const auto texts = skin::LoadDialogTexts(variant_.dialogTemplate);
    setWindowTitle(texts.value(0));
    auto* group = Named(new QGroupBox(texts.value(variant_.groupBox), this), variant_.groupBox);
    // The radio buttons are siblings of the group box, not its children, yet lie over its area. It
    // goes to the bottom of the stacking order so that it cannot cover them.
    group->lower();
    for (int n = 0; n < kCaptureChannels; ++n) {
        panes_[n] = Named(new Pane(this, n), variant_.panes[n]);
        panes_[n]->hide();
    }
    watermarkCheck_ = Named(new QCheckBox(texts.value(variant_.watermarkCheck), this), variant_.watermarkCheck);
    // The ids 0 and 1 given below are what FileNameChoice() returns, and OnSave tests for 0, the
    // default name.
    fileNameChoice_ = new QButtonGroup(this);
    fileNameChoice_->addButton(
        Named(new QRadioButton(texts.value(variant_.defaultNameRadio), this), variant_.defaultNameRadio), 0);
    fileNameChoice_->addButton(
        Named(new QRadioButton(texts.value(variant_.selectedNameRadio), this), variant_.selectedNameRadio), 1);
    // idClicked comes from clicks, not from setChecked. The code can thus reset the choice to the
    // default name without running a handler.
    connect(fileNameChoice_, &QButtonGroup::idClicked, this,
            [this](int id) { id == 0 ? OnDefaultFileName() : OnSelectedFileName(); });
    Named(new QLabel(texts.value(variant_.keywordLabel), this), variant_.keywordLabel);
    keyword_ = Named(new QLineEdit(this), variant_.keywordEdit);
    // The two limits work together: the maximum length cuts a pasted text short, while the
    // validator refuses characters that are not allowed.
    keyword_->setMaxLength(kCaptureKeywordMaxLength);
    keyword_->setValidator(new CaptureKeywordValidator(keyword_));

    // Comes after all controls exist, since the layout finds most of them by object name and
    // passes over those it cannot find.
    LayoutControls();
    fileNameChoice_->button(0)->setChecked(true);
    // Read once here. OnSave tests whether the file exists at the moment it is needed.
    watermarkPath_ = WaterMarkPath();
}

void CCaptureDlg::LayoutControls() {
    auto place = [this](int id, int x, int y, int width, int height) {
        if (auto* widget = Control(id))
            widget->setGeometry(x, y, width, height);
    };
    if (IsQuadCapture() && !variant_.onePicture) {
        // The four quarters tile the same 320 x 240 area as the single pane below: 12 + 160 = 172
        // across and 43 + 120 = 163 down.
        const std::array<QRect, kCaptureChannels> quarters = {QRect(12, 43, 160, 120), QRect(172, 43, 160, 120),
                                                              QRect(12, 163, 160, 120), QRect(172, 163, 160, 120)};
        for (int n = 0; n < kCaptureChannels; ++n) {
            panes_[n]->setGeometry(quarters[n]);
            panes_[n]->show();
        }
    } else {
        panes_[0]->setGeometry(12, 43, 320, 240);
        panes_[0]->show();
        for (int n = 1; n < kCaptureChannels; ++n)
            panes_[n]->hide();
    }
    place(variant_.watermarkCheck, 350, 43, 190, 20);
    place(variant_.groupBox, 340, 103, 190, 75);
    place(variant_.defaultNameRadio, 345, 108, 195, 40);
    place(variant_.selectedNameRadio, 345, 138, 195, 40);
    place(variant_.keywordLabel, 360, 193, 150, 20);
    place(variant_.keywordEdit, 360, 213, 150, 20);
}

QWidget* CCaptureDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

// Gives -1 before the controls exist or when no button is checked. OnSave adds the keyword for 0
// alone, so with -1 the output path is used as it stands.
int CCaptureDlg::FileNameChoice() const { return fileNameChoice_ ? fileNameChoice_->checkedId() : -1; }

void CCaptureDlg::PaintPane(int pane, QPainter& painter, const QRect& area) {
    // The black ground also serves as the result when DrawStretched has nothing to draw, as with a
    // null source or a zero size.
    painter.fillRect(area, Qt::black);
    const QRect whole(0, 0, pictureWidth_, pictureHeight_);
    if (!IsQuadCapture() || variant_.onePicture) {
        if (pane == 0)
            DrawStretched(painter, area, sources_[0], whole);
    } else if ((mask_ >> pane) & 1u) {
        DrawStretched(painter, area, sources_[pane], whole);
    } else {
        ShowNoVideoPicture(pane, painter, area);
    }
}

void CCaptureDlg::ShowNoVideoPicture(int slot, QPainter& painter, const QRect& area) {
    // A resource id of 0 means the variant has no such picture, and the area keeps the black its
    // caller painted.
    if (variant_.noVideoPicture == 0)
        return;
    CDibImage& picture = pictures_[slot];
    // Loaded once: a picture that does not decode would otherwise report itself at every paint.
    if (!picture.HasPicture() && !noVideoTried_[slot]) {
        noVideoTried_[slot] = true;
        picture.LoadJpegResource(variant_.noVideoPicture);
    }
    if (!picture.HasPicture())
        return;  // left unpainted
    const QImage image = picture.ToImage();
    DrawStretched(painter, area, image, variant_.noVideoBorderCut ? WithoutBorder(image.rect()) : image.rect());
}

// --- Saving -----------------------------------------------------------------------------

bool CCaptureDlg::HasFreeSpace() const {
    // Runs before OnSave adds the keyword, which is fine because the keyword changes the name and
    // not the folder. A drive whose space cannot be read counts as full.
    const auto space = services_.driveSpace(ExistingFolderOf(outputPath_));
    return space && IsEnoughFreeSpace(space->freeBytes);
}

QImage CCaptureDlg::ComposeChannelPicture() const {
    // The null image returned here is what EncodePicture reports as a failed encoding.
    if (pictureWidth_ <= 0 || pictureHeight_ <= 0 || pictureHeight_ > kMaxCaptureHeight || sources_[0].isNull())
        return {};
    // Only the width is brought to a standard size; the height stays. A 704 x 240 source becomes
    // 720 x 240, and one of 360 x 240 becomes 352 x 240.
    QImage picture(pictureWidth_ <= kNarrowSourceMax ? kNarrowWidth : kWideWidth, pictureHeight_,
                   QImage::Format_RGB888);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    DrawStretched(painter, picture.rect(), sources_[0], QRect(0, 0, pictureWidth_, pictureHeight_));
    return picture;
}

QImage CCaptureDlg::ComposeQuadPicture() {
    QImage picture(kQuadWidth, kQuadHeight, QImage::Format_RGB888);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    const int quarterWidth = kQuadWidth / 2;
    const int quarterHeight = kQuadHeight / 2;
    for (int n = 0; n < kCaptureChannels; ++n) {
        // The low bit of n picks the column and n / 2 the row: channel 1 starts at (360, 0),
        // channel 2 at (0, 240) and channel 3 at (360, 240). Trailer() and the printed quarters
        // count channels the same way.
        const QRect quadrant((n & 1) * quarterWidth, (n / 2) * quarterHeight, quarterWidth, quarterHeight);
        if ((mask_ >> n) & 1u)
            DrawStretched(painter, quadrant, sources_[n], QRect(0, 0, pictureWidth_, pictureHeight_));
        else
            ShowNoVideoPicture(n, painter, quadrant);
    }
    return picture;
}

// The slot selects the encoder object and the length entry, but all slots write into the same
// jpegBuffer_, so a new encoding overwrites the previous one. After a failure the old length is
// left in place, so callers must test the result before they use EncodedJpeg().
bool CCaptureDlg::EncodePicture(const QImage& picture, int slot) {
    if (picture.isNull())
        return false;
    const std::vector<std::uint8_t> dib = PackedDibFromImage(picture);
    std::string error;
    const int length = pictures_[slot].EncodeJpeg(dib.data(), dib.size(), jpegBuffer_.data(), jpegBuffer_.size(),
                                                  kCaptureJpegQuality, &error);
    if (length <= 0)
        return false;
    jpegLengths_[slot] = length;
    return true;
}

// The slot is tested before anything is composed. The saving methods pass 0, the slot whose length
// EncodedJpeg() reads.
bool CCaptureDlg::EncodeChannelJpeg(int slot) {
    return slot >= 0 && slot < kCaptureChannels && EncodePicture(ComposeChannelPicture(), slot);
}

bool CCaptureDlg::EncodeQuadJpeg() { return EncodePicture(ComposeQuadPicture(), 0); }

// A view into jpegBuffer_, not a copy: it holds good until the next encoding.
std::span<const std::uint8_t> CCaptureDlg::EncodedJpeg() const {
    return {jpegBuffer_.data(), static_cast<std::size_t>(jpegLengths_[0])};
}

CaptureTrailer CCaptureDlg::Trailer() const {
    CaptureTrailer trailer;
    if (IsQuadCapture()) {
        trailer.channelMask = static_cast<std::uint8_t>(mask_ & 0x0Fu);  // the file has room for four channels
        // Records are added in channel order, one for each set bit, so a reader can pair them with
        // the mask. Mask 5 gives the records of channels 0 and 2, in that order.
        for (int n = 0; n < kCaptureChannels; ++n)
            if ((mask_ >> n) & 1u)
                trailer.records.push_back(timeRecords_[n]);
    } else {
        // The captured channel's record is the first: the caller passed its header first.
        trailer.channelMask = static_cast<std::uint8_t>(1u << channelIndex_);
        // For channel 2 the mask is 1 << 2 = 4, followed by a single record.
        trailer.records.push_back(timeRecords_[0]);
    }
    return trailer;
}

CCaptureDlg::SaveResult CCaptureDlg::WriteCapture(std::span<const std::uint8_t> jpeg) const {
    if (outputPath_.isEmpty())
        return SaveResult::WriteFailed;
    switch (SaveCaptureFile(FileSystemPath(outputPath_), jpeg, Trailer())) {
    case CaptureSaveResult::Saved: return SaveResult::Saved;
    // Input refused by the file writer is counted as an encoding failure, because the picture and
    // not the disk is at fault. OnSave shows the same message for both.
    case CaptureSaveResult::BadInput: return SaveResult::EncodeFailed;
    case CaptureSaveResult::WriteFailed: break;
    }
    return SaveResult::WriteFailed;
}

CCaptureDlg::SaveResult CCaptureDlg::SaveJpeg() {
    const bool encoded = IsQuadCapture() ? EncodeQuadJpeg() : EncodeChannelJpeg(0);
    if (!encoded)
        return SaveResult::EncodeFailed;
    return WriteCapture(EncodedJpeg());
}

CCaptureDlg::SaveResult CCaptureDlg::SaveWatermarkedJpeg() {
    // watermark_ is created in OnInitDialog, so a save requested before the dialog was set up
    // would otherwise use a null pointer.
    EnsureInitialised();
    const bool encoded = IsQuadCapture() ? EncodeQuadJpeg() : EncodeChannelJpeg(0);
    if (!encoded)
        return SaveResult::EncodeFailed;
    const auto jpeg = EncodedJpeg();
    // The mark is embedded into the bare JPEG; the trailer is added afterwards by WriteCapture.
    // The returned bytes are not freed here, and their length is asked for separately once the
    // call has succeeded.
    const std::uint8_t* marked =
        watermark_->EmbedFromFile(watermarkPath_, jpeg.data(), static_cast<int>(jpeg.size()));
    if (marked == nullptr)
        return SaveResult::MarkRefused;  // refused mark file, or a picture it could not rewrite
    return WriteCapture({marked, static_cast<std::size_t>(watermark_->GetOutputLength())});
}

void CCaptureDlg::Report(int messageId) const { platform::ShowMessage(platform::LoadString(messageId)); }

void CCaptureDlg::OnSave() {
    // The keyword field and the check box are read below and do not exist before initialisation.
    // From here on a failure reports its message and returns with the dialog still open, so the
    // user can correct the cause and try again.
    EnsureInitialised();
    if (!HasFreeSpace()) {
        Report(variant_.hddFullMessage);
        return;
    }
    // Only the default name takes the keyword; a file picked in the dialog keeps its name.
    if (FileNameChoice() == 0) {
        // Built afresh from the default each time, so a second Save never adds the keyword twice.
        const auto path = CapturePathWithKeyword(defaultPath_, keyword_->text());
        if (!path) {
            Report(variant_.saveFailedMessage);
            return;
        }
        outputPath_ = *path;
    }
    SaveResult result;
    if (watermarkCheck_->isChecked()) {
        // Tested before encoding, so a missing mark file gets its own message instead of the one
        // for a refused mark.
        if (watermarkPath_.isEmpty() || !QFileInfo::exists(watermarkPath_)) {
            Report(variant_.markPathMessage);
            return;
        }
        result = SaveWatermarkedJpeg();
    } else {
        result = SaveJpeg();
    }
    switch (result) {
    case SaveResult::Saved: break;
    case SaveResult::MarkRefused: Report(variant_.markRefusedMessage); return;
    case SaveResult::EncodeFailed:
    case SaveResult::WriteFailed: Report(variant_.saveFailedMessage); return;
    }
    Report(variant_.savedMessage);
    CloseWithResult(QDialog::Accepted);
}

// Drops an earlier choice, which also points the free space check back at the default folder.
void CCaptureDlg::OnDefaultFileName() { outputPath_ = defaultPath_; }

void CCaptureDlg::OnSelectedFileName() {
    EnsureInitialised();
    const auto chosen = services_.chooseFile(this, defaultPath_);
    if (!chosen || chosen->isEmpty()) {
        // Until a file is chosen the keyword rule of the default name stays in force.
        if (!fileChosen_)
            fileNameChoice_->button(0)->setChecked(true);
        return;
    }
    fileChosen_ = true;
    outputPath_ = *chosen;
    // Choosing a file saves at once. The click has already checked the second button, so OnSave
    // leaves the chosen path alone; if saving fails, the path remains for another press of Save.
    OnSave();
}

// --- Printing ---------------------------------------------------------------------------

QImage CCaptureDlg::PrintImage(int slot) const {
    const PrintSlot& print = printSlots_[slot];
    return ImageFromDib(print.header, print.bits);
}

void CCaptureDlg::OnPrint() {
    std::unique_ptr<QPrinter> printer = services_.defaultPrinter();
    if (!printer) {
        Report(variant_.noPrinterMessage);
        return;
    }
    printer->setDocName(QString());
    // Set before painting begins, as Qt does not allow the resolution to change while a document
    // is active. The page positions are fixed device units, so their size on paper depends on this
    // value.
    printer->setResolution(kPrintResolution);
    QPainter painter;
    if (!painter.begin(printer.get()))
        return;  // the document could not be started: nothing printed, nothing said
    PrintPicture(painter);
    // Finishes the document before the message appears; otherwise the job would stay open until
    // the user closed the message.
    painter.end();
    Report(variant_.printedMessage);
}

void CCaptureDlg::PrintPicture(QPainter& painter) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("NanumGothic")});
    // Sized in device pixels rather than points, so that the 80 unit text keeps its proportion to
    // the 150 unit band.
    font.setPixelSize(kPrintTextHeight);
    painter.setFont(font);
    painter.setPen(Qt::black);
    auto text = [&painter](const QPoint& at, int width, const QString& line) {
        painter.drawText(QRect(at, QSize(width, kPrintTextBand)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         line);
    };
    // Without a source rectangle the whole image is drawn.
    auto picture = [&](int slot, const QRect& target, std::optional<QRect> source) {
        const QImage image = PrintImage(slot);
        DrawStretched(painter, target, image, source.value_or(image.rect()));
    };

    if (IsQuadCapture() && !variant_.onePicture) {
        // Here slot 0 already holds the combined picture, so it takes the large place with one
        // caption. Otherwise the four slots are printed separately, each under its own caption.
        if (quadPicture_) {
            text(kSingleCaption, kSinglePicture.width(), captions_[0]);
            picture(0, kSinglePicture, std::nullopt);
        } else {
            for (int n = 0; n < kCaptureChannels; ++n) {
                text(kQuadCaptions[n], kQuadPictures[n].width(), captions_[n]);
                picture(n, kQuadPictures[n], std::nullopt);
            }
        }
    } else {
        // The captured channel's own caption and picture; the multi-viewer has only one of each.
        const int slot = variant_.onePicture ? 0 : channelIndex_;
        text(kSingleCaption, kSinglePicture.width(), captions_[slot]);
        const QImage image = PrintImage(slot);
        QRect source = image.rect();
        // The bitmap holds all four channels but one is wanted, so its quarter is cut out. For
        // channel 3 of a 720 x 480 image that is 360 x 240 at (360, 240), and without the border
        // 340 x 220 at (370, 250). An index outside 0 .. 3 keeps the whole image.
        if (quadPicture_ && channelIndex_ >= 0 && channelIndex_ < kCaptureChannels) {
            const int quarterWidth = image.width() / 2;
            const int quarterHeight = image.height() / 2;
            source = QRect((channelIndex_ & 1) * quarterWidth, (channelIndex_ / 2) * quarterHeight, quarterWidth,
                           quarterHeight);
        }
        DrawStretched(painter, kSinglePicture, image, WithoutBorder(source));
    }
    text(kDvrNameAt, kPrintFooterWidth, QStringLiteral("DVR Name : %1").arg(dvrName_));
    text(kDvrAddressAt, kPrintFooterWidth, QStringLiteral("DVR Address : %1").arg(dvrAddress_));
}

}  // namespace media
