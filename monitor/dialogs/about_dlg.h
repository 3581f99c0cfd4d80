#pragma once
// The client's information box: the program's icon and version, and the way to the
// firmware upgrade. Its "S/W Upgrade" button is also its cancel command, so Esc opens
// the upgrade as well; only OK closes the box.
#include "media/app/program_info_dlg.h"

#include <functional>

namespace monitor {

// The dialog's template (its texts) and the ids of its controls.
constexpr int kAboutTemplate = 100;
namespace about_ids {
constexpr int kIcon = 781, kVersion = 782, kSecondLine = 1059;
constexpr int kOk = media::kProgramInfoOk, kUpgrade = 2;
}  // namespace about_ids
constexpr int kProgramIconBitmap = 405;

using media::WithRevisionLetter;

class CAboutDlg : public media::CProgramInfoDlg {
    Q_OBJECT
public:
    // Runs the firmware upgrade dialog modally over the box; the main window gives it,
    // since the upgrade needs the connection. Without one the button does nothing.
    using UpgradeRunner = std::function<void(QWidget* parent)>;

    explicit CAboutDlg(QWidget* parent = nullptr, UpgradeRunner runUpgrade = {});
    ~CAboutDlg() override;

    // Command 2: the upgrade dialog; the box stays open.
    void OnUpgrade();

    QPushButton* UpgradeButton() const { return upgrade_; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    UpgradeRunner runUpgrade_;
    QPushButton* upgrade_ = nullptr;
};

}  // namespace monitor
