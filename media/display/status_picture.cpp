/*
 * Turns a resource number into an image: the number forms the entry name, the entry's bytes are
 * loaded, and JPEG decoding yields a null image for empty data.
 */
#include "media/display/status_picture.h"

#include "platform/resource_bundle.h"

#include <QString>

namespace media {

QString StatusPictureName(int resourceId) { return QStringLiteral("jpeg/%1.jpg").arg(resourceId); }

// The one place status pictures are decoded.
QImage DecodeJpegPicture(const QByteArray& jpeg) {
    if (jpeg.isEmpty())
        return {};
    return QImage::fromData(jpeg, "JPEG");
}

QImage LoadStatusPicture(int resourceId) {
    return DecodeJpegPicture(platform::LoadResourceData(StatusPictureName(resourceId)));
}

}  // namespace media
