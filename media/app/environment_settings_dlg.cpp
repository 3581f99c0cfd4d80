/*
 * Builds a settings dialog from a spec, then keeps its edits and its language choice on two
 * separate paths. OnInitDialog skins the window, makes the controls and fills them; paths and
 * sound then live only in the controls until OnOK writes them. A language choice acts at once:
 * ApplyLanguage switches the library, and RefreshForLanguage reloads texts and pictures from it.
 * OnCancel therefore has to undo the language, and does so by comparing g_languageIndex with the
 * index noted at opening. The virtual hooks for a program's own controls run after the shared
 * controls exist.
 */
#include "media/app/environment_settings_dlg.h"

#include "media/app/dialog_controls.h"
#include "media/skin/skin_layout.h"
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

// The table must exist for the program's name, since the result is dereferenced without a test.
// The dialog keeps the reference, so the table has to outlive it.
const skin::SkinLayoutTable& SkinLayoutOf(ViewingProgram program) {
    return *skin::SkinLayoutByProgram(ProgramName(program).toStdString());
}

// Makes one path edit; with `typed` false the text can change only through setText, from loading
// or a browse button.
QLineEdit* MakePathEdit(QWidget* parent, int id, bool typed) {
    auto* edit = WithControlId(new QLineEdit(parent), id);
    if (typed) {
        // The validator refuses a path too long for the settings whole; a length limit
        // would cut a pasted path into another one.
        edit->setMaxLength(std::numeric_limits<int>::max());
        // QLineEdit applies a validator to typing and pasting but not to setText, which is why the
        // browse handlers call IsStorablePath themselves. The edit owns the validator.
        edit->setValidator(new RuleValidator(IsStorablePath, edit));
    } else {
        edit->setReadOnly(true);
        edit->setStyleSheet(QStringLiteral("QLineEdit { background: #ffffff; }"));
    }
    return edit;
}

}  // namespace

// `spec` is kept by reference and must outlive the dialog. No control is made here, because the
// virtual hooks would not reach a derived class during construction; the control pointers stay
// null until OnInitDialog has run.
CEnvironmentSettingsDlg::CEnvironmentSettingsDlg(const EnvironmentDialogSpec& spec, QWidget* parent,
                                                 PathChooser chooser)
    : CSkinDialog(SkinLayoutOf(spec.program), parent),
      spec_(spec),
      skinLayout_(SkinLayoutOf(spec.program)),
      chooser_(std::move(chooser)) {}

CEnvironmentSettingsDlg::~CEnvironmentSettingsDlg() = default;

void CEnvironmentSettingsDlg::OnInitDialog() {
    const EnvironmentControls& ids = spec_.ids;
    skin::ApplyDialogControlStyle(this);
    Skin()->ApplySkin(*skinLayout_.FindWindow(spec_.skinWindow));
    // OnOK returns bool, so it does not fit the table of void handlers below and is connected by
    // itself. A button the skin does not have is skipped.
    if (auto* button = Skin()->ButtonById(ids.ok))
        connect(button, &QAbstractButton::clicked, this, [this] { OnOK(); });
    const std::pair<int, void (CEnvironmentSettingsDlg::*)()> commands[] = {
        {ids.cancel, &CEnvironmentSettingsDlg::OnCancel},
        {ids.browseStillImage, &CEnvironmentSettingsDlg::OnBrowseStillImageFolder},
        {ids.browseWaterMark, &CEnvironmentSettingsDlg::OnBrowseWaterMark},
    };
    for (const auto& [id, handler] : commands)
        if (auto* button = Skin()->ButtonById(id))
            connect(button, &QAbstractButton::clicked, this, handler);
    // Must come before the calls below, which use the controls without testing for null.
    CreateControls();

    FillLanguages();
    SelectLanguage(g_languageIndex);
    // Without a library the program runs on its own resources: nothing to switch to.
    language_->setEnabled(g_languageIndex != kNoLanguageLibrary);
    LoadSettings();
    // The state that OnCancel returns to.
    languageAtOpen_ = g_languageIndex;
}

void CEnvironmentSettingsDlg::CreateControls() {
    const EnvironmentControls& ids = spec_.ids;
    const auto texts = skin::LoadDialogTexts(spec_.dialogTemplate);
    auto* group = WithControlId(new QGroupBox(texts.value(ids.group), this), ids.group);
    // Puts the frame beneath the siblings that exist already; controls made later stack above it
    // anyway.
    group->lower();
    for (int id : {ids.stillImageLabel, ids.waterMarkLabel, ids.languageLabel, ids.eventSoundLabel})
        AddLabel(id);
    stillImage_ = MakePathEdit(this, ids.stillImage, spec_.typedPaths);
    waterMark_ = MakePathEdit(this, ids.waterMark, spec_.typedPaths);
    language_ = WithControlId(new QComboBox(this), ids.language);
    // Qt emits activated only when the user picks an entry, not from setCurrentIndex. It also
    // comes when the current entry is picked again, which is how a language in use gets reloaded.
    connect(language_, &QComboBox::activated, this, &CEnvironmentSettingsDlg::ApplyLanguage);
    eventSoundGroup_ = new QButtonGroup(this);
    // The button ids 0 and 1 are the off and on values that CheckedEventSound hands back.
    eventSoundGroup_->addButton(WithControlId(new QRadioButton(texts.value(ids.soundOff), this), ids.soundOff), 0);
    eventSoundGroup_->addButton(WithControlId(new QRadioButton(texts.value(ids.soundOn), this), ids.soundOn), 1);

    // The labels lie inside the frame, from x = 5 to 160 with the frame running from 3 to 163; the
    // edits start at 170, to the right of it.
    PlaceControl(this, ids.group, 3, 34, 160, spec_.groupHeight);
    PlaceStillImageLabel();
    PlaceControl<QLabel>(this, ids.waterMarkLabel, 5, 95, 155, 40);
    PlaceControl<QLabel>(this, ids.languageLabel, 5, 135, 155, 40);
    PlaceControl<QLabel>(this, ids.eventSoundLabel, 5, 170, 155, 40);
    PlaceControl(this, ids.stillImage, 170, 55, 290, 20);
    PlaceControl(this, ids.waterMark, 170, 95, 290, 20);
    PlaceControl(this, ids.language, 170, 135, 150, 20);
    PlaceControl(this, ids.soundOff, 170, 170, 70, 20);
    PlaceControl(this, ids.soundOn, 240, 170, 70, 20);
    CreateOwnControls();
}

QLabel* CEnvironmentSettingsDlg::AddLabel(int id) {
    auto* label = WithControlId(new QLabel(skin::LoadDialogTexts(spec_.dialogTemplate).value(id), this), id);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setContentsMargins(5, 0, 0, 0);  // clear of the group box's frame, which the label touches
    return label;
}

// The place depends on g_languageIndex, so this runs again after a switch. Both forms end at 90
// (45 + 45 and 50 + 40), 5 above the watermark label at 95: the Spanish text grows upwards only.
void CEnvironmentSettingsDlg::PlaceStillImageLabel() {
    // Spanish needs a taller label for its longer text.
    if (g_languageIndex == kSpanish)
        PlaceControl<QLabel>(this, spec_.ids.stillImageLabel, 5, 45, 155, 45);
    else
        PlaceControl<QLabel>(this, spec_.ids.stillImageLabel, 5, 50, 155, 40);
}

// Entries are added in language-index order, so a list position is also the index passed to
// ApplyLanguage. Clearing drops the selection, so SelectLanguage has to follow.
void CEnvironmentSettingsDlg::FillLanguages() {
    const QSignalBlocker blocker(language_);
    language_->clear();
    for (int id : spec_.strings.languageNames)
        language_->addItem(platform::LoadString(id));
}

void CEnvironmentSettingsDlg::SelectLanguage(int index) {
    const QSignalBlocker blocker(language_);
    // With five entries, index 2 selects the third, while kNoLanguageLibrary (255) fails the range
    // test and leaves the list without a selection.
    language_->setCurrentIndex(index >= 0 && index < language_->count() ? index : -1);
}

QLabel* CEnvironmentSettingsDlg::Label(int id) const { return FindControl<QLabel>(this, id); }

// Gives -1 before the group is made or while neither button is checked.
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
    // Calling an empty std::function would throw, so an unset chooser counts as a cancelled
    // dialog.
    const QString folder = chooser_.chooseFolder ? chooser_.chooseFolder(this, kFolderBrowserTitle) : QString();
    // The test is made on the path with its slash, since the added character may be the one that
    // makes it too long. A refused folder leaves the edit as it was.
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

// Serves both the list and OnCancel. If English (0) is in use and picking Spanish (2) fails,
// g_languageIndex is still 0 and the list goes back to the first entry.
void CEnvironmentSettingsDlg::ApplyLanguage(int index) {
    EnsureInitialised();
    switch (SwitchProgramLanguage(spec_.program, index)) {
    case LanguageSwitch::MissingLibrary:
    case LanguageSwitch::NotLoadable:
        SelectLanguage(g_languageIndex);  // the list shows the language in use again
        return;
    // The language is the same as before, so the texts on screen still fit and only the list
    // position is set.
    case LanguageSwitch::Reloaded:
        SelectLanguage(index);
        return;
    case LanguageSwitch::Switched:
        RefreshForLanguage();
        return;
    }
}

// Runs once the new library is in use, because every text and picture is fetched from the current
// resources.
void CEnvironmentSettingsDlg::RefreshForLanguage() {
    const auto& window = *skinLayout_.FindWindow(spec_.skinWindow);
    Skin()->ChangeBackground(window.background);
    update(kBackgroundArea);
    // OK and Cancel carry words; their pictures come from the new library.
    for (int row : {window.firstRow, window.firstRow + 1})
        Skin()->SetButtonBitmaps(row, skinLayout_.rows[static_cast<std::size_t>(row)].look);
    Skin()->RefreshToolTips(window.firstRow, window.rowCount);
    FillLanguages();
    const EnvironmentControls& ids = spec_.ids;
    // Must keep the order of spec_.strings.labels, as one index serves both: i = 2 pairs the
    // language label with the third string.
    const int labels[] = {ids.stillImageLabel, ids.waterMarkLabel, ids.languageLabel, ids.eventSoundLabel};
    for (std::size_t i = 0; i < std::size(labels); ++i)
        if (QLabel* label = Label(labels[i]))
            label->setText(platform::LoadString(spec_.strings.labels[i]));
    RefreshOwnTexts();
    // Follows FillLanguages, which emptied the list and lost its selection.
    SelectLanguage(g_languageIndex);
    PlaceStillImageLabel();
}

// No checked button (-1) is stored as off. eventSound_ changes only here, so EventSoundChoice
// stays 0 until the values are stored.
void CEnvironmentSettingsDlg::StoreSharedValues() {
    EnvironmentValues values;
    values.capturePath = stillImage_->text();
    values.waterMark = waterMark_->text();
    values.eventSound = CheckedEventSound() == 1;
    StoreEnvironmentValues(values);
    eventSound_ = values.eventSound ? 1 : 0;
}

// The values are written before the dialog closes, so whoever gets Accepted finds them stored.
bool CEnvironmentSettingsDlg::OnOK() {
    EnsureInitialised();
    StoreSharedValues();
    CloseWithResult(QDialog::Accepted);
    return true;
}

void CEnvironmentSettingsDlg::OnCancel() {
    EnsureInitialised();
    // Opened with 0 and now at 3, the dialog applies 0 again. One opened without a library has no
    // index to return to and is left alone.
    if (g_languageIndex != languageAtOpen_ && languageAtOpen_ != kNoLanguageLibrary)
        ApplyLanguage(languageAtOpen_);
    CloseWithResult(QDialog::Rejected);
}

// The window's own close command is Cancel: a language tried out is switched back.
void CEnvironmentSettingsDlg::reject() { OnCancel(); }

}  // namespace media
