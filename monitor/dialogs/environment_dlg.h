#pragma once
// The client's environment settings: the still-image folder, the watermark file and the
// event sound (written by OK), and the language, which switches at once and is switched
// back by Cancel. The paths may be typed, and a chosen watermark file is shown.
#include "media/app/environment_settings_dlg.h"

namespace monitor {

using media::PathChooser;

// The dialog's template (its texts) and the ids of its controls. The labels beside the
// two browse buttons carry the buttons' ids.
constexpr int kEnvironmentTemplate = 284;
namespace environment_ids {
constexpr int kGroup = 1030;
constexpr int kWaterMarkLabel = 1031, kLanguageLabel = 1032, kStillImageLabel = 1033, kEventSoundLabel = 774;
constexpr int kWaterMark = 1034, kLanguage = 1035, kStillImage = 1036;
constexpr int kSoundOff = 775, kSoundOn = 776;
constexpr int kOk = 744, kCancel = 745;
constexpr int kBrowseWaterMark = 1031, kBrowseStillImage = 1033;
}  // namespace environment_ids

// Strings: the labels' texts after a switch of language.
constexpr int kSelectedWaterMarkString = 2033, kSelectedLanguageString = 2034, kSelectedStillImageString = 2035,
              kEventSoundString = 2053;

class CEnvironmentDlg : public media::CEnvironmentSettingsDlg {
    Q_OBJECT
public:
    explicit CEnvironmentDlg(QWidget* parent = nullptr, PathChooser chooser = PathChooser::Standard());
    ~CEnvironmentDlg() override;
};

}  // namespace monitor
