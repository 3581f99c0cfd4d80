/*
 * Builds resource names from numeric ids and loads what they name. Most loads go through the
 * current resources; sounds ask the built-in bundle directly.
 */
#include "media/skin/skin_resources.h"

#include "platform/resource_bundle.h"

namespace media::skin {

QString BitmapResourceName(int id) { return QStringLiteral("bitmap/%1.png").arg(id); }
QString JpegResourceName(int id) { return QStringLiteral("jpeg/%1.jpg").arg(id); }
QString WaveResourceName(int id) { return QStringLiteral("wave/%1.wav").arg(id); }
QString DialogResourceName(int templateId) { return QStringLiteral("dialog/%1.txt").arg(templateId); }

QPixmap LoadSkinBitmap(int id) {
    QPixmap pixmap;
    const QByteArray data = platform::LoadResourceData(BitmapResourceName(id));
    // Without data, or with data that does not decode as PNG, the pixmap stays null, so callers
    // test isNull() instead of handling an error.
    if (!data.isEmpty())
        pixmap.loadFromData(data, "PNG");
    return pixmap;
}

QByteArray LoadJpegResource(int id) { return platform::LoadResourceData(JpegResourceName(id)); }

QByteArray LoadProgramWave(int id) { return platform::ResourceBundle::Builtin()->Data(WaveResourceName(id)); }

QHash<int, QString> LoadDialogTexts(int templateId) {
    return platform::ResourceBundle::ParseStringTable(platform::LoadResourceData(DialogResourceName(templateId)));
}

}  // namespace media::skin
