// The caption over a video window: its date and time stay whole, the end of its title is
// elided, and what it draws is what it says it shows.
#include "media/skin/caption_label.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using media::skin::CCaptionLabel;

const QString kDateTime = QStringLiteral("2026-12-18 05:27:56");

QFont CaptionFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

int Advance(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

TEST(CaptionLabel, FindsTheDateAndTimeAtTheStart) {
    const struct {
        QString text, dateTime;
    } cases[] = {
        {kDateTime + QStringLiteral(" Entrance"), kDateTime},
        {kDateTime, kDateTime},
        {QStringLiteral("Entrance"), {}},
        {QString(), {}},
        {kDateTime + QStringLiteral("Entrance"), {}},   // no space before the title
        {QStringLiteral("2026-12-18 05:27 Entrance"), {}},  // no seconds
        {QStringLiteral("2026/12/18 05:27:56 Entrance"), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCaptionLabel::DateTimeOf(c.text), c.dateTime) << c.text.toStdString();
}

TEST(CaptionLabel, KeepsTheDateAndTimeWholeAndElidesTheTitle) {
    const QString caption = kDateTime + QStringLiteral(" Entrance of the warehouse");
    const QFont font = CaptionFont();
    const int dateWidth = Advance(font, kDateTime);
    const struct {
        int width;
        bool whole;  // the whole caption fits
    } cases[] = {
        {Advance(font, caption) + 4, true},
        {dateWidth + Advance(font, QStringLiteral(" Entra…")) + 4, false},
        {dateWidth + 4, false},  // no room for a letter of the title
        {136, false},            // a view of the nine-view layout
        {173, false},            // a quarter of the client's quad view
    };
    for (const auto& c : cases) {
        CCaptionLabel label;
        label.setFont(font);
        label.setAlignment(Qt::AlignCenter);
        label.resize(c.width, 20);
        label.setText(caption);
        const QString shown = label.ShownText();
        EXPECT_TRUE(shown.startsWith(kDateTime)) << c.width << ": " << shown.toStdString();
        EXPECT_LE(Advance(label.ShownFont(), shown), c.width) << c.width << ": " << shown.toStdString();
        if (c.whole) {
            EXPECT_EQ(shown, caption);
        } else {
            EXPECT_TRUE(shown == kDateTime || shown.endsWith(QChar(0x2026))) << c.width << ": " << shown.toStdString();
        }
    }
}

TEST(CaptionLabel, ANarrowCaptionShrinksItsFontForTheDateAndTime) {
    CCaptionLabel label;
    label.setFont(CaptionFont());
    label.resize(Advance(CaptionFont(), kDateTime) * 3 / 4, 20);
    label.setText(kDateTime + QStringLiteral(" Yard"));
    EXPECT_LT(label.ShownFont().pixelSize(), 12);
    EXPECT_TRUE(label.ShownText().startsWith(kDateTime));
    EXPECT_LE(Advance(label.ShownFont(), label.ShownText()), label.width());

    // A caption without a date (a camera name alone) keeps its font and is elided.
    label.setText(QStringLiteral("Warehouse number one"));
    EXPECT_EQ(label.ShownFont().pixelSize(), 12);
    EXPECT_TRUE(label.ShownText().endsWith(QChar(0x2026)));
}

TEST(CaptionLabel, DrawsWhatItShows) {
    CCaptionLabel label;
    label.setFont(CaptionFont());
    label.setAlignment(Qt::AlignCenter);
    label.setStyleSheet(QStringLiteral("color: white; background: rgb(82, 85, 82);"));
    label.resize(173, 20);
    label.setText(kDateTime + QStringLiteral(" Entrance of the warehouse"));

    QLabel plain;
    plain.setFont(label.ShownFont());
    plain.setAlignment(Qt::AlignCenter);
    plain.setStyleSheet(label.styleSheet());
    plain.resize(label.size());
    plain.setText(label.ShownText());

    EXPECT_EQ(label.grab().toImage(), plain.grab().toImage());
}

}  // namespace
