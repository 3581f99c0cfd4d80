#include "media/app/environment_settings_dlg.h"

#include "media/app/dialog_controls.h"
#include "media/skin/skin_resources.h"
#include "media/skin/skin_style.h"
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

namespace media {

namespace {

// The part of the dialog a new background repaints.
const QRect kBackgroundArea(0, 0, 490, 259);

QLineEdit* MakePathEdit(QWidget* parent, int id, bool typed) {
    auto* edit = WithControlId(new QLineEdit(parent), id);
    if (typed) {
        // The validator refuses a path too long for the settings whole; a length limit
        // would cut a pasted path into another one.
        edit->setMaxLength(std::numeric_limits<int>::max());
        edit->setValidator(new RuleValidator(IsStorablePath, edit));
    } else {
        edit->setReadOnly(true);
        edit->setStyleSheet(QStringLiteral("QLineEdit { background: #ffffff; }"));
    }
    return edit;
}

void Place(const QWidget* dialog, int id, const QRect& place) {
    PlaceControl<QLabel>(dialog, id, place.x(), place.y(), place.width(), place.height());
}

}  // namespace

CEnvironmentSettingsDlg::CEnvironmentSettingsDlg(const EnvironmentDialogSpec& spec, QWidget* parent,
                                                 PathChooser chooser)
    : CSkinDialog(*spec.skinLayout, parent), spec_(spec), chooser_(std::move(chooser)) {}

CEnvironmentSettingsDlg::~CEnvironmentSettingsDlg() = default;

void CEnvironmentSettingsDlg::OnInitDialog() {
    skin::ApplyDialogControlStyle(this);
    Skin()->ApplySkin(*spec_.skinLayout->FindWindow(spec_.skinWindow));
    if (auto* button = Skin()->ButtonById(spec_.ok))
        connect(button, &QAbstractButton::clicked, this, [this] { OnOK(); });
    const std::pair<int, void (CEnvironmentSettingsDlg::*)()> commands[] = {
        {spec_.cancel, &CEnvironmentSettingsDlg::OnCancel},
        {spec_.browseStillImage, &CEnvironmentSettingsDlg::OnBrowseStillImageFolder},
        {spec_.browseWaterMark, &CEnvironmentSettingsDlg::OnBrowseWaterMark},
    };
    for (const auto& [id, handler] : commands)
        if (auto* button = Skin()->ButtonById(id))
            connect(button, &QAbstractButton::clicked, this, handler);
    CreateControls();

    FillLanguages();
    SelectLanguage(g_languageIndex);
    // Without a library the program runs on its own resources: nothing to switch to.
    language_->setEnabled(g_languageIndex != kNoLanguageLibrary);
    LoadSettings();
    languageAtOpen_ = g_languageIndex;
}

void CEnvironmentSettingsDlg::CreateControls() {
    const auto texts = skin::LoadDialogTexts(spec_.dialogTemplate);
    auto* group = WithControlId(new QGroupBox(texts.value(spec_.group), this), spec_.group);
    group->lower();
    std::vector<int> labels = {spec_.stillImageLabel};
    for (const EnvironmentLabel& label : spec_.otherLabels)
        labels.push_back(label.id);
    for (int id : labels) {
        auto* label = WithControlId(new QLabel(texts.value(id), this), id);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setContentsMargins(5, 0, 0, 0);  // clear of the group box's frame, which the label touches
    }
    stillImage_ = MakePathEdit(this, spec_.stillImage, spec_.typedPaths);
    waterMark_ = MakePathEdit(this, spec_.waterMark, spec_.typedPaths);
    language_ = WithControlId(new QComboBox(this), spec_.language);
    connect(language_, &QComboBox::activated, this, &CEnvironmentSettingsDlg::ApplyLanguage);
    eventSoundGroup_ = new QButtonGroup(this);
    eventSoundGroup_->addButton(WithControlId(new QRadioButton(texts.value(spec_.soundOff), this), spec_.soundOff), 0);
    eventSoundGroup_->addButton(WithControlId(new QRadioButton(texts.value(spec_.soundOn), this), spec_.soundOn), 1);

    PlaceControl(this, spec_.group, 3, 34, 160, spec_.groupHeight);
    PlaceStillImageLabel();
    for (const EnvironmentLabel& label : spec_.otherLabels)
        Place(this, label.id, label.place);
    PlaceControl(this, spec_.stillImage, 170, 55, 290, 20);
    PlaceControl(this, spec_.waterMark, 170, 95, 290, 20);
    PlaceControl(this, spec_.language, 170, 135, 150, 20);
    PlaceControl(this, spec_.soundOff, 170, 170, 70, 20);
    PlaceControl(this, spec_.soundOn, 240, 170, 70, 20);
    CreateOwnControls();
}

void CEnvironmentSettingsDlg::PlaceStillImageLabel() {
    // Spanish needs a taller label for its longer text.
    Place(this, spec_.stillImageLabel, g_languageIndex == kSpanish ? QRect(5, 45, 155, 45) : QRect(5, 50, 155, 40));
}

void CEnvironmentSettingsDlg::FillLanguages() {
    const QSignalBlocker blocker(language_);
    language_->clear();
    for (int id : spec_.languageNames)
        language_->addItem(platform::LoadString(id));
}

void CEnvironmentSettingsDlg::SelectLanguage(int index) {
    const QSignalBlocker blocker(language_);
    language_->setCurrentIndex(index >= 0 && index < language_->count() ? index : -1);
}

QLabel* CEnvironmentSettingsDlg::Label(int id) const { return FindControl<QLabel>(this, id); }

int CEnvironmentSettingsDlg::CheckedEventSound() const {
    return eventSoundGroup_ ? eventSoundGroup_->checkedId() : -1;
}

void CEnvironmentSettingsDlg::CheckEventSound(bool on) {
    if (auto* button = eventSoundGroup_ ? eventSoundGroup_->button(on ? 1 : 0) : nullptr)
        button->setChecked(true);
}

void CEnvironmentSettingsDlg::LoadSettings() {
    EnsureInitialised();
    const EnvironmentValues values = LoadEnvironmentValues();
    stillImage_->setText(values.capturePath);
    waterMark_->setText(values.waterMark);
    CheckEventSound(values.eventSound);
    LoadOwnSettings();
}

void CEnvironmentSettingsDlg::OnBrowseStillImageFolder() {
    EnsureInitialised();
    const QString folder = chooser_.chooseFolder ? chooser_.chooseFolder(this, kFolderBrowserTitle) : QString();
    if (folder.isEmpty() || !IsStorablePath(FolderWithSlash(folder)))
        return;
    stillImage_->setText(FolderWithSlash(folder));
}

void CEnvironmentSettingsDlg::OnBrowseWaterMark() {
    EnsureInitialised();
    const QString file = chooser_.chooseRawFile ? chooser_.chooseRawFile(this) : QString();
    if (file.isEmpty() || !IsStorablePath(file))
        return;
    // The file is checked when a capture is saved with it, not here.
    waterMark_->setText(file);
    if (spec_.showChosenWaterMark)
        platform::ShowMessage(file);
}

void CEnvironmentSettingsDlg::ApplyLanguage(int index) {
    EnsureInitialised();
    switch (SwitchProgramLanguage(spec_.program, index)) {
    case LanguageSwitch::MissingLibrary:
    case LanguageSwitch::NotLoadable:
        SelectLanguage(g_languageIndex);  // the list shows the language in use again
        return;
    case LanguageSwitch::Reloaded:
        SelectLanguage(index);
        return;
    case LanguageSwitch::Switched:
        RefreshForLanguage();
        return;
    }
}

void CEnvironmentSettingsDlg::RefreshForLanguage() {
    const auto& window = *spec_.skinLayout->FindWindow(spec_.skinWindow);
    const auto& rows = spec_.skinLayout->rows;
    Skin()->ChangeBackground(window.background);
    update(kBackgroundArea);
    // OK and Cancel carry words; their pictures come from the new library.
    for (int row : {window.firstRow, window.firstRow + 1})
        Skin()->SetButtonBitmaps(row, rows[static_cast<std::size_t>(row)].look);
    Skin()->RefreshToolTips(window.firstRow, window.rowCount);
    FillLanguages();
    if (QLabel* label = Label(spec_.stillImageLabel))
        label->setText(platform::LoadString(spec_.stillImageLabelText));
    for (const EnvironmentLabel& other : spec_.otherLabels)
        if (QLabel* label = Label(other.id))
            label->setText(platform::LoadString(other.textAfterSwitch));
    SelectLanguage(g_languageIndex);
    PlaceStillImageLabel();
}

void CEnvironmentSettingsDlg::StoreSharedValues() {
    EnvironmentValues values;
    values.capturePath = stillImage_->text();
    values.waterMark = waterMark_->text();
    values.eventSound = CheckedEventSound() == 1;
    StoreEnvironmentValues(values);
    eventSound_ = values.eventSound ? 1 : 0;
}

bool CEnvironmentSettingsDlg::OnOK() {
    EnsureInitialised();
    StoreSharedValues();
    CloseWithResult(QDialog::Accepted);
    return true;
}

void CEnvironmentSettingsDlg::OnCancel() {
    EnsureInitialised();
    if (g_languageIndex != languageAtOpen_ && languageAtOpen_ != kNoLanguageLibrary)
        ApplyLanguage(languageAtOpen_);
    CloseWithResult(QDialog::Rejected);
}

// The window's own close command is Cancel: a language tried out is switched back.
void CEnvironmentSettingsDlg::reject() { OnCancel(); }

}  // namespace media
