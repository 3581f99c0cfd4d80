/*
 * Loads and stores the environment settings, checks and completes paths, supplies the standard
 * file dialogs and switches the program's language. The functions keep no state of their own; the
 * settings go through the media helpers. A language switch is recorded in the registry only after
 * it has succeeded, so a failed one leaves the stored choice as it was.
 */
#include "monitor/dialogs/environment_handlers.h"

#include "media/app/program_paths.h"
#include "media/app/registry_setting.h"
#include "platform/message_box.h"

#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

namespace monitor {

namespace {

const QString kCapturePathValue = QStringLiteral("CapturePath");
const QString kWaterMarkValue = QStringLiteral("WaterMark");
const QString kEventSoundValue = QStringLiteral("EventSound");

}  // namespace

EnvironmentValues LoadEnvironmentValues() {
    EnvironmentValues values;
    values.capturePath = media::CapturePath();
    values.waterMark = media::WaterMarkPath();
    values.eventSound = media::EventSoundEnabled();
    return values;
}

void StoreEnvironmentValues(const EnvironmentValues& values) {
    media::WriteEnvironmentValue(kWaterMarkValue, values.waterMark);
    media::WriteEnvironmentValue(kCapturePathValue, FolderWithSlash(values.capturePath));
    media::WriteEnvironmentValue(kEventSoundValue, values.eventSound ? QStringLiteral("1") : QStringLiteral("0"));
}

QString FolderWithSlash(const QString& folder) {
    // "D:/shots" becomes "D:/shots/", while "D:/shots/" and an empty folder come back unchanged;
    // an empty one must not turn into "/", the root.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

bool IsStorablePath(QStringView path) {
    const bool hasControl =
        std::any_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    // The limit counts UTF-8 bytes plus a terminating zero, not characters: ten letters "é" need
    // 21 bytes.
    return !hasControl && static_cast<std::size_t>(path.toUtf8().size()) + 1 <= media::kPathCapacity;
}

PathChooser PathChooser::Standard() {
    PathChooser chooser;
    chooser.chooseFolder = [](QWidget* parent, const QString& title) {
        // Both dialogs return an empty string when the user cancels.
        return QFileDialog::getExistingDirectory(parent, title, QString(), QFileDialog::ShowDirsOnly);
    };
    chooser.chooseRawFile = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QString(), QString(), QStringLiteral("RAW Files (*.raw)"));
    };
    return chooser;
}

LanguageSwitch SwitchProgramLanguage(media::ViewingProgram program, int index) {
    const auto names = media::LanguageLibraryNames(program);
    if (index < 0 || index >= static_cast<int>(names.size()))
        return LanguageSwitch::NotLoadable;
    const QString& name = names[static_cast<std::size_t>(index)];
    if (!QFileInfo::exists(media::GetModuleDirectory() + name)) {
        platform::ShowMessage(name + QStringLiteral(" Load Error"));
        return LanguageSwitch::MissingLibrary;
    }
    // Read before the switch, since the comparison at the end tells a reload of the same language
    // from a real change.
    const int before = media::g_languageIndex;
    if (!media::SwitchLanguageLibrary(program, name))
        return LanguageSwitch::NotLoadable;
    media::CRegistrySetting().WriteString(media::SettingsRoot::CurrentUser, media::ProfileKey(program),
                                          QStringLiteral("Resource"), name);
    return media::g_languageIndex == before ? LanguageSwitch::Reloaded : LanguageSwitch::Switched;
}

}  // namespace monitor
