/*
 * Paints the skin of the programs in code: buttons, window backgrounds, indicators, slider parts,
 * icons and status pictures. DrawItem chooses a painter by the item's kind, and the result is a
 * new image of the item's size, or a null one for a sound. Symbols are drawn through Glyph in a
 * 100 x 100 space, so one drawing serves different sizes, while the window layouts use fixed pixel
 * positions. Crops and slider pieces are cut from a background that the caller hands over through
 * a callback, so their origins must agree with that background's layout.
 */
#include "artwork.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

namespace painter {

namespace {

// One palette for the three programs: deep slate windows, an orange accent (the colour
// of used disk space), red for recording, light paper for dialogs whose labels are dark.
const QColor kInk(0x16, 0x1B, 0x22);
const QColor kInkHigh(0x1E, 0x25, 0x2E);
const QColor kPanel(0x25, 0x2D, 0x37);
const QColor kPanelHigh(0x30, 0x3A, 0x46);
const QColor kEdge(0x3B, 0x47, 0x55);
// Shared by the wells, the ground of the indicators and the outer end of the status pictures'
// gradient, so that these blend when laid over one another.
const QColor kWell(0x0B, 0x0E, 0x12);
const QColor kField(0x14, 0x19, 0x1F);
const QColor kAccent(247, 142, 0);
const QColor kAccentDeep(0xC9, 0x6C, 0x00);
const QColor kAccentLight(0xFF, 0xB4, 0x4A);
const QColor kRecord(0xE5, 0x48, 0x3F);
const QColor kRecordLight(0xFF, 0x6E, 0x63);
const QColor kPaper(0xF4, 0xF6, 0xF9);
const QColor kPaperEdge(0xCB, 0xD3, 0xDD);
const QColor kTextDark(0x1E, 0x24, 0x2C);
const QColor kTextLight(0xE4, 0xE9, 0xEF);
const QColor kTextMuted(0x8A, 0x96, 0xA3);
const QColor kInfoBlue(230, 238, 250);
const QColor kStatusBlue(230, 246, 254);
const QColor kHeaderTop(0x2C, 0x35, 0x41);
const QColor kHeaderBottom(0x20, 0x27, 0x30);

// Sizes are in pixels, not points, so the text doesn't grow with the screen's resolution setting
// and the fixed layouts hold. Qt refuses a pixel size of zero or less, hence the lower bound of 1.
// The Nanum families supply the Hangul that the first family lacks.
QFont UiFont(int pixelSize, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("NanumGothic"), QStringLiteral("NanumBarunGothic")});
    font.setPixelSize(std::max(1, pixelSize));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// The largest size from `largest` down to `smallest` at which the text fits the width;
// a bold text that would have to shrink much gives up its weight first.
QFont FittedFont(const QString& text, double width, int largest, int smallest, bool bold) {
    auto fits = [&](const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text) <= width; };
    // The bold sizes end three below the largest: 18 down to 10 tries bold 18 to 15, then regular
    // 18 to 11. Without bold the floor lies above the largest size, so the first loop doesn't run
    // at all.
    const int boldFloor = bold ? std::max(smallest, largest - 3) : largest + 1;
    for (int size = largest; size >= boldFloor; --size)
        if (const QFont font = UiFont(size, true); fits(font))
            return font;
    for (int size = largest; size > smallest; --size)
        if (const QFont font = UiFont(size, false); fits(font))
            return font;
    // The smallest size is returned unmeasured, so the text may still be too wide; DrawFittedText
    // shortens it then.
    return UiFont(smallest, false);
}

// Fits the width alone: the caller must choose a largest size that suits the height of the box.
// The painter keeps the font and pen set here.
void DrawFittedText(QPainter& p, const QRectF& box, const QString& text, int largest, int smallest, bool bold,
                    const QColor& color, int flags = Qt::AlignCenter) {
    const QFont font = FittedFont(text, box.width(), largest, smallest, bold);
    p.setFont(font);
    p.setPen(color);
    // Changes nothing when the text fits; otherwise the end gives way to an ellipsis, so that the
    // text doesn't run out of its box.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    p.drawText(box, flags, shown);
}

// --- Glyphs, drawn in a 100 x 100 box ------------------------------------------------

class Glyph {
public:
    // Maps a 100 x 100 space onto the largest square centred in the box: a box of 60 x 40 gives a
    // square of 40 that starts 10 pixels in from the left. Pen widths and font sizes scale along,
    // so a stroke of 9 is 1.8 pixels wide in a square of 20. The mapping is added to the transform
    // the painter already has and lasts until the object is destroyed.
    Glyph(QPainter& p, const QRectF& box, const QColor& color) : p_(p), color_(color) {
        p_.save();
        const double side = std::min(box.width(), box.height());
        p_.translate(box.center().x() - side / 2, box.center().y() - side / 2);
        p_.scale(side / 100.0, side / 100.0);
        p_.setRenderHint(QPainter::Antialiasing);
    }
    // Undoes the mapping together with pen, brush, font and render hints, so anything drawn in
    // image pixels has to wait until the glyph has gone out of scope.
    ~Glyph() { p_.restore(); }

    // The round caps reach half the width past the ends of the path: a line to 92 with width 8
    // ends at 96, which leaves little room before the edge at 100.
    void Stroke(const QPainterPath& path, double width = 9) {
        p_.setBrush(Qt::NoBrush);
        p_.setPen(QPen(color_, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p_.drawPath(path);
    }
    void Fill(const QPainterPath& path) {
        p_.setPen(Qt::NoPen);
        p_.setBrush(color_);
        p_.drawPath(path);
    }
    void Polygon(std::initializer_list<QPointF> points) {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points)));
        path.closeSubpath();
        Fill(path);
    }
    void Line(double x1, double y1, double x2, double y2, double width = 9) {
        QPainterPath path;
        path.moveTo(x1, y1);
        path.lineTo(x2, y2);
        Stroke(path, width);
    }
    // The width counts for the outline only; a filled circle ends exactly at its radius, an
    // outlined one half a stroke further out.
    void Circle(double cx, double cy, double r, bool filled, double width = 9) {
        QPainterPath path;
        path.addEllipse(QPointF(cx, cy), r, r);
        filled ? Fill(path) : Stroke(path, width);
    }
    void Box(double x, double y, double w, double h, double radius, bool filled, double width = 9) {
        QPainterPath path;
        path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
        filled ? Fill(path) : Stroke(path, width);
    }
    // The pixel size is in units of the 100 x 100 space, not of the image: 64 in a square of 25
    // pixels comes out 16 pixels high.
    void Text(const QRectF& box, const QString& text, int pixelSize, bool bold) {
        p_.setFont(UiFont(pixelSize, bold));
        p_.setPen(color_);
        p_.drawText(box, Qt::AlignCenter, text);
    }
    // For a glyph that needs a further transform of its own; the destructor takes that back as
    // well.
    QPainter& painter() { return p_; }

private:
    QPainter& p_;
    QColor color_;
};

// The lens is centred on (42, 42), so the plus, the minus and the small frame that DrawGlyph adds
// have to be centred there too. The handle starts within the stroke of the rim, which keeps the
// two joined.
void Magnifier(Glyph& g) {
    g.Circle(42, 42, 25, false, 9);
    g.Line(61, 61, 84, 84, 13);
}

void PowerSymbol(Glyph& g) {
    QPainterPath arc;
    arc.arcMoveTo(QRectF(18, 20, 64, 64), 60);
    arc.arcTo(QRectF(18, 20, 64, 64), 60, 300);
    g.Stroke(arc, 9);
    g.Line(50, 12, 50, 48, 9);
}

void Grid(Glyph& g, int cells) {
    // The cells and gaps together fill 8 to 92. With two cells a side, each is (84 - 10) / 2 = 37
    // wide and the second starts at 8 + 47 = 55, ending at 92; with four a side, each is 16.5
    // wide.
    const double gap = cells == 2 ? 10 : cells == 3 ? 8 : 6;
    const double cell = (84 - gap * (cells - 1)) / cells;
    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column)
            g.Box(8 + column * (cell + gap), 8 + row * (cell + gap), cell, cell, cell / 5, true);
}

void FocusCorners(Glyph& g) {
    const double a = 12, b = 88, l = 20;
    // A row holds a corner and the directions that lead inwards from it: the first draws (12, 32),
    // (12, 12), (32, 12). Only the first row names its type, which is enough for the others to be
    // plain braces.
    for (auto [x, y, dx, dy] : {std::array<double, 4>{a, a, 1, 1}, {b, a, -1, 1}, {a, b, 1, -1}, {b, b, -1, -1}}) {
        QPainterPath path;
        path.moveTo(x, y + dy * l);
        path.lineTo(x, y);
        path.lineTo(x + dx * l, y);
        g.Stroke(path, 7);
    }
}

// Used for the Capture button and, with a stroke across it, for the status pictures without video.
void Camera(Glyph& g) {
    g.Box(10, 30, 80, 52, 10, false, 8);
    g.Box(34, 18, 30, 14, 4, true);
    g.Circle(50, 56, 14, false, 8);
    g.Circle(76, 42, 4, true);
}

// Draws the glyph of a button's role; false when the role has none.
bool DrawGlyph(QPainter& p, const QString& role, const QRectF& box, const QColor& color) {
    // Set up before the role is known; when no role matches, nothing has been drawn and the
    // destructor restores the painter, so the caller can go on to draw a text instead.
    Glyph g(p, box, color);
    // Exactly one digit: "CH1" gives a small CH above a large 1, while a name with two digits
    // doesn't match here.
    if (role.size() == 3 && role.startsWith(QLatin1String("CH")) && role[2].isDigit()) {
        g.Text(QRectF(0, 0, 100, 34), QStringLiteral("CH"), 26, true);
        g.Text(QRectF(0, 24, 100, 76), role.right(1), 64, true);
    } else if (role == QLatin1String("Quad") || role == QLatin1String("4 Screen")) {
        Grid(g, 2);
    } else if (role == QLatin1String("9 Screen")) {
        Grid(g, 3);
    } else if (role == QLatin1String("16 Screen") || role == QLatin1String("Panorama")) {
        Grid(g, 4);
    } else if (role == QLatin1String("Capture")) {
        Camera(g);
    } else if (role == QLatin1String("Record")) {
        g.Circle(50, 50, 27, true);
    } else if (role == QLatin1String("DVR Record")) {
        g.Box(8, 26, 84, 48, 8, false, 8);
        g.Circle(32, 50, 10, true);
        g.Line(52, 42, 78, 42, 7);
        g.Line(52, 58, 70, 58, 7);
    } else if (role == QLatin1String("Sound")) {
        g.Polygon({{12, 38}, {30, 38}, {52, 18}, {52, 82}, {30, 62}, {12, 62}});
        QPainterPath waves;
        // Qt measures angles anticlockwise from three o'clock, so a start of -50 and a sweep of
        // 100 give an arc centred on the right-hand side. The second arcMoveTo begins a new
        // subpath; without it a line would join the two waves.
        waves.arcMoveTo(QRectF(44, 32, 36, 36), -50);
        waves.arcTo(QRectF(44, 32, 36, 36), -50, 100);
        waves.arcMoveTo(QRectF(34, 18, 64, 64), -50);
        waves.arcTo(QRectF(34, 18, 64, 64), -50, 100);
        g.Stroke(waves, 8);
    } else if (role == QLatin1String("Zoom In")) {
        Magnifier(g);
        g.Line(30, 42, 54, 42, 8);
        g.Line(42, 30, 42, 54, 8);
    } else if (role == QLatin1String("Zoom Out")) {
        Magnifier(g);
        g.Line(30, 42, 54, 42, 8);
    } else if (role == QLatin1String("D-Zoom")) {
        Magnifier(g);
        g.Box(32, 32, 20, 20, 3, false, 6);
    } else if (role == QLatin1String("Search") || role == QLatin1String("DVR Search")) {
        Magnifier(g);
    } else if (role == QLatin1String("Focus Far")) {
        FocusCorners(g);
        g.Polygon({{24, 74}, {43, 42}, {54, 58}, {63, 47}, {78, 74}});
    } else if (role == QLatin1String("Focus Near")) {
        FocusCorners(g);
        g.Circle(50, 50, 15, false, 7);
        g.Circle(50, 50, 5, true);
    } else if (role == QLatin1String("Right")) {
        g.Polygon({{28, 14}, {80, 50}, {28, 86}});
    } else if (role == QLatin1String("Left")) {
        g.Polygon({{72, 14}, {20, 50}, {72, 86}});
    } else if (role == QLatin1String("Top")) {
        g.Polygon({{14, 74}, {50, 22}, {86, 74}});
    } else if (role == QLatin1String("Bottom")) {
        g.Polygon({{14, 26}, {50, 78}, {86, 26}});
    } else if (role == QLatin1String("Connect")) {
        // Moving the origin to the middle first makes the rotation turn about the centre of the
        // box. The links run from -44 to 6 and from -6 to 44, so they overlap by 12 in the middle,
        // and the turn sets them on a rising diagonal.
        g.painter().translate(50, 50);
        g.painter().rotate(-45);
        g.Box(-44, -15, 50, 30, 15, false, 8);
        g.Box(-6, -15, 50, 30, 15, false, 8);
    } else if (role == QLatin1String("Zelpo_4CH")) {
        g.Box(10, 20, 80, 60, 8, false, 8);
        for (double x : {22.0, 40.0, 58.0, 76.0}) {
            g.Box(x - 4, 26, 8, 6, 1, true);
            g.Box(x - 4, 68, 8, 6, 1, true);
        }
        g.Polygon({{42, 38}, {62, 50}, {42, 62}});
    } else if (role == QLatin1String("FullScreen") || role == QLatin1String("Full Screen")) {
        // As in FocusCorners, the last two numbers point inwards; here they also steer the short
        // diagonal that turns the corner into an arrow.
        for (auto [x, y, dx, dy] :
             {std::array<double, 4>{14, 14, 1, 1}, {86, 14, -1, 1}, {14, 86, 1, -1}, {86, 86, -1, -1}}) {
            QPainterPath path;
            path.moveTo(x, y + dy * 24);
            path.lineTo(x, y);
            path.lineTo(x + dx * 24, y);
            g.Stroke(path, 9);
            g.Line(x, y, x + dx * 16, y + dy * 16, 7);
        }
    } else if (role == QLatin1String("Setup")) {
        for (int tooth = 0; tooth < 8; ++tooth) {
            // One tooth every 45 degrees. The teeth start at radius 26, inside the ring drawn
            // below, whose stroke covers 17.5 to 28.5, so no gap shows between ring and tooth.
            const double angle = tooth * M_PI / 4;
            g.Line(50 + 26 * std::cos(angle), 50 + 26 * std::sin(angle), 50 + 38 * std::cos(angle),
                   50 + 38 * std::sin(angle), 13);
        }
        g.Circle(50, 50, 23, false, 11);
    } else if (role == QLatin1String("DVR Setup")) {
        // Each pair is the height of a rail and the place of the knob on it.
        for (auto [y, knob] : {std::array<double, 2>{24, 64}, {50, 34}, {76, 58}}) {
            g.Line(14, y, 86, y, 6);
            g.Circle(knob, y, 9, true);
        }
    } else if (role == QLatin1String("DVR Backup")) {
        g.Line(50, 12, 50, 58, 9);
        QPainterPath head;
        head.moveTo(30, 42);
        head.lineTo(50, 62);
        head.lineTo(70, 42);
        g.Stroke(head, 9);
        QPainterPath tray;
        tray.moveTo(14, 62);
        tray.lineTo(14, 84);
        tray.lineTo(86, 84);
        tray.lineTo(86, 62);
        g.Stroke(tray, 8);
    } else if (role == QLatin1String("Close") || role == QLatin1String("On/Off")) {
        PowerSymbol(g);
    } else if (role == QLatin1String("Rev.Play")) {
        g.Polygon({{74, 16}, {22, 50}, {74, 84}});
    } else if (role == QLatin1String("Play")) {
        g.Polygon({{28, 16}, {80, 50}, {28, 84}});
    } else if (role == QLatin1String("Pause")) {
        g.Box(24, 18, 18, 64, 3, true);
        g.Box(58, 18, 18, 64, 3, true);
    } else if (role == QLatin1String("Stop")) {
        g.Box(22, 22, 56, 56, 5, true);
    } else if (role == QLatin1String("Prev.Frame")) {
        g.Box(16, 20, 12, 60, 2, true);
        g.Polygon({{82, 20}, {36, 50}, {82, 80}});
    } else if (role == QLatin1String("Next Frame")) {
        g.Box(72, 20, 12, 60, 2, true);
        g.Polygon({{18, 20}, {64, 50}, {18, 80}});
    } else if (role == QLatin1String("Slow")) {
        QPainterPath triangle;
        triangle.addPolygon(QPolygonF(QList<QPointF>{{26, 20}, {74, 50}, {26, 80}}));
        triangle.closeSubpath();
        // An outline, which tells it from the filled triangle of Play.
        g.Stroke(triangle, 8);
    } else if (role == QLatin1String("Fast")) {
        g.Polygon({{12, 22}, {50, 50}, {12, 78}});
        g.Polygon({{50, 22}, {88, 50}, {50, 78}});
    } else if (role == QLatin1String("WaterMark")) {
        QPainterPath drop;
        drop.moveTo(50, 10);
        drop.cubicTo(62, 30, 80, 46, 80, 64);
        drop.cubicTo(80, 82, 66, 92, 50, 92);
        drop.cubicTo(34, 92, 20, 82, 20, 64);
        drop.cubicTo(20, 46, 38, 30, 50, 10);
        g.Fill(drop);
    } else if (role == QLatin1String("Print")) {
        g.Box(28, 10, 44, 26, 3, false, 7);
        g.Box(10, 36, 80, 34, 7, true);
        g.Box(28, 58, 44, 32, 3, false, 7);
    } else if (role == QLatin1String("Directory")) {
        QPainterPath folder;
        folder.moveTo(10, 26);
        folder.lineTo(38, 26);
        folder.lineTo(46, 34);
        folder.lineTo(90, 34);
        folder.lineTo(90, 80);
        folder.lineTo(10, 80);
        folder.closeSubpath();
        g.Fill(folder);
    } else if (role.endsWith(QLatin1String("Path"))) {
        // Matched by the end of the name, so that it serves a whole family of roles. DrawButton
        // wants a glyph for these in the light theme too.
        for (double x : {24.0, 50.0, 76.0})
            g.Circle(x, 56, 8, true);
    } else {
        return false;
    }
    return true;
}

// --- Buttons --------------------------------------------------------------------------

struct ButtonColors {
    // The upper and lower ends of the body's gradient, its outline, and the colour of glyph and
    // label.
    QColor top, bottom, border, content;
};

// Hover and Lit share their colours within a theme. Neither switch has a default: a face without a
// case would pass from the dark switch into the light one and end with invalid colours, so a new
// face needs a case in both.
ButtonColors ColorsOf(Theme theme, Face face) {
    if (theme == Theme::Dark) {
        switch (face) {
        case Face::Normal: return {QColor(0x3A, 0x46, 0x54), QColor(0x2C, 0x35, 0x40), QColor(0x4A, 0x57, 0x66), kTextLight};
        case Face::Hover:
        case Face::Lit: return {QColor(0x47, 0x55, 0x65), QColor(0x36, 0x41, 0x4E), kAccent, kAccentLight};
        case Face::Pressed: return {kAccent, kAccentDeep, kAccentDeep, Qt::white};
        case Face::Recording: return {QColor(0x5C, 0x28, 0x25), QColor(0x45, 0x1E, 0x1C), kRecord, kRecordLight};
        case Face::RecordingPressed: return {kRecordLight, kRecord, QColor(0xB3, 0x32, 0x2B), Qt::white};
        }
    }
    switch (face) {
    case Face::Normal: return {Qt::white, QColor(0xE6, 0xEA, 0xF0), QColor(0xB3, 0xBD, 0xC9), kTextDark};
    case Face::Hover:
    case Face::Lit: return {QColor(0xFF, 0xF7, 0xEC), QColor(0xFF, 0xE3, 0xBE), kAccent, kTextDark};
    case Face::Pressed: return {kAccentLight, kAccent, kAccentDeep, Qt::white};
    case Face::Recording: return {QColor(0xFF, 0xEE, 0xEC), QColor(0xFF, 0xD6, 0xD2), kRecord, kRecord};
    case Face::RecordingPressed: return {kRecordLight, kRecord, QColor(0xB3, 0x32, 0x2B), Qt::white};
    }
    return {};
}

// The smallest label worth reading beside a glyph.
constexpr int kLegibleLabel = 9;
// A soft hyphen in a string table marks where a long word may break on a button.
constexpr QChar kSoftHyphen(0x00AD);

// Takes the text by value because remove() changes it in place; the caller's label keeps its break
// marks.
QString WithoutSoftHyphens(QString text) { return text.remove(kSoftHyphen); }

// A label too long for its button at a comfortable size goes on two lines, broken after a
// space, a full stop or a soft hyphen (drawn as a hyphen), the halves as even as can be;
// a label with nowhere to break, or too long even so, is shrunk on one line.
void DrawButtonLabel(QPainter& p, const QRectF& box, const QString& label, const QColor& color) {
    constexpr int kComfortable = 10, kLargest = 13;
    const QString oneLine = WithoutSoftHyphens(label);
    // Measured at the smallest size and regular weight that DrawFittedText may fall back to here,
    // so a label that passes isn't shortened.
    if (QFontMetricsF(UiFont(kComfortable, false)).horizontalAdvance(oneLine) <= box.width()) {
        DrawFittedText(p, box, oneLine, kLargest, kComfortable, true, color);
        return;
    }
    // Goes through 12, 11, 10 and 9, with bold before regular at each size. Bold is left out at 9,
    // and the first combination that fits both ways is drawn.
    for (int size = kLargest - 1; size >= kLegibleLabel; --size) {
        for (const bool bold : {true, false}) {
            if (bold && size < kComfortable)
                continue;
            const QFont font = UiFont(size, bold);
            const QFontMetricsF metrics(font);
            // Both lines have to fit the height as well, with one pixel of tolerance, since font
            // heights include some empty space.
            if (2 * metrics.height() > box.height() + 1)
                continue;
            QString best[2];
            // Starts beyond the width of the box, so if no break is found the value stays too
            // large and the check after the loop moves on to the next font.
            double bestWidth = box.width() + 1;
            // The bounds leave at least one character on either side of the break.
            for (qsizetype i = 1; i + 1 < label.size(); ++i) {
                const QChar at = label.at(i);
                if (at != QLatin1Char(' ') && at != QLatin1Char('.') && at != kSoftHyphen)
                    continue;
                // A full stop stays on the first line, whereas a space or a soft hyphen is
                // dropped: "Rev.Play" becomes "Rev." and "Play". A break at a soft hyphen gets a
                // visible hyphen instead.
                QString first = label.left(at == QLatin1Char('.') ? i + 1 : i);
                if (at == kSoftHyphen)
                    first += QLatin1Char('-');
                // Break marks that weren't used are removed from both halves. Trimming takes off
                // the space that follows a full stop, and may leave the second line empty, which
                // rules the break out.
                const QString lines[2] = {WithoutSoftHyphens(first).trimmed(), WithoutSoftHyphens(label.mid(i + 1)).trimmed()};
                // The wider line decides, so the smallest value belongs to the most even split.
                const double width = std::max(metrics.horizontalAdvance(lines[0]), metrics.horizontalAdvance(lines[1]));
                if (!lines[1].isEmpty() && width < bestWidth) {
                    best[0] = lines[0];
                    best[1] = lines[1];
                    bestWidth = width;
                }
            }
            if (bestWidth > box.width())
                continue;
            p.setFont(font);
            p.setPen(color);
            const double top = box.center().y() - metrics.height();
            for (int line = 0; line < 2; ++line)
                p.drawText(QRectF(box.left(), top + line * metrics.height(), box.width(), metrics.height()),
                           Qt::AlignCenter, best[line]);
            return;
        }
    }
    // The last resort goes down to 7, below the legible size, and may end in an ellipsis.
    DrawFittedText(p, box, oneLine, kLargest, 7, true, color);
}

QImage DrawButton(const Item& item, const Wording& wording) {
    QImage image(item.size, QImage::Format_RGB32);
    // The format has no transparency, so the corners outside the rounded body must already have
    // the colour of the panel or paper the button sits on.
    image.fill(item.theme == Theme::Dark ? kPanel : kPaper);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const ButtonColors colors = ColorsOf(item.theme, item.face);
    // Half a pixel in, the one-pixel outline falls on whole pixels; on the edge itself it would be
    // half cut off and blurred.
    const QRectF body = QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // At most a quarter of the shorter side: a body 25 high gets the full 6, one 15 high gets
    // 3.75.
    const double radius = std::min(6.0, std::min(body.width(), body.height()) / 4.0);
    QLinearGradient gradient(body.topLeft(), body.bottomLeft());
    gradient.setColorAt(0, colors.top);
    gradient.setColorAt(1, colors.bottom);
    p.setPen(QPen(colors.border, 1));
    p.setBrush(gradient);
    p.drawRoundedRect(body, radius, radius);
    const bool pressed = item.face == Face::Pressed || item.face == Face::RecordingPressed;
    if (!pressed) {
        p.setPen(QPen(QColor(255, 255, 255, item.theme == Theme::Dark ? 28 : 160), 1));
        p.drawLine(QPointF(body.left() + radius, body.top() + 1), QPointF(body.right() - radius, body.top() + 1));
    }
    // Set after the body has been painted, so only the glyph and label move down and the button
    // looks pushed in.
    if (pressed)
        p.translate(0, 1);

    // Record buttons keep the colour of recording on their glyph even when idle.
    QColor ink = colors.content;
    // The pressed, lit and recording faces keep the content colour that ColorsOf gave them.
    if ((item.face == Face::Normal || item.face == Face::Hover) &&
        (item.role == QLatin1String("Record") || item.role == QLatin1String("DVR Record")))
        ink = item.theme == Theme::Dark ? kRecordLight : kRecord;
    const QString label = wording.string(item.labelId);
    const QRectF content = body.adjusted(3, 2, -3, -2);
    const bool glyphWanted = item.theme == Theme::Dark || item.iconsInLightTheme || item.role.endsWith(QLatin1String("Path"));
    // The insets take 7 pixels from the width and 5 from the height, so this asks for a button of
    // at least 63 x 25.
    const bool wide = content.width() >= 56 && content.height() >= 20;
    if (glyphWanted && wide && !label.isEmpty()) {
        // A glyph with its label beside it, when the label fits legibly; else the glyph alone.
        const double side = std::min(content.height() * 0.62, 22.0);
        const QRectF glyphBox(content.left() + 4, content.center().y() - side / 2, side, side);
        const QRectF textBox(glyphBox.right() + 5, content.top(), content.right() - glyphBox.right() - 6,
                             content.height());
        const QString plain = WithoutSoftHyphens(label);
        const bool legible = QFontMetricsF(UiFont(kLegibleLabel, false)).horizontalAdvance(plain) <= textBox.width();
        // The order matters: DrawGlyph paints as it answers, so testing it first would leave a
        // small glyph underneath the large one drawn further down.
        if (legible && DrawGlyph(p, item.role, glyphBox, ink)) {
            DrawFittedText(p, textBox, plain, 12, kLegibleLabel, true, ink, Qt::AlignVCenter | Qt::AlignLeft);
            return image;
        }
    }
    if (glyphWanted) {
        // The glyph alone, centred, at 78 percent of the shorter side. A role without a glyph
        // falls through to the text.
        const double side = std::min(content.width(), content.height()) * 0.78;
        const QRectF glyphBox(content.center().x() - side / 2, content.center().y() - side / 2, side, side);
        if (DrawGlyph(p, item.role, glyphBox, ink))
            return image;
    }
    // The role's own name stands in when the wording has no label for the button.
    DrawButtonLabel(p, content, label.isEmpty() ? item.role : label, ink);
    return image;
}

// --- Backgrounds ----------------------------------------------------------------------

QPainterPath Rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void FillPanels(QPainter& p, const std::vector<QRectF>& panels) {
    QPainterPath shape;
    // Uniting the shapes before drawing removes the edges where panels overlap, so they read as
    // one surface with a single outline. Panels that don't touch keep their own outlines.
    for (const QRectF& panel : panels)
        shape = shape.united(Rounded(panel, 8));
    p.setPen(QPen(kEdge, 1));
    p.setBrush(kPanel);
    p.drawPath(shape);
}

void Well(QPainter& p, const QRectF& rect) {
    p.setPen(QPen(kEdge, 1));
    p.setBrush(kWell);
    // Half a pixel outwards puts the outline just outside the rectangle, so the whole of the given
    // area stays free for the picture shown there.
    p.drawRect(rect.adjusted(-0.5, -0.5, 0.5, 0.5));
}

void Field(QPainter& p, const QRectF& rect, const QColor& fill = kField) {
    p.setPen(QPen(QColor(0x0E, 0x12, 0x17), 1));
    p.setBrush(fill);
    // The opposite of Well: the outline lies inside the rectangle, and a field never covers more
    // than its given area.
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

// The suite's mark: a lens on an orange tile.
void LogoMark(QPainter& p, const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, kAccentLight);
    gradient.setColorAt(1, kAccentDeep);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(rect.adjusted(2, 2, -2, -2), 12, 12);
    const QPointF centre = rect.center();
    // The lens follows the width of the tile, so a width of 64 gives a radius of about 18 and a
    // ring 5 thick. The margin of 2 and the corner radius of 12 are fixed, which makes small tiles
    // look rounder.
    const double r = rect.width() * 0.28;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, r * 0.28));
    p.drawEllipse(centre, r, r);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(centre, r * 0.38, r * 0.38);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QPointF(centre.x() + r * 0.95, centre.y() - r * 0.95), r * 0.16, r * 0.16);
}

void Logo(QPainter& p, const QRectF& rect, const QString& name, double nameTop) {
    LogoMark(p, rect);
    // The name is centred under the mark in a strip of 160 pixels, whatever the mark's own width,
    // and shrinks to 9 before it is shortened.
    DrawFittedText(p, QRectF(rect.center().x() - 80, nameTop, 160, 18), name, 13, 9, true, kTextLight);
}

void PtzRing(QPainter& p, const QPointF& centre, double radius) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kEdge, 2));
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(QColor(0x1C, 0x22, 0x2A), 1));
    p.drawEllipse(centre, radius - 4, radius - 4);
}

void WindowBody(QPainter& p, const QSize& size) {
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, kInkHigh);
    gradient.setColorAt(1, kInk);
    // Covers the whole image, corners included. DrawBackground depends on this, because it hands
    // over an image whose pixels haven't been set.
    p.fillRect(QRect(QPoint(0, 0), size), gradient);
    p.setPen(QPen(kEdge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 7.5, 7.5);
}

void DrawMonitor(QPainter& p, const Item& item) {
    WindowBody(p, item.size);
    // These positions are fixed and don't follow the item's size. The panels end at 678 and start
    // again at 684, so they stay two separate shapes.
    FillPanels(p, {QRectF(14, 16, 664, 622), QRectF(684, 16, 184, 662)});
    if (item.design == Design::MonitorQuad) {
        // The four wells have the size of a quarter of the single one, 320 x 240 against 640 x
        // 480, with 2 pixels between the columns and 27 between the rows.
        for (auto [x, y] : {std::array<int, 2>{29, 59}, {351, 59}, {29, 326}, {351, 326}})
            Well(p, QRectF(x, y, 320, 240));
    } else {
        Well(p, QRectF(30, 72, 640, 480));
    }
    Logo(p, QRectF(738, 26, 65, 65), QStringLiteral("TAVO_4CH"), 96);
    Field(p, QRectF(687, 118, 166, 25));
    Field(p, QRectF(687, 142, 166, 22));
    Field(p, QRectF(688, 167, 166, 27));
    Field(p, QRectF(686, 217, 170, 89), kInfoBlue);
    PtzRing(p, QPointF(768, 424), 66);
}

void DrawPlayer(QPainter& p, const Item& item) {
    WindowBody(p, item.size);
    // These overlap on purpose of the layout and merge into one shape: the first ends at 552 while
    // the second starts at 548, and the third starts at 668, inside the first, which ends at 676.
    FillPanels(p, {QRectF(12, 8, 664, 544), QRectF(12, 548, 826, 146), QRectF(668, 8, 272, 560),
                   QRectF(828, 668, 112, 52)});
    Well(p, QRectF(24, 42, 642, 504));
    Field(p, QRectF(21, 553, 647, 24));
    Logo(p, QRectF(769, 14, 64, 64), QStringLiteral("Zelpo_4CH"), 84);
    Field(p, QRectF(680, 106, 245, 28), kStatusBlue);
    Field(p, QRectF(678, 153, 249, 264), kPaper);
    Field(p, QRectF(680, 421, 245, 75), Qt::white);
}

void DrawViewer(QPainter& p, const Item& item) {
    WindowBody(p, item.size);
    FillPanels(p, {QRectF(14, 14, 846, 742), QRectF(864, 14, 146, 742)});
    switch (item.design) {
    case Design::Viewer16:
        // Numbered row by row: well 6 is in column 2 of row 1, at 22 + 418 = 440 and 47 + 182 =
        // 229. The columns adjoin, while 25 pixels stay free between the rows.
        for (int v = 0; v < 16; ++v)
            Well(p, QRectF(22 + 209 * (v % 4), 47 + 182 * (v / 4), 209, 157));
        break;
    case Design::Viewer9:
        // The tops come from a table because they aren't evenly spaced, 230 and then 231 pixels
        // apart. Well 5 is in column 2 of row 1, at (578, 301).
        for (int k = 0; k < 9; ++k)
            Well(p, QRectF(std::array{30, 304, 578}[k % 3], std::array{71, 301, 532}[k / 3], 271, 204));
        break;
    case Design::Viewer4:
        for (int k = 0; k < 4; ++k)
            Well(p, QRectF(std::array{26, 439}[k % 2], std::array{71, 409}[k / 2], 412, 310));
        break;
    // DrawBackground sends the four viewer designs here, so this case is Viewer1 with its single
    // well.
    default:
        Well(p, QRectF(126, 176, 640, 480));
        break;
    }
    Logo(p, QRectF(905, 24, 64, 64), QStringLiteral("Brenlo_4CH"), 92);
    Field(p, QRectF(866, 129, 142, 26));
    Field(p, QRectF(872, 152, 124, 22));
    PtzRing(p, QPointF(937, 561), 66);
}

void DrawDialog(QPainter& p, const Item& item, const Wording& wording) {
    const QSize size = item.size;
    // The paper covers the whole image first, since the pixels of a new image aren't set; the
    // header is painted over it.
    p.fillRect(QRect(QPoint(0, 0), size), kPaper);
    constexpr int kHeader = 30;
    QLinearGradient header(0, 0, 0, kHeader);
    header.setColorAt(0, kHeaderTop);
    header.setColorAt(1, kHeaderBottom);
    p.fillRect(QRect(0, 0, size.width(), kHeader), header);
    p.fillRect(QRect(0, kHeader, size.width(), 2), kAccent);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(12, 10, 4, 11), 1.5, 1.5);
    const QString title = wording.word(item.title);
    DrawFittedText(p, QRectF(24, 0, size.width() - 36, kHeader), title, 13, 9, true, Qt::white,
                   Qt::AlignVCenter | Qt::AlignLeft);
    // A rule above the row of buttons at the foot of the dialog.
    int footTop = size.height();
    // Finds the highest button in the lower half. In a dialog 200 high with buttons at 60, 160 and
    // 164 that is 160, and the rule is drawn at 151.5. With no button down there, the value stays
    // at the height and no rule appears.
    for (const auto& rect : item.buttonRects)
        if (rect.top > size.height() / 2)
            footTop = std::min(footTop, rect.top);
    if (footTop < size.height()) {
        p.setPen(QPen(kPaperEdge, 1));
        p.drawLine(QPointF(12, footTop - 8.5), QPointF(size.width() - 12, footTop - 8.5));
    }
    // The outline comes last, because the header and the accent line run the full width and would
    // cover it.
    p.setPen(QPen(kPaperEdge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 7.5, 7.5);
}

QImage DrawBackground(const Item& item, const Wording& wording) {
    // The new image has undefined pixels, so whichever painter is chosen must fill all of it
    // before adding anything. A new design needs a case below for the same reason.
    QImage image(item.size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    switch (item.design) {
    case Design::Dialog: DrawDialog(p, item, wording); break;
    case Design::MonitorQuad:
    case Design::MonitorSingle: DrawMonitor(p, item); break;
    case Design::PlayerMain: DrawPlayer(p, item); break;
    case Design::Viewer16:
    case Design::Viewer9:
    case Design::Viewer4:
    case Design::Viewer1: DrawViewer(p, item); break;
    }
    return image;
}

// --- Small pictures -------------------------------------------------------------------

QImage DrawIndicator(const Item& item) {
    QImage image(item.size, QImage::Format_RGB32);
    image.fill(kWell);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Any other variant gets the red ground and the lightning bolt.
    const bool motion = item.variant == QLatin1String("motion");
    const QRectF body = QRectF(image.rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(motion ? kAccent : kRecord);
    p.drawRoundedRect(body, 4, 4);
    Glyph g(p, body.adjusted(3, 2, -3, -2), Qt::white);
    if (motion) {
        g.Circle(26, 50, 11, true);
        for (double r : {28.0, 46.0}) {
            QPainterPath arc;
            // Both arcs are centred on the dot at (26, 50) and spread 50 degrees above and below
            // the horizontal, like waves leaving it to the right.
            arc.arcMoveTo(QRectF(26 - r, 50 - r, 2 * r, 2 * r), -50);
            arc.arcTo(QRectF(26 - r, 50 - r, 2 * r, 2 * r), -50, 100);
            g.Stroke(arc, 10);
        }
    } else {
        g.Polygon({{58, 4}, {24, 54}, {46, 54}, {38, 96}, {76, 40}, {54, 40}, {64, 4}});
    }
    return image;
}

QImage DrawListIcon(const Item& item) {
    QImage image(item.size, QImage::Format_ARGB32);
    // A new image has undefined pixels, so it is cleared first; what isn't painted stays
    // transparent and lets the list's own ground show.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (item.variant == QLatin1String("recording")) {
        Glyph g(p, QRectF(image.rect()), QColor(0x3D, 0x7B, 0xD9));
        g.Box(6, 14, 88, 72, 10, true);
        Glyph holes(p, QRectF(image.rect()), Qt::white);
        for (double x : {20.0, 42.0, 64.0}) {
            holes.Box(x, 20, 12, 10, 2, true);
            holes.Box(x, 70, 12, 10, 2, true);
        }
        holes.Polygon({{40, 38}, {62, 50}, {40, 62}});
    } else {
        Glyph g(p, QRectF(image.rect()), QColor(0x2E, 0x9E, 0x78));
        g.Box(6, 14, 88, 72, 10, true);
        Glyph picture(p, QRectF(image.rect()), Qt::white);
        picture.Polygon({{16, 76}, {40, 44}, {56, 62}, {66, 52}, {84, 76}});
        picture.Circle(68, 32, 8, true);
    }
    return image;
}

QImage DrawProgramIcon(const Item& item) {
    QImage image(item.size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    LogoMark(p, QRectF(image.rect()));
    return image;
}

QImage DrawThumb(const Item& item) {
    QImage image(item.size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const bool active = item.variant == QLatin1String("active");
    const QRectF body = QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient gradient(body.topLeft(), body.bottomLeft());
    gradient.setColorAt(0, active ? kAccentLight : QColor(0xF2, 0xF5, 0xF8));
    gradient.setColorAt(1, active ? kAccent : QColor(0xB8, 0xC2, 0xCD));
    p.setPen(QPen(active ? kAccentDeep : QColor(0x5E, 0x6A, 0x77), 1));
    p.setBrush(gradient);
    p.drawRoundedRect(body, 3, 3);
    p.setPen(QPen(active ? QColor(255, 255, 255, 200) : QColor(0x6B, 0x77, 0x84), 1));
    // Three grip lines, 3 pixels apart around the middle, whatever the height of the thumb.
    for (double y : {body.center().y() - 3, body.center().y(), body.center().y() + 3})
        p.drawLine(QPointF(body.left() + 3, y), QPointF(body.right() - 3, y));
    return image;
}

QImage DrawSliderPiece(const Item& item, const QImage& source) {
    // Starts from the part of the window background that the slider will cover, so the groove
    // seems to lie in the panel without any transparency. copy() fills whatever lies outside the
    // source with zero pixels, which are black in this format.
    QImage image = source.copy(QRect(item.origin, item.size)).convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Six pixels high and centred: in a piece 20 high it runs from 7 to 13. Channel and fill share
    // this geometry, so with pieces of one size a part of the fill lies exactly on the channel.
    const QRectF groove(2, item.size.height() / 2.0 - 3, item.size.width() - 4, 6);
    p.setPen(QPen(QColor(0x0E, 0x12, 0x17), 1));
    if (item.kind == ItemKind::SliderFill) {
        QLinearGradient gradient(groove.topLeft(), groove.bottomLeft());
        gradient.setColorAt(0, kAccentLight);
        gradient.setColorAt(1, kAccent);
        p.setBrush(gradient);
    } else {
        p.setBrush(kField);
    }
    p.drawRoundedRect(groove, 3, 3);
    return image;
}

QImage DrawStatus(const Item& item, const Wording& wording) {
    QImage image(item.size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The light spot sits a little above the middle, about where the glyph goes. Past the radius
    // the gradient keeps its last colour, so the rest of the image is covered as well.
    QRadialGradient gradient(QPointF(item.size.width() / 2.0, item.size.height() * 0.42), item.size.width() * 0.7);
    gradient.setColorAt(0, QColor(0x24, 0x2C, 0x36));
    gradient.setColorAt(1, kWell);
    p.fillRect(image.rect(), gradient);

    const QString& kind = item.variant;
    QString text;
    QColor color = kTextMuted;
    // The glyph has a fixed size of 68, while its top and the text below follow the height. At 240
    // high it ends at 120.8 and the text starts at 134.4; below a height of 200 the two would
    // overlap.
    const QRectF glyphBox(item.size.width() / 2.0 - 34, item.size.height() * 0.22, 68, 68);
    if (kind == QLatin1String("idle")) {
        text = wording.word(QStringLiteral("Not connected"));
        Glyph g(p, glyphBox, kTextMuted);
        g.Circle(50, 50, 40, false, 6);
        g.Circle(50, 50, 22, false, 6);
        g.Circle(50, 50, 8, true);
    } else if (kind == QLatin1String("connecting")) {
        text = wording.word(QStringLiteral("Connecting..."));
        color = kAccentLight;
        Glyph g(p, glyphBox, kAccent);
        QPainterPath arc;
        arc.arcMoveTo(QRectF(12, 12, 76, 76), 90);
        // A negative sweep runs clockwise: from the top by way of the right and the bottom to the
        // left, with the upper left quarter open.
        arc.arcTo(QRectF(12, 12, 76, 76), 90, -270);
        g.Stroke(arc, 9);
        g.Polygon({{50, 0}, {66, 12}, {50, 24}});
    } else if (kind == QLatin1String("failed")) {
        text = wording.word(QStringLiteral("Connection failed"));
        color = kRecordLight;
        Glyph g(p, glyphBox, kRecord);
        QPainterPath triangle;
        triangle.addPolygon(QPolygonF(QList<QPointF>{{50, 8}, {94, 88}, {6, 88}}));
        triangle.closeSubpath();
        g.Stroke(triangle, 8);
        g.Line(50, 36, 50, 62, 9);
        g.Circle(50, 75, 5, true);
    } else {
        // Any kind not named above or here is shown as having no video.
        text = wording.word(kind == QLatin1String("video-loss") ? QStringLiteral("Video loss") : QStringLiteral("No video"));
        // The colour has to be settled before the glyph is made, because Glyph keeps its own copy.
        if (kind == QLatin1String("video-loss"))
            color = kAccentLight;
        Glyph g(p, glyphBox, color);
        Camera(g);
        g.Line(10, 12, 90, 92, 8);
    }
    // The glyphs of the branches above have gone out of scope, so the painter is back in image
    // pixels here.
    DrawFittedText(p, QRectF(10, item.size.height() * 0.56, item.size.width() - 20, 32), text, 18, 10, true, color);
    p.setPen(QColor(0x4A, 0x55, 0x61));
    p.setFont(UiFont(10, true));
    p.drawText(QRectF(0, item.size.height() - 22, item.size.width() - 10, 16), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("KTR-204"));
    return image;
}

}  // namespace

// The callback is used for crops and slider pieces alone, and must be set for those: calling an
// empty std::function throws. It gets the id of the source background, and the returned image has
// to be the finished one, as the piece is cut straight from it.
QImage DrawItem(const Item& item, const Wording& wording, const std::function<QImage(int)>& backgroundOf) {
    switch (item.kind) {
    case ItemKind::Button: return DrawButton(item, wording);
    case ItemKind::Background: return DrawBackground(item, wording);
    case ItemKind::Crop: return backgroundOf(item.sourceId).copy(QRect(item.origin, item.size));
    case ItemKind::Indicator: return DrawIndicator(item);
    case ItemKind::SliderChannel:
    case ItemKind::SliderFill: return DrawSliderPiece(item, backgroundOf(item.sourceId));
    case ItemKind::SliderThumb: return DrawThumb(item);
    case ItemKind::Status: return DrawStatus(item, wording);
    case ItemKind::ListIcon: return DrawListIcon(item);
    case ItemKind::ProgramIcon: return DrawProgramIcon(item);
    // A sound has no picture, so the caller gets a null image and has to tell that from a drawn
    // one.
    case ItemKind::Sound: break;
    }
    return {};
}

}  // namespace painter
