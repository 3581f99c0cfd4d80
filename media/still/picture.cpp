/*
 * Turns JPEG bytes into bottom-up, blue-green-red DIB rows, and those rows back into Qt images for
 * drawing. Both loaders end in LoadJpeg, which has the codec decode, reorders the pixels and keeps
 * a pointer to the codec's padded rows; ToImage and Draw read through that pointer, so a load must
 * succeed before they give a picture. PackedDibFromImage goes the other way and builds the DIB
 * input that EncodeJpeg hands to the codec.
 */
#include "media/still/picture.h"

#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QPainter>

#include <cstring>

namespace media {

void ShowJpegFatalError(const std::string& message) {
    platform::ShowMessage(QString::fromStdString(message), QStringLiteral("JPEG Fatal Error"),
                          platform::MessageButtons::Ok, platform::MessageIcon::Critical);
}

QString JpegResourceName(int resourceId) { return QStringLiteral("jpeg/%1.jpg").arg(resourceId); }

std::vector<std::uint8_t> PackedDibFromImage(const QImage& image) {
    if (image.isNull())
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    platform::BitmapInfoHeader header;
    header.biWidth = rgb.width();
    header.biHeight = rgb.height();
    const std::size_t stride = DibRowStride(rgb.width(), 24);
    header.biSizeImage = static_cast<std::uint32_t>(stride * rgb.height());
    // The vector starts zeroed, so the padding bytes at each row's end stay 0.
    std::vector<std::uint8_t> dib(sizeof header + header.biSizeImage);
    std::memcpy(dib.data(), &header, sizeof header);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* in = rgb.constScanLine(y);
        // The top row goes last: with height 3, y = 0 lands two strides past the header and y = 2
        // directly after it.
        std::uint8_t* out = dib.data() + sizeof header + stride * (rgb.height() - 1 - y);
        for (int x = 0; x < rgb.width(); ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return dib;
}

CDibImage::CDibImage() : codec_(ShowJpegFatalError) {}

bool CDibImage::LoadJpeg(const std::uint8_t* data, std::size_t length) {
    int width = 0;
    int height = 0;
    std::uint8_t* rgb = codec_.DecodeToRgb(data, length, width, height);
    if (rgb == nullptr)
        return false;
    // Into the DIB's order: blue first, last row first, rows padded.
    SwapRedBlue(rgb, width, height);
    // Rows are still unpadded here, so a row is exactly width * 3 bytes; padding must come after
    // the flip.
    FlipRowsVertically(rgb, static_cast<std::size_t>(width) * 3, height);
    const std::uint8_t* aligned = codec_.MakeDwordAlignedBuffer(rgb, width, height);
    if (aligned == nullptr) {
        bits_ = nullptr;  // the codec freed the old rows
        width_ = height_ = 0;
        return false;
    }
    width_ = width;
    height_ = height;
    bits_ = aligned;
    header_ = platform::BitmapInfoHeader{};
    header_.biWidth = width;
    // A positive height marks the rows as bottom-up in a DIB.
    header_.biHeight = height;
    header_.biSizeImage = static_cast<std::uint32_t>(static_cast<std::uint64_t>(width) * height * 3);
    return true;
}

bool CDibImage::LoadJpegResource(int resourceId) {
    const QByteArray bytes = platform::LoadResourceData(JpegResourceName(resourceId));
    // An empty result never reaches the codec, so it reports no error for it.
    if (bytes.isEmpty())
        return false;
    return LoadJpeg(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
}

QImage CDibImage::ToImage() const {
    if (bits_ == nullptr)
        return {};
    const auto stride = static_cast<qsizetype>(DibRowStride(width_, 24));
    // This QImage constructor wraps the codec's rows without copying; the vertical flip makes the
    // result top-down.
    return QImage(bits_, width_, height_, stride, QImage::Format_BGR888).mirrored(false, true);
}

int CDibImage::Draw(QPainter& painter, int left, int top, int right, int bottom) const {
    if (bits_ == nullptr)
        return 0;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The right and bottom edges are exclusive: left 10 and right 110 draw 100 units wide.
    painter.drawImage(QRect(left, top, right - left, bottom - top), ToImage());
    painter.restore();
    return 1;
}

int CDibImage::EncodeJpeg(const std::uint8_t* dib, std::size_t dibSize, std::uint8_t* out, std::size_t capacity,
                          int quality, std::string* errorText) {
    return codec_.EncodeToMemory(dib, dibSize, out, capacity, quality, errorText);
}

}  // namespace media
