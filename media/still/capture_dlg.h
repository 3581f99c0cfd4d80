#pragma once
// The snapshot dialog of the three viewing programs: it previews one channel's picture or
// the four channels of a quad capture, saves them as one ".jpg" capture (JPEG, optionally
// watermarked, followed by the capture trailer) and prints them on the default printer with
// their captions and the DVR's name and address.
//
// The caller sets it up (SetFrameInfo, the pictures for printing, SetCaptureSource, the
// texts) and then runs it. Pictures and headers are copied in, so nothing the caller owns
// has to outlive the set-up.
#include "media/app/disk_usage.h"
#include "media/skin/skin_dialog.h"
#include "media/still/capture_file.h"
#include "media/still/picture.h"
#include "platform/dib.h"

#include <QImage>
#include <QString>
#include <QValidator>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPainter;
class QPrinter;

namespace media {

class CWatermarkJpeg;

// The encoded picture must fit this buffer; a larger one fails to encode.
constexpr std::size_t kCaptureJpegCapacity = 100'000;
constexpr int kCaptureJpegQuality = 50;
// The channel index of a capture of all four channels.
constexpr int kQuadCaptureIndex = 255;
// The longest keyword the edit takes; names stay well inside a file name's 255 bytes.
constexpr int kCaptureKeywordMaxLength = 64;
// Pages are laid out in device units of a printer at this resolution.
constexpr int kPrintResolution = 600;

// What differs between the client's, the player's and the multi-viewer's dialog.
struct CaptureDialogVariant {
    const skin::SkinLayoutTable& table;
    int dialogTemplate;  // its texts: caption, check box, radios, label, group box
    int background, firstRow;  // Save, Print and Close are this row and the next two
    std::array<int, 4> panes;
    int watermarkCheck, defaultNameRadio, selectedNameRadio, keywordEdit, keywordLabel, groupBox;
    int saveButton, printButton, closeButton;
    int noVideoPicture;     // JPEG resource shown for a channel missing from a quad capture; 0: none
    bool noVideoBorderCut;  // the picture is drawn less its 10-pixel border
    bool onePicture;        // one source, one picture for printing (the multi-viewer's form)
    int hddFullMessage, markPathMessage, markRefusedMessage, savedMessage;
    int noPrinterMessage, printedMessage;
    int saveFailedMessage;  // the picture could not be encoded or the file not written

    static const CaptureDialogVariant& Monitor();  // TAVO_4CH
    static const CaptureDialogVariant& Player();   // Zelpo_4CH
    static const CaptureDialogVariant& Viewer();   // Brenlo_4CH
};

// What the dialog asks of the system; tests replace them.
struct CaptureDialogServices {
    // Total and free bytes of the file system holding a folder (default: statvfs).
    std::function<std::optional<DriveSpace>(const QString& folder)> driveSpace;
    // The default printer, or null when there is none.
    std::function<std::unique_ptr<QPrinter>()> defaultPrinter;
    // A save-file dialog for "*.jpg" starting at a path; nothing when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& startPath)> chooseFile;
};

// The printer the system names as its default; null when it has none.
std::unique_ptr<QPrinter> SystemDefaultPrinter();

// The name of a new capture of `channel` (0-3, 255 for quad) of a DVR in the "CapturePath"
// folder (made when missing, one level), without a keyword; empty when no name can be made.
QString MakeDefaultCapturePath(const QString& dvrName, int channel);

// The default name with the keyword added to its keyword field, built again through the
// naming rules (so it is safe as a file name); the default name itself for an empty keyword.
// Nothing when the result would not be a valid name.
std::optional<QString> CapturePathWithKeyword(const QString& defaultPath, const QString& keyword);

// Lets only characters a file-name field may hold into the keyword: none of * / , \ : < > ?
// | " nor control characters, at most kCaptureKeywordMaxLength of them.
class CaptureKeywordValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

// A 24-bit DIB (rows last first, blue-green-red, padded to 4 bytes) as a top-down image;
// null unless the header describes such a picture and `bits` holds all of its rows.
QImage ImageFromDib(const platform::BitmapInfoHeader& header, std::span<const std::uint8_t> bits);

class CCaptureDlg : public skin::CSkinDialog {
    Q_OBJECT
public:
    enum class SaveResult { Saved, EncodeFailed, MarkRefused, WriteFailed };

    explicit CCaptureDlg(const CaptureDialogVariant& variant, QWidget* parent = nullptr,
                         CaptureDialogServices services = {});
    ~CCaptureDlg() override;

    // --- Set-up, before the dialog runs -----------------------------------------------
    // The quad-picture flag (every picture holds the four channels as quarters), the default
    // file name, and the last key-frame header (24 bytes) of channels 1-4; an empty span
    // leaves that channel's time record zero. A single-channel capture passes its channel's
    // header first.
    void SetFrameInfo(bool quadPicture, const QString& defaultPath,
                      const std::array<std::span<const std::uint8_t>, kCaptureChannels>& headers);
    void SetFrameInfo(bool quadPicture, const QString& defaultPath, std::span<const std::uint8_t> header);
    // The 24-bit picture of channel n (0-3) for printing; the rows are copied.
    void SetChannelBitmapInfo(int channel, const platform::BitmapInfoHeader& header);
    void SetChannelBits(int channel, std::span<const std::uint8_t> bits);
    // The multi-viewer's one picture.
    void SetImageInfo(const platform::BitmapInfoHeader& header) { SetChannelBitmapInfo(0, header); }
    void SetImageBits(std::span<const std::uint8_t> bits) { SetChannelBits(0, bits); }
    // Mask 1, 2, 4 or 8: a capture of channel 1-4, whose picture is always `sources[0]`; any
    // other mask: a quad capture, `sources[n]` holding channel n+1 where bit n is set. The
    // pictures are width x height (the decoded size).
    void SetCaptureSource(unsigned mask, const std::array<QImage, kCaptureChannels>& sources, int width, int height);
    void SetCaptureSource(unsigned mask, const QImage& source, int width, int height);
    void SetDvrAddress(const QString& address) { dvrAddress_ = address; }
    void SetDvrName(const QString& name) { dvrName_ = name; }
    void SetCaption(int channel, const QString& caption);

    // --- Handlers ---------------------------------------------------------------------
    // Save: checks the free space, names the file, writes it (watermarked when checked) and
    // closes; on a failure the dialog stays open with its message and nothing is written.
    void OnSave();
    // Print: the picture(s) on the default printer; a message says it is done, or that there
    // is no printer.
    void OnPrint();
    void OnDefaultFileName();
    // Asks for a file; a chosen one is saved to at once, without the keyword.
    void OnSelectedFileName();

    // --- Steps ------------------------------------------------------------------------
    // At least 51 MiB free on the file system of the output path.
    bool HasFreeSpace() const;
    SaveResult SaveJpeg();
    SaveResult SaveWatermarkedJpeg();
    // Encode into the capture buffer; false (and the length unchanged) on failure.
    bool EncodeChannelJpeg(int slot);
    bool EncodeQuadJpeg();
    // The picture the encoders start from: one channel's picture 352 or 720 wide, or the
    // 720 x 480 composition of a quad capture.
    QImage ComposeChannelPicture() const;
    QImage ComposeQuadPicture();
    // Lays out the page in device units (kPrintResolution dots per inch).
    void PrintPicture(QPainter& painter);

    // --- State, for the owner and for tests -----------------------------------------
    int ChannelIndex() const { return channelIndex_; }
    bool IsQuadCapture() const { return channelIndex_ == kQuadCaptureIndex; }
    unsigned Mask() const { return mask_; }
    const QString& DefaultPath() const { return defaultPath_; }
    const QString& OutputPath() const { return outputPath_; }
    const QString& WatermarkPath() const { return watermarkPath_; }
    std::span<const std::uint8_t> EncodedJpeg() const;
    CaptureTrailer Trailer() const;
    QWidget* Control(int id) const;
    QLineEdit* KeywordEdit() const { return keyword_; }
    QCheckBox* WatermarkCheck() const { return watermarkCheck_; }
    int FileNameChoice() const;

protected:
    void OnInitDialog() override;

private:
    class Pane;
    struct PrintSlot {
        platform::BitmapInfoHeader header;
        std::vector<std::uint8_t> bits;
    };

    void LayoutControls();
    void PaintPane(int pane, QPainter& painter, const QRect& area);
    // Draws picture `slot`'s "no video" picture over `area` (a pane or a quadrant).
    void ShowNoVideoPicture(int slot, QPainter& painter, const QRect& area);
    bool EncodePicture(const QImage& picture, int slot);
    SaveResult WriteCapture(std::span<const std::uint8_t> jpeg) const;
    void Report(int messageId) const;
    QImage PrintImage(int slot) const;

    const CaptureDialogVariant& variant_;
    CaptureDialogServices services_;
    QString dvrAddress_;
    std::array<QString, kCaptureChannels> captions_;
    QString dvrName_;
    bool quadPicture_ = false;
    std::array<PrintSlot, kCaptureChannels> printSlots_;
    std::unique_ptr<CWatermarkJpeg> watermark_;
    QString defaultPath_;
    std::array<CDibImage, kCaptureChannels> pictures_;
    std::array<bool, kCaptureChannels> noVideoTried_{};
    std::array<int, kCaptureChannels> jpegLengths_{};
    std::vector<std::uint8_t> jpegBuffer_;
    QString outputPath_;
    std::array<QImage, kCaptureChannels> sources_;
    unsigned mask_ = 0;
    std::array<CaptureTimeRecord, kCaptureChannels> timeRecords_{};
    int pictureHeight_ = 0;
    int pictureWidth_ = 0;
    int channelIndex_ = kQuadCaptureIndex;
    QString watermarkPath_;
    bool fileChosen_ = false;

    std::array<Pane*, kCaptureChannels> panes_{};
    QCheckBox* watermarkCheck_ = nullptr;
    QButtonGroup* fileNameChoice_ = nullptr;
    QLineEdit* keyword_ = nullptr;
};

}  // namespace media
