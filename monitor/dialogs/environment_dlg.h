#pragma once
// The client's environment settings: the still-image folder, the watermark file and the
// event sound (written by OK), and the language, which switches at once and is switched
// back by Cancel.
#include "media/skin/skin_dialog.h"
#include "monitor/dialogs/environment_handlers.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;

namespace monitor {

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

// Strings: the language names (in language index order) and the labels' texts after a
// switch of language.
constexpr int kLanguageNameStrings[5] = {2031, 2032, 2057, 2058, 2059};
constexpr int kSelectedWaterMarkString = 2033, kSelectedLanguageString = 2034, kSelectedStillImageString = 2035,
              kEventSoundString = 2053;

class CEnvironmentDlg : public media::skin::CSkinDialog {
    Q_OBJECT
public:
    explicit CEnvironmentDlg(QWidget* parent = nullptr, PathChooser chooser = PathChooser::Standard());
    ~CEnvironmentDlg() override;

    // After OK: the event sound chosen, 0 off or 1 on.
    int EventSoundChoice() const { return eventSound_; }

    // Reads the three values (defaults written back) and shows them.
    void LoadSettings();
    // Writes the three values and ends with OK.
    void OnOK();
    // Switches back to the language the dialog opened with, writes nothing, ends with Cancel.
    void OnCancel();
    void OnBrowseStillImageFolder();
    void OnBrowseWaterMark();
    // A language chosen in the list (an entry's position is its language index).
    void OnLanguageChosen(int entry);
    // Makes the library of that language the one in use and, when the language changed,
    // gives the dialog the new library's texts and pictures.
    void ApplyLanguage(int index);

    int LanguageIndexAtOpen() const { return languageAtOpen_; }
    QLineEdit* StillImageEdit() const { return stillImage_; }
    QLineEdit* WaterMarkEdit() const { return waterMark_; }
    QComboBox* LanguageCombo() const { return language_; }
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

    PathChooser chooser_;
    int languageAtOpen_ = media::kNoLanguageLibrary;
    int eventSound_ = 0;
    QLineEdit* stillImage_ = nullptr;
    QLineEdit* waterMark_ = nullptr;
    QComboBox* language_ = nullptr;
    QButtonGroup* eventSoundGroup_ = nullptr;
};

}  // namespace monitor
