// Pictures of every setup tab in both layouts, the model form and the information box,
// kept by the test run for a person to look at.
#include "tests/setup/editor/editor_fixture.h"

#include "setup/editor/info_form.h"
#include "setup/editor/select_model.h"
#include "tests/support/test_environment.h"

#include <QPixmap>

#include <filesystem>

namespace editor_test {
namespace {

using namespace setup;

TEST_F(EditorTest, ScreenshotOfEveryTabInBothLayouts) {
    const std::filesystem::path folder = testing_support::BuildDir() / "artifacts" / "screenshots";
    std::filesystem::create_directories(folder);
    MainForm& form = OpenMainForm();
    const char* tabs[] = {"camera", "record", "event", "playback", "display", "network", "system"};
    for (const char* layout : {"new", "old"}) {
        if (std::string(layout) == "old")
            form.Menu_Old_Click();
        for (int tab = 0; tab < kSetupTabCount; ++tab) {
            form.Menu_Click(tab);
            const std::filesystem::path file = folder / ("kovant_" + std::string(layout) + "_" + tabs[tab] + ".png");
            ASSERT_TRUE(form.grab().save(QString::fromStdString(file.string()))) << file;
        }
    }
    SelectModel model(session_);
    ASSERT_TRUE(model.grab().save(QString::fromStdString((folder / "kovant_select_model.png").string())));
    InfoForm info(session_);
    ASSERT_TRUE(info.grab().save(QString::fromStdString((folder / "kovant_information.png").string())));
}

}  // namespace
}  // namespace editor_test
