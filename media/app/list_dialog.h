#pragma once
// What the dialogs that keep a list of DVRs share (the client's address book, the
// multi-viewer's DVR channel list): the report list's look and columns, the field edits,
// and what the user is told when the list's file is damaged or cannot be saved.
#include <QString>
#include <QStringView>

#include <span>

class QLineEdit;
class QTreeWidget;
class QWidget;

namespace media {

// Rows without a tree, one row chosen at a time, nothing edited by the list itself, the
// columns where the dialog puts them; white with the suite's orange selection.
void SetUpReportList(QTreeWidget* list);
// Centred column titles from the string table, with their widths in pixels.
void SetReportColumns(QTreeWidget* list, std::span<const int> titleStrings, std::span<const int> widths);

// An edit that takes at most `maxLength` characters and only text for which `rule` holds.
QLineEdit* MakeFieldEdit(QWidget* parent, int id, int maxLength, bool (*rule)(QStringView));

// Where a damaged list file is kept: its path followed by ".bak".
QString DamagedListCopyPath(const QString& listPath);
// For a list file that was read damaged: keeps it as it is beside itself before anything
// writes over it and says so (`keptMessage`). When no copy can be made it says that the
// list will not be saved (`notSavedMessage`) and returns false: the caller then leaves
// the file alone.
bool KeepDamagedListFile(const QString& listPath, int keptMessage, int notSavedMessage);
// Tells the user that the list could not be saved to `listPath` (the message's %1); the
// file keeps what it held.
void ReportFailedListSave(int message, const QString& listPath);

}  // namespace media
