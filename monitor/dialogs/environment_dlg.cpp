#include "monitor/dialogs/environment_dlg.h"

#include "media/app/registry_setting.h"
#include "media/skin/skin_resources.h"
#include "media/skin/skin_style.h"
#include "monitor/dialogs/dialog_controls.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include <limits>

namespace monitor {

namespace ids = environment_ids;

namespace {

const media::skin::SkinWindow& EnvironmentWindow() {
    return *media::skin::MonitorSkinLayout().FindWindow("environment");
}

// The part of the dialog a new background repaints.
const QRect kBackgroundArea(0, 0, 490, 259);

QLineEdit* MakePathEdit(QWidget* parent, int id) {
    auto* edit = WithControlId(new QLineEdit(parent), id);
    // The validator refuses a path too long for the settings whole; a length limit
    // would cut a pasted path into another one.
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setValidator(new RuleValidator(IsStorablePath, edit));
    return edit;
}

}  // namespace

CEnvironmentDlg::CEnvironmentDlg(QWidget* parent, PathChooser chooser)
    : CSkinDialog(media::skin::MonitorSkinLayout(), parent), chooser_(std::move(chooser)) {}

CEnvironmentDlg::~CEnvironmentDlg() = default;

void CEnvironmentDlg::OnInitDialog() {
    media::skin::ApplyDialogControlStyle(this);
    Skin()->ApplySkin(EnvironmentWindow());
    const std::pair<int, void (CEnvironmentDlg::*)()> commands[] = {
        {ids::kOk, &CEnvironmentDlg::OnOK},
        {ids::kCancel, &CEnvironmentDlg::OnCancel},
        {ids::kBrowseStillImage, &CEnvironmentDlg::OnBrowseStillImageFolder},
        {ids::kBrowseWaterMark, &CEnvironmentDlg::OnBrowseWaterMark},
    };
    for (const auto& [id, handler] : commands)
        if (auto* button = Skin()->ButtonById(id))
            connect(button, &QAbstractButton::clicked, this, handler);
    CreateControls();

    FillLanguages();
    SelectLanguage(media::g_languageIndex);
    // Without a library the program runs on its own resources: nothing to switch to.
    language_->setEnabled(media::g_languageIndex != media::kNoLanguageLibrary);
    LoadSettings();
    languageAtOpen_ = media::g_languageIndex;
}

void CEnvironmentDlg::CreateControls() {
    const auto texts = media::skin::LoadDialogTexts(kEnvironmentTemplate);
    auto* group = WithControlId(new QGroupBox(texts.value(ids::kGroup), this), ids::kGroup);
    group->lower();
    for (int id : {ids::kStillImageLabel, ids::kWaterMarkLabel, ids::kLanguageLabel, ids::kEventSoundLabel}) {
        auto* label = WithControlId(new QLabel(texts.value(id), this), id);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setContentsMargins(5, 0, 0, 0);  // clear of the group box's frame, which the label touches
    }
    stillImage_ = MakePathEdit(this, ids::kStillImage);
    waterMark_ = MakePathEdit(this, ids::kWaterMark);
    language_ = WithControlId(new QComboBox(this), ids::kLanguage);
    connect(language_, &QComboBox::activated, this, &CEnvironmentDlg::OnLanguageChosen);
    eventSoundGroup_ = new QButtonGroup(this);
    eventSoundGroup_->addButton(WithControlId(new QRadioButton(texts.value(ids::kSoundOff), this), ids::kSoundOff), 0);
    eventSoundGroup_->addButton(WithControlId(new QRadioButton(texts.value(ids::kSoundOn), this), ids::kSoundOn), 1);

    PlaceControl(this, ids::kGroup, 3, 34, 160, 164);
    PlaceStillImageLabel();
    PlaceControl<QLabel>(this, ids::kWaterMarkLabel, 5, 95, 155, 40);
    PlaceControl<QLabel>(this, ids::kLanguageLabel, 5, 135, 155, 40);
    PlaceControl<QLabel>(this, ids::kEventSoundLabel, 5, 170, 155, 40);
    PlaceControl(this, ids::kStillImage, 170, 55, 290, 20);
    PlaceControl(this, ids::kWaterMark, 170, 95, 290, 20);
    PlaceControl(this, ids::kLanguage, 170, 135, 150, 20);
    PlaceControl(this, ids::kSoundOff, 170, 170, 70, 20);
    PlaceControl(this, ids::kSoundOn, 240, 170, 70, 20);
}

void CEnvironmentDlg::PlaceStillImageLabel() {
    // Spanish needs a taller label for its longer text.
    if (media::g_languageIndex == media::kSpanish)
        PlaceControl<QLabel>(this, ids::kStillImageLabel, 5, 45, 155, 45);
    else
        PlaceControl<QLabel>(this, ids::kStillImageLabel, 5, 50, 155, 40);
}

void CEnvironmentDlg::FillLanguages() {
    const QSignalBlocker blocker(language_);
    language_->clear();
    for (int id : kLanguageNameStrings)
        language_->addItem(platform::LoadString(id));
}

void CEnvironmentDlg::SelectLanguage(int index) {
    const QSignalBlocker blocker(language_);
    language_->setCurrentIndex(index >= 0 && index < language_->count() ? index : -1);
}

QLabel* CEnvironmentDlg::Label(int id) const { return FindControl<QLabel>(this, id); }

int CEnvironmentDlg::CheckedEventSound() const { return eventSoundGroup_ ? eventSoundGroup_->checkedId() : -1; }

void CEnvironmentDlg::CheckEventSound(bool on) {
    if (auto* button = eventSoundGroup_ ? eventSoundGroup_->button(on ? 1 : 0) : nullptr)
        button->setChecked(true);
}

void CEnvironmentDlg::LoadSettings() {
    EnsureInitialised();
    const EnvironmentValues values = LoadEnvironmentValues();
    stillImage_->setText(values.capturePath);
    waterMark_->setText(values.waterMark);
    CheckEventSound(values.eventSound);
}

void CEnvironmentDlg::OnBrowseStillImageFolder() {
    EnsureInitialised();
    const QString folder = chooser_.chooseFolder ? chooser_.chooseFolder(this, kFolderBrowserTitle) : QString();
    if (folder.isEmpty() || !IsStorablePath(FolderWithSlash(folder)))
        return;
    stillImage_->setText(FolderWithSlash(folder));
}

void CEnvironmentDlg::OnBrowseWaterMark() {
    EnsureInitialised();
    const QString file = chooser_.chooseRawFile ? chooser_.chooseRawFile(this) : QString();
    if (file.isEmpty() || !IsStorablePath(file))
        return;
    // The file is checked when a capture is saved with it, not here.
    waterMark_->setText(file);
    platform::ShowMessage(file);
}

void CEnvironmentDlg::OnLanguageChosen(int entry) { ApplyLanguage(entry); }

void CEnvironmentDlg::ApplyLanguage(int index) {
    EnsureInitialised();
    switch (SwitchProgramLanguage(media::ViewingProgram::Monitor, index)) {
    case LanguageSwitch::MissingLibrary:
    case LanguageSwitch::NotLoadable:
        SelectLanguage(media::g_languageIndex);  // the list shows the language in use again
        return;
    case LanguageSwitch::Reloaded:
        SelectLanguage(index);
        return;
    case LanguageSwitch::Switched:
        RefreshForLanguage();
        return;
    }
}

void CEnvironmentDlg::RefreshForLanguage() {
    const auto& window = EnvironmentWindow();
    const auto& rows = media::skin::MonitorSkinLayout().rows;
    Skin()->ChangeBackground(window.background);
    update(kBackgroundArea);
    // OK and Cancel carry words; their pictures come from the new library.
    for (int row : {window.firstRow, window.firstRow + 1})
        Skin()->SetButtonBitmaps(row, rows[static_cast<std::size_t>(row)].look);
    Skin()->RefreshToolTips(window.firstRow, window.rowCount);
    FillLanguages();
    const std::pair<int, int> labels[] = {{ids::kWaterMarkLabel, kSelectedWaterMarkString},
                                          {ids::kLanguageLabel, kSelectedLanguageString},
                                          {ids::kStillImageLabel, kSelectedStillImageString},
                                          {ids::kEventSoundLabel, kEventSoundString}};
    for (const auto& [id, string] : labels)
        if (QLabel* label = Label(id))
            label->setText(platform::LoadString(string));
    SelectLanguage(media::g_languageIndex);
    PlaceStillImageLabel();
}

void CEnvironmentDlg::OnOK() {
    EnsureInitialised();
    EnvironmentValues values;
    values.capturePath = stillImage_->text();
    values.waterMark = waterMark_->text();
    values.eventSound = CheckedEventSound() == 1;
    StoreEnvironmentValues(values);
    eventSound_ = values.eventSound ? 1 : 0;
    CloseWithResult(QDialog::Accepted);
}

void CEnvironmentDlg::OnCancel() {
    EnsureInitialised();
    if (media::g_languageIndex != languageAtOpen_ && languageAtOpen_ != media::kNoLanguageLibrary)
        ApplyLanguage(languageAtOpen_);
    CloseWithResult(QDialog::Rejected);
}

// The window's own close command is Cancel: a language tried out is switched back.
void CEnvironmentDlg::reject() { OnCancel(); }

}  // namespace monitor
