#include "monitor/dialogs/about_dlg.h"

#include "media/skin/skin_resources.h"
#include "monitor/dialogs/dialog_controls.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace monitor {

namespace ids = about_ids;

QString WithRevisionLetter(const QString& versionText) {
    if (versionText.isEmpty())
        return versionText;
    QString text = versionText;
    text.insert(text.size() - 1, QLatin1Char('C'));
    return text;
}

CAboutDlg::CAboutDlg(QWidget* parent, UpgradeRunner runUpgrade)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      runUpgrade_(std::move(runUpgrade)) {
    const auto texts = media::skin::LoadDialogTexts(kAboutTemplate);
    setWindowTitle(texts.value(0));

    icon_ = WithControlId(new QLabel(this), ids::kIcon);
    icon_->setPixmap(media::skin::LoadSkinBitmap(kProgramIconBitmap));
    icon_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    version_ = WithControlId(new QLabel(WithRevisionLetter(texts.value(ids::kVersion)), this), ids::kVersion);
    auto* secondLine = WithControlId(new QLabel(texts.value(ids::kSecondLine), this), ids::kSecondLine);
    ok_ = WithControlId(new QPushButton(texts.value(ids::kOk), this), ids::kOk);
    ok_->setDefault(true);
    upgrade_ = WithControlId(new QPushButton(texts.value(ids::kUpgrade), this), ids::kUpgrade);
    upgrade_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(upgrade_, &QPushButton::clicked, this, &CAboutDlg::OnUpgrade);

    auto* textColumn = new QVBoxLayout;
    textColumn->addWidget(version_);
    textColumn->addWidget(secondLine);
    textColumn->addStretch();
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->addWidget(ok_);
    buttonColumn->addWidget(upgrade_);
    buttonColumn->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(14);
    layout->addWidget(icon_);
    layout->addLayout(textColumn, 1);
    layout->addLayout(buttonColumn);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::OnUpgrade() {
    if (runUpgrade_)
        runUpgrade_(this);
}

// Esc and the cancel command are the upgrade button's command.
void CAboutDlg::reject() { OnUpgrade(); }

void CAboutDlg::closeEvent(QCloseEvent* event) {
    // The box has no close button; a close asked by the window system ends it as OK does.
    event->accept();
    accept();
}

}  // namespace monitor
