/*
 * Gives the dialog tests direct access to the Environments values in the local-machine settings,
 * and to the process-wide pair of current resources and language index. ScopedLanguage changes
 * that pair together and puts both halves back.
 */
#include "viewer_test_support.h"

#include "media/app/registry_setting.h"
#include "platform/settings_store.h"
#include "tests/media/skin/skin_test_support.h"

#include <gtest/gtest.h>

namespace viewer_test {

QString Stored(const QString& name) {
    return platform::SettingsStore::Read(media::SettingsRoot::LocalMachine, media::kEnvironmentsKey, name)
        .value_or(QStringLiteral("<none>"));
}

void Store(const QString& name, const QString& value) { ASSERT_TRUE(media::WriteEnvironmentValue(name, value)); }

void Forget(const QString& name) {
    platform::SettingsStore::Remove(media::SettingsRoot::LocalMachine, media::kEnvironmentsKey, name);
}

QString LibraryName(int languageIndex) {
    return media::LanguageLibraryNames(media::ViewingProgram::Viewer).at(static_cast<std::size_t>(languageIndex));
}

// The old resources and index are saved in the initialiser list, before the body replaces them.
// Nested objects therefore unwind correctly, the innermost first.
ScopedLanguage::ScopedLanguage(int languageIndex)
    : previous_(platform::CurrentResources()), previousIndex_(media::g_languageIndex) {
    platform::SetCurrentResources(skin_test::LoadLibrary(LibraryName(languageIndex)));
    media::g_languageIndex = languageIndex;
}

ScopedLanguage::~ScopedLanguage() {
    platform::SetCurrentResources(previous_);
    media::g_languageIndex = previousIndex_;
}

void Screenshot(QWidget& widget, const QString& name) {
    skin_test::SaveScreenshot(skin_test::Render(widget), QStringLiteral("viewer-") + name);
}

}  // namespace viewer_test
