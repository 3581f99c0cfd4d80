#pragma once
// Pictures, sounds and dialog texts of the current resources (the language library when
// one is loaded, else the program's built-in set), by id. The names inside a bundle:
//   bitmap/<id>.png   skin pictures (backgrounds, buttons, indicators, slider pieces)
//   jpeg/<id>.jpg     the status pictures drawn into video windows
//   wave/<id>.wav     the event sounds (always taken from the program itself)
//   dialog/<id>.txt   the texts of dialog template <id>: "<control id><TAB><text>" lines
#include <QByteArray>
#include <QHash>
#include <QPixmap>
#include <QString>

namespace media::skin {

QString BitmapResourceName(int id);
QString JpegResourceName(int id);
QString WaveResourceName(int id);
QString DialogResourceName(int templateId);

// A null pixmap when the current resources have no such picture: the control then draws
// nothing there, as a missing bitmap leaves its place blank.
QPixmap LoadSkinBitmap(int id);
QByteArray LoadJpegResource(int id);
// The program's own sound: a language library never replaces it.
QByteArray LoadProgramWave(int id);
// The texts of a dialog template; empty when it has none.
QHash<int, QString> LoadDialogTexts(int templateId);

}  // namespace media::skin
