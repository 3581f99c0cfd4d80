/*
 * Runs a viewing program from its single-instance check to the end of its main window. The
 * language resource is loaded before the first message can be shown.
 */
#include "media/app/startup.h"

#include "media/app/registry_setting.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"
#include "platform/single_instance.h"

namespace media {

namespace {

struct StartupMessages {
    int secondInstance;
    int connectionLimit;  // 0: the program does not set the limit
};

StartupMessages MessagesOf(ViewingProgram program) {
    switch (program) {
    // With 0 as its second message, the player skips the connection limit altogether.
    case ViewingProgram::Player: return {2024, 0};
    case ViewingProgram::Viewer: return {1105, 1106};
    default: return {2046, 2047};
    }
}

constexpr int kErrorWriteFault = 29;  // the store could not be written

}  // namespace

int SetMaxConnectionsPerServer(const QString& subKey, const QString& valueName, std::uint32_t value) {
    return platform::SettingsStore::Write(SettingsRoot::CurrentUser, subKey, valueName, QString::number(value))
               ? 0
               : kErrorWriteFault;
}

int RunViewingProgram(ViewingProgram program, const std::function<void()>& runMainWindow) {
    // The lock is a local of this function so that it lives until the main window has finished.
    platform::NamedLock instanceLock(ProgramName(program).toStdString());
    LoadLanguageResource(program);
    const StartupMessages messages = MessagesOf(program);
    if (instanceLock.AlreadyExisted()) {
        platform::ShowMessage(platform::LoadString(messages.secondInstance));
        return 0;
    }
    // A failed write brings up a message, but the program still starts.
    if (messages.connectionLimit != 0 &&
        SetMaxConnectionsPerServer(kInternetSettingsKey, kMaxConnectionsValue, 32) != 0)
        platform::ShowMessage(platform::LoadString(messages.connectionLimit));
    runMainWindow();
    return 0;
}

}  // namespace media
