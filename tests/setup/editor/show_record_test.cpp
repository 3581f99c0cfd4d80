// Showing the record on the tabs: what each form of field shows, the channel selectors,
// and that showing never writes into the record.
#include "tests/setup/editor/editor_fixture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>

namespace editor_test {
namespace {

using namespace setup;

// The tests put bytes straight into the session's record, so the controls go stale until
// CtrlValueSetting, or one tab's own Show method, copies the record to them.
class ShowRecordTest : public EditorTest {
protected:
    QString Current() { return Form().findChild<QLabel*>(QStringLiteral("Current"))->text(); }
};

TEST_F(ShowRecordTest, FieldsShowInTheirForms) {
    MainForm& form = OpenMainForm();
    SettingsRecord& rec = Record();
    WriteText(rec.camera, camera::kName.At(camera::Channel(0)), "CH-01");
    // Ports are stored as binary numbers and shown in decimal: 0x1BBC is 7100.
    WritePort(rec.networkNew, network::kDdnsPort1, 0x1BBC);
    WriteIpv4(rec.networkNew, network::kIpAddress, {0xC0, 0xA8, 0x01, 0xC8});
    // An all-zero address must appear in full, not as an empty box.
    WriteIpv4(rec.networkNew, network::kGateway, {0, 0, 0, 0});
    // Months and days count from 1, so 1 and 31 are real entries while 0 lies below the first one
    // and must clear the selection.
    rec.system[systemset::kDstStartMonth] = 1;
    rec.system[systemset::kDstStartDay] = 31;
    rec.system[systemset::kDstEndMonth] = 0;
    rec.system[systemset::kOsdLanguage] = 'G';
    form.CtrlValueSetting();

    EXPECT_EQ(Box("txtCameraName")->text(), QStringLiteral("CH-01"));
    EXPECT_EQ(Box("txtDNSPort1")->text(), QStringLiteral("7100"));
    EXPECT_EQ(Box("txtIPAddress")->text(), QStringLiteral("192.168.1.200"));
    EXPECT_EQ(Box("txtGateway")->text(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(List("Combo_StartDateM")->currentText(), QStringLiteral("01"));
    EXPECT_EQ(List("Combo_StartDateD")->currentText(), QStringLiteral("31"));
    EXPECT_EQ(List("Combo_EndDateM")->currentIndex(), -1);  // month 0: no selection
    EXPECT_EQ(List("Combo_Language")->currentText(), QStringLiteral("GERMAN"));

    // A byte that is none of the six letters leaves the list as it was.
    rec.system[systemset::kOsdLanguage] = 0;
    // This check leans on the step before it: GERMAN can only remain because the letter 'G' was
    // shown first. Only the system tab is refreshed here.
    form.ShowSystemSettings();
    EXPECT_EQ(List("Combo_Language")->currentText(), QStringLiteral("GERMAN"));
}

TEST_F(ShowRecordTest, OldLayoutShowsAddressesAndLeavesTheDnsBoxAlone) {
    MainForm& form = OpenMainForm();
    // One box serves both layouts. The new layout fills it with the host name from eventNew, the
    // old one with the four address bytes from eventOld.
    WriteText(Record().eventNew, event::kFtpHostName, "ftp.example.com");
    WriteIpv4(Record().networkNew, network::kDnsIp, {8, 8, 8, 8});
    form.CtrlValueSetting();
    EXPECT_EQ(Box("txtFtpServerIP")->text(), QStringLiteral("ftp.example.com"));
    EXPECT_EQ(Box("txtDNSAddress")->text(), QStringLiteral("8.8.8.8"));

    form.Menu_Old_Click();
    WriteIpv4(Record().eventOld, event::kFtpServerIp, {10, 1, 1, 5});
    // The old layout codes the language as a number where the new one uses a letter: 0x22 selects
    // JAPANESE.
    Record().system[systemset::kOsdLanguage] = 0x22;
    form.CtrlValueSetting();
    EXPECT_EQ(Box("txtFtpServerIP")->text(), QStringLiteral("10.1.1.5"));
    EXPECT_EQ(Box("txtDNSAddress")->text(), QStringLiteral("8.8.8.8"));
    EXPECT_EQ(List("Combo_Language")->currentText(), QStringLiteral("JAPANESE"));
}

// The camera tab shows the channel its selector holds; showing the Record tab in Mux
// returns its channel selector to CH 1.
TEST_F(ShowRecordTest, ChannelSelectors) {
    MainForm& form = OpenMainForm();
    WriteText(Record().camera, camera::kName.At(camera::Channel(2)), "Garage");
    Record().camera[camera::Channel(2) + camera::kHue] = 13;
    Record().record[record::MuxChannel(0) + record::kQuality] = 0;
    // Both selectors are moved off the first channel before the show, so that keeping the position
    // and resetting it give different results.
    List("Combo_CameraSetup_Channel")->setCurrentIndex(2);
    List("Combo_RecordChannel")->setCurrentIndex(2);
    form.CtrlValueSetting();
    EXPECT_EQ(List("Combo_CameraSetup_Channel")->currentIndex(), 2);
    EXPECT_EQ(Box("txtCameraName")->text(), QStringLiteral("Garage"));
    EXPECT_EQ(form.Slider(QStringLiteral("Slider_Hue"))->value(), 13);
    EXPECT_EQ(List("Combo_RecordChannel")->currentIndex(), 0);
    EXPECT_EQ(List("Combo_MuxQuality")->currentText(), QStringLiteral("NORMAL"));
}

// The stored bytes are list positions, not rates. In PAL, position 7 counts 12.5 and position 1
// counts 1, and their 13.5 is shown as 14; in NTSC a lone 7.5 is shown as 7, while two of them
// make exactly 15.
TEST_F(ShowRecordTest, MuxTotalShownWithTheRecordTab) {
    const struct {
        VideoType video;
        std::array<int, 4> positions;
        const char* current;
    } cases[] = {
        {VideoType::Ntsc, {5, 0, 0, 0}, "7"},  {VideoType::Ntsc, {5, 5, 0, 0}, "15"},
        {VideoType::Ntsc, {8, 0, 0, 0}, "30"}, {VideoType::Pal, {7, 0, 0, 0}, "12"},
        {VideoType::Pal, {7, 1, 0, 0}, "14"},  {VideoType::Pal, {5, 0, 0, 0}, "6"},
    };
    for (const auto& c : cases) {
        MainForm& form = OpenMainForm(c.video);
        // All four channels are written, because a channel left at its default rate would add to
        // the total.
        for (int ch = 0; ch < 4; ++ch)
            Record().record[record::MuxChannel(ch) + record::FrameRate(0)] = static_cast<std::uint8_t>(c.positions[ch]);
        form.ShowRecordSettings();
        EXPECT_EQ(Current(), QLatin1String(c.current)) << c.current;
    }
}

// In Quad recording the Mux part of the tab keeps what it showed, and the sensitivity
// slider shows the Quad sensitivity whatever channel is chosen.
TEST_F(ShowRecordTest, QuadRecordingShowsTheQuadFields) {
    MainForm& form = OpenMainForm();
    List("Combo_RecordChannel")->setCurrentIndex(3);
    Record().record[record::kRecordType] = 1;
    Record().record[record::kQuadQuality] = 3;
    // Position 8 counts 30 in NTSC, so a recalculated total would be 30 plus the other channels'
    // default rates. The label still reading 30 at the end shows that the earlier total was left
    // alone.
    Record().record[record::MuxChannel(0) + record::FrameRate(0)] = 8;
    // The channels get 1 to 4, all different from the Quad value 6, so a slider that followed the
    // chosen channel would be caught.
    for (int ch = 0; ch < 4; ++ch)
        Record().eventNew[event::Sensitivity(ch)] = static_cast<std::uint8_t>(ch + 1);
    Record().eventNew[event::kQuadSensitivity] = 6;
    for (int ch = 0; ch < 4; ++ch) {
        List("Combo_MotionChannel")->setCurrentIndex(ch);
        form.CtrlValueSetting();
        EXPECT_EQ(form.Slider(QStringLiteral("Slider_Sensitivity"))->value(), 6);
    }
    EXPECT_EQ(Options("RecordType")->Selected(), 1);
    EXPECT_EQ(List("Combo_Quality")->currentText(), QStringLiteral("SUPER FINE"));
    EXPECT_EQ(List("Combo_RecordChannel")->currentIndex(), 3);
    EXPECT_EQ(Current(), QStringLiteral("30"));
}

// Handlers run when a show changes a control, but write nothing while the record is being
// shown: a byte outside its control's range is shown as the nearest choice and kept until
// the user changes the control.
TEST_F(ShowRecordTest, ShowingNeverWritesTheRecord) {
    MainForm& form = OpenMainForm();
    form.Menu_Old_Click();
    int handlerRuns = 0;
    // The part and offset are captured by value because the handler outlives this call; the
    // counter is shared by reference among all the handlers.
    const auto storeOnChange = [&](QComboBox* list, PartId part, std::size_t offset) {
        QObject::connect(list, &QComboBox::currentIndexChanged, &form, [&, part, offset](int index) {
            ++handlerRuns;
            // A list with no selection reports -1, which the cast would turn into 255. The run is
            // counted before this test, so it counts even when nothing is stored.
            if (index >= 0)
                form.StoreByte(part, offset, static_cast<std::uint8_t>(index));
        });
    };
    storeOnChange(List("Combo_PTZModelNo"), PartId::Camera, camera::Ptz(0) + camera::kPtzModel);
    storeOnChange(List("Combo_NetworkType"), PartId::Network, network::kType);
    QObject::connect(Options("PAN"), &OptionPair::selected, &form, [&](int index) {
        ++handlerRuns;
        form.StoreByte(PartId::Camera, camera::Ptz(0) + camera::kPtzReversePan, static_cast<std::uint8_t>(index));
    });

    Record().camera[camera::Ptz(0) + camera::kPtzModel] = 9;  // a new-layout protocol
    Record().camera[camera::Ptz(0) + camera::kPtzReversePan] = 3;
    Record().camera[camera::Channel(0) + camera::kContrast] = 40;
    Record().networkOld[network::kType] = 5;
    Record().system[systemset::kDstEndMonth] = 13;
    // The copy is taken after the out-of-range bytes are set and before the show, so replacing any
    // of them with its displayed choice, such as contrast 40 with 15, would break the comparison.
    const SettingsRecord stored = Record();
    form.CtrlValueSetting();

    // Without this the comparison below could pass merely because no handler had tried to store
    // anything. With it, an unchanged record means StoreByte dropped the writes made during the
    // show.
    EXPECT_GT(handlerRuns, 0);
    EXPECT_EQ(Record(), stored);
    EXPECT_EQ(List("Combo_PTZModelNo")->currentText(), QStringLiteral("SUNGJIN"));
    EXPECT_EQ(Options("PAN")->Selected(), 1);
    EXPECT_EQ(form.Slider(QStringLiteral("Slider_Contrast"))->value(), 15);
    EXPECT_EQ(List("Combo_NetworkType")->currentText(), QStringLiteral("PPPoE"));
    QGroupBox* network = form.SetupFrame(SetupTab::Network);
    // Visibility is asked relative to the tab's frame, since the Network tab itself has not been
    // opened and a plain visibility test would fail.
    EXPECT_TRUE(network->findChild<QWidget*>(QStringLiteral("PPPoE"))->isVisibleTo(network));
    EXPECT_EQ(List("Combo_EndDateM")->currentText(), QStringLiteral("12"));

    // Shown again: nothing changes, so no handler runs.
    handlerRuns = 0;
    form.CtrlValueSetting();
    EXPECT_EQ(handlerRuns, 0);

    // The user's choice is stored.
    List("Combo_PTZModelNo")->setCurrentIndex(4);
    // Storing works again once the show has ended: the 9 that survived both shows is now replaced.
    EXPECT_EQ(Record().camera[camera::Ptz(0) + camera::kPtzModel], 4);
    // The pair displays 1 for the stored 3, so selecting 0 is a real change and reaches the
    // handler.
    Options("PAN")->Select(0);
    EXPECT_EQ(Record().camera[camera::Ptz(0) + camera::kPtzReversePan], 0);
}

}  // namespace
}  // namespace editor_test
