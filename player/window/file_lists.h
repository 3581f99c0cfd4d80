#pragma once
// The player's two file lists: the visible one (DVR name, time, channel, keyword, with an
// icon per row) and the hidden companion that holds each row's full path. Row k of both
// is always the same file.
#include "player/files/file_rows.h"

#include <QIcon>
#include <QString>

class QTreeWidget;

namespace player {

enum FileListColumn { kColumnDvrName = 0, kColumnTime = 1, kColumnChannel = 2, kColumnKeyword = 3, kColumnPath = 4 };

// Deletes every row and builds the columns again: four on the visible list, five on the
// hidden one.
void ResetFileLists(QTreeWidget* visible, QTreeWidget* hidden);
struct FileListIcons {
    QIcon still;
    QIcon recording;
};
FileListIcons CreateFileListIcons();

// Appends one row to both lists.
void AddFileRow(QTreeWidget* visible, QTreeWidget* hidden, const FileRow& row, const FileListIcons& icons);
// The full path of row `row`: hidden column 4, or column 3 when 4 is empty.
QString FileRowPath(const QTreeWidget* hidden, int row);
void RemoveFileRow(QTreeWidget* visible, QTreeWidget* hidden, int row);

}  // namespace player
