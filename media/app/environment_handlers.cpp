/*
 * Moves the environment settings between storage and one EnvironmentValues, checks and completes
 * paths, and changes the language library of a running program. Loading and storing are separate
 * steps, so edited values take effect in storage only through StoreEnvironmentValues. A language
 * change is stored at once by SwitchProgramLanguage, but only after it has succeeded.
 */
#include "media/app/environment_handlers.h"

#include "media/app/program_paths.h"
#include "media/app/registry_setting.h"
#include "platform/message_box.h"

#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

namespace media {

namespace {

const QString kCapturePathValue = QStringLiteral("CapturePath");
const QString kWaterMarkValue = QStringLiteral("WaterMark");
const QString kEventSoundValue = QStringLiteral("EventSound");

}  // namespace

EnvironmentValues LoadEnvironmentValues() {
    EnvironmentValues values;
    values.capturePath = CapturePath();
    values.waterMark = WaterMarkPath();
    values.eventSound = EventSoundEnabled();
    return values;
}

void StoreEnvironmentValues(const EnvironmentValues& values) {
    WriteEnvironmentValue(kWaterMarkValue, values.waterMark);
    WriteEnvironmentValue(kCapturePathValue, FolderWithSlash(values.capturePath));
    WriteEnvironmentValue(kEventSoundValue, values.eventSound ? QStringLiteral("1") : QStringLiteral("0"));
}

QString FolderWithSlash(const QString& folder) {
    // An empty folder stays empty; adding the slash would turn it into the root folder.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

bool IsStorablePath(QStringView path) {
    const bool hasControl =
        std::any_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    // Counts UTF-8 bytes plus one for a terminating zero, not characters: an "é" takes two bytes
    // of kPathCapacity.
    return !hasControl && static_cast<std::size_t>(path.toUtf8().size()) + 1 <= kPathCapacity;
}

// Both Qt dialogs return an empty string when the user cancels.
PathChooser PathChooser::Standard() {
    PathChooser chooser;
    chooser.chooseFolder = [](QWidget* parent, const QString& title) {
        return QFileDialog::getExistingDirectory(parent, title, QString(), QFileDialog::ShowDirsOnly);
    };
    chooser.chooseRawFile = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QString(), QString(), QStringLiteral("RAW Files (*.raw)"));
    };
    return chooser;
}

LanguageSwitch SwitchProgramLanguage(ViewingProgram program, int index) {
    const auto names = LanguageLibraryNames(program);
    // An index outside the program's list ends here without a message, before it is used as a
    // subscript.
    if (index < 0 || index >= static_cast<int>(names.size()))
        return LanguageSwitch::NotLoadable;
    const QString& name = names[static_cast<std::size_t>(index)];
    // The name is appended directly, so GetModuleDirectory() has to end with a slash. Testing for
    // the file first lets a missing library be named to the user and told apart from one that
    // fails to load.
    if (!QFileInfo::exists(GetModuleDirectory() + name)) {
        platform::ShowMessage(name + QStringLiteral(" Load Error"));
        return LanguageSwitch::MissingLibrary;
    }
    // Read before the switch, because the comparison at the end needs the old index to tell
    // Reloaded from Switched.
    const int before = g_languageIndex;
    if (!SwitchLanguageLibrary(program, name))
        return LanguageSwitch::NotLoadable;
    // Written only after a successful switch, so a library that failed to load does not replace
    // the stored choice.
    CRegistrySetting().WriteString(SettingsRoot::CurrentUser, ProfileKey(program), QStringLiteral("Resource"), name);
    return g_languageIndex == before ? LanguageSwitch::Reloaded : LanguageSwitch::Switched;
}

}  // namespace media
