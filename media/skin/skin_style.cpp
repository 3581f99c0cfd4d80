/*
 * Gives a dialog one font and one set of control colours, and separately shrinks a font until a
 * text fits a given width.
 */
#include "media/skin/skin_style.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>

namespace media::skin {

namespace {

// The radio indicator is 12 pixels plus a 1-pixel border on each side, 14 in all, so a radius of 7
// makes it a circle.
const char kStyleSheet[] = R"(
QLabel, QRadioButton, QCheckBox { color: #1e242c; background: transparent; }
QGroupBox { color: #1e242c; background: transparent; border: 1px solid #cbd3dd; border-radius: 6px;
            margin-top: 8px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; color: #5a6673; }
QLineEdit, QComboBox, QDateEdit, QTimeEdit {
    color: #1e242c; background: #ffffff; border: 1px solid #b3bdc9; border-radius: 3px; padding: 0 4px;
    selection-background-color: #f78e00; selection-color: #ffffff; }
QLineEdit:focus, QComboBox:focus, QDateEdit:focus, QTimeEdit:focus { border-color: #f78e00; }
QLineEdit:disabled, QComboBox:disabled, QDateEdit:disabled, QTimeEdit:disabled { color: #8a96a3; background: #eef1f5; }
QComboBox QAbstractItemView { background: #ffffff; color: #1e242c; selection-background-color: #f78e00; }
QRadioButton::indicator { width: 12px; height: 12px; border: 1px solid #8a96a3; border-radius: 7px; background: #ffffff; }
QRadioButton::indicator:checked { border-color: #c96c00;
    background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 #f78e00, stop:0.55 #f78e00, stop:0.65 #ffffff); }
QRadioButton::indicator:disabled { background: #eef1f5; }
)";

}  // namespace

// Font and style sheet both pass down to the dialog's children, so one call covers its controls.
void ApplyDialogControlStyle(QWidget* dialog) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("NanumGothic")});
    font.setPixelSize(12);
    dialog->setFont(font);
    dialog->setStyleSheet(QString::fromLatin1(kStyleSheet));
}

QFont FontToFit(QFont font, const QString& text, int width) {
    constexpr int kSmallestPixelSize = 7;
    // Starts from the resolved size, because QFont::pixelSize() is -1 for a font set in points.
    // The loop stops at 7, so a long text may still be wider than the width; a 12-pixel font
    // shrinks by at most five steps.
    int pixelSize = QFontInfo(font).pixelSize();
    while (QFontMetrics(font).horizontalAdvance(text) > width && pixelSize > kSmallestPixelSize)
        font.setPixelSize(--pixelSize);
    return font;
}

}  // namespace media::skin
