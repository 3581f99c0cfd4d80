/*
 * Shows the program's version in a small dialog with one OK button. The text comes from the string
 * resources, with a built-in text when that is empty, and gets its build letter before it reaches
 * the label.
 */
#include "player/window/about_dlg.h"

#include "platform/resource_bundle.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace player {

QString VersionWithLetter(const QString& version, QChar letter) {
    QString text = version;
    // The last parenthesis counts, so "(Ver.2.98)" with 'C' becomes "(Ver.2.98C)"; a text without
    // one stays unchanged.
    const int close = text.lastIndexOf(u')');
    if (close >= 0)
        text.insert(close, letter);
    return text;
}

CPlayerAboutDlg::CPlayerAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("about-100"));
    setWindowTitle(QStringLiteral("Zelpo_4CH Information"));
    auto* layout = new QVBoxLayout(this);
    QString version = platform::LoadString(kVersionText);
    if (version.isEmpty())
        version = QStringLiteral("Zelpo_4CH(Ver.2.98)");
    version_ = new QLabel(VersionWithLetter(version, u'C'), this);
    layout->addWidget(version_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString CPlayerAboutDlg::VersionText() const { return version_->text(); }

}  // namespace player
