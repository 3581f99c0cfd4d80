#include "tests/setup/editor/editor_fixture.h"

#include "setup/link/program_settings.h"

#include "platform/settings_store.h"

#include <QApplication>
#include <QTest>

namespace editor_test {

using namespace setup;

void ForgetProgramSetting(const char* section) {
    platform::SettingsStore::Remove(platform::SettingsRoot::CurrentUser, ProgramSettingsKey(QLatin1String(section)),
                                    QStringLiteral("Value"));
}

void EditorTest::SetUp() {
    for (const char* section : {"Language", "VideoType", "Communication"})
        ForgetProgramSetting(section);
}

KovantSession EditorTest::MakeSession(VideoType videoType) {
    KovantSession session;
    session.program.languageId = 1033;
    session.program.languageLibraryLoaded = true;
    session.program.modelName = "4CH DVR";
    session.program.videoType = videoType;
    return session;
}

MainForm& EditorTest::OpenMainForm(VideoType videoType, MainForm::Hooks hooks) {
    session_ = MakeSession(videoType);
    form_ = std::make_unique<MainForm>(session_, std::move(hooks));
    form_->show();
    form_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    return *form_;
}

}  // namespace editor_test
