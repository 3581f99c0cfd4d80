#include "viewer/dialogs/setup_dlg.h"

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
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

namespace viewer {

namespace ids = setup_ids;
using monitor::PlaceControl;
using monitor::WithControlId;

namespace {

const media::skin::SkinWindow& SetupWindow() { return *media::skin::ViewerSkinLayout().FindWindow("setup"); }

// The part of the dialog a new background repaints.
const QRect kBackgroundArea(0, 0, 490, 259);

const char kListStyle[] = R"(
QTreeWidget { background: #ffffff; color: #1e242c; border: 1px solid #b3bdc9; outline: 0; }
QTreeWidget::item:selected { background: #f78e00; color: #ffffff; }
QHeaderView::section { background: #e4e9ef; color: #1e242c; border: 0; border-bottom: 1px solid #cbd3dd;
                       padding: 1px 4px; }
)";

QString DisplayValueName(ViewLayout layout) {
    return QString::fromLatin1(layout == ViewLayout::Four ? kFourDisplayValue : kNineDisplayValue);
}

QLineEdit* MakePathEdit(QWidget* parent, int id) {
    auto* edit = WithControlId(new QLineEdit(parent), id);
    // Set only by its "Path" button.
    edit->setReadOnly(true);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: #ffffff; }"));
    return edit;
}

QTreeWidget* MakeDisplayList(QWidget* parent, int id, const QString& title) {
    auto* list = WithControlId(new QTreeWidget(parent), id);
    list->setStyleSheet(QString::fromLatin1(kListStyle));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels({title});
    list->header()->setStretchLastSection(true);
    for (int view = 0; view < kViewCount; ++view) {
        auto* item = new QTreeWidgetItem(list, {QStringLiteral("CH-%1").arg(view + 1)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    return list;
}

}  // namespace

std::optional<std::string> StoredDisplayList(ViewLayout layout) {
    QString value;
    if (!media::CRegistrySetting().ReadString(media::SettingsRoot::LocalMachine, media::kEnvironmentsKey,
                                              DisplayValueName(layout), value, media::kValueCapacity))
        return std::nullopt;
    return value.toStdString();
}

CSetupDlg::CSetupDlg(QWidget* parent, monitor::PathChooser chooser)
    : CSkinDialog(media::skin::ViewerSkinLayout(), parent), chooser_(std::move(chooser)) {}

CSetupDlg::~CSetupDlg() = default;

void CSetupDlg::OnInitDialog() {
    media::skin::ApplyDialogControlStyle(this);
    Skin()->ApplySkin(SetupWindow());
    if (auto* button = Skin()->ButtonById(ids::kOk))
        connect(button, &QAbstractButton::clicked, this, [this] { OnOK(); });
    const std::pair<int, void (CSetupDlg::*)()> commands[] = {
        {ids::kCancel, &CSetupDlg::OnCancel},
        {ids::kBrowseStillImage, &CSetupDlg::OnBrowseStillImageFolder},
        {ids::kBrowseWaterMark, &CSetupDlg::OnBrowseWaterMark},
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

void CSetupDlg::CreateControls() {
    const auto texts = media::skin::LoadDialogTexts(kSetupTemplate);
    auto* group = WithControlId(new QGroupBox(texts.value(ids::kGroup), this), ids::kGroup);
    group->lower();
    for (int id : {ids::kStillImageLabel, ids::kWaterMarkLabel, ids::kLanguageLabel, ids::kEventSoundLabel,
                   ids::kDisplayLabel}) {
        auto* label = WithControlId(new QLabel(texts.value(id), this), id);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setContentsMargins(5, 0, 0, 0);
    }
    stillImage_ = MakePathEdit(this, ids::kStillImage);
    waterMark_ = MakePathEdit(this, ids::kWaterMark);
    language_ = WithControlId(new QComboBox(this), ids::kLanguage);
    connect(language_, &QComboBox::activated, this, &CSetupDlg::ApplyLanguage);
    eventSoundGroup_ = new QButtonGroup(this);
    eventSoundGroup_->addButton(WithControlId(new QRadioButton(texts.value(ids::kSoundOff), this), ids::kSoundOff), 0);
    eventSoundGroup_->addButton(WithControlId(new QRadioButton(texts.value(ids::kSoundOn), this), ids::kSoundOn), 1);
    fourList_ = MakeDisplayList(this, ids::kFourList, QStringLiteral("4CH Display"));
    nineList_ = MakeDisplayList(this, ids::kNineList, QStringLiteral("9CH Display"));
    for (auto [list, layout] : {std::pair{fourList_, ViewLayout::Four}, {nineList_, ViewLayout::Nine}}) {
        connect(list, &QTreeWidget::itemChanged, this, [this, list, layout](QTreeWidgetItem* item, int) {
            OnTickChanged(layout, list->indexOfTopLevelItem(item));
        });
    }

    PlaceControl(this, ids::kGroup, 3, 34, 160, 280);
    PlaceStillImageLabel();
    PlaceControl<QLabel>(this, ids::kWaterMarkLabel, 5, 95, 155, 40);
    PlaceControl<QLabel>(this, ids::kLanguageLabel, 5, 135, 155, 40);
    PlaceControl<QLabel>(this, ids::kEventSoundLabel, 5, 170, 155, 40);
    PlaceControl<QLabel>(this, ids::kDisplayLabel, 5, 200, 155, 40);
    PlaceControl(this, ids::kStillImage, 170, 55, 290, 20);
    PlaceControl(this, ids::kWaterMark, 170, 95, 290, 20);
    PlaceControl(this, ids::kLanguage, 170, 135, 150, 20);
    PlaceControl(this, ids::kSoundOff, 170, 170, 70, 20);
    PlaceControl(this, ids::kSoundOn, 240, 170, 70, 20);
    PlaceControl(this, ids::kFourList, 170, 205, 120, 100);
    PlaceControl(this, ids::kNineList, 300, 205, 120, 100);
}

void CSetupDlg::PlaceStillImageLabel() {
    // Spanish needs a taller label for its longer text.
    if (media::g_languageIndex == media::kSpanish)
        PlaceControl<QLabel>(this, ids::kStillImageLabel, 5, 45, 155, 45);
    else
        PlaceControl<QLabel>(this, ids::kStillImageLabel, 5, 50, 155, 40);
}

void CSetupDlg::FillLanguages() {
    const QSignalBlocker blocker(language_);
    language_->clear();
    for (int id : kSetupLanguageStrings)
        language_->addItem(platform::LoadString(id));
}

void CSetupDlg::SelectLanguage(int index) {
    const QSignalBlocker blocker(language_);
    language_->setCurrentIndex(index >= 0 && index < language_->count() ? index : -1);
}

QLabel* CSetupDlg::Label(int id) const { return monitor::FindControl<QLabel>(this, id); }

QTreeWidget* CSetupDlg::DisplayList(ViewLayout layout) const {
    return layout == ViewLayout::Four ? fourList_ : layout == ViewLayout::Nine ? nineList_ : nullptr;
}

int CSetupDlg::CheckedEventSound() const { return eventSoundGroup_ ? eventSoundGroup_->checkedId() : -1; }

void CSetupDlg::CheckEventSound(bool on) {
    if (auto* button = eventSoundGroup_ ? eventSoundGroup_->button(on ? 1 : 0) : nullptr)
        button->setChecked(true);
}

void CSetupDlg::SetViewTicked(ViewLayout layout, int view, bool ticked) {
    EnsureInitialised();
    if (QTreeWidget* list = DisplayList(layout))
        if (QTreeWidgetItem* item = list->topLevelItem(view))
            item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

ViewSet CSetupDlg::TickedViews(ViewLayout layout) const {
    ViewSet views{};
    if (QTreeWidget* list = DisplayList(layout))
        for (int view = 0; view < kViewCount; ++view)
            views[view] = list->topLevelItem(view)->checkState(0) == Qt::Checked;
    return views;
}

void CSetupDlg::OnTickChanged(ViewLayout layout, int view) {
    QTreeWidget* list = DisplayList(layout);
    QTreeWidgetItem* item = list ? list->topLevelItem(view) : nullptr;
    if (!item)
        return;
    const ViewSet ticked = TickedViews(layout);
    const int count = static_cast<int>(std::count(ticked.begin(), ticked.end(), true));
    if (count <= ViewsShown(layout))
        return;
    platform::ShowMessage(platform::LoadString(setup_messages::kMaximumChannels));
    const QSignalBlocker blocker(list);
    item->setCheckState(0, Qt::Unchecked);
    item->setSelected(false);
}

void CSetupDlg::LoadSettings() {
    EnsureInitialised();
    const monitor::EnvironmentValues values = monitor::LoadEnvironmentValues();
    stillImage_->setText(values.capturePath);
    waterMark_->setText(values.waterMark);
    CheckEventSound(values.eventSound);
    for (ViewLayout layout : {ViewLayout::Four, ViewLayout::Nine}) {
        {
            const QSignalBlocker blocker(DisplayList(layout));
            for (int view = 0; view < kViewCount; ++view)
                DisplayList(layout)->topLevelItem(view)->setCheckState(0, Qt::Unchecked);
        }
        const auto stored = StoredDisplayList(layout);
        // Stored views are ticked one by one under the same limit as the user's ticks.
        const std::vector<int> views =
            stored ? ParseDisplayList(*stored, kViewCount) : [&] {
                std::vector<int> first;
                for (int view = 0; view < ViewsShown(layout); ++view)
                    first.push_back(view);
                return first;
            }();
        for (int view : views)
            SetViewTicked(layout, view, true);
    }
}

void CSetupDlg::OnBrowseStillImageFolder() {
    EnsureInitialised();
    const QString folder = chooser_.chooseFolder ? chooser_.chooseFolder(this, monitor::kFolderBrowserTitle) : QString();
    if (folder.isEmpty() || !monitor::IsStorablePath(monitor::FolderWithSlash(folder)))
        return;
    stillImage_->setText(monitor::FolderWithSlash(folder));
}

void CSetupDlg::OnBrowseWaterMark() {
    EnsureInitialised();
    const QString file = chooser_.chooseRawFile ? chooser_.chooseRawFile(this) : QString();
    // The file is checked when a capture is saved with it, not here.
    if (!file.isEmpty() && monitor::IsStorablePath(file))
        waterMark_->setText(file);
}

void CSetupDlg::ApplyLanguage(int index) {
    EnsureInitialised();
    switch (monitor::SwitchProgramLanguage(media::ViewingProgram::Viewer, index)) {
    case monitor::LanguageSwitch::MissingLibrary:
    case monitor::LanguageSwitch::NotLoadable:
        SelectLanguage(media::g_languageIndex);  // the list shows the language in use again
        return;
    case monitor::LanguageSwitch::Reloaded:
        SelectLanguage(index);
        return;
    case monitor::LanguageSwitch::Switched:
        RefreshForLanguage();
        return;
    }
}

void CSetupDlg::RefreshForLanguage() {
    const auto& window = SetupWindow();
    const auto& rows = media::skin::ViewerSkinLayout().rows;
    Skin()->ChangeBackground(window.background);
    update(kBackgroundArea);
    // OK and Cancel carry words; their pictures come from the new library.
    for (int row : {window.firstRow, window.firstRow + 1})
        Skin()->SetButtonBitmaps(row, rows[static_cast<std::size_t>(row)].look);
    Skin()->RefreshToolTips(window.firstRow, window.rowCount);
    FillLanguages();
    const std::pair<int, int> labels[] = {{ids::kWaterMarkLabel, kSetupWaterMarkString},
                                          {ids::kLanguageLabel, kSetupLanguageString},
                                          {ids::kStillImageLabel, kSetupStillImageString},
                                          {ids::kEventSoundLabel, kSetupEventSoundString},
                                          {ids::kDisplayLabel, kSetupDisplayString}};
    for (const auto& [id, string] : labels)
        if (QLabel* label = Label(id))
            label->setText(platform::LoadString(string));
    SelectLanguage(media::g_languageIndex);
    PlaceStillImageLabel();
}

bool CSetupDlg::OnOK() {
    EnsureInitialised();
    monitor::EnvironmentValues values;
    values.capturePath = stillImage_->text();
    values.waterMark = waterMark_->text();
    values.eventSound = CheckedEventSound() == 1;
    // These three stay written when the layout check below fails.
    monitor::StoreEnvironmentValues(values);
    eventSound_ = values.eventSound ? 1 : 0;

    const ViewSet four = TickedViews(ViewLayout::Four);
    const ViewSet nine = TickedViews(ViewLayout::Nine);
    if (std::count(four.begin(), four.end(), true) != ViewsShown(ViewLayout::Four)) {
        platform::ShowMessage(platform::LoadString(setup_messages::kSelectFour));
        return false;
    }
    if (std::count(nine.begin(), nine.end(), true) != ViewsShown(ViewLayout::Nine)) {
        platform::ShowMessage(platform::LoadString(setup_messages::kSelectNine));
        return false;
    }
    media::WriteEnvironmentValue(DisplayValueName(ViewLayout::Four), QString::fromStdString(FormatDisplayList(four)));
    media::WriteEnvironmentValue(DisplayValueName(ViewLayout::Nine), QString::fromStdString(FormatDisplayList(nine)));
    CloseWithResult(QDialog::Accepted);
    return true;
}

void CSetupDlg::OnCancel() {
    EnsureInitialised();
    if (media::g_languageIndex != languageAtOpen_ && languageAtOpen_ != media::kNoLanguageLibrary)
        ApplyLanguage(languageAtOpen_);
    CloseWithResult(QDialog::Rejected);
}

// The window's own close command is Cancel: a language tried out is switched back.
void CSetupDlg::reject() { OnCancel(); }

}  // namespace viewer
