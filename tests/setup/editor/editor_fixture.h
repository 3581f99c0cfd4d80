#pragma once
// Kovant's windows under test: a session as the model form leaves it, the main window
// built on it, and ways to reach its controls by name.
#include "setup/editor/controls.h"
#include "setup/editor/main_form.h"

#include <QComboBox>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>

namespace editor_test {

class EditorTest : public ::testing::Test {
protected:
    // Each test starts with none of Kovant's choices stored.
    void SetUp() override;

    // The session after the model form: English interface with its library, "4CH DVR".
    static setup::KovantSession MakeSession(setup::VideoType videoType = setup::VideoType::Ntsc);

    // The main window on `session_`, shown and active so that focus moves are real.
    setup::MainForm& OpenMainForm(setup::VideoType videoType = setup::VideoType::Ntsc,
                                  setup::MainForm::Hooks hooks = {});

    setup::MainForm& Form() { return *form_; }
    setup::SettingsRecord& Record() { return session_.record; }
    QComboBox* List(const char* name) { return form_->List(QLatin1String(name)); }
    setup::OptionPair* Options(const char* name) { return form_->Options(QLatin1String(name)); }
    setup::SetupTextBox* Box(const char* name) { return form_->TextBoxControl(QLatin1String(name)); }

    setup::KovantSession session_;
    std::unique_ptr<setup::MainForm> form_;
};

// Removes a stored choice of Kovant ("Language", "VideoType", "Communication").
void ForgetProgramSetting(const char* section);

}  // namespace editor_test
