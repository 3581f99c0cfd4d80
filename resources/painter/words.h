#pragma once
// The painter's own words (window titles, status texts) in the five languages.
#include <QString>

namespace painter {

// `language` is the library suffix: "Eng", "Kor", "Spain", "German", "French".
// An unknown word or language gives the English word back.
QString Translate(const QString& english, const QString& language);

// Every word with its four translations, for the build's check that none is missing.
bool HasAllTranslations(const QString& english);

}  // namespace painter
