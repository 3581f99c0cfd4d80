#pragma once
// The settings dialog the client (its environment dialog) and the multi-viewer (its setup
// dialog) share: the still-image folder, the watermark file and the event sound, written
// by OK, and the language, which switches at once and is switched back by Cancel. Each
// program gives its own skin, template, control ids and strings; the multi-viewer adds
// its layout lists.
#include "media/app/environment_handlers.h"
#include "media/skin/skin_dialog.h"

#include <array>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;

namespace media {

// The ids of the dialog's controls. The labels are those of the still-image folder, the
// watermark file, the language and the event sound.
struct EnvironmentControls {
    int group, stillImageLabel, waterMarkLabel, languageLabel, eventSoundLabel;
    int stillImage, waterMark, language, soundOff, soundOn;
    int ok, cancel, browseStillImage, browseWaterMark;
};

// The strings of the four labels (in the order above) after a language switch, and the
// language names in language-index order.
struct EnvironmentStrings {
    std::array<int, 4> labels;
    std::array<int, 5> languageNames;
};

// What tells one program's settings dialog from the other's.
struct EnvironmentDialogSpec {
    ViewingProgram program;
    const char* skinWindow;
    int dialogTemplate;
    int groupHeight;
    EnvironmentControls ids;
    EnvironmentStrings strings;
    // The client's paths may be typed; the multi-viewer's are set by their buttons only.
    bool typedPaths;
    // The client shows a chosen watermark file in a message box.
    bool showChosenWaterMark;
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
    // A label with its text from the dialog's template, worded like the shared ones.
    QLabel* AddLabel(int id);
    // A program's own controls, made after the shared ones; their values; their texts
    // after a language switch.
    virtual void CreateOwnControls() {}
    virtual void LoadOwnSettings() {}
    virtual void RefreshOwnTexts() {}

private:
    void CreateControls();
    void FillLanguages();
    void SelectLanguage(int index);
    void PlaceStillImageLabel();
    void RefreshForLanguage();

    const EnvironmentDialogSpec& spec_;
    const skin::SkinLayoutTable& skinLayout_;
    PathChooser chooser_;
    int languageAtOpen_ = kNoLanguageLibrary;
    int eventSound_ = 0;
    QLineEdit* stillImage_ = nullptr;
    QLineEdit* waterMark_ = nullptr;
    QComboBox* language_ = nullptr;
    QButtonGroup* eventSoundGroup_ = nullptr;
};

}  // namespace media
