#pragma once
// The viewer's settings: the watermark file, the still-image folder and the event sound,
// which views make up the 4- and 9-view layouts (written by OK), and the language, which
// switches at once and is switched back by Cancel. The paths are set by their buttons only.
#include "media/app/environment_settings_dlg.h"
#include "viewer/layout/view_layout.h"

class QTreeWidget;

namespace viewer {

constexpr int kSetupTemplate = 276;
namespace setup_ids {
constexpr int kGroup = 1056;
constexpr int kStillImageLabel = 175, kWaterMarkLabel = 177, kLanguageLabel = 1057, kEventSoundLabel = 437,
              kDisplayLabel = 1022;
constexpr int kWaterMark = 1058, kStillImage = 1060, kLanguage = 1059;
constexpr int kSoundOff = 438, kSoundOn = 439;
constexpr int kFourList = 1018, kNineList = 1020;
constexpr int kOk = 173, kCancel = 174, kBrowseStillImage = 176, kBrowseWaterMark = 178;
}  // namespace setup_ids
namespace setup_messages {
constexpr int kMaximumChannels = 1089, kSelectFour = 1117, kSelectNine = 1118;
}
// The labels' texts after a switch of language.
constexpr int kSetupWaterMarkString = 1110, kSetupLanguageString = 1111, kSetupStillImageString = 1112,
              kSetupDisplayString = 1113, kSetupEventSoundString = 1116;

// The views a layout's stored list names ("4CHDisplay" or "9CHDisplay"); nothing when
// none is stored. What the main window reads when it builds those layouts.
std::optional<std::string> StoredDisplayList(ViewLayout layout);

class CSetupDlg : public media::CEnvironmentSettingsDlg {
    Q_OBJECT
public:
    explicit CSetupDlg(QWidget* parent = nullptr, media::PathChooser chooser = media::PathChooser::Standard());
    ~CSetupDlg() override;

    // Writes the three shared values, then the two layouts when 4 and 9 views are ticked
    // (messages 1117, 1118 otherwise; the dialog stays open). True when it closed.
    bool OnOK() override;

    QTreeWidget* DisplayList(ViewLayout layout) const;
    // Ticks or unticks a view in a list as the user would (the limit applies).
    void SetViewTicked(ViewLayout layout, int view, bool ticked);
    ViewSet TickedViews(ViewLayout layout) const;

protected:
    void CreateOwnControls() override;
    void LoadOwnSettings() override;
    void RefreshOwnTexts() override;

private:
    void OnTickChanged(ViewLayout layout, int view);

    QTreeWidget* fourList_ = nullptr;
    QTreeWidget* nineList_ = nullptr;
};

}  // namespace viewer
