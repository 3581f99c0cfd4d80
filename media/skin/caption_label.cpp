/*
 * Draws a label's text by hand so that a leading date and time survives when space is short.
 * ShownFont and ShownText both work from DateTimeOf and the width inside the margins, and
 * paintEvent draws with what they return, so the font measured is the font painted.
 */
#include "media/skin/caption_label.h"

#include "media/skin/skin_style.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace media::skin {

namespace {

// "yyyy-MM-dd HH:mm:ss": where each separator stands, digits elsewhere.
constexpr QStringView kDateTimeShape = u"0000-00-00 00:00:00";

}  // namespace

CCaptionLabel::CCaptionLabel(QWidget* parent) : QLabel(parent) {}

QString CCaptionLabel::DateTimeOf(const QString& text) {
    const qsizetype length = kDateTimeShape.size();
    // The 19 characters must be the whole text or be followed by a space: with " Gate" after them
    // they are returned without it, with a further digit nothing is. The loop below tests the
    // shape alone, so a month of 99 passes.
    if (text.size() < length || (text.size() > length && text.at(length) != QLatin1Char(' ')))
        return {};
    for (qsizetype i = 0; i < length; ++i) {
        const QChar expected = kDateTimeShape.at(i);
        const QChar actual = text.at(i);
        if (expected == QLatin1Char('0') ? !actual.isDigit() : actual != expected)
            return {};
    }
    return text.left(length);
}

QFont CCaptionLabel::ShownFont() const {
    const QString dateTime = DateTimeOf(text());
    if (dateTime.isEmpty())
        return font();
    return FontToFit(font(), dateTime, contentsRect().width() - 2 * margin());
}

QString CCaptionLabel::ShownText() const {
    const QString full = text();
    const QFontMetrics metrics(ShownFont());
    const int width = contentsRect().width() - 2 * margin();
    if (metrics.horizontalAdvance(full) <= width)
        return full;
    const QString dateTime = DateTimeOf(full);
    // Without a date and time dateTime is empty, which every string starts with, so the elided
    // text is kept.
    const QString elided = metrics.elidedText(full, Qt::ElideRight, width);
    // The date and time stay whole even when no letter of the title fits beside them.
    return elided.startsWith(dateTime) ? elided : dateTime;
}

void CCaptionLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    painter.setFont(ShownFont());
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

}  // namespace media::skin
