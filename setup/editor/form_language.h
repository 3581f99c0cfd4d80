#pragma once
// Kovant's windows in the interface language: fonts and captions from the language
// library, and the message boxes whose texts are language strings.
#include <QFont>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace setup {

class LanguageTable;

// The title of every message box.
inline const QString kProgramTitle = QStringLiteral("Kovant");

// The forms' font in the language: Arial, Gulim (Korean) or MS UI Gothic (Japanese), 9 pt.
QFont FormFont(std::int32_t languageId);

// Sets the font of the form and its tagged controls and replaces the form's and every
// tagged control's caption with the language string of its tag (an empty text where the
// table has none). A control tagged "Grid" gets the font only, 11 pt in the two Asian
// languages. Controls without a tag keep their design caption and font.
void ApplyLanguageToForm(std::int32_t languageId, QWidget* form);
void ApplyLanguageToForm(const LanguageTable& table, std::int32_t languageId, QWidget* form);

// The text of a message id in the language. Where the language library has none (no
// library for the language, or it went missing), the built-in English text: a message
// box with no words would leave the user guessing.
QString MessageText(int id, std::int32_t languageId);

// A message box with an OK button, no icon and the title "Kovant".
void ShowProgramMessage(const QString& text);
void ShowLanguageMessage(int id, std::int32_t languageId);

}  // namespace setup

namespace setup {

// The message for a language library that is not in the program's folder, in the words
// of the interface language in use: Korean, or "'<file>' Load Error" for the others.
QString LibraryMissingMessage(std::int32_t interfaceLanguageId, const QString& libraryFile);

// True when the library of the language lies in the program's folder.
bool LanguageLibraryPresent(std::int32_t languageId);

// Enter pressed anywhere in the form runs `onEnter`, before the focused control sees the
// key (a form that previews its keys).
void PreviewEnterKey(QWidget* form, std::function<void()> onEnter);

}  // namespace setup
