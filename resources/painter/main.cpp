// Draws every skin picture, status picture and event sound of one program, for each of
// its languages, into <out>/<language>/{bitmap,jpeg,wave}/. Run by the build.
//   ktr_skin_painter <program> <resources/<program> folder> <out folder> <stamp file>
#include "artwork.h"
#include "catalogue.h"
#include "sound.h"
#include "words.h"

#include "platform/resource_bundle.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QSaveFile>

#include <cstdio>
#include <filesystem>

namespace {

// The names serve as folder names for both the string tables read and the pictures written, and
// are handed to Translate as they are.
const QStringList kLanguages = {"Eng", "Kor", "Spain", "German", "French"};

// A file that cannot be opened gives an empty table, not an error. For English this surfaces as
// missing button roles; for another language the English texts take over.
QHash<int, QString> ReadStrings(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return platform::ResourceBundle::ParseStringTable(file.readAll());
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a failed or short write
// leaves an earlier file untouched.
bool WriteFile(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return false;
    return file.commit();
}

// A quality of -1 means Qt's default for the format. The result of save is not passed on; the
// caller takes empty data as failure.
QByteArray Encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return data;
}

// A fresh, empty folder, so that pictures no longer drawn do not linger.
bool FreshFolder(const QString& path) {
    QDir dir(path);
    if (dir.exists() && !dir.removeRecursively())
        return false;
    return QDir().mkpath(path);
}

// Returns the exit code, so that main can report and leave in one statement.
int Fail(const QString& message) {
    std::fprintf(stderr, "ktr_skin_painter: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

// All checks on the catalogue come before the first folder is emptied, so a bad table or style
// leaves the previous output in place.
int main(int argc, char** argv) {
    // Qt needs the application object before text can be drawn with fonts, even into an image.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return Fail(QStringLiteral("usage: ktr_skin_painter <program> <string tables> <out> <stamp>"));
    const QString program = args[1];
    const QString tables = args[2];
    const QString out = args[3];
    const QString stamp = args[4];

    const QHash<int, QString> english = ReadStrings(tables + QStringLiteral("/Eng/strings.txt"));
    const painter::Catalogue catalogue = painter::BuildCatalogue(program, english);
    QStringList problems = catalogue.problems;
    for (const auto& item : catalogue.items) {
        if (item.kind == painter::ItemKind::Button && item.role.isEmpty())
            problems << QStringLiteral("button picture %1: string %2 (its tooltip) is missing").arg(item.id).arg(item.labelId);
        if (!painter::HasAllTranslations(item.title))
            problems << QStringLiteral("background %1: no translations of \"%2\"").arg(item.id).arg(item.title);
    }
    if (!problems.isEmpty())
        return Fail(problems.join(QStringLiteral("\n")));

    for (const QString& language : kLanguages) {
        const QHash<int, QString> strings = ReadStrings(QStringLiteral("%1/%2/strings.txt").arg(tables, language));
        painter::Wording wording;
        // A string absent from this language's table falls back to the English one. The lambdas
        // refer to locals of this loop pass, so `wording` must not outlive it.
        wording.string = [&](int id) { return strings.value(id, english.value(id)); };
        wording.word = [&](const QString& word) { return painter::Translate(word, language); };

        const QString base = QStringLiteral("%1/%2").arg(out, language);
        for (const char* kind : {"bitmap", "jpeg", "wave"})
            if (!FreshFolder(base + QLatin1Char('/') + QLatin1String(kind)))
                return Fail(QStringLiteral("cannot prepare %1/%2").arg(base, QLatin1String(kind)));

        // Kept per language, because the titles in the backgrounds are translated. A lookup gives
        // a null image for a background not drawn yet, which is why the catalogue lists
        // backgrounds first.
        QMap<int, QImage> backgrounds;
        auto backgroundOf = [&](int id) { return backgrounds.value(id); };
        for (const auto& item : catalogue.items) {
            QString path;
            QByteArray data;
            if (item.kind == painter::ItemKind::Sound) {
                // The program's own sound: only its built-in (English) set carries it.
                if (language != QLatin1String("Eng"))
                    continue;
                path = QStringLiteral("%1/wave/%2.wav").arg(base).arg(item.id);
                data = painter::MakeChime();
            } else {
                const QImage image = painter::DrawItem(item, wording, backgroundOf);
                // The catalogue's size is binding: a picture of another size would not fit the
                // rectangle or window it was made for.
                if (image.isNull() || image.size() != item.size)
                    return Fail(QStringLiteral("picture %1 came out at the wrong size").arg(item.id));
                if (item.kind == painter::ItemKind::Background)
                    backgrounds.insert(item.id, image);
                // Status pictures are stored as JPEG, which loses some detail; all other pictures
                // are PNG and keep their exact pixels.
                if (item.kind == painter::ItemKind::Status) {
                    path = QStringLiteral("%1/jpeg/%2.jpg").arg(base).arg(item.id);
                    data = Encode(image, "JPG", 88);
                } else {
                    path = QStringLiteral("%1/bitmap/%2.png").arg(base).arg(item.id);
                    data = Encode(image, "PNG");
                }
            }
            if (data.isEmpty() || !WriteFile(path, data))
                return Fail(QStringLiteral("cannot write %1").arg(path));
        }
        // The folders are the build's outputs: their times tell it the pictures are new.
        for (const char* kind : {"bitmap", "jpeg", "wave"}) {
            // With an error code passed in, last_write_time reports failure through it instead of
            // throwing.
            std::error_code error;
            std::filesystem::last_write_time(
                std::filesystem::path((base + QLatin1Char('/') + QLatin1String(kind)).toStdString()),
                std::filesystem::file_time_type::clock::now(), error);
            if (error)
                return Fail(QStringLiteral("cannot touch %1/%2").arg(base, QLatin1String(kind)));
        }
    }
    // Written last, so a run that fails midway leaves the old stamp, or none. It holds the number
    // of catalogue entries, counted once and not per language.
    if (!WriteFile(stamp, QByteArray::number(static_cast<qulonglong>(catalogue.items.size())) + "\n"))
        return Fail(QStringLiteral("cannot write %1").arg(stamp));
    return 0;
}
