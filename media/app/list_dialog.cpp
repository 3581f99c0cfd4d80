/*
 * Gives list dialogs a common look and common handling of a damaged or unsaved list file. A dialog
 * styles its tree widget with SetUpReportList and titles it with SetReportColumns. After a damaged
 * read, the result of KeepDamagedListFile decides whether the dialog may write the list at all.
 */
#include "media/app/list_dialog.h"

#include "media/app/dialog_controls.h"
#include "media/app/list_file.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

namespace media {

namespace {

const char kListStyle[] = R"(
QTreeWidget { background: #ffffff; color: #1e242c; border: 1px solid #b3bdc9; border-radius: 3px;
              selection-background-color: #f78e00; selection-color: #ffffff; outline: 0; }
QTreeWidget::item { height: 18px; }
QTreeWidget::item:selected { background: #f78e00; color: #ffffff; }
QHeaderView::section { background: #e4e9ef; color: #1e242c; border: 0; border-right: 1px solid #cbd3dd;
                       border-bottom: 1px solid #cbd3dd; padding: 2px 4px; }
)";

void Warn(const QString& text) {
    platform::ShowMessage(text, {}, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

}  // namespace

void SetUpReportList(QTreeWidget* list) {
    list->setStyleSheet(QString::fromLatin1(kListStyle));
    list->setRootIsDecorated(false);
    // Qt then measures one row and uses its height for all, which holds because the style gives
    // every item 18 pixels.
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
}

// Titles come from the current resources, so a language change needs another call. With four
// titles and three widths the last column keeps its present width; surplus widths are ignored.
void SetReportColumns(QTreeWidget* list, std::span<const int> titleStrings, std::span<const int> widths) {
    const int columns = static_cast<int>(titleStrings.size());
    list->setColumnCount(columns);
    auto* header = new QTreeWidgetItem;
    for (int column = 0; column < columns; ++column) {
        header->setText(column, platform::LoadString(titleStrings[static_cast<std::size_t>(column)]));
        header->setTextAlignment(column, Qt::AlignCenter);
    }
    // The list takes ownership of the header item.
    list->setHeaderItem(header);
    for (int column = 0; column < columns && column < static_cast<int>(widths.size()); ++column)
        list->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
}

// The parent owns the edit and the edit owns the validator. `rule` sees each intermediate text, so
// it must accept the beginnings of a valid entry too.
QLineEdit* MakeFieldEdit(QWidget* parent, int id, int maxLength, bool (*rule)(QStringView)) {
    auto* edit = WithControlId(new QLineEdit(parent), id);
    edit->setMaxLength(maxLength);
    edit->setValidator(new RuleValidator(rule, edit));
    return edit;
}

QString DamagedListCopyPath(const QString& listPath) { return listPath + QStringLiteral(".bak"); }

bool KeepDamagedListFile(const QString& listPath, int keptMessage, int notSavedMessage) {
    // The lines left out are not lost: the file as it was stays beside the list, or, when
    // no copy can be made, the list is not written over.
    if (CopyListFile(listPath, DamagedListCopyPath(listPath))) {
        Warn(platform::LoadString(keptMessage));
        return true;
    }
    Warn(platform::LoadString(notSavedMessage));
    return false;
}

void ReportFailedListSave(int message, const QString& listPath) {
    // The string needs a %1 for the path, which is shown with the platform's own separators.
    Warn(platform::LoadString(message).arg(QDir::toNativeSeparators(listPath)));
}

}  // namespace media
