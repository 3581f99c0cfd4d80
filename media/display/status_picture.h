#pragma once
// The pictures a channel window shows when it has no video (idle, connecting, connection
// failed, video loss, no video): JPEG entries of the current resources.
#include <QByteArray>
#include <QImage>

namespace media {

// The name of a status picture's entry in a resource bundle.
QString StatusPictureName(int resourceId);

// Decodes JPEG bytes held in memory; a null image when they are not a picture.
QImage DecodeJpegPicture(const QByteArray& jpeg);

// The status picture `resourceId` of the current resources (the language library, else the
// program's own set); a null image when there is none.
QImage LoadStatusPicture(int resourceId);

}  // namespace media
