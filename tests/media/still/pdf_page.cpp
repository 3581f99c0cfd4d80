/*
 * Turns the bytes of a PDF into page count, pictures and text lines by searching with regular
 * expressions rather than following the cross-reference table. ReadPdf finds the first page's
 * content stream through ObjectBody, StreamOf and Decoded, cuts it into tokens and replays the
 * graphics and text operators on a small matrix state. Glyph ids in shown strings become text
 * through one table that GlyphTexts builds beforehand. Missing or malformed input gives empty
 * bytes, zero or an invalid colour instead of an error, so callers check ok first.
 */
#include "pdf_page.h"

#include "media/still/jpeg_codec.h"

#include <QHash>
#include <QRegularExpression>
#include <QTransform>

#include <optional>

namespace pdf_test {

namespace {

// The body of object `number` (from "<number> 0 obj" to "endobj").
QByteArray ObjectBody(const QByteArray& file, int number) {
    // The whitespace or file start before the number keeps a search for object 12 from stopping at
    // "112 0 obj".
    const QRegularExpression start(QStringLiteral("(^|\\s)%1 0 obj\\s").arg(number));
    const auto match = start.match(QString::fromLatin1(file));
    if (!match.hasMatch())
        return {};
    // Latin-1 maps one byte to one character, so a match position in the string is also a byte
    // offset in the file.
    const qsizetype from = match.capturedEnd();
    const qsizetype end = file.indexOf("endobj", from);
    return end < 0 ? QByteArray() : file.mid(from, end - from);
}

// The raw bytes of an object's stream, and its dictionary.
struct Stream {
    QByteArray dictionary;
    QByteArray data;
};

// A body without a stream comes back whole as the dictionary with empty data, so entries can still
// be looked up in it.
Stream StreamOf(const QByteArray& body) {
    const qsizetype keyword = body.indexOf("stream");
    if (keyword < 0)
        return {body, {}};
    // The data starts after the line end that follows the 6-letter keyword; leaving that line end
    // in would shift the compressed bytes.
    qsizetype from = keyword + 6;
    if (body.mid(from, 2) == "\r\n")
        from += 2;
    else if (body.mid(from, 1) == "\n")
        from += 1;
    qsizetype end = body.indexOf("endstream", from);
    if (end < 0)
        end = body.size();
    return {body.left(keyword), body.mid(from, end - from)};
}

// qUncompress expects the unpacked size as four big-endian bytes before the zlib data, which a PDF
// stream lacks. 100 bytes of data give the guess 1824, stored as 00 00 07 20.
QByteArray Inflate(const QByteArray& data) {
    QByteArray withSize(4, '\0');
    const quint32 guess = static_cast<quint32>(data.size()) * 8 + 1024;  // qUncompress grows it when short
    withSize[0] = static_cast<char>(guess >> 24);
    withSize[1] = static_cast<char>(guess >> 16);
    withSize[2] = static_cast<char>(guess >> 8);
    withSize[3] = static_cast<char>(guess);
    return qUncompress(withSize + data);
}

// Data under another filter is returned as stored.
QByteArray Decoded(const Stream& stream) {
    return stream.dictionary.contains("/FlateDecode") ? Inflate(stream.data) : stream.data;
}

// The whitespace required after the key keeps "/Width" from matching "/Widths". An absent entry
// reads as 0, which MiddleColour then rejects as a size.
int IntegerEntry(const QByteArray& dictionary, const char* key) {
    const QRegularExpression entry(QStringLiteral("/%1\\s+(\\d+)").arg(QLatin1String(key)));
    const auto match = entry.match(QString::fromLatin1(dictionary));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Glyph id to text, from every ToUnicode map of the file ("bfchar" and "bfrange" forms).
QHash<int, QString> GlyphTexts(const QByteArray& file) {
    // All maps fill this one table, so an id present in two fonts keeps the text of the map read
    // last.
    QHash<int, QString> glyphs;
    const QRegularExpression reference(QStringLiteral("/ToUnicode\\s+(\\d+) 0 R"));
    auto it = reference.globalMatch(QString::fromLatin1(file));
    while (it.hasNext()) {
        const QString map = QString::fromLatin1(Decoded(StreamOf(ObjectBody(file, it.next().captured(1).toInt()))));
        auto unicode = [](const QString& hex) { return QString(QChar(hex.toInt(nullptr, 16))); };
        // Array form, one text per glyph: <0001> <0003> [<0041> <0042> <0043>] gives 1 to A, 2 to
        // B and 3 to C. The ids count up from the first number; the second is not used.
        const QRegularExpression array(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*\\[([^\\]]*)\\]"));
        for (auto ranges = array.globalMatch(map); ranges.hasNext();) {
            const auto range = ranges.next();
            int glyph = range.captured(1).toInt(nullptr, 16);
            const QRegularExpression item(QStringLiteral("<([0-9A-Fa-f]+)>"));
            for (auto items = item.globalMatch(range.captured(3)); items.hasNext();)
                glyphs[glyph++] = unicode(items.next().captured(1));
        }
        // Run form, consecutive codes: <0010> <0012> <0041> gives 16 to A, 17 to B and 18 to C.
        const QRegularExpression run(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
        for (auto runs = run.globalMatch(map); runs.hasNext();) {
            const auto range = runs.next();
            const int first = range.captured(1).toInt(nullptr, 16);
            const int last = range.captured(2).toInt(nullptr, 16);
            const int code = range.captured(3).toInt(nullptr, 16);
            // The cap of 65536 steps bounds the work when a malformed range has a huge end.
            for (int glyph = first; glyph <= last && glyph - first < 65536; ++glyph)
                glyphs[glyph] = QString(QChar(code + glyph - first));
        }
    }
    return glyphs;
}

// Returns an invalid colour when the size is not positive, the JPEG does not decode to the size in
// the dictionary, or the raw data is too short for three bytes per pixel.
QColor MiddleColour(const Stream& image, int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    if (image.dictionary.contains("/DCTDecode")) {
        media::CJpegCodec codec;
        int w = 0, h = 0;
        const auto* rgb = codec.DecodeToRgb(reinterpret_cast<const std::uint8_t*>(image.data.constData()),
                                            static_cast<std::size_t>(image.data.size()), w, h);
        if (rgb == nullptr || w != width || h != height)
            return {};
        // Rows are packed without padding: for 4 x 2 pixels the middle is row 1, column 2, at byte
        // (1 * 4 + 2) * 3 = 18.
        const auto* pixel = rgb + (static_cast<std::size_t>(h / 2) * w + w / 2) * 3;
        return QColor(pixel[0], pixel[1], pixel[2]);
    }
    const QByteArray raw = Decoded(image);
    const qsizetype at = (static_cast<qsizetype>(height / 2) * width + width / 2) * 3;
    // This check has to come before the three reads below, which index the array without one of
    // their own.
    if (raw.size() < static_cast<qsizetype>(width) * height * 3)
        return {};
    return QColor(static_cast<uchar>(raw[at]), static_cast<uchar>(raw[at + 1]), static_cast<uchar>(raw[at + 2]));
}

// Splits a content stream into operands and operators.
QList<QByteArray> Tokens(const QByteArray& content) {
    // Hex strings and arrays stay whole, brackets included, so "/Im1 Do<0041>Tj" yields /Im1, Do,
    // <0041> and Tj. An unclosed bracket takes the rest of the content.
    QList<QByteArray> tokens;
    qsizetype i = 0;
    while (i < content.size()) {
        const char c = content[i];
        if (QChar::isSpace(static_cast<uchar>(c))) {
            ++i;
        } else if (c == '<' || c == '[') {
            const char close = c == '<' ? '>' : ']';
            const qsizetype end = content.indexOf(close, i);
            const qsizetype stop = end < 0 ? content.size() : end + 1;
            tokens << content.mid(i, stop - i);
            i = stop;
        } else {
            // Starting one past i consumes at least one character, so the loop advances even when
            // the token begins with the slash that would otherwise end it.
            qsizetype end = i + 1;
            while (end < content.size() && !QChar::isSpace(static_cast<uchar>(content[end])) && content[end] != '<' &&
                   content[end] != '[' && content[end] != '/')
                ++end;
            tokens << content.mid(i, end - i);
            i = end;
        }
    }
    return tokens;
}

}  // namespace

// The match is exact and the earliest drawn line wins. The pointer refers into texts and is valid
// only while that vector is unchanged.
const PlacedText* PdfPages::FindText(const QString& text) const {
    for (const PlacedText& placed : texts)
        if (placed.text == text)
            return &placed;
    return nullptr;
}

PdfPages ReadPdf(const QByteArray& file) {
    PdfPages pages;
    if (!file.startsWith("%PDF-"))
        return pages;
    // The lookahead rejects "/Pages", the page tree node, which would otherwise be counted as a
    // page.
    for (auto it = QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])")).globalMatch(QString::fromLatin1(file));
         it.hasNext(); it.next())
        ++pages.pageCount;

    // The first match in file order is taken as the first page. Without one the result keeps its
    // page count but ok stays false.
    const auto contents =
        QRegularExpression(QStringLiteral("/Contents\\s+(\\d+) 0 R")).match(QString::fromLatin1(file));
    if (!contents.hasMatch())
        return pages;
    const QByteArray content = Decoded(StreamOf(ObjectBody(file, contents.captured(1).toInt())));
    const QHash<int, QString> glyphs = GlyphTexts(file);

    // The stream's first matrix maps device units to the page; everything after it is kept
    // in device units.
    bool pageMatrixSeen = false;
    QTransform ctm;
    QList<QTransform> saved;
    QTransform textMatrix, lineMatrix;
    PlacedText* text = nullptr;
    QList<QByteArray> operands;
    for (const QByteArray& token : Tokens(content)) {
        const char first = token.isEmpty() ? 0 : token[0];
        // Operands precede their operator in PDF, so they are collected until an operator arrives
        // and cleared after it, known or not.
        if (first == '/' || first == '<' || first == '[' || first == '-' || first == '.' ||
            (first >= '0' && first <= '9')) {
            operands << token;
            continue;
        }
        // A missing operand or one that is not a number reads as 0.
        auto number = [&operands](int index) { return operands.value(index).toDouble(); };
        if (token == "q") {
            saved << ctm;
        } else if (token == "Q") {
            if (!saved.isEmpty())
                ctm = saved.takeLast();
        } else if (token == "cm" && operands.size() >= 6) {
            // QTransform multiplies row vectors, so putting the new matrix on the left applies it
            // before the ones already in force, as cm requires.
            const QTransform matrix(number(0), number(1), number(2), number(3), number(4), number(5));
            if (!pageMatrixSeen)
                pageMatrixSeen = true;
            else
                ctm = matrix * ctm;
        } else if (token == "Do" && !operands.isEmpty()) {
            PlacedImage image;
            // PDF draws a picture into the unit square. With the matrix 200 0 0 -100 10 120 it
            // covers x 10 to 210 and y 20 to 120; mapRect returns that upright despite the flip.
            image.target = ctm.mapRect(QRectF(0, 0, 1, 1));
            const QString name = QString::fromLatin1(operands.last().mid(1));
            const auto object =
                QRegularExpression(QStringLiteral("/%1\\s+(\\d+) 0 R").arg(name)).match(QString::fromLatin1(file));
            // A picture whose object is not found is still recorded, with its place but zero size
            // and an invalid colour.
            if (object.hasMatch()) {
                const Stream stream = StreamOf(ObjectBody(file, object.captured(1).toInt()));
                image.width = IntegerEntry(stream.dictionary, "Width");
                image.height = IntegerEntry(stream.dictionary, "Height");
                image.middle = MiddleColour(stream, image.width, image.height);
            }
            pages.images.push_back(image);
        } else if (token == "BT") {
            textMatrix = lineMatrix = QTransform();
            pages.texts.push_back({});
            // The pointer would dangle if texts grew while it is in use; only BT appends, and it
            // fetches the pointer again at once.
            text = &pages.texts.back();
        } else if (token == "ET") {
            text = nullptr;
        } else if (token == "Tm" && operands.size() >= 6) {
            textMatrix = lineMatrix = QTransform(number(0), number(1), number(2), number(3), number(4), number(5));
        } else if (token == "Td" && operands.size() >= 2) {
            // Td moves relative to the start of the current line, not to the end of the text shown
            // so far.
            lineMatrix = QTransform::fromTranslate(number(0), number(1)) * lineMatrix;
            textMatrix = lineMatrix;
        } else if (token == "Tj" && text && !operands.isEmpty()) {
            // Later strings in the same text object are appended, so the origin is that of the
            // first one.
            if (text->text.isEmpty())
                text->origin = (textMatrix * ctm).map(QPointF(0, 0));
            // Strips the angle brackets; four hex digits then make one glyph id, so <00100011> is
            // glyphs 16 and 17. An unknown id shows as a question mark.
            const QByteArray hex = operands.last().mid(1, operands.last().size() - 2);
            for (qsizetype i = 0; i + 4 <= hex.size(); i += 4) {
                QString glyph = glyphs.value(hex.mid(i, 4).toInt(nullptr, 16), QStringLiteral("?"));
                text->text += glyph == QStringLiteral("\t") ? QStringLiteral(" ") : glyph;
            }
        }
        operands.clear();
    }
    pages.ok = pageMatrixSeen;
    return pages;
}

}  // namespace pdf_test
