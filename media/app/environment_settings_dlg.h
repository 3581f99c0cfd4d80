#pragma once
// The settings dialog the client (its environment dialog) and the multi-viewer (its setup
// dialog) share: the still-image folder, the watermark file and the event sound, written
// by OK, and the language, which switches at once and is switched back by Cancel. Each
// program gives its own skin, template, control ids and strings; the multi-viewer adds
// its layout lists.
#include "media/app/environment_handlers.h"
#include "media/skin/skin_dialog.h"

#include <QRect>

#include <array>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;

namespace media {

// A label beside the dialog's controls: its id, the string it shows after a language
// switch, and its place.
struct EnvironmentLabel {
    int id = 0;
    int textAfterSwitch = 0;
    QRect place;
};

// What tells one program's settings dialog from the other's.
struct EnvironmentDialogSpec {
    ViewingProgram program = ViewingProgram::Monitor;
    const skin::SkinLayoutTable* skinLayout = nullptr;
    const char* skinWindow = "";
    int dialogTemplate = 0;
    int group = 0;
    int groupHeight = 0;
    // The still-image label is placed by the language (Spanish needs a taller one).
    int stillImageLabel = 0;
    int stillImageLabelText = 0;
    std::vector<EnvironmentLabel> otherLabels;
    int stillImage = 0, waterMark = 0, language = 0, soundOff = 0, soundOn = 0;
    int ok = 0, cancel = 0, browseStillImage = 0, browseWaterMark = 0;
    // The language names in language-index order.
    std::array<int, 5> languageNames{};
    // The client's paths may be typed; the multi-viewer's are set by their buttons only.
    bool typedPaths = false;
    // The client shows a chosen watermark file in a message box.
    bool showChosenWaterMark = false;
};

class CEnvironmentSettingsDlg : public skin::CSkinDialog {
    Q_OBJECT
public:
    ~CEnvironmentSettingsDlg() override;

    // After OK: the event sound chosen, 0 off or 1 on.
    int EventSoundChoice() const { return eventSound_; }

    // Reads the values (the three shared ones written back when missing) and shows them.
    void LoadSettings();
    // Writes the values and ends with OK; false when the dialog stays open.
    virtual bool OnOK();
    // Switches back to the language the dialog opened with, writes nothing, ends with Cancel.
    void OnCancel();
    void OnBrowseStillImageFolder();
    void OnBrowseWaterMark();
    // Makes the library of that language (0-4, the position in the list) the one in use
    // and, when the language changed, gives the dialog the new library's texts and pictures.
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
    CEnvironmentSettingsDlg(const EnvironmentDialogSpec& spec, QWidget* parent, PathChooser chooser);
    void OnInitDialog() override;
    // Writes the three shared values as the controls show them.
    void StoreSharedValues();
    // A program's own controls, made after the shared ones; and their values.
    virtual void CreateOwnControls() {}
    virtual void LoadOwnSettings() {}

private:
    void CreateControls();
    void FillLanguages();
    void SelectLanguage(int index);
    void PlaceStillImageLabel();
    void RefreshForLanguage();

    const EnvironmentDialogSpec& spec_;
    PathChooser chooser_;
    int languageAtOpen_ = kNoLanguageLibrary;
    int eventSound_ = 0;
    QLineEdit* stillImage_ = nullptr;
    QLineEdit* waterMark_ = nullptr;
    QComboBox* language_ = nullptr;
    QButtonGroup* eventSoundGroup_ = nullptr;
};

}  // namespace media
