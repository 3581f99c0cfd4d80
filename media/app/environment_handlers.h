#pragma once
// What the settings dialogs of the client and the multi-viewer share: the three shared
// values they edit (still-image folder, watermark file, event sound), choosing a folder
// or a watermark file, and switching the language library while the program runs.
#include "media/app/language.h"

#include <QString>
#include <QStringView>

#include <functional>

class QWidget;

namespace media {

// The values as the dialogs show them.
struct EnvironmentValues {
    QString capturePath;  // "CapturePath": the still-image folder, ending in '/'
    QString waterMark;    // "WaterMark": the watermark mark file
    bool eventSound = false;  // "EventSound": "1" on
    friend bool operator==(const EnvironmentValues&, const EnvironmentValues&) = default;
};

// Reads the three values; a missing one takes its default, which is written back.
EnvironmentValues LoadEnvironmentValues();
// Writes the three values ("EventSound" as "0" or "1"); failures are silent. A typed
// still-image folder that does not end in '/' gets one, since file names are appended
// to it.
void StoreEnvironmentValues(const EnvironmentValues& values);

// A folder as the still-image path keeps it: '/' appended unless it ends in one (so the
// root "/" stays as it is). Empty stays empty.
QString FolderWithSlash(const QString& folder);

// A path the settings can keep and read back: no control characters, and short enough
// for the path buffer (kPathCapacity with its terminating zero). The path edits take
// only such text (a RuleValidator of dialog_controls.h).
bool IsStorablePath(QStringView path);

// The standard dialogs a settings dialog opens; tests put their own in place.
struct PathChooser {
    // A folder, or empty when the user cancelled.
    std::function<QString(QWidget* parent, const QString& title)> chooseFolder;
    // A ".raw" file, or empty when the user cancelled.
    std::function<QString(QWidget* parent)> chooseRawFile;

    // The toolkit's folder and file dialogs.
    static PathChooser Standard();
};

// The title of the folder browser.
inline const QString kFolderBrowserTitle = QStringLiteral("Please select a directory...");

// What a language switch did.
enum class LanguageSwitch {
    MissingLibrary,  // no such file beside the program: "<name> Load Error" was shown
    NotLoadable,     // the file is not a language library: nothing changed, no message
    Reloaded,        // the language in use was loaded again
    Switched,        // another language is in use now
};

// Switches the program's language library to the one of `index` (0-4): when its file is
// beside the program and loads, it becomes the resources in use, its name is stored as
// the profile value "Resource" and g_languageIndex follows. An index outside 0-4 changes
// nothing (NotLoadable).
LanguageSwitch SwitchProgramLanguage(ViewingProgram program, int index);

}  // namespace media
