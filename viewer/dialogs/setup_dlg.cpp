/*
 * Adds two check lists, one for the 4-view and one for the 9-view layout, to the shared settings
 * dialog. A row's index is its view number, and the check boxes themselves hold the choice until
 * OnOK reads them. User ticks and loaded ticks both arrive through itemChanged at OnTickChanged,
 * which refuses a tick past the layout's limit. That leaves too few ticks as the case OnOK has to
 * catch before it writes the two lists.
 */
#include "viewer/dialogs/setup_dlg.h"

#include "media/app/dialog_controls.h"
#include "media/app/registry_setting.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

namespace viewer {

namespace ids = setup_ids;
using media::PlaceControl;
using media::WithControlId;

namespace {

// The display label (1022) is the viewer's own; the four shared labels are these.
constexpr media::EnvironmentDialogSpec kSetupSpec{
    media::ViewingProgram::Viewer, "setup", kSetupTemplate, /*groupHeight=*/280,
    {ids::kGroup, ids::kStillImageLabel, ids::kWaterMarkLabel, ids::kLanguageLabel, ids::kEventSoundLabel,
     ids::kStillImage, ids::kWaterMark, ids::kLanguage, ids::kSoundOff, ids::kSoundOn, ids::kOk, ids::kCancel,
     ids::kBrowseStillImage, ids::kBrowseWaterMark},
    {{kSetupStillImageString, kSetupWaterMarkString, kSetupLanguageString, kSetupEventSoundString},
     {1108, 1109, 1121, 1122, 1123}},
    /*typedPaths=*/false, /*showChosenWaterMark=*/false};

const char kListStyle[] = R"(
QTreeWidget { background: #ffffff; color: #1e242c; border: 1px solid #b3bdc9; outline: 0; }
QTreeWidget::item:selected { background: #f78e00; color: #ffffff; }
QHeaderView::section { background: #e4e9ef; color: #1e242c; border: 0; border-bottom: 1px solid #cbd3dd;
                       padding: 1px 4px; }
)";

// A layout other than Four gets the 9-view name, so callers should pass only Four or Nine.
QString DisplayValueName(ViewLayout layout) {
    return QString::fromLatin1(layout == ViewLayout::Four ? kFourDisplayValue : kNineDisplayValue);
}

QTreeWidget* MakeDisplayList(QWidget* parent, int id, const QString& title) {
    auto* list = WithControlId(new QTreeWidget(parent), id);
    list->setStyleSheet(QString::fromLatin1(kListStyle));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels({title});
    list->header()->setStretchLastSection(true);
    // Rows are created in view order and have to stay so, because the rest of the dialog uses the
    // row index as the view number. Captions count from one: view 0 is "CH-1".
    for (int view = 0; view < kViewCount; ++view) {
        auto* item = new QTreeWidgetItem(list, {QStringLiteral("CH-%1").arg(view + 1)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The check box appears only once a check state is set; the user-checkable flag alone does
        // not show it.
        item->setCheckState(0, Qt::Unchecked);
    }
    return list;
}

}  // namespace

// An absent value and a stored empty one differ: the first gives nullopt and leads to the default
// views, the second is returned as an empty string.
std::optional<std::string> StoredDisplayList(ViewLayout layout) {
    QString value;
    if (!media::CRegistrySetting().ReadString(media::SettingsRoot::LocalMachine, media::kEnvironmentsKey,
                                              DisplayValueName(layout), value, media::kValueCapacity))
        return std::nullopt;
    return value.toStdString();
}

CSetupDlg::CSetupDlg(QWidget* parent, media::PathChooser chooser)
    : CEnvironmentSettingsDlg(kSetupSpec, parent, std::move(chooser)) {}

CSetupDlg::~CSetupDlg() = default;

void CSetupDlg::CreateOwnControls() {
    AddLabel(ids::kDisplayLabel)->setGeometry(5, 200, 155, 40);
    fourList_ = MakeDisplayList(this, ids::kFourList, QStringLiteral("4CH Display"));
    nineList_ = MakeDisplayList(this, ids::kNineList, QStringLiteral("9CH Display"));
    // Connected after the rows are filled, so creating them does not run the tick check. The
    // layout is captured with the list, which lets one handler serve both.
    for (auto [list, layout] : {std::pair{fourList_, ViewLayout::Four}, {nineList_, ViewLayout::Nine}}) {
        connect(list, &QTreeWidget::itemChanged, this, [this, list, layout](QTreeWidgetItem* item, int) {
            OnTickChanged(layout, list->indexOfTopLevelItem(item));
        });
    }
    PlaceControl(this, ids::kFourList, 170, 205, 120, 100);
    PlaceControl(this, ids::kNineList, 300, 205, 120, 100);
}

void CSetupDlg::RefreshOwnTexts() {
    // The label is looked up by its id and may not exist, in which case there is no text to set.
    if (QLabel* label = Label(ids::kDisplayLabel))
        label->setText(platform::LoadString(kSetupDisplayString));
}

QTreeWidget* CSetupDlg::DisplayList(ViewLayout layout) const {
    return layout == ViewLayout::Four ? fourList_ : layout == ViewLayout::Nine ? nineList_ : nullptr;
}

// Setting the check state emits itemChanged, and so a tick made here passes through OnTickChanged
// and can be refused. A view number without a row is ignored.
void CSetupDlg::SetViewTicked(ViewLayout layout, int view, bool ticked) {
    EnsureInitialised();
    if (QTreeWidget* list = DisplayList(layout))
        if (QTreeWidgetItem* item = list->topLevelItem(view))
            item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

// Reads the check boxes directly. Each list must hold kViewCount rows, as MakeDisplayList creates
// them, because the row pointer is used without a test.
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
    // The item has already changed when this runs, so the count includes the new tick. With a
    // limit of four, the fourth tick passes and the fifth makes the count 5 and is taken back.
    // Unticking lowers the count and passes.
    const ViewSet ticked = TickedViews(layout);
    const int count = static_cast<int>(std::count(ticked.begin(), ticked.end(), true));
    if (count <= ViewsShown(layout))
        return;
    platform::ShowMessage(platform::LoadString(setup_messages::kMaximumChannels));
    // Keeps the untick from calling this handler again. The row is still repainted, since the view
    // follows the model's signals and not the widget's.
    const QSignalBlocker blocker(list);
    item->setCheckState(0, Qt::Unchecked);
    item->setSelected(false);
}

void CSetupDlg::LoadOwnSettings() {
    for (ViewLayout layout : {ViewLayout::Four, ViewLayout::Nine}) {
        {
            // Old ticks are cleared first, or they would count against the limit while the stored
            // ones are set. Signals are blocked because unticking needs no check.
            const QSignalBlocker blocker(DisplayList(layout));
            for (int view = 0; view < kViewCount; ++view)
                DisplayList(layout)->topLevelItem(view)->setCheckState(0, Qt::Unchecked);
        }
        const auto stored = StoredDisplayList(layout);
        // Stored views are ticked one by one under the same limit as the user's ticks.
        const std::vector<int> views =
            stored ? ParseDisplayList(*stored, kViewCount) : [&] {
                // With nothing stored, the first views fill the layout: a limit of four gives
                // views 0 to 3, shown as CH-1 to CH-4.
                std::vector<int> first;
                for (int view = 0; view < ViewsShown(layout); ++view)
                    first.push_back(view);
                return first;
            }();
        // Signals are no longer blocked at this point, which is what makes the limit apply to each
        // stored view.
        for (int view : views)
            SetViewTicked(layout, view, true);
    }
}

bool CSetupDlg::OnOK() {
    EnsureInitialised();
    // These three stay written when the layout check below fails.
    StoreSharedValues();

    const ViewSet four = TickedViews(ViewLayout::Four);
    const ViewSet nine = TickedViews(ViewLayout::Nine);
    // Both counts are checked before either list is written, so a failure in the 9-view list
    // leaves the stored 4-view list as it was too.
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
    // Reached only with both layouts complete; the earlier returns leave the dialog open for the
    // user to correct the ticks.
    CloseWithResult(QDialog::Accepted);
    return true;
}

}  // namespace viewer
