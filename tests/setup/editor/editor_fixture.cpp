/*
 * Clears stored choices before each test, builds a session and opens the main window on it, then
 * types, pastes and moves the focus as a user would. Text put in by Type or Paste stays in the box
 * until Leave or another focus move makes the box store it. The byte helpers build the strings
 * that stored fields are compared with.
 */
#include "tests/setup/editor/editor_fixture.h"

#include "setup/link/program_settings.h"

#include "platform/settings_store.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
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
    // On a second call the new window is built before the assignment destroys the old one, so for
    // a moment both exist over the same `session_`.
    form_ = std::make_unique<MainForm>(session_, std::move(hooks));
    form_->show();
    form_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    return *form_;
}

void Type(SetupTextBox* box, const QString& text) {
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(box, text);
}

void Paste(SetupTextBox* box, const QString& text) {
    box->setFocus(Qt::TabFocusReason);
    QApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

void Leave(MainForm& form) {
    // A negative VisibleTab falls back to button 0.
    auto* button = FindIndexed<QPushButton>(&form, QStringLiteral("Menu"), std::max(form.VisibleTab(), 0));
    ASSERT_NE(button, nullptr);
    button->setFocus(Qt::TabFocusReason);
}

std::string FieldBytes(ConstPartBytes part, std::size_t offset, std::size_t count) {
    return std::string(reinterpret_cast<const char*>(part.data()) + offset, count);
}

std::string Padded(const std::string& text, std::size_t width) {
    std::string bytes = text;
    // Padded("abc", 5) gives "abc" and two NULs; a text longer than `width` is cut to it.
    bytes.resize(width, '\0');
    return bytes;
}

std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes)
        out.push_back(static_cast<char>(b));
    return out;
}

}  // namespace editor_test
