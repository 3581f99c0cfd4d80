/*
 * Builds the whole box in the constructor: the template's texts are loaded first, then the labels
 * and OK are made from them. The button column stays in a member so that a derived class can
 * extend it through AddButton.
 */
#include "media/app/program_info_dlg.h"

#include "media/skin/skin_resources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace media {

namespace {

template <typename Widget>
Widget* Named(Widget* widget, int controlId) {
    if (controlId != 0)
        widget->setObjectName(QString::number(controlId));
    return widget;
}

}  // namespace

QString WithRevisionLetter(const QString& versionText) {
    if (versionText.isEmpty())
        return versionText;
    QString text = versionText;
    // The early return for empty text keeps this position from becoming -1.
    text.insert(text.size() - 1, QLatin1Char('C'));
    return text;
}

CProgramInfoDlg::CProgramInfoDlg(const ProgramInfoTemplate& source, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), source_(source), texts_(skin::LoadDialogTexts(source.templateId)) {
    setObjectName(QStringLiteral("dialog%1").arg(source_.templateId));
    setWindowTitle(texts_.value(0));

    icon_ = Named(new QLabel(this), source_.iconControl);
    icon_->setPixmap(skin::LoadSkinBitmap(source_.iconBitmap));
    icon_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    version_ = Named(new QLabel(WithRevisionLetter(texts_.value(source_.versionControl)), this),
                     source_.versionControl);
    ok_ = Named(new QPushButton(texts_.value(kProgramInfoOk), this), kProgramInfoOk);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    auto* textColumn = new QVBoxLayout;
    textColumn->addWidget(version_);
    for (int line : source_.moreLines)
        textColumn->addWidget(Named(new QLabel(texts_.value(line), this), line));
    textColumn->addStretch();
    buttons_ = new QVBoxLayout;
    buttons_->addWidget(ok_);
    buttons_->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(14);
    layout->addWidget(icon_);
    layout->addLayout(textColumn, 1);
    layout->addLayout(buttons_);
    // The dialog is held at its size hint, so it grows by itself when AddButton puts another
    // button into the column.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

CProgramInfoDlg::~CProgramInfoDlg() = default;

QString CProgramInfoDlg::TemplateText(int controlId) const { return texts_.value(controlId); }

void CProgramInfoDlg::AddButton(QPushButton* button) {
    // Buttons in a dialog are auto-default by themselves; with that off, Enter stays with OK when
    // the focus is elsewhere.
    button->setAutoDefault(false);
    // With OK and the stretch the count is 2, so the first added button goes to index 1 and the
    // next to 2, below it.
    buttons_->insertWidget(buttons_->count() - 1, button);  // above the stretch
}

}  // namespace media
