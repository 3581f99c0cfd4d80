/*
 * Describes the client's environment dialog as one constant spec and hands it to the shared base
 * class, which is given everything that differs here.
 */
#include "monitor/dialogs/environment_dlg.h"

namespace monitor {

namespace {

namespace ids = environment_ids;

// The control ids are matched by position, not by value, so their order must stay that of the
// spec's fields.
constexpr media::EnvironmentDialogSpec kEnvironmentSpec{
    media::ViewingProgram::Monitor, "environment", kEnvironmentTemplate, /*groupHeight=*/164,
    {ids::kGroup, ids::kStillImageLabel, ids::kWaterMarkLabel, ids::kLanguageLabel, ids::kEventSoundLabel,
     ids::kStillImage, ids::kWaterMark, ids::kLanguage, ids::kSoundOff, ids::kSoundOn,
     ids::kOk, ids::kCancel, ids::kBrowseStillImage, ids::kBrowseWaterMark},
    {{kSelectedStillImageString, kSelectedWaterMarkString, kSelectedLanguageString, kEventSoundString},
     {2031, 2032, 2057, 2058, 2059}},
    /*typedPaths=*/true, /*showChosenWaterMark=*/true};

}  // namespace

CEnvironmentDlg::CEnvironmentDlg(QWidget* parent, PathChooser chooser)
    : CEnvironmentSettingsDlg(kEnvironmentSpec, parent, std::move(chooser)) {}

CEnvironmentDlg::~CEnvironmentDlg() = default;

}  // namespace monitor
