/*
 * Keeps two tree lists in step, so that a row number picked in the visible list finds the file's
 * path in the hidden one. Rows are added to and removed from both lists together, and a reset
 * empties both. Sorting or editing just one of them would break the pairing.
 */
#include "player/window/file_lists.h"

#include "media/skin/skin_resources.h"
#include "platform/resource_bundle.h"

#include <QHeaderView>
#include <QIcon>
#include <QTreeWidget>

namespace player {

namespace {

struct ColumnSpec {
    int stringId;
    int width;  // the least width; a longer title or text widens the column
};
// Entry k describes column k of FileListColumn; the fifth, the path, is used by the hidden list
// alone.
constexpr ColumnSpec kColumns[] = {{2004, 80}, {2001, 100}, {2006, 20}, {2005, 50}, {2002, 500}};
constexpr int kVisibleColumns = 4;

void WidenColumn(QTreeWidget* list, int column, int needed) {
    if (list->columnWidth(column) < needed)
        list->setColumnWidth(column, needed);
}

// Widths start again from the table here, so columns widened by earlier rows shrink back.
void SetColumns(QTreeWidget* list, int count) {
    list->clear();
    list->setColumnCount(count);
    QStringList titles;
    for (int column = 0; column < count; ++column)
        titles << platform::LoadString(kColumns[column].stringId);
    list->setHeaderLabels(titles);
    for (int column = 0; column < count; ++column) {
        list->headerItem()->setTextAlignment(column, Qt::AlignCenter);
        list->setColumnWidth(column, kColumns[column].width);
        // A channel title that needs 35 pixels widens its column from 20 to 35.
        WidenColumn(list, column, list->header()->sectionSizeHint(column));
    }
}

}  // namespace

FileListIcons CreateFileListIcons() {
    // Bitmap 400: still files; 399: recordings.
    return {QIcon(media::skin::LoadSkinBitmap(400)), QIcon(media::skin::LoadSkinBitmap(399))};
}

void ResetFileLists(QTreeWidget* visible, QTreeWidget* hidden) {
    SetColumns(visible, 4);
    SetColumns(hidden, 5);
}

void AddFileRow(QTreeWidget* visible, QTreeWidget* hidden, const FileRow& row, const FileListIcons& icons) {
    const QStringList texts = {QString::fromStdString(row.dvrName), QString::fromStdString(row.time),
                               QString::fromStdString(row.channel), QString::fromStdString(row.keyword)};
    // A tree item belongs to one list, so each list gets its own, which it then owns.
    auto* shown = new QTreeWidgetItem(texts);
    for (int column = 0; column < 4; ++column)
        shown->setTextAlignment(column, Qt::AlignCenter);
    shown->setIcon(0, row.icon == RowIcon::Still ? icons.still : icons.recording);
    visible->addTopLevelItem(shown);
    // The DVR name and the time are read whole: the columns grow to what they hold.
    const int added = visible->topLevelItemCount() - 1;
    // Measured after the item is in the list, since only then does it have a model index.
    for (int column = 0; column < kVisibleColumns; ++column)
        WidenColumn(visible, column, visible->sizeHintForIndex(visible->model()->index(added, column)).width());
    auto* kept = new QTreeWidgetItem(texts);
    kept->setText(kColumnPath, QString::fromStdString(row.path));
    hidden->addTopLevelItem(kept);
}

QString FileRowPath(const QTreeWidget* hidden, int row) {
    // topLevelItem gives null for a row out of range, so a bad row yields an empty path.
    const QTreeWidgetItem* item = hidden ? hidden->topLevelItem(row) : nullptr;
    if (!item)
        return {};
    const QString path = item->text(kColumnPath);
    return path.isEmpty() ? item->text(kColumnKeyword) : path;
}

void RemoveFileRow(QTreeWidget* visible, QTreeWidget* hidden, int row) {
    // Taking an item out of the list hands over its ownership, hence the delete; a row out of
    // range deletes null, which does nothing.
    delete visible->takeTopLevelItem(row);
    delete hidden->takeTopLevelItem(row);
}

}  // namespace player
