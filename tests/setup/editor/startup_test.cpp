// Start-up: the model form settles language, model and video standard; the main window
// opens in the new layout with the factory defaults shown on every tab.
#include "tests/setup/editor/editor_fixture.h"

#include "setup/editor/form_language.h"
#include "setup/editor/info_form.h"
#include "setup/editor/select_model.h"
#include "setup/link/factory_settings.h"
#include "setup/link/language_strings.h"
#include "setup/link/program_settings.h"

#include "platform/message_box.h"
#include "tests/support/test_environment.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>

namespace editor_test {
namespace {

using namespace setup;

// Builds the model form and the main window from prepared settings and sessions, then checks what
// they show, what they leave in the session and what they write back. Stored choices are shared
// state: a case that depends on one stores or forgets it first, because an earlier form may have
// written it. Both forms settle their state while they are constructed, so settings, environment,
// hooks and session fields must be in place before that. The later tests drive the menus of an
// open main window and compare its boxes with the record.
constexpr std::int32_t kEnglish = 1033, kKorean = 1042, kGerman = 1031, kSpanish = 3082;

// A choice has its own section and sits there under the key "Value". The result has no value when
// nothing is stored, which lets a test tell "not written" from a written or an empty string.
std::optional<QString> StoredChoice(const char* section) {
    return ReadProgramSetting(QLatin1String(section), QStringLiteral("Value"));
}
void StoreChoice(const char* section, const QString& value) {
    WriteProgramSetting(QLatin1String(section), QStringLiteral("Value"), value);
}

TEST_F(EditorTest, ModelFormSettlesTheInterfaceLanguage) {
    // A saved name wins over the system's language: "German" with system 1033 gives 1031. An empty
    // saved string counts as no choice, so system 3082 gives Spanish. An unknown name gives
    // identifier 0 and no library, and it stays in the settings as it was.
    const struct {
        std::optional<QString> saved;
        const char* systemLanguage;
        std::int32_t languageId;
        bool loaded;
        QString savedAfter;
    } cases[] = {
        // First start: the system's language, remembered by name; other languages are
        // remembered as English but keep their identifier and have no library.
        {std::nullopt, "2057", 2057, false, QStringLiteral("English")},
        {std::nullopt, "1042", kKorean, true, QStringLiteral("Korean")},
        {QString(), "3082", kSpanish, true, QStringLiteral("Spanish")},
        {QStringLiteral("German"), "1033", kGerman, true, QStringLiteral("German")},
        {QStringLiteral("English"), "1042", kEnglish, true, QStringLiteral("English")},
        {QStringLiteral("Klingon"), "1042", 0, false, QStringLiteral("Klingon")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved.value_or(QStringLiteral("(none)")).toStdString() + " / " + c.systemLanguage);
        // The form writes the language back, so without this the first case's "English" would be
        // the saved choice of the second.
        ForgetProgramSetting("Language");
        if (c.saved)
            StoreChoice("Language", *c.saved);
        // Must be set before the form is built, which is when the system's language is looked up;
        // it lasts until the end of this pass.
        testing_support::ScopedEnv system("KTR_SYSTEM_LANGID", c.systemLanguage);
        KovantSession session;
        SelectModel form(session);
        EXPECT_EQ(session.program.languageId, c.languageId);
        EXPECT_EQ(session.program.languageLibraryLoaded, c.loaded);
        EXPECT_EQ(StoredChoice("Language"), c.savedAfter);
        // Without a library there is no text 238 to fetch, so the title the form was designed with
        // remains.
        const QString title = c.loaded ? GetLanguageString(238, c.languageId) : QStringLiteral("Select Model");
        EXPECT_EQ(form.windowTitle(), title);
        EXPECT_EQ(session.program.modelName, "4CH DVR");
    }
}

TEST_F(EditorTest, ModelFormReportsAMissingLanguageLibrary) {
    // Pointing the program folder at an empty directory makes the load fail for every language in
    // the table, whichever library it needs.
    testing_support::ScopedEnv noLibraries("KTR_PROGRAM_DIR", testing_support::MakeTempDir("empty").string());
    // English and Korean share one library, yet their messages differ: the Korean choice is
    // reported in Korean, the other two in English. The texts are written out here because no
    // library is there to supply them.
    const struct {
        const char* saved;
        QString message;
    } cases[] = {
        {"Japanese", QStringLiteral("'KVLanJapan.dll' Load Error")},
        {"English", QStringLiteral("'KVLanKorEng.dll' Load Error")},
        {"Korean", QString::fromUtf8("KVLanKorEng.dll을 로드할 수 없습니다.")},
    };
    for (const auto& c : cases) {
        StoreChoice("Language", QLatin1String(c.saved));
        // Created before the form, because the message comes up during construction, and anew for
        // each case, so that the count starts at zero.
        platform::MessageInterceptor messages;
        KovantSession session;
        SelectModel form(session);
        // Has to be an ASSERT: the next lines index the first request, which would be out of range
        // if no message had come.
        ASSERT_EQ(messages.Requests().size(), 1u) << c.saved;
        EXPECT_EQ(messages.Requests()[0].text, c.message);
        EXPECT_EQ(messages.Requests()[0].title, QStringLiteral("Kovant"));
        EXPECT_FALSE(session.program.languageLibraryLoaded);
        // The failed load is not fatal. The form still opens, with its built-in English captions
        // even when Korean was chosen.
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Select Model"));
        EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("cmd_Close"))->text(), QStringLiteral("Close"));
    }
}

TEST_F(EditorTest, ModelFormTakesTheSavedVideoStandard) {
    StoreChoice("Language", QStringLiteral("English"));
    // Both "1" and "2" mean PAL. "0", an empty string and a missing setting all end in NTSC.
    const struct {
        std::optional<QString> saved;
        VideoType expected;
    } cases[] = {
        {QStringLiteral("1"), VideoType::Pal}, {QStringLiteral("2"), VideoType::Pal},
        {QStringLiteral("0"), VideoType::Ntsc}, {QString(), VideoType::Ntsc},
        {std::nullopt, VideoType::Ntsc},
    };
    for (const auto& c : cases) {
        ForgetProgramSetting("VideoType");
        if (c.saved)
            StoreChoice("VideoType", *c.saved);
        KovantSession session;
        SelectModel form(session);
        EXPECT_EQ(session.program.videoType, c.expected) << c.saved.value_or("(none)").toStdString();
        // The two radio buttons share the name Video_Type and are told apart by index, 0 for NTSC
        // and 1 for PAL.
        const int index = c.expected == VideoType::Pal ? 1 : 0;
        EXPECT_TRUE(FindIndexed<QRadioButton>(&form, QStringLiteral("Video_Type"), index)->isChecked());
    }
}

TEST_F(EditorTest, ModelFormEnterActsAsOkAndStoresTheVideoStandard) {
    StoreChoice("Language", QStringLiteral("English"));
    KovantSession session;
    session.loginPassword = "123456";
    SelectModel form(session);
    // The key goes to the model list, not to the OK button, so this proves that Return is taken as
    // OK while the list is the target.
    QTest::keyClick(form.findChild<QComboBox*>(QStringLiteral("Combo_Model")), Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(StoredChoice("VideoType"), QStringLiteral("0"));  // saved although unchanged
    // The password is overwritten in place: six characters become six NULs. An empty string would
    // not compare equal, as the length counts too.
    EXPECT_EQ(session.loginPassword, std::string(6, '\0'));

    // The first form has just stored "0". Forgetting it means that the "1" found below can come
    // from nowhere but this form's OK.
    ForgetProgramSetting("VideoType");
    SelectModel pal(session);
    FindIndexed<QRadioButton>(&pal, QStringLiteral("Video_Type"), 1)->click();
    pal.findChild<QPushButton*>(QStringLiteral("cmd_OK"))->click();
    EXPECT_EQ(session.program.videoType, VideoType::Pal);
    EXPECT_EQ(StoredChoice("VideoType"), QStringLiteral("1"));

    // Same preparation for the Close button: after it, a missing setting shows that leaving this
    // way stores nothing.
    ForgetProgramSetting("VideoType");
    SelectModel closing(session);
    closing.findChild<QPushButton*>(QStringLiteral("cmd_Close"))->click();
    EXPECT_EQ(closing.result(), QDialog::Rejected);
    EXPECT_FALSE(StoredChoice("VideoType"));
}

// The record holds exactly the factory defaults of the new layout, and every tab shows
// them.
TEST_F(EditorTest, MainWindowOpensWithTheDefaultsShownOnEveryTab) {
    MainForm& form = OpenMainForm();
    // The expected record is built apart from the window, by the same default routine and with the
    // layout set first. Comparing whole records catches a stray byte that no control would show.
    SettingsRecord expected;
    expected.layout = SettingsLayout::New;
    SetAllDefaults(expected, LoadFactoryDefaults());
    EXPECT_EQ(Record(), expected);

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Kovant(New Version) - 4CH DVR(NTSC)"));
    EXPECT_EQ(form.size(), QSize(848, 533));
    EXPECT_TRUE(form.MenuItem(QStringLiteral("Menu_New"))->isChecked());
    EXPECT_FALSE(form.MenuItem(QStringLiteral("Menu_Old"))->isChecked());
    EXPECT_TRUE(form.MenuItem(QStringLiteral("Menu_English"))->isChecked());
    EXPECT_TRUE(form.MenuItem(QStringLiteral("Menu_Language"))->isEnabled());
    EXPECT_EQ(form.MenuItem(QStringLiteral("Menu_File"))->text(), QStringLiteral("File(&F)"));
    EXPECT_EQ(form.VisibleTab(), static_cast<int>(SetupTab::Camera));
    EXPECT_EQ(form.statusBar()->findChild<QLabel*>(QStringLiteral("Setup"))->text(), QStringLiteral("Network"));

    // Short readers for the long list below: the text of a list or box, the selected index of an
    // option group, the position of a slider.
    const auto list = [&](const char* name) { return List(name)->currentText(); };
    const auto option = [&](const char* name) { return Options(name)->Selected(); };
    const auto box = [&](const char* name) { return Box(name)->text(); };
    const auto slider = [&](const char* name) { return form.Slider(QLatin1String(name))->value(); };

    // Camera
    EXPECT_EQ(list("Combo_CameraSetup_Channel"), "CH 1");
    EXPECT_EQ(box("txtCameraName"), "CH-01");
    EXPECT_EQ(list("Combo_PTZModelNo"), "NONE");
    EXPECT_EQ(box("txtPTZID"), "1");
    EXPECT_EQ(option("PAN"), 0);
    EXPECT_EQ(option("FOCUS"), 0);
    EXPECT_EQ(list("Combo_BaudRate"), "9600");
    EXPECT_EQ(slider("Slider_Contrast"), 8);
    EXPECT_EQ(slider("Slider_Sharpness"), 8);
    EXPECT_EQ(option("Covert"), 0);
    EXPECT_EQ(list("Combo_Sequencetime"), "2");
    // Record
    EXPECT_EQ(option("RecordType"), 0);
    EXPECT_EQ(option("Resolution"), 0);
    EXPECT_EQ(list("Combo_AudioSync"), "NONE");
    EXPECT_EQ(list("Combo_RecordChannel"), "CH 1");
    EXPECT_EQ(list("Combo_MuxQuality"), "FINE");
    EXPECT_EQ(list("Combo_Mux_FPS"), "7");
    EXPECT_EQ(list("Combo_Mux_RecordMode"), "MANUAL");
    // Four channels at "7" give 30, not 28, so the item stands for 7.5 frames and the sum is made
    // from the exact rate, not from the text shown. The defaults therefore use up the limit
    // exactly.
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Current"))->text(), "30");
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Max"))->text(), "30");
    EXPECT_EQ(form.MuxFrameRateTotal(), 30);
    // Event
    EXPECT_EQ(slider("Slider_Sensitivity"), 4);
    EXPECT_EQ(option("SensorType1"), 0);
    EXPECT_EQ(list("Combo_Sensor4"), "NONE");
    EXPECT_EQ(option("AlarmMotion3"), 0);
    EXPECT_EQ(list("Combo_RelayTime"), "0");
    EXPECT_EQ(list("Combo_PostAlarmRecord"), "10");
    EXPECT_EQ(box("txtFtpServerIP"), "");
    EXPECT_EQ(box("txtFtpID"), "anonymous");
    EXPECT_EQ(box("txtTargetPath"), "/");
    EXPECT_EQ(list("Combo_FTPImage"), "5");
    EXPECT_EQ(list("Combo_EmailSend"), "NO");
    EXPECT_EQ(list("Combo_ProhibitionStart"), "01");
    EXPECT_EQ(list("Combo_ProhibitionEnd"), "01");
    EXPECT_EQ(list("Combo_EventLog"), "CH 1");
    // Playback and display
    EXPECT_EQ(list("Combo_Playback_Channel"), "CH 1");
    EXPECT_EQ(option("StartPoint"), 1);
    EXPECT_EQ(option("PlaybackAudio"), 1);
    EXPECT_EQ(option("Display_CameraName"), 1);
    EXPECT_EQ(option("Display_Borders"), 1);
    EXPECT_EQ(slider("Slider_AlphaBlending"), 3);
    // Network
    EXPECT_EQ(box("txtDNSServer1"), "192.0.2.1");
    EXPECT_EQ(box("txtDNSPort1"), "7100");
    EXPECT_EQ(box("txtDNSServer2"), "192.0.2.2");
    EXPECT_EQ(box("txtDNSPort2"), "7100");
    EXPECT_EQ(box("txtAdminPassword"), "324132");
    EXPECT_EQ(list("Combo_NetworkType"), "STATIC");
    EXPECT_EQ(box("txtPPPOEPort"), "80");
    EXPECT_EQ(box("txtID"), "dvr");
    EXPECT_EQ(box("txtDHCPPort"), "80");
    EXPECT_EQ(option("DDNSLink"), 0);
    EXPECT_EQ(box("txtNetworkPort"), "80");
    EXPECT_EQ(box("txtDNSAddress"), "0.0.0.0");
    EXPECT_EQ(box("txtIPAddress"), "192.168.1.200");
    EXPECT_EQ(box("txtSubnetMask"), "255.255.255.0");
    EXPECT_EQ(box("txtGateway"), "192.168.1.1");
    // System
    EXPECT_EQ(box("txtDVRName"), "4CH DVR");
    EXPECT_EQ(box("txtSystemPassword"), "324132");
    EXPECT_EQ(option("PasswordSystemOff"), 1);
    EXPECT_EQ(list("Combo_Autokeylock"), "OFF");
    EXPECT_EQ(option("TimeFormat"), 0);
    EXPECT_EQ(list("Combo_DateFormat"), "YYYY/MM/DD");
    EXPECT_EQ(list("Combo_StartDateM"), "01");
    EXPECT_EQ(list("Combo_EndDateD"), "01");
    EXPECT_EQ(list("Combo_ApplyHour"), "00");
    EXPECT_EQ(option("BuzzerVideoLoss"), 0);
    EXPECT_EQ(list("Combo_Language"), "ENGLISH");
    EXPECT_EQ(option("HddWriteMode"), 1);
    EXPECT_EQ(list("Combo_Forced_Deletion"), "OFF");
    EXPECT_EQ(list("Combo_HDDFunction"), "Extention");
    // Lists that share a name are picked by the index passed as the second argument.
    EXPECT_EQ(form.List(QStringLiteral("Combo_AuxPortActiveOut"), 2)->currentText(), "HIGH");
    EXPECT_EQ(form.List(QStringLiteral("Combo_AuxPortFuctionIn"), 1)->currentText(), "unused");
}

// Started in PAL, the frame-rate items, the limit and the title follow.
TEST_F(EditorTest, MainWindowInPalHasPalFrameRates) {
    MainForm& form = OpenMainForm(VideoType::Pal);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Kovant(New Version) - 4CH DVR(PAL)"));
    for (const char* name : {"Combo_FrameRate", "Combo_Mux_FPS"}) {
        QComboBox* rates = List(name);
        // An ASSERT, since the lines below read items up to index 8 and need all nine to be there.
        ASSERT_EQ(rates->count(), 9) << name;
        EXPECT_EQ(rates->itemText(5), QStringLiteral("6"));
        EXPECT_EQ(rates->itemText(7), QStringLiteral("12"));
        EXPECT_EQ(rates->itemText(8), QStringLiteral("25"));
    }
    // Four channels at "6" (6.25 fps).
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Current"))->text(), "25");
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Max"))->text(), "25");
}

TEST_F(EditorTest, MainWindowReopensTheLinkChosenLastTime) {
    // With "0" the network is chosen and the serial restore is not called. With "1" or no setting
    // the mode is 1 and the restore runs once; the panel shows the port's parameters if a port
    // opened, and the network caption if not. With "x" the mode is also 1 but no restore is tried,
    // so portReopens has no effect there. The caption follows the language ("Red" in Spanish), the
    // port's parameters do not.
    const struct {
        std::optional<QString> saved;
        std::int32_t language;
        bool portReopens;  // the serial link's restore opens Com2
        int mode;
        bool networkChecked;
        int restoreCalls;
        QString panel;
    } cases[] = {
        {QStringLiteral("0"), kEnglish, true, 0, true, 0, QStringLiteral("Network")},
        {QStringLiteral("0"), kSpanish, true, 0, true, 0, QStringLiteral("Red")},
        {std::nullopt, kEnglish, false, 1, false, 1, QStringLiteral("Network")},
        {QStringLiteral("1"), kEnglish, true, 1, false, 1, QStringLiteral("9600 8-N-1")},
        {QStringLiteral("1"), kSpanish, true, 1, false, 1, QStringLiteral("9600 8-N-1")},
        {QStringLiteral("x"), kEnglish, true, 1, false, 0, QStringLiteral("Network")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved.value_or("(none)").toStdString());
        ForgetProgramSetting("Communication");
        if (c.saved)
            StoreChoice("Communication", *c.saved);
        // Declared inside the loop and before the form, so that each case counts from zero and the
        // counter outlives the hook that refers to it.
        int restoreCalls = 0;
        MainForm::Hooks hooks;
        // Counts the call and, in place of opening a port, ticks the Com2 item, which is what the
        // window then goes by. It is passed to the constructor because the restore happens there;
        // the checks follow with no further action.
        hooks.restoreSerialPort = [&](MainForm& form) {
            ++restoreCalls;
            if (c.portReopens)
                form.MenuItem(QStringLiteral("Menu_Com2"))->setChecked(true);
        };
        KovantSession session = MakeSession();
        session.program.languageId = c.language;
        MainForm form(session, hooks);
        EXPECT_EQ(session.communicationMode, c.mode);
        EXPECT_EQ(form.MenuItem(QStringLiteral("Menu_Network"))->isChecked(), c.networkChecked);
        EXPECT_EQ(restoreCalls, c.restoreCalls);
        EXPECT_EQ(form.StatusPanel(QStringLiteral("Setup"))->text(), c.panel);
    }
}

TEST_F(EditorTest, MainWindowWithoutLanguageLibraryKeepsDesignTexts) {
    KovantSession session = MakeSession();
    // The state the model form leaves for an unsupported system language, set by hand: the
    // identifier is kept and no library is loaded.
    session.program.languageId = 2057;
    session.program.languageLibraryLoaded = false;
    MainForm form(session);
    EXPECT_FALSE(form.MenuItem(QStringLiteral("Menu_Language"))->isEnabled());
    EXPECT_EQ(FindIndexed<QPushButton>(&form, QStringLiteral("Menu"), 0)->text(), QStringLiteral("Camera Setup"));
    EXPECT_EQ(form.MenuItem(QStringLiteral("Menu_Save"))->text(), QStringLiteral("Save(&S)"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Kovant(New Version) - 4CH DVR(NTSC)"));
    // 2057 is none of the offered languages, so no item may be ticked, not even English, although
    // the captions are English.
    for (const char* item : {"Menu_English", "Menu_Korean", "Menu_Japan", "Menu_Spain", "Menu_German", "Menu_French"})
        EXPECT_FALSE(form.MenuItem(QLatin1String(item))->isChecked()) << item;
}

TEST_F(EditorTest, MainWindowInKoreanTakesItsCaptionsFromTheLibrary) {
    KovantSession session = MakeSession();
    session.program.languageId = kKorean;
    MainForm form(session);
    EXPECT_EQ(FindIndexed<QPushButton>(&form, QStringLiteral("Menu"), 0)->text(), GetLanguageString(101, kKorean));
    EXPECT_EQ(form.SetupFrame(SetupTab::Network)->title(), GetLanguageString(106, kKorean));
    EXPECT_EQ(form.MenuItem(QStringLiteral("Menu_File"))->text(), GetLanguageString(240, kKorean));
    EXPECT_EQ(form.MenuItem(QStringLiteral("Menu_Japan"))->text(), GetLanguageString(290, kKorean));
    // The name of this language is expected in English even in the Korean interface, unlike the
    // Japanese item just above, which comes from the library.
    EXPECT_EQ(form.MenuItem(QStringLiteral("Menu_Spain"))->text(), QStringLiteral("Spanish"));
    EXPECT_TRUE(form.MenuItem(QStringLiteral("Menu_Korean"))->isChecked());
    // The language also decides the font: Korean brings Gulim at 9 points for the whole form.
    EXPECT_EQ(form.font().family(), QStringLiteral("Gulim"));
    EXPECT_EQ(form.font().pointSize(), 9);
    // The title and the list items are not language texts.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Kovant(New Version) - 4CH DVR(NTSC)"));
    EXPECT_EQ(form.List(QStringLiteral("Combo_NetworkType"))->itemText(0), QStringLiteral("STATIC"));
}

TEST_F(EditorTest, ClosingTheWindowKeepsTheLinkChoiceButExitDoesNot) {
    int exits = 0;
    MainForm::Hooks hooks;
    // The hook just counts, so the program and the window live on after Exit and the same window
    // can be closed afterwards.
    hooks.exitProgram = [&] { ++exits; };
    MainForm& form = OpenMainForm(VideoType::Ntsc, hooks);
    // With nothing stored the window starts in mode 1, so finding "0" at the end shows that the
    // current mode is written, not the one the window opened with.
    session_.communicationMode = 0;
    form.Menu_Exit_Click();
    EXPECT_EQ(exits, 1);
    // Checked before close(), which is what writes the setting; in the other order it could not
    // tell the two ways out apart.
    EXPECT_FALSE(StoredChoice("Communication"));
    form.close();
    EXPECT_EQ(StoredChoice("Communication"), QStringLiteral("0"));
}

// "Default Value Setting" in the old layout: the old copies get the defaults, the new
// copies stay, and edits on every tab are gone without a question.
TEST_F(EditorTest, DefaultValueSettingFillsTheCopiesOfTheLayoutInUse) {
    MainForm& form = OpenMainForm();
    form.Menu_Old_Click();
    form.Menu_Click(static_cast<int>(SetupTab::System));
    Type(Box("txtDVRName"), QStringLiteral("Edited"));
    // Leaving the box commits "Edited" to the record, so the reset has to undo a stored edit and
    // not just the text in a box.
    Leave(form);
    // Values that differ from the default of 0, and from each other, in the two layouts: 9 must
    // become 0 in the old copy while 7 survives in the new one.
    Record().networkOld[network::kDdnsLink] = 1;
    Record().eventOld[event::kRelayTime] = 9;
    Record().eventNew[event::kRelayTime] = 7;
    // Copied after the 7 is written, so that the comparison covers it as well.
    const auto networkNew = Record().networkNew;
    const auto eventNew = Record().eventNew;

    form.Menu_default_Click();

    EXPECT_EQ(Record().networkNew, networkNew);
    EXPECT_EQ(Record().eventNew, eventNew);
    EXPECT_EQ(Record().networkOld[network::kDdnsLink], 0);
    EXPECT_EQ(Record().eventOld[event::kRelayTime], 0);
    // The box and the record are checked apart: a reset that missed the display would leave
    // "Edited" on screen, to be stored again when the box is left.
    EXPECT_EQ(Box("txtDVRName")->text(), QStringLiteral("4CH DVR"));
    EXPECT_EQ(ReadText(Record().system, systemset::kDvrName), "4CH DVR");
    EXPECT_EQ(Box("txtDNSPort2")->text(), QStringLiteral("0"));  // the old layout's default
}

TEST_F(EditorTest, InformationBoxNamesTheLayoutInUse) {
    for (std::int32_t language : {kEnglish, kKorean}) {
        KovantSession session = MakeSession();
        session.program.languageId = language;
        session.record.layout = SettingsLayout::New;
        // The title is settled in the constructor, so a second box is built after the layout
        // changes. It is the same in both languages, while the button's caption comes from the
        // language library.
        EXPECT_EQ(InfoForm(session).windowTitle(), QStringLiteral("Kovant Information(New Version)"));
        session.record.layout = SettingsLayout::Old;
        InfoForm info(session);
        EXPECT_EQ(info.windowTitle(), QStringLiteral("Kovant Information(Old Version)"));
        EXPECT_EQ(info.findChild<QPushButton*>(QStringLiteral("cmd_OK"))->text(), GetLanguageString(233, language));
        // Sent to the window itself, so Return must close it whichever control has the focus.
        QTest::keyClick(&info, Qt::Key_Return);
        EXPECT_EQ(info.result(), QDialog::Accepted);
    }
}

}  // namespace
}  // namespace editor_test
