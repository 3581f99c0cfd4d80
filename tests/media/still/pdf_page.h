#pragma once
// Reads back what a page printed to a PDF file through QPrinter shows where: the pictures
// (their place, pixel size and middle colour) and the lines of text, in the printer's device
// units. Just enough of PDF for the files Qt writes, so tests can check a printed layout.
#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

namespace pdf_test {

struct PlacedImage {
    QRectF target;  // device units
    int width = 0;  // pixels of the embedded picture
    int height = 0;
    QColor middle;  // its middle pixel; invalid when its data could not be read
};

struct PlacedText {
    QPointF origin;  // start of the baseline, device units
    QString text;
};

struct PdfPages {
    bool ok = false;
    int pageCount = 0;
    // Of the first page, in the order they are drawn.
    std::vector<PlacedImage> images;
    std::vector<PlacedText> texts;

    const PlacedText* FindText(const QString& text) const;
};

PdfPages ReadPdf(const QByteArray& file);

}  // namespace pdf_test
