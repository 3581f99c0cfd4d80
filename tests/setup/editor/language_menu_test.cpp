// The Language menu: captions and menus change at once to the chosen language and back,
// the choice is kept for the next start, a missing library is reported in the words of
// the interface in use, and the link panel says "Red" in Spanish.
#include "tests/setup/editor/editor_fixture.h"

#include "setup/editor/motion_zone_form.h"
#include "setup/link/language_strings.h"
#include "setup/link/program_settings.h"

#include "platform/message_box.h"
#include "platform/paths.h"
#include "tests/support/test_environment.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <filesystem>

namespace editor_test {
namespace {

using namespace setup;

constexpr std::int32_t kEnglish = 1033, kKorean = 1042, kGerman = 1031;

class LanguageMenuTest : public EditorTest {
protected:
    // The main window in `language`, its library loaded.
    MainForm& OpenIn(std::int32_t language, MainForm::Hooks hooks = {}) {
        MainForm& form = OpenMainForm(VideoType::Ntsc, std::move(hooks));
        if (language != kEnglish)
            Choose(language == kKorean ? "Menu_Korean" : language == kGerman ? "Menu_German" : "Menu_Spain");
        EXPECT_EQ(session_.program.languageId, language);
        return form;
    }
    void Choose(const char* item) { Form().MenuItem(QLatin1String(item))->trigger(); }
    QString TabButton(int index) {
        return FindIndexed<QPushButton>(&Form(), QStringLiteral("Menu"), index)->text();
    }
    QString MenuText(const char* item) { return Form().MenuItem(QLatin1String(item))->text(); }
    QStringList Checked() {
        QStringList names;
        for (const char* item : {"Menu_English", "Menu_Korean", "Menu_Japan", "Menu_Spain", "Menu_German", "Menu_French"})
            if (Form().MenuItem(QLatin1String(item))->isChecked())
                names << QLatin1String(item);
        return names;
    }
    std::optional<QString> SavedLanguage() { return ReadProgramSetting(QStringLiteral("Language"), QStringLiteral("Value")); }
    QString SetupPanel() { return Form().StatusPanel(QStringLiteral("Setup"))->text(); }
};

TEST_F(LanguageMenuTest, CaptionsFollowTheChosenLanguageAndBack) {
    std::vector<QDialog*> opened;
    MainForm::Hooks hooks;
    hooks.runSideForm = [&](QDialog& form) { opened.push_back(&form); };
    MainForm& form = OpenIn(kEnglish, hooks);
    const QString englishTitle = form.windowTitle();
    const QString englishItem = List("Combo_RecordMode")->itemText(5);
    EXPECT_EQ(TabButton(1), QStringLiteral("Record Setup"));

    Choose("Menu_German");
    EXPECT_EQ(TabButton(1), QString::fromUtf8("Aufnahme-Einstellungen"));
    EXPECT_EQ(TabButton(1), GetLanguageString(102, kGerman));
    EXPECT_EQ(MenuText("Menu_File"), GetLanguageString(240, kGerman));
    EXPECT_EQ(MenuText("Menu_Japan"), GetLanguageString(290, kGerman));
    EXPECT_EQ(MenuText("Menu_German"), QStringLiteral("German"));  // no language string
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("cmdDetectionSetting"))->text(), GetLanguageString(154, kGerman));
    EXPECT_EQ(Checked(), QStringList{QStringLiteral("Menu_German")});
    EXPECT_EQ(SavedLanguage(), QStringLiteral("German"));
    EXPECT_EQ(form.windowTitle(), englishTitle);  // neither the title
    EXPECT_EQ(List("Combo_RecordMode")->itemText(5), englishItem);  // nor the lists' items

    // A side window opened afterwards comes up in the language too.
    form.findChild<QPushButton*>(QStringLiteral("cmdDetectionSetting"))->click();
    ASSERT_EQ(opened.size(), 1u);
    auto* zone = dynamic_cast<MotionDetectionZoneForm*>(opened[0]);
    EXPECT_EQ(zone->windowTitle(), GetLanguageString(255, kGerman));
    EXPECT_EQ(zone->PopupMenu()->actions().at(0)->text(), GetLanguageString(256, kGerman));

    Choose("Menu_Korean");
    EXPECT_EQ(TabButton(1), GetLanguageString(102, kKorean));
    EXPECT_EQ(form.font().family(), QStringLiteral("Gulim"));
    EXPECT_EQ(SavedLanguage(), QStringLiteral("Korean"));

    Choose("Menu_English");
    EXPECT_EQ(TabButton(1), QStringLiteral("Record Setup"));
    EXPECT_EQ(MenuText("Menu_File"), QStringLiteral("File(&F)"));
    EXPECT_EQ(form.font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(Checked(), QStringList{QStringLiteral("Menu_English")});
    EXPECT_EQ(SavedLanguage(), QStringLiteral("English"));
}

// A library missing from the program's folder is reported in the words of the interface in
// use, naming the chosen library; nothing changes.
TEST_F(LanguageMenuTest, MissingLibraryIsReportedAndChangesNothing) {
    const std::filesystem::path folder = testing_support::MakeTempDir("languages");
    for (const char* library : {"KVLanKorEng.dll", "KVLanGerman.dll"})
        std::filesystem::copy_file(platform::ProgramDirectory() / library, folder / library);
    testing_support::ScopedEnv programFolder("KTR_PROGRAM_DIR", folder.string());

    // One window, its interface switched from case to case.
    const struct {
        const char* interfaceItem;
        std::int32_t interface;
        const char* chosen;
        QString message;
    } cases[] = {
        {"Menu_English", kEnglish, "Menu_French", QStringLiteral("'KVLanFrench.dll' Load Error")},
        {"Menu_German", kGerman, "Menu_Spain", QStringLiteral("'KVLanSpain.dll' Load Error")},
        {"Menu_Korean", kKorean, "Menu_Japan", QString::fromUtf8("KVLanJapan.dll을 로드할 수 없습니다.")},
        {"Menu_Korean", kKorean, "Menu_Spain", QString::fromUtf8("KVLanSpain.dll을 로드할 수 없습니다.")},
    };
    OpenIn(kEnglish);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        Choose(c.interfaceItem);
        ASSERT_EQ(session_.program.languageId, c.interface);
        const QStringList checked = Checked();
        const QString caption = TabButton(1);
        const std::optional<QString> saved = SavedLanguage();

        platform::MessageInterceptor messages;
        Choose(c.chosen);
        ASSERT_EQ(messages.Texts(), QStringList{c.message});
        EXPECT_EQ(messages.Requests().front().title, QStringLiteral("Kovant"));
        EXPECT_EQ(session_.program.languageId, c.interface);
        EXPECT_EQ(Checked(), checked);
        EXPECT_EQ(TabButton(1), caption);
        EXPECT_EQ(SavedLanguage(), saved);
    }
}

// The language in use chosen again after its library went away: no message, the choice is
// saved, and every caption turns empty (no text is found).
TEST_F(LanguageMenuTest, SameLanguageWithItsLibraryGone) {
    const std::filesystem::path folder = testing_support::MakeTempDir("languages");
    std::filesystem::copy_file(platform::ProgramDirectory() / "KVLanKorEng.dll", folder / "KVLanKorEng.dll");
    testing_support::ScopedEnv programFolder("KTR_PROGRAM_DIR", folder.string());
    OpenIn(kEnglish);
    std::filesystem::remove(folder / "KVLanKorEng.dll");
    ForgetProgramSetting("Language");

    platform::MessageInterceptor messages;
    Choose("Menu_English");
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_EQ(SavedLanguage(), QStringLiteral("English"));
    EXPECT_EQ(TabButton(1), QString());
    EXPECT_EQ(MenuText("Menu_File"), QString());
    EXPECT_EQ(Checked(), QStringList{QStringLiteral("Menu_English")});
}

TEST_F(LanguageMenuTest, LinkPanelSaysRedInSpanish) {
    MainForm& form = OpenIn(kEnglish);
    EXPECT_EQ(SetupPanel(), QStringLiteral("Network"));
    Choose("Menu_Spain");
    EXPECT_EQ(SetupPanel(), QStringLiteral("Red"));
    Choose("Menu_German");
    EXPECT_EQ(SetupPanel(), QStringLiteral("Network"));

    // A serial port's settings are no word of any language.
    form.StatusPanel(QStringLiteral("Setup"))->setText(QStringLiteral("9600 8-N-1"));
    for (const char* item : {"Menu_Spain", "Menu_English", "Menu_Korean"}) {
        Choose(item);
        EXPECT_EQ(SetupPanel(), QStringLiteral("9600 8-N-1")) << item;
    }
}

// Without a library at start-up the menu is greyed, so no item can be chosen.
TEST_F(LanguageMenuTest, NoLibraryAtStartUpGreysTheMenu) {
    session_ = MakeSession();
    session_.program.languageLibraryLoaded = false;
    form_ = std::make_unique<MainForm>(session_);
    EXPECT_FALSE(Form().MenuItem(QStringLiteral("Menu_Language"))->isEnabled());
    EXPECT_TRUE(Form().MenuItem(QStringLiteral("Menu_Japan"))->isEnabled());
}

}  // namespace
}  // namespace editor_test
