#pragma once
// Kovant's windows under test: a session as the model form leaves it, the main window
// built on it, and ways to reach its controls by name.
#include "setup/editor/controls.h"
#include "setup/editor/main_form.h"

#include <QComboBox>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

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

// The user's ways of putting text in a box: it gets the focus (selecting its text), then
// the keys are typed, or the clipboard is pasted with Ctrl+V.
void Type(setup::SetupTextBox* box, const QString& text);
void Paste(setup::SetupTextBox* box, const QString& text);
// The focus moves on from the box to the tab buttons, as a click there would move it.
void Leave(setup::MainForm& form);

// `count` bytes of a part from `offset`, for comparing stored fields (NULs included).
std::string FieldBytes(setup::ConstPartBytes part, std::size_t offset, std::size_t count);
// A text field's expected bytes: the text, then NULs up to the width.
std::string Padded(const std::string& text, std::size_t width);
std::string Bytes(std::initializer_list<int> bytes);

}  // namespace editor_test
