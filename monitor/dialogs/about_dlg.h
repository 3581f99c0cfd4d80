#pragma once
// The client's information box: the program's icon and version, and the way to the
// firmware upgrade. Its "S/W Upgrade" button is also its cancel command, so Esc opens
// the upgrade as well; only OK closes the box.
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

namespace monitor {

// The dialog's template (its texts) and the ids of its controls.
constexpr int kAboutTemplate = 100;
namespace about_ids {
constexpr int kIcon = 781, kVersion = 782, kSecondLine = 1059;
constexpr int kOk = 1, kUpgrade = 2;
}  // namespace about_ids
constexpr int kProgramIconBitmap = 405;

// The version line as the box shows it: the letter "C" put before its last character
// ("... (Ver.2.98)" becomes "... (Ver.2.98C)"). Empty stays empty.
QString WithRevisionLetter(const QString& versionText);

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // Runs the firmware upgrade dialog modally over the box; the main window gives it,
    // since the upgrade needs the connection. Without one the button does nothing.
    using UpgradeRunner = std::function<void(QWidget* parent)>;

    explicit CAboutDlg(QWidget* parent = nullptr, UpgradeRunner runUpgrade = {});
    ~CAboutDlg() override;

    // Command 2: the upgrade dialog; the box stays open.
    void OnUpgrade();

    QLabel* IconLabel() const { return icon_; }
    QLabel* VersionLabel() const { return version_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* UpgradeButton() const { return upgrade_; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    UpgradeRunner runUpgrade_;
    QLabel* icon_ = nullptr;
    QLabel* version_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* upgrade_ = nullptr;
};

}  // namespace monitor
