// Draws the status pictures that the viewing programs show in a channel window (idle,
// connecting, connection failed, video loss, no video, connection lost) for each
// language, and writes them as baseline JPEGs through our own codec:
//   ktr_status_pictures <output folder>   ->   <output folder>/<language>/<kind>.jpg
#include "media/still/picture.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <vector>

namespace {

// The four message texts are UTF-8 and go through QString::fromUtf8, but language becomes the
// folder name through fromLatin1, so it has to stay plain ASCII.
struct Texts {
    const char* language;
    const char* connecting;
    const char* failed;
    const char* videoLoss;
    const char* noVideo;
    const char* connectionLost;
};

// Korean pictures keep the English words: the build machines have no Hangul font.
const Texts kTexts[] = {
    {"Eng", "Connecting...", "Connection Failed!!", "Video Loss", "No Video", "Connection Lost"},
    {"Kor", "Connecting...", "Connection Failed!!", "Video Loss", "No Video", "Connection Lost"},
    {"Spain", "Conectando...", "¡¡Conexión fallida!!", "Pérdida de vídeo", "Sin vídeo", "Conexión perdida"},
    {"German", "Verbinde...", "Verbindung fehlgeschlagen!!", "Videoverlust", "Kein Video", "Verbindung verloren"},
    {"French", "Connexion...", "Échec de la connexion !!", "Perte vidéo", "Pas de vidéo", "Connexion perdue"},
};

// Passed to the codec for the pictures of all languages, text and idle alike.
constexpr int kQuality = 90;

// Starts with bold text of 26 pixels and shrinks it until it fits 296 of the 320 pixels, which
// leaves 12 at either side. At 10 pixels the shrinking stops, and a text that is still wider is
// drawn at that size. Fonts need the QGuiApplication, so main creates it first.
QImage TextPicture(const QString& text) {
    QImage image(320, 240, QImage::Format_RGB888);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    int size = 26;
    font.setPixelSize(size);
    // QFontMetrics keeps the font as it was when constructed, so it is built anew for each size
    // tried.
    while (size > 10 && QFontMetrics(font).horizontalAdvance(text) > 296)
        font.setPixelSize(--size);
    painter.setFont(font);
    painter.setPen(QColor(255, 220, 0));
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

QImage IdlePicture() {
    QImage image(640, 480, QImage::Format_RGB888);
    image.fill(QColor(128, 128, 128));
    return image;
}

bool WriteJpeg(const QImage& image, const QString& path) {
    const std::vector<std::uint8_t> dib = media::PackedDibFromImage(image);
    // The encoder writes into a buffer of fixed capacity: the size of the uncompressed picture
    // plus 4096 bytes.
    std::vector<std::uint8_t> jpeg(dib.size() + 4096);
    media::CJpegCodec codec([](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); });
    std::string error;
    const int length = codec.EncodeToMemory(dib.data(), dib.size(), jpeg.data(), jpeg.size(), kQuality, &error);
    if (length <= 0) {
        std::fprintf(stderr, "cannot encode %s: %s\n", qPrintable(path), error.c_str());
        return false;
    }
    QFile file(path);
    // A short write counts as a failure too, hence the comparison with the full length.
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(jpeg.data()), length) != length) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    // QFile buffers its output, so a write error such as a full disk may show only here.
    return file.flush();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // Must precede the QGuiApplication, which picks its platform plugin while it is constructed;
    // offscreen lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // Five languages with six pictures each give 30 files. The first failure ends the run with 1
    // and leaves the files written so far.
    for (const Texts& texts : kTexts) {
        const QString folder = root.filePath(QString::fromLatin1(texts.language));
        if (!QDir().mkpath(folder))
            return 1;
        const QDir dir(folder);
        const struct {
            const char* name;
            QImage picture;
        } pictures[] = {
            {"idle", IdlePicture()},
            {"connecting", TextPicture(QString::fromUtf8(texts.connecting))},
            {"failed", TextPicture(QString::fromUtf8(texts.failed))},
            {"videoloss", TextPicture(QString::fromUtf8(texts.videoLoss))},
            {"novideo", TextPicture(QString::fromUtf8(texts.noVideo))},
            {"connectionlost", TextPicture(QString::fromUtf8(texts.connectionLost))},
        };
        for (const auto& picture : pictures)
            if (!WriteJpeg(picture.picture, dir.filePath(QString::fromLatin1(picture.name) + ".jpg")))
                return 1;
    }
    return 0;
}
