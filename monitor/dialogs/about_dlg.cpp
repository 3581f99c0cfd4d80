#include "monitor/dialogs/about_dlg.h"

#include "media/app/dialog_controls.h"

#include <QCloseEvent>
#include <QPushButton>

namespace monitor {

namespace ids = about_ids;

namespace {

media::ProgramInfoTemplate AboutTemplate() {
    media::ProgramInfoTemplate source;
    source.templateId = kAboutTemplate;
    source.iconBitmap = kProgramIconBitmap;
    source.iconControl = ids::kIcon;
    source.versionControl = ids::kVersion;
    source.moreLines = {ids::kSecondLine};
    return source;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent, UpgradeRunner runUpgrade)
    : media::CProgramInfoDlg(AboutTemplate(), parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      runUpgrade_(std::move(runUpgrade)) {
    upgrade_ = media::WithControlId(new QPushButton(TemplateText(ids::kUpgrade), this), ids::kUpgrade);
    connect(upgrade_, &QPushButton::clicked, this, &CAboutDlg::OnUpgrade);
    AddButton(upgrade_);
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
