#pragma once
// The disk space dialog (total, used and free space of one drive with a two-coloured
// bar) and the small usage bar of the main windows.
#include "media/app/disk_usage.h"
#include "media/skin/skin_dialog.h"

#include <QPoint>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;

namespace media {

// What differs between the monitoring client's and the multi-viewer's use of it.
struct DiskDialogVariant {
    const skin::SkinLayoutTable& table;
    int background;
    int okRow;
    int comboId, usedLegendId, freeLegendId, usedBarId, freeBarId, totalTextId, usedTextId, freeTextId;
    int unavailableString, unitString, totalString, usedString, freeString;
    QPoint mainBarOrigin;  // the main window's bar
    int mainBarWidth;
    int mainBarHeight;

    static const DiskDialogVariant& Monitor();
    static const DiskDialogVariant& Viewer();
};

using DriveSpaceQuery = std::function<std::optional<DriveSpace>(const QString& drive)>;
using DriveLister = std::function<QStringList()>;

// The dialog's template (its texts: the legends).
constexpr int kDiskDialogTemplate = 345;
constexpr int kDiskDialogBarWidth = 350;

class CDiskInfoDlg : public skin::CSkinDialog {
    Q_OBJECT
public:
    // The query and the drive list default to the system's.
    explicit CDiskInfoDlg(const DiskDialogVariant& variant, QWidget* parent = nullptr, DriveSpaceQuery query = {},
                          DriveLister drives = {});
    ~CDiskInfoDlg() override;

    // Fills the drive list and selects the system drive "/" (the first one).
    void FillDriveList();
    // Shows a drive's space; on failure shows the "unavailable" message once and falls back
    // to the system drive once. False when the drive could not be shown.
    bool ShowDriveSpace(const QString& drive);
    void ShowSelectedDrive();

    // Shows the usage of the system drive in two labels of a main window, as one bar in
    // the variant's place; on failure the "unavailable" message and nothing else.
    static bool ShowSystemDriveUsage(QLabel* used, QLabel* free, const DiskDialogVariant& variant,
                                     const DriveSpaceQuery& query = {});

    QComboBox* DriveCombo() const { return combo_; }
    QLabel* Control(int id) const;
    int FallbackIndex() const { return fallbackIndex_; }

protected:
    void OnInitDialog() override;

private:
    void OnDriveChange(int index);
    void LayoutControls();
    void ClearSpace();

    const DiskDialogVariant& variant_;
    DriveSpaceQuery query_;
    DriveLister drives_;
    QComboBox* combo_ = nullptr;
    int fallbackIndex_ = -1;
};

}  // namespace media
