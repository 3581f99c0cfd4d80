#include "monitor/dialogs/environment_dlg.h"

#include "media/skin/skin_layout.h"

namespace monitor {

namespace {

const media::EnvironmentDialogSpec& EnvironmentSpec() {
    namespace ids = environment_ids;
    static const media::EnvironmentDialogSpec spec{
        .program = media::ViewingProgram::Monitor,
        .skinLayout = &media::skin::MonitorSkinLayout(),
        .skinWindow = "environment",
        .dialogTemplate = kEnvironmentTemplate,
        .group = ids::kGroup,
        .groupHeight = 164,
        .stillImageLabel = ids::kStillImageLabel,
        .stillImageLabelText = kSelectedStillImageString,
        .otherLabels = {{ids::kWaterMarkLabel, kSelectedWaterMarkString, {5, 95, 155, 40}},
                        {ids::kLanguageLabel, kSelectedLanguageString, {5, 135, 155, 40}},
                        {ids::kEventSoundLabel, kEventSoundString, {5, 170, 155, 40}}},
        .stillImage = ids::kStillImage, .waterMark = ids::kWaterMark, .language = ids::kLanguage,
        .soundOff = ids::kSoundOff, .soundOn = ids::kSoundOn,
        .ok = ids::kOk, .cancel = ids::kCancel,
        .browseStillImage = ids::kBrowseStillImage, .browseWaterMark = ids::kBrowseWaterMark,
        .languageNames = {2031, 2032, 2057, 2058, 2059},
        .typedPaths = true,
        .showChosenWaterMark = true,
    };
    return spec;
}

}  // namespace

CEnvironmentDlg::CEnvironmentDlg(QWidget* parent, PathChooser chooser)
    : CEnvironmentSettingsDlg(EnvironmentSpec(), parent, std::move(chooser)) {}

CEnvironmentDlg::~CEnvironmentDlg() = default;

}  // namespace monitor
