// The setup tabs' lists, option buttons and sliders store their field at once, in the
// entry of the chosen channel and in the copy of the layout in use; the Event tab's
// buttons open the motion-zone and e-mail windows.
#include "tests/setup/editor/editor_fixture.h"

#include "setup/editor/email_address_form.h"
#include "setup/editor/motion_zone_form.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

namespace editor_test {
namespace {

using namespace setup;

enum class Kind { List, Options, Slider };

struct HandlerCase {
    Kind kind;
    const char* control;
    int index;       // element of a control array, -1 for none
    int value;       // list position, option index or slider value
    PartId part;
    std::size_t offset;
    int byte;
    int copyOffset = -1;  // a second byte written with the same value
};

// Offsets as the DVR lays the parts out; the camera rows are channel 2's entries (the
// channel chosen first), the Mux quality row channel 2's.
const HandlerCase kHandlerCases[] = {
    {Kind::List, "Combo_Sequencetime", -1, 3, PartId::Camera, 0, 3},
    {Kind::Options, "Covert", -1, 1, PartId::Camera, 59, 1},
    {Kind::Slider, "Slider_Contrast", -1, 9, PartId::Camera, 60, 9},
    {Kind::Slider, "Slider_Brightness", -1, 10, PartId::Camera, 61, 10},
    {Kind::Slider, "Slider_Hue", -1, 0, PartId::Camera, 62, 0},
    {Kind::Slider, "Slider_Sharpness", -1, 15, PartId::Camera, 63, 15},
    {Kind::List, "Combo_PTZModelNo", -1, 3, PartId::Camera, 100, 3},
    {Kind::Options, "PAN", -1, 1, PartId::Camera, 102, 1},
    {Kind::Options, "TILT", -1, 1, PartId::Camera, 103, 1},
    {Kind::Options, "ZOOM", -1, 1, PartId::Camera, 104, 1},
    {Kind::Options, "FOCUS", -1, 1, PartId::Camera, 105, 1},
    {Kind::List, "Combo_BaudRate", -1, 4, PartId::Camera, 106, 4},
    {Kind::List, "Combo_AudioSync", -1, 3, PartId::Record, 2, 3},
    {Kind::List, "Combo_MuxQuality", -1, 0, PartId::Record, 349, 0},
    {Kind::List, "Combo_Quality", -1, 3, PartId::Record, 694, 3},
    {Kind::Options, "RecordAudio", -1, 1, PartId::Record, 695, 1},
    {Kind::List, "Combo_FrameRate", -1, 4, PartId::Record, 696, 4},
    {Kind::Options, "SensorType3", -1, 1, PartId::Event, 280, 1},
    {Kind::List, "Combo_Sensor4", -1, 2, PartId::Event, 285, 2},
    {Kind::List, "Combo_Sensor4", -1, 0, PartId::Event, 285, 0},
    {Kind::Options, "AlarmSensor1", -1, 1, PartId::Event, 286, 1},
    {Kind::Options, "AlarmMotion4", -1, 1, PartId::Event, 293, 1},
    {Kind::List, "Combo_RelayTime", -1, 4, PartId::Event, 294, 4},
    {Kind::List, "Combo_PostAlarmRecord", -1, 2, PartId::Event, 298, 2},
    {Kind::List, "Combo_FTPImage", -1, 1, PartId::Event, 375, 1},
    {Kind::Options, "FtpSenser2", -1, 1, PartId::Event, 379, 1},
    {Kind::Options, "FtpMotion3", -1, 1, PartId::Event, 384, 1},
    {Kind::List, "Combo_EmailSend", -1, 2, PartId::Event, 386, 2},
    {Kind::Options, "Prohibition", -1, 1, PartId::Event, 387, 1},
    {Kind::List, "Combo_ProhibitionStart", -1, 5, PartId::Event, 388, 5},
    {Kind::List, "Combo_ProhibitionEnd", -1, 7, PartId::Event, 389, 7},
    {Kind::Options, "Authentication", -1, 1, PartId::Event, 522, 1},
    {Kind::List, "Combo_EventLog", -1, 3, PartId::Event, 574, 3},
    {Kind::List, "Combo_Playback_Channel", -1, 2, PartId::Playback, 0, 2},
    {Kind::Options, "StartPoint", -1, 0, PartId::Playback, 1, 0},
    {Kind::Options, "PlaybackAudio", -1, 0, PartId::Playback, 2, 0},
    {Kind::Options, "Display_CameraName", -1, 0, PartId::Display, 0, 0},
    {Kind::Options, "Display_TimeDate", -1, 0, PartId::Display, 1, 0},
    {Kind::Options, "DisplayHDD", -1, 0, PartId::Display, 2, 0},
    {Kind::Options, "Display_Borders", -1, 0, PartId::Display, 3, 0},
    {Kind::Slider, "Slider_AlphaBlending", -1, 7, PartId::Display, 4, 7},
    {Kind::List, "Combo_NetworkType", -1, 2, PartId::Network, 0, 2, 1},
    {Kind::Options, "DDNSLink", -1, 1, PartId::Network, 36, 1},
    {Kind::Options, "PasswordRecordStop", -1, 1, PartId::System, 24, 1},
    {Kind::Options, "PasswordMenuEnter", -1, 1, PartId::System, 25, 1},
    {Kind::Options, "PasswordSystemOff", -1, 0, PartId::System, 26, 0},
    {Kind::List, "Combo_Autokeylock", -1, 2, PartId::System, 27, 2},
    {Kind::Options, "TimeFormat", -1, 1, PartId::System, 28, 1},
    {Kind::List, "Combo_DateFormat", -1, 1, PartId::System, 29, 1},
    {Kind::Options, "DayLightSavingTime", -1, 1, PartId::System, 30, 1},
    {Kind::List, "Combo_StartDateM", -1, 5, PartId::System, 31, 6},
    {Kind::List, "Combo_StartDateM", -1, 0, PartId::System, 31, 1},  // the first entry stores 1
    {Kind::List, "Combo_StartDateD", -1, 30, PartId::System, 32, 31},
    {Kind::List, "Combo_EndDateM", -1, 11, PartId::System, 33, 12},
    {Kind::List, "Combo_EndDateD", -1, 14, PartId::System, 34, 15},
    {Kind::List, "Combo_ApplyHour", -1, 3, PartId::System, 35, 3},
    {Kind::Options, "BuzzerSensor", -1, 1, PartId::System, 36, 1},
    {Kind::Options, "BuzzerMotion", -1, 1, PartId::System, 37, 1},
    {Kind::Options, "BuzzerVideoLoss", -1, 1, PartId::System, 38, 1},
    {Kind::Options, "HddWriteMode", -1, 0, PartId::System, 48, 0},
    {Kind::List, "Combo_HDDFunction", -1, 2, PartId::System, 49, 2, 50},
    {Kind::List, "Combo_Forced_Deletion", -1, 7, PartId::System, 51, 7},
    {Kind::List, "Combo_AuxPortFuctionIn", 0, 1, PartId::System, 53, 1},
    {Kind::List, "Combo_AuxPortActiveIn", 1, 1, PartId::System, 54, 1},
    {Kind::List, "Combo_AuxPortFuctionOut", 0, 2, PartId::System, 57, 2},
    {Kind::List, "Combo_AuxPortActiveOut", 2, 1, PartId::System, 60, 1},
};

class HandlersTest : public EditorTest {
protected:
    // Changes a control as the user would (an option button is clicked).
    void Change(const HandlerCase& c) {
        const QString name = QLatin1String(c.control);
        switch (c.kind) {
        case Kind::List: {
            QComboBox* list = c.index < 0 ? Form().List(name) : Form().List(name, c.index);
            ASSERT_NE(list->currentIndex(), c.value) << "the case must change the control";
            list->setCurrentIndex(c.value);
            break;
        }
        case Kind::Options:
            ASSERT_NE(Form().Options(name)->Selected(), c.value) << "the case must change the control";
            Form().Options(name)->Button(c.value)->click();
            break;
        case Kind::Slider:
            ASSERT_NE(Form().Slider(name)->value(), c.value) << "the case must change the control";
            Form().Slider(name)->setValue(c.value);
            break;
        }
    }
};

// Each control writes its byte (and a few a second copy), and nothing else changes: the
// other channels' entries and the other layout's copies keep their values.
TEST_F(HandlersTest, EachControlStoresItsByte) {
    for (SettingsLayout layout : {SettingsLayout::New, SettingsLayout::Old}) {
        SCOPED_TRACE(layout == SettingsLayout::New ? "new layout" : "old layout");
        MainForm& form = OpenMainForm();
        if (layout == SettingsLayout::Old)
            form.Menu_Old_Click();
        List("Combo_CameraSetup_Channel")->setCurrentIndex(2);
        List("Combo_RecordChannel")->setCurrentIndex(2);
        for (const HandlerCase& c : kHandlerCases) {
            SCOPED_TRACE(std::string(c.control) + " = " + std::to_string(c.value));
            SettingsRecord expected = Record();
            expected.Part(c.part, layout)[c.offset] = static_cast<std::uint8_t>(c.byte);
            if (c.copyOffset >= 0)
                expected.Part(c.part, layout)[static_cast<std::size_t>(c.copyOffset)] = static_cast<std::uint8_t>(c.byte);
            Change(c);
            EXPECT_EQ(Record(), expected);
        }
    }
}

// The DVR's on-screen language: the letter by list text in the new layout, 17 x the
// position in the old; both bytes.
TEST_F(HandlersTest, OnScreenLanguageStoresTwoBytesByLayout) {
    MainForm& form = OpenMainForm();
    QComboBox* language = List("Combo_Language");
    language->setCurrentIndex(4);
    EXPECT_EQ(FieldBytes(Record().system, 40, 2), "GG");
    language->setCurrentIndex(0);
    EXPECT_EQ(FieldBytes(Record().system, 40, 2), "EE");
    // A list text that is none of the six names stores nothing.
    language->addItem(QStringLiteral("KLINGON"));
    language->setCurrentIndex(language->count() - 1);
    EXPECT_EQ(FieldBytes(Record().system, 40, 2), "EE");

    form.Menu_Old_Click();
    language->setCurrentIndex(2);
    EXPECT_EQ(FieldBytes(Record().system, 40, 2), Bytes({34, 34}));
    language->setCurrentIndex(3);
    EXPECT_EQ(FieldBytes(Record().system, 40, 2), Bytes({51, 51}));
}

// Choosing a camera shows its entry; the sliders then edit that channel only. The motion
// channel does likewise for the sensitivity, which in Quad recording is one value.
TEST_F(HandlersTest, ChannelSelectorsChooseTheEntryEdited) {
    MainForm& form = OpenMainForm();
    Record().camera[camera::Channel(3) + camera::kHue] = 2;
    List("Combo_CameraSetup_Channel")->setCurrentIndex(3);
    EXPECT_EQ(form.Slider(QStringLiteral("Slider_Hue"))->value(), 2);
    form.Slider(QStringLiteral("Slider_Hue"))->setValue(14);
    EXPECT_EQ(Record().camera[82], 14);
    EXPECT_EQ(Record().camera[camera::Channel(0) + camera::kHue], 8);

    // Choosing a channel only shows its entry: a byte out of its control's range (from a
    // file or the DVR) is shown as the nearest choice and kept.
    Record().camera[camera::Channel(1) + camera::kContrast] = 40;
    Record().record[record::MuxChannel(3) + record::kQuality] = 200;
    List("Combo_CameraSetup_Channel")->setCurrentIndex(1);
    List("Combo_RecordChannel")->setCurrentIndex(3);
    EXPECT_EQ(form.Slider(QStringLiteral("Slider_Contrast"))->value(), 15);
    EXPECT_EQ(List("Combo_MuxQuality")->currentText(), QStringLiteral("SUPER FINE"));
    EXPECT_EQ(Record().camera[camera::Channel(1) + camera::kContrast], 40);
    EXPECT_EQ(Record().record[record::MuxChannel(3) + record::kQuality], 200);

    QSlider* sensitivity = form.Slider(QStringLiteral("Slider_Sensitivity"));
    Record().eventNew[1] = 6;
    List("Combo_MotionChannel")->setCurrentIndex(1);
    EXPECT_EQ(sensitivity->value(), 6);
    sensitivity->setValue(2);
    EXPECT_EQ(Record().eventNew[1], 2);

    Options("RecordType")->Button(1)->click();  // Quad
    Record().eventNew[220] = 5;
    List("Combo_MotionChannel")->setCurrentIndex(3);
    EXPECT_EQ(sensitivity->value(), 5);
    sensitivity->setValue(7);
    EXPECT_EQ(Record().eventNew[220], 7);
    EXPECT_EQ(Record().eventNew[3], 4);
    EXPECT_EQ(Record().eventOld[220], 0);
}

TEST_F(HandlersTest, NetworkTypePlacesItsSubFrame) {
    MainForm& form = OpenMainForm();
    QGroupBox* tab = form.SetupFrame(SetupTab::Network);
    const auto shown = [&](const char* name) { return tab->findChild<QWidget*>(QLatin1String(name))->isVisibleTo(tab); };
    const struct {
        int type;
        const char* subFrame;
        bool dnsAddress;
    } cases[] = {{1, "DHCP", false}, {2, "PPPoE", true}, {0, "StaticIP", true}, {1, "DHCP", false}};
    for (const auto& c : cases) {
        List("Combo_NetworkType")->setCurrentIndex(c.type);
        EXPECT_EQ(FieldBytes(Record().networkNew, 0, 2), Bytes({c.type, c.type}));
        for (const char* subFrame : {"StaticIP", "DHCP", "PPPoE"})
            EXPECT_EQ(shown(subFrame), std::string(subFrame) == c.subFrame) << c.type << " " << subFrame;
        EXPECT_EQ(Box("txtDNSAddress")->isVisibleTo(tab), c.dnsAddress);
    }
}

// Each side window exists once: made on the first click, loaded and shown again on later
// ones, for the channel the Event tab shows.
TEST_F(HandlersTest, EventTabButtonsOpenTheirWindows) {
    std::vector<QDialog*> opened;
    MainForm::Hooks hooks;
    hooks.runSideForm = [&](QDialog& form) { opened.push_back(&form); };
    MainForm& form = OpenMainForm(VideoType::Ntsc, hooks);
    form.Menu_Click(static_cast<int>(SetupTab::Event));
    auto* zone = form.findChild<QPushButton*>(QStringLiteral("cmdDetectionSetting"));
    auto* mail = form.findChild<QPushButton*>(QStringLiteral("cmd_EMailAddressSetting"));

    List("Combo_MotionChannel")->setCurrentIndex(2);
    zone->click();
    ASSERT_EQ(opened.size(), 1u);
    auto* zoneForm = dynamic_cast<MotionDetectionZoneForm*>(opened[0]);
    ASSERT_NE(zoneForm, nullptr);
    EXPECT_EQ(zoneForm->Channel(), 2);
    List("Combo_MotionChannel")->setCurrentIndex(1);
    zone->click();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], zoneForm);
    EXPECT_EQ(zoneForm->Channel(), 1);

    WriteText(Record().eventNew, event::kMailSender, "dvr@site.example");
    mail->click();
    ASSERT_EQ(opened.size(), 3u);
    auto* mailForm = dynamic_cast<EmailAddressSetting*>(opened[2]);
    ASSERT_NE(mailForm, nullptr);
    EXPECT_EQ(mailForm->SenderBox()->text(), QStringLiteral("dvr@site.example"));
}

// Without the hook the window runs modal: the click returns when it is closed.
TEST_F(HandlersTest, SideWindowRunsModalUntilClosed) {
    MainForm& form = OpenMainForm();
    bool sawWindow = false;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<MotionDetectionZoneForm*>(QApplication::activeModalWidget());
        sawWindow = window != nullptr;
        if (window)
            window->findChild<QPushButton*>(QStringLiteral("cmdDetectionSave"))->click();
    });
    const SettingsRecord before = Record();
    form.findChild<QPushButton*>(QStringLiteral("cmdDetectionSetting"))->click();
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // OK rewrote the factory zone: the unused bits are now 0.
    EXPECT_EQ(FieldBytes(Record().eventNew, event::Zone(0), 3), Bytes({0xFF, 0xFF, 0xFC}));
    EXPECT_NE(Record(), before);
}

}  // namespace
}  // namespace editor_test
