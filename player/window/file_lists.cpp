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
    int width;
};
constexpr ColumnSpec kColumns[] = {{2004, 80}, {2001, 100}, {2006, 20}, {2005, 50}, {2002, 500}};

void SetColumns(QTreeWidget* list, int count) {
    list->clear();
    list->setColumnCount(count);
    QStringList titles;
    for (int column = 0; column < count; ++column)
        titles << platform::LoadString(kColumns[column].stringId);
    list->setHeaderLabels(titles);
    for (int column = 0; column < count; ++column) {
        list->setColumnWidth(column, kColumns[column].width);
        list->headerItem()->setTextAlignment(column, Qt::AlignCenter);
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
    auto* shown = new QTreeWidgetItem(texts);
    for (int column = 0; column < 4; ++column)
        shown->setTextAlignment(column, Qt::AlignCenter);
    shown->setIcon(0, row.icon == RowIcon::Still ? icons.still : icons.recording);
    visible->addTopLevelItem(shown);
    auto* kept = new QTreeWidgetItem(texts);
    kept->setText(kColumnPath, QString::fromStdString(row.path));
    hidden->addTopLevelItem(kept);
}

QString FileRowPath(const QTreeWidget* hidden, int row) {
    const QTreeWidgetItem* item = hidden ? hidden->topLevelItem(row) : nullptr;
    if (!item)
        return {};
    const QString path = item->text(kColumnPath);
    return path.isEmpty() ? item->text(kColumnKeyword) : path;
}

void RemoveFileRow(QTreeWidget* visible, QTreeWidget* hidden, int row) {
    delete visible->takeTopLevelItem(row);
    delete hidden->takeTopLevelItem(row);
}

}  // namespace player
