/*
 * Turns one drive's byte counts into two labels laid end to end, whose widths show the used and
 * free shares, with the amounts in KiB as text. OnInitDialog creates the labels under the ids of
 * the variant, and the other methods find them again through Control, so they need OnInitDialog to
 * have run. Choosing a drive leads through OnDriveChange to ShowDriveSpace, which queries,
 * computes and redraws. The static ShowSystemDriveUsage does the same for "/" in labels its caller
 * owns and needs no dialog.
 */
#include "media/app/disk_info_dlg.h"

#include "media/app/disk_space.h"
#include "media/skin/skin_resources.h"
#include "media/skin/skin_style.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>

namespace media {

namespace {

const QString kUsedStyle = QStringLiteral("background: rgb(247,142,0); color: white;");
// The free part is white: a thin orange edge keeps it visible on the dialog's light body.
const QString kFreeStyle = QStringLiteral("background: white; color: rgb(247,142,0); border: 1px solid rgb(247,142,0);");
const QString kTextStyle = QStringLiteral("background: transparent; color: black;");

QLabel* MakeLabel(QWidget* parent, int id, const QString& style, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::number(id));
    label->setStyleSheet(style);
    label->setAlignment(alignment);
    return label;
}

QString Percent(int value) { return QStringLiteral("%1 %").arg(value); }

// Works on a copy of the font, since a label hands its font out read-only; setFont puts the
// changed copy back.
void Embolden(QLabel* label) {
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
}

// A bar's part is as wide as its share: the bold percent of a small share gets a smaller
// font, so that it stays whole, down to a size that is still legible.
void EmboldenToFit(QLabel* label) {
    // Starts from the parent's font, not the label's own: that one may already have been shrunk by
    // an earlier call, and a bar that grows again would keep the small size. Text and width must
    // be set before the call, as both decide the size.
    QFont font = label->parentWidget() ? label->parentWidget()->font() : label->font();
    font.setWeight(QFont::Bold);
    label->setFont(skin::FontToFit(font, label->text(), label->width() - 2));
}

// An empty function means the caller gave no query; QueryDriveSpace then takes its place, so the
// result can be called without a check.
DriveSpaceQuery OrSystem(DriveSpaceQuery query) { return query ? std::move(query) : DriveSpaceQuery(QueryDriveSpace); }

// The unit is the program's own text, whichever library is loaded.
QString UnitText(int id) {
    // The built-in bundle is asked first and the loaded library only fills in for a missing
    // string. The text is cut to 20 characters.
    return platform::ResourceBundle::Builtin()->String(id).value_or(platform::LoadString(id)).left(20);
}

}  // namespace

const DiskDialogVariant& DiskDialogVariant::Monitor() {
    // The values are matched by position to the members of DiskDialogVariant: table, two skin
    // rows, eight control ids, five string ids, then the main window bar's origin, width and
    // height. Swapping two ids compiles but puts text in the wrong label.
    static const DiskDialogVariant variant{skin::MonitorSkinLayout(),
                                           skin::monitor_rows::kDiskSpaceBackground,
                                           skin::monitor_rows::kDiskSpace,
                                           1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029,
                                           2015, 2005, 2006, 2007, 2008,
                                           QPoint(689, 144), 162, 18};
    return variant;
}

const DiskDialogVariant& DiskDialogVariant::Viewer() {
    static const DiskDialogVariant variant{skin::ViewerSkinLayout(),
                                           skin::viewer_rows::kDiskSpaceBackground,
                                           skin::viewer_rows::kDiskSpace,
                                           1048, 1049, 1050, 1051, 1052, 1053, 1054, 1055,
                                           1000, 1001, 1002, 1003, 1004,
                                           QPoint(874, 154), 120, 18};
    return variant;
}

// The variant is kept by reference and must outlive the dialog, which the static objects of
// Monitor() and Viewer() do. Empty functions are replaced by the system's query and drive list.
CDiskInfoDlg::CDiskInfoDlg(const DiskDialogVariant& variant, QWidget* parent, DriveSpaceQuery query,
                           DriveLister drives)
    : CSkinDialog(variant.table, parent),
      variant_(variant),
      query_(OrSystem(std::move(query))),
      drives_(drives ? std::move(drives) : DriveLister(ListDrives)) {}

CDiskInfoDlg::~CDiskInfoDlg() = default;

// Null when no label has that id, as is the case for all of them before OnInitDialog. The callers
// here use the result unchecked.
QLabel* CDiskInfoDlg::Control(int id) const { return findChild<QLabel*>(QString::number(id)); }

void CDiskInfoDlg::OnInitDialog() {
    skin::ApplyDialogControlStyle(this);
    Skin()->ApplySkin(variant_.background, variant_.okRow, 1);
    // The connection is made only if the skin has a button for that row.
    if (auto* ok = Skin()->Button(variant_.okRow))
        connect(ok, &QAbstractButton::clicked, this, [this] { CloseWithResult(QDialog::Accepted); });

    combo_ = new QComboBox(this);
    combo_->setObjectName(QString::number(variant_.comboId));
    combo_->view()->setMinimumWidth(240);  // mount points are longer than drive letters
    const auto texts = skin::LoadDialogTexts(kDiskDialogTemplate);
    MakeLabel(this, variant_.usedLegendId, kUsedStyle, Qt::AlignCenter)->setText(texts.value(variant_.usedLegendId));
    MakeLabel(this, variant_.freeLegendId, kFreeStyle, Qt::AlignCenter)->setText(texts.value(variant_.freeLegendId));
    MakeLabel(this, variant_.usedBarId, kUsedStyle, Qt::AlignCenter);
    MakeLabel(this, variant_.freeBarId, kFreeStyle, Qt::AlignCenter);
    for (int id : {variant_.totalTextId, variant_.usedTextId, variant_.freeTextId})
        MakeLabel(this, id, kTextStyle, Qt::AlignVCenter | Qt::AlignLeft);
    // The bars' starting font; ShowDriveSpace replaces it with one fitted to each part's width.
    Embolden(Control(variant_.usedBarId));
    Embolden(Control(variant_.freeBarId));
    LayoutControls();
    // Only later choices arrive through this signal: FillDriveList blocks it while filling and
    // shows the first drive itself.
    connect(combo_, &QComboBox::currentIndexChanged, this, &CDiskInfoDlg::OnDriveChange);
    FillDriveList();
}

void CDiskInfoDlg::LayoutControls() {
    combo_->setGeometry(20, 50, 100, 20);
    Control(variant_.usedLegendId)->setGeometry(20, 80, 100, 20);
    Control(variant_.freeLegendId)->setGeometry(20, 110, 100, 20);
    // Rows at y 55, 85 and 115, so the used and free texts stand beside their legends at y 80 and
    // 110.
    const int texts[] = {variant_.totalTextId, variant_.usedTextId, variant_.freeTextId};
    for (int i = 0; i < 3; ++i)
        Control(texts[i])->setGeometry(140, 55 + 30 * i, 250, 20);
    // Starting places only: ShowDriveSpace moves both bars to y 150 and sets their widths.
    Control(variant_.usedBarId)->setGeometry(20, 180, 100, 20);
    Control(variant_.freeBarId)->setGeometry(120, 180, 100, 20);
}

void CDiskInfoDlg::FillDriveList() {
    // Clearing and filling the combo change its current index, and each change would otherwise
    // query a drive and might raise a message before fallbackIndex_ is known.
    const QSignalBlocker blocker(combo_);
    combo_->clear();
    combo_->addItems(drives_());
    // The system drive plays the part of the first fixed drive.
    fallbackIndex_ = combo_->findText(QStringLiteral("/"));
    // Without "/" in the list the index is -1: nothing is selected, no drive is queried, and
    // ShowDriveSpace later has no fallback.
    combo_->setCurrentIndex(fallbackIndex_);
    if (fallbackIndex_ >= 0)
        ShowSelectedDrive();
}

void CDiskInfoDlg::ShowSelectedDrive() { ShowDriveSpace(combo_->currentText()); }

void CDiskInfoDlg::OnDriveChange(int) {
    update();  // the background is painted afresh under the new bar
    ShowSelectedDrive();
}

void CDiskInfoDlg::ClearSpace() {
    for (int id : {variant_.totalTextId, variant_.usedTextId, variant_.freeTextId, variant_.usedBarId, variant_.freeBarId})
        Control(id)->clear();
    // Hidden as well as emptied, since the coloured backgrounds would still look like a valid bar.
    // The next successful ShowDriveSpace decides their visibility anew.
    Control(variant_.usedBarId)->hide();
    Control(variant_.freeBarId)->hide();
}

bool CDiskInfoDlg::ShowDriveSpace(const QString& drive) {
    std::optional<DriveSpace> space = query_(drive);
    if (!space) {
        platform::ShowMessage(platform::LoadString(variant_.unavailableString));
        // Back to the system drive, once: if it fails as well, the message is not repeated.
        if (fallbackIndex_ >= 0 && combo_->currentIndex() != fallbackIndex_) {
            // Without the blocker this selection would run OnDriveChange and so ShowDriveSpace
            // again from within itself, with a second message if "/" fails too.
            const QSignalBlocker blocker(combo_);
            combo_->setCurrentIndex(fallbackIndex_);
            space = query_(combo_->currentText());
        }
        if (!space) {
            ClearSpace();
            return false;
        }
    }
    const DriveAmounts amounts = ComputeAmounts(*space);
    // For 1,000,000,000 bytes in all and 250,000,000 free, 350 pixels split into 263 used (75 %)
    // and 87 free (25 %); the free part then begins at x 20 + 263 = 283.
    const UsageBar bar = ComputeUsageBar(*space, kDiskDialogBarWidth);
    QLabel* used = Control(variant_.usedBarId);
    QLabel* free = Control(variant_.freeBarId);
    used->setText(Percent(bar.usedPercent));
    free->setText(Percent(bar.freePercent));
    used->setGeometry(20, 150, bar.usedWidth, 20);
    free->setGeometry(20 + bar.usedWidth, 150, bar.freeWidth, 20);
    // Must follow setText and setGeometry, because the fitted size depends on the text and the new
    // width.
    EmboldenToFit(used);
    EmboldenToFit(free);
    // A part without width is hidden; this also brings back bars that ClearSpace hid.
    used->setVisible(bar.usedWidth > 0);
    free->setVisible(bar.freeWidth > 0);

    const QString unit = UnitText(variant_.unitString);
    auto line = [&](int stringId, std::uint64_t kib) {
        // Passing all three strings to one arg call substitutes them in a single pass, so a "%2"
        // inside a loaded text is left as it is.
        return QStringLiteral("%1 : %2  %3").arg(platform::LoadString(stringId), FormatThousands(kib), unit);
    };
    Control(variant_.totalTextId)->setText(line(variant_.totalString, amounts.totalKiB));
    Control(variant_.usedTextId)->setText(line(variant_.usedString, amounts.usedKiB));
    Control(variant_.freeTextId)->setText(line(variant_.freeString, amounts.freeKiB));
    return true;
}

bool CDiskInfoDlg::ShowSystemDriveUsage(QLabel* used, QLabel* free, const DiskDialogVariant& variant,
                                        const DriveSpaceQuery& query) {
    // On failure the labels keep their previous text and place.
    const std::optional<DriveSpace> space = OrSystem(query)(QStringLiteral("/"));
    if (!space) {
        platform::ShowMessage(platform::LoadString(variant.unavailableString));
        return false;
    }
    const UsageBar bar = ComputeUsageBar(*space, variant.mainBarWidth);
    free->setText(Percent(bar.freePercent));
    used->setText(Percent(bar.usedPercent));
    // With Monitor()'s bar of 162 pixels at x 689 and a quarter of the drive free, the used part
    // gets 122 pixels and the free part 40, starting at x 811.
    used->setGeometry(variant.mainBarOrigin.x(), variant.mainBarOrigin.y(), bar.usedWidth, variant.mainBarHeight);
    free->setGeometry(variant.mainBarOrigin.x() + bar.usedWidth, variant.mainBarOrigin.y(), bar.freeWidth,
                      variant.mainBarHeight);
    EmboldenToFit(used);
    EmboldenToFit(free);
    used->update();
    free->update();
    return true;
}

}  // namespace media
