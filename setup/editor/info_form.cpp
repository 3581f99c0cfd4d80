/*
 * Builds the information window entirely in its constructor, with a logo painted at run time, and
 * only reads the session. The controls come first, then the language pass over them, and the title
 * last, because the language pass would otherwise replace it with the text of the form's caption
 * tag. The OK button and the Enter key both end in cmd_ok_Click.
 */
#include "setup/editor/info_form.h"

#include "setup/editor/controls.h"
#include "setup/editor/form_language.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

namespace setup {

namespace {

// The program's logo: a camera lens on the suite's blue.
QPixmap LogoPicture(int size) {
    QPixmap picture(size, size);
    // A new pixmap has undefined contents; clearing it keeps the corners outside the rounded
    // square transparent.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient blue(0, 0, 0, size);
    blue.setColorAt(0, QColor(48, 96, 168));
    blue.setColorAt(1, QColor(20, 44, 92));
    QPainterPath body;
    body.addRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 6.0, size / 6.0);
    painter.fillPath(body, blue);
    // The measures from here on are fractions of the size, so the logo scales. At 64 pixels the
    // ring has a radius of 19.2 and a pen 4 wide, so it covers the radii from 17.2 to 21.2.
    const QPointF centre(size / 2.0, size / 2.0);
    painter.setPen(QPen(QColor(230, 236, 245), size / 16.0));
    painter.setBrush(QColor(12, 24, 48));
    painter.drawEllipse(centre, size * 0.3, size * 0.3);
    // Without this the pale ring pen would outline the smaller discs too.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(90, 150, 230));
    painter.drawEllipse(centre, size * 0.14, size * 0.14);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawEllipse(centre + QPointF(-size * 0.05, -size * 0.05), size * 0.04, size * 0.04);
    painter.setBrush(QColor(230, 60, 50));
    painter.drawEllipse(QPointF(size * 0.8, size * 0.2), size * 0.05, size * 0.05);
    return picture;
}

}  // namespace

InfoForm::InfoForm(const KovantSession& session, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("InfoForm"));
    setWindowTitle(QStringLiteral("Kovant Information"));
    SetCaptionTag(this, 239);
    setFont(FormFont(1033));
    setFixedSize(TwipsToPixels(5100), TwipsToPixels(2640));

    auto* logo = MakeLabel(this, QString(), 0, {300, 300, 960, 960}, Qt::AlignCenter);
    logo->setObjectName(QStringLiteral("Picture1"));
    logo->setPixmap(LogoPicture(TwipsToPixels(960)));
    QLabel* version = MakeLabel(this, QStringLiteral("Kovant(Ver 2.98)"), 0, {1500, 300, 3300, 330});
    version->setObjectName(QStringLiteral("lblVersion"));
    // font() hands out a copy, so the changed font has to be set again. The label is made with tag
    // 0, and the language pass leaves its version text alone.
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    QLabel* notice = MakeLabel(this,
                               QStringLiteral("Setup program for the KTR-204 digital video recorder: "
                                              "its settings, files and transfers."),
                               0, {1500, 690, 3300, 690}, Qt::AlignLeft | Qt::AlignTop);
    notice->setObjectName(QStringLiteral("lblNotice"));
    notice->setWordWrap(true);
    QPushButton* ok = MakeButton(this, QStringLiteral("cmd_OK"), QStringLiteral("OK"), 233, {1890, 1860, 1320, 420});
    connect(ok, &QPushButton::clicked, this, &InfoForm::cmd_ok_Click);

    // Form_Load.
    PreviewEnterKey(this, [this] { cmd_ok_Click(); });
    if (session.program.languageLibraryLoaded)
        ApplyLanguageToForm(session.program.languageId, this);
    // A layout other than New is reported as old, and the title is English whatever the interface
    // language is.
    setWindowTitle(session.record.layout == SettingsLayout::New ? QStringLiteral("Kovant Information(New Version)")
                                                                : QStringLiteral("Kovant Information(Old Version)"));
}

void InfoForm::cmd_ok_Click() { accept(); }

}  // namespace setup
