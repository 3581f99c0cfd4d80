#pragma once
// The viewer's settings: the watermark file, the still-image folder and the event sound,
// which views make up the 4- and 9-view layouts (written by OK), and the language, which
// switches at once and is switched back by Cancel.
#include "media/skin/skin_dialog.h"
#include "monitor/dialogs/environment_handlers.h"
#include "viewer/layout/view_layout.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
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
// The language names in language-index order, and the labels' texts after a switch.
constexpr int kSetupLanguageStrings[5] = {1108, 1109, 1121, 1122, 1123};
constexpr int kSetupWaterMarkString = 1110, kSetupLanguageString = 1111, kSetupStillImageString = 1112,
              kSetupDisplayString = 1113, kSetupEventSoundString = 1116;

// The views a layout's stored list names ("4CHDisplay" or "9CHDisplay"); nothing when
// none is stored. What the main window reads when it builds those layouts.
std::optional<std::string> StoredDisplayList(ViewLayout layout);

class CSetupDlg : public media::skin::CSkinDialog {
    Q_OBJECT
public:
    explicit CSetupDlg(QWidget* parent = nullptr, monitor::PathChooser chooser = monitor::PathChooser::Standard());
    ~CSetupDlg() override;

    // After OK: the event sound chosen, 0 off or 1 on.
    int EventSoundChoice() const { return eventSound_; }

    // Reads the values (the three shared ones written back when missing) and shows them.
    void LoadSettings();
    // Writes the three shared values, then the two layouts when 4 and 9 views are ticked
    // (messages 1117, 1118 otherwise; the dialog stays open). True when it closed.
    bool OnOK();
    void OnCancel();
    void OnBrowseStillImageFolder();
    void OnBrowseWaterMark();
    void ApplyLanguage(int index);

    int LanguageIndexAtOpen() const { return languageAtOpen_; }
    QLineEdit* StillImageEdit() const { return stillImage_; }
    QLineEdit* WaterMarkEdit() const { return waterMark_; }
    QComboBox* LanguageCombo() const { return language_; }
    QTreeWidget* DisplayList(ViewLayout layout) const;
    // Ticks or unticks a view in a list as the user would (the limit applies).
    void SetViewTicked(ViewLayout layout, int view, bool ticked);
    ViewSet TickedViews(ViewLayout layout) const;
    int CheckedEventSound() const;
    void CheckEventSound(bool on);
    QLabel* Label(int id) const;

public slots:
    void reject() override;

protected:
    void OnInitDialog() override;

private:
    void CreateControls();
    void FillLanguages();
    void SelectLanguage(int index);
    void PlaceStillImageLabel();
    void RefreshForLanguage();
    void OnTickChanged(ViewLayout layout, int view);

    monitor::PathChooser chooser_;
    int languageAtOpen_ = 0;
    int eventSound_ = 0;
    QLineEdit* stillImage_ = nullptr;
    QLineEdit* waterMark_ = nullptr;
    QComboBox* language_ = nullptr;
    QButtonGroup* eventSoundGroup_ = nullptr;
    QTreeWidget* fourList_ = nullptr;
    QTreeWidget* nineList_ = nullptr;
};

}  // namespace viewer
