#pragma once
// A 24-bit picture loaded from JPEG bytes (a file's, a capture's or a resource's) and
// drawn stretched into a rectangle.
#include "media/still/jpeg_codec.h"

#include <QImage>
#include <QString>

#include <vector>

class QPainter;

namespace media {

// The message box the programs show for a failed decode or encode.
void ShowJpegFatalError(const std::string& message);

// The name of a JPEG picture resource in a language library or the built-in set.
QString JpegResourceName(int resourceId);

// A picture as a packed 24-bit DIB (header, then rows last first, blue-green-red, padded),
// ready for CJpegCodec::EncodeToMemory. Empty for a null image.
std::vector<std::uint8_t> PackedDibFromImage(const QImage& image);

class CDibImage {
public:
    CDibImage();
    virtual ~CDibImage() = default;
    CDibImage(const CDibImage&) = delete;
    CDibImage& operator=(const CDibImage&) = delete;

    // Decodes the JPEG into the picture. On failure (reported in the message box) the
    // picture and its size stay as they were. True on success.
    bool LoadJpeg(const std::uint8_t* data, std::size_t length);
    // The JPEG resource `resourceId` of the current language library (or the built-in
    // set). False when there is none or it does not decode.
    bool LoadJpegResource(int resourceId);

    // Draws the whole picture stretched over left, top, right, bottom (nearest pixel).
    // 0 when there is no picture, else 1.
    int Draw(QPainter& painter, int left, int top, int right, int bottom) const;

    // The picture as a top-down image; null when there is none.
    QImage ToImage() const;

    // Encodes a packed DIB with the picture's codec (see CJpegCodec::EncodeToMemory).
    int EncodeJpeg(const std::uint8_t* dib, std::size_t dibSize, std::uint8_t* out, std::size_t capacity,
                   int quality, std::string* errorText);

    bool HasPicture() const { return bits_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const platform::BitmapInfoHeader& Header() const { return header_; }
    // Rows last first, each padded to 4 bytes, blue-green-red; owned by the codec.
    const std::uint8_t* Bits() const { return bits_; }

private:
    platform::BitmapInfoHeader header_;
    int height_ = 0;
    int width_ = 0;
    const std::uint8_t* bits_ = nullptr;
    CJpegCodec codec_;
};

}  // namespace media
