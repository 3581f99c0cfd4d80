// Checking the visible tab before a command: the Mux frame-rate budget, the boxes of each
// tab in order, and the commands that stop when the check refuses.
#include "tests/setup/editor/editor_fixture.h"

#include "setup/editor/form_language.h"
#include "setup/editor/text_fields.h"
#include "setup/link/message_ids.h"
#include "setup/link/settings_file.h"

#include "platform/message_box.h"
#include "tests/support/test_environment.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <array>
#include <fstream>

namespace editor_test {
namespace {

using namespace setup;

// These tests put values into the form's boxes or straight into the settings record, then run
// CollectControlValues, either directly or through a menu command that calls for it. What they
// compare afterwards is the return value, the intercepted messages, the focus, the box texts and
// the record. Because the check covers just the visible tab, ShowTab has to come before it.
class CollectTest : public EditorTest {
protected:
    // Writes the item positions into the record without touching the lists on the form, so the
    // tests can also use bytes that no list item has, such as 200. Positions index the frame-rate
    // items and are not rates themselves: in NTSC, position 7 means 15.
    void SetFrameRates(int resolution, std::array<int, 4> positions) {
        Record().record[record::kMuxResolution] = static_cast<std::uint8_t>(resolution);
        // The rates are kept in separate slots for resolution 0 and for higher ones. Resolution 3
        // therefore writes slot 1, the slot the check is expected to read for it, while the
        // resolution byte itself stays 3.
        for (int c = 0; c < 4; ++c)
            Record().record[record::MuxChannel(c) + record::FrameRate(std::min(resolution, 1))] =
                static_cast<std::uint8_t>(positions[c]);
    }
    QString Current() { return Form().findChild<QLabel*>(QStringLiteral("Current"))->text(); }
    void ShowTab(SetupTab tab) { Form().Menu_Click(static_cast<int>(tab)); }
};

// The frame-rate items stand for 7.5 ("7", NTSC), 6.25 ("6") and 12.5 ("12", PAL); the
// sum rounds half to even, except 7.5 and 6.25 which count 7 and 6.
TEST_F(CollectTest, RecordTabHoldsTheMuxFrameRatesToTheirLimit) {
    // NTSC {5, 1} is 7.5 + 1 = 8.5 and shows 8, {5, 2} is 9.5 and shows 10, and {5, 7, 7} is 37.5,
    // which shows 38 and is refused. PAL {7, 1} is 12.5 + 1 = 13.5 and shows 14. At resolution 0
    // the edge lies between 30 and 31 for NTSC and between 25 and 26 for PAL; at resolution 1 even
    // the top item on all four channels passes.
    const struct {
        VideoType video;
        int recordType;
        int resolution;
        std::array<int, 4> positions;
        const char* current;
        bool accepted;
    } cases[] = {
        // NTSC items: none 1 2 3 5 7 10 15 30
        {VideoType::Ntsc, 0, 0, {8, 0, 0, 0}, "30", true},
        {VideoType::Ntsc, 0, 0, {7, 7, 0, 0}, "30", true},
        {VideoType::Ntsc, 0, 0, {7, 7, 1, 0}, "31", false},
        {VideoType::Ntsc, 0, 0, {8, 1, 0, 0}, "31", false},
        {VideoType::Ntsc, 0, 0, {5, 0, 0, 0}, "7", true},
        {VideoType::Ntsc, 0, 0, {5, 1, 0, 0}, "8", true},
        {VideoType::Ntsc, 0, 0, {5, 2, 0, 0}, "10", true},
        {VideoType::Ntsc, 0, 0, {5, 7, 0, 0}, "22", true},
        {VideoType::Ntsc, 0, 0, {5, 7, 7, 0}, "38", false},
        {VideoType::Ntsc, 0, 1, {8, 8, 8, 8}, "120", true},
        {VideoType::Ntsc, 0, 3, {8, 8, 8, 8}, "120", true},  // a resolution above 1 counts as 1
        {VideoType::Ntsc, 1, 0, {8, 8, 0, 0}, "60", false},  // Quad: the Mux budget all the same
        {VideoType::Ntsc, 0, 0, {200, 0, 0, 0}, "30", true}, // past the items: the last one
        // PAL items: none 1 2 3 5 6 10 12 25
        {VideoType::Pal, 0, 0, {7, 7, 0, 0}, "25", true},
        {VideoType::Pal, 0, 0, {7, 7, 1, 0}, "26", false},
        {VideoType::Pal, 0, 0, {8, 1, 0, 0}, "26", false},
        {VideoType::Pal, 0, 0, {5, 0, 0, 0}, "6", true},
        {VideoType::Pal, 0, 0, {5, 5, 0, 0}, "12", true},
        {VideoType::Pal, 0, 0, {7, 0, 0, 0}, "12", true},
        {VideoType::Pal, 0, 0, {7, 1, 0, 0}, "14", true},
        {VideoType::Pal, 0, 1, {8, 8, 8, 8}, "100", true},
    };
    // Empty at first, so the first case opens a form. Later cases share it until the video
    // standard changes, which keeps the table to two forms as long as its NTSC and PAL rows stay
    // grouped.
    std::optional<VideoType> open;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.video == VideoType::Pal ? "PAL " : "NTSC ") + c.current);
        if (open != c.video) {
            OpenMainForm(c.video);
            open = c.video;
        }
        ShowTab(SetupTab::Record);
        // Taken after the tab is shown, since that may move the focus. A refused frame-rate total
        // belongs to no single box, so the check has to leave the focus where it was.
        QWidget* focus = QApplication::focusWidget();
        Record().record[record::kRecordType] = static_cast<std::uint8_t>(c.recordType);
        SetFrameRates(c.resolution, c.positions);
        // Copied after the case's bytes are in place, so the comparison at the end shows that the
        // check writes nothing. The position 200 counts as the last item but stays 200 in the
        // record.
        const SettingsRecord before = Record();

        // Created anew in each round, so a refusal in one case cannot add its text to the list
        // expected in the next.
        platform::MessageInterceptor messages;
        EXPECT_EQ(Form().CollectControlValues(), c.accepted);
        EXPECT_EQ(Current(), QLatin1String(c.current));
        // The total offered to callers must agree with the label, including the special 7 and 6,
        // and must be set on a refusal too.
        EXPECT_EQ(Form().MuxFrameRateTotal(), QString::fromLatin1(c.current).toInt());
        EXPECT_EQ(messages.Texts(),
                  c.accepted ? QStringList() : QStringList{MessageText(msg::kFrameRateTooHigh, 1033)});
        EXPECT_EQ(QApplication::focusWidget(), focus);
        EXPECT_EQ(Record(), before);
    }
}

// The bad address sits in a box of the Network tab while other tabs are visible. The check must
// accept both tabs and must not store that text, which shows that it does not look at hidden tabs.
TEST_F(CollectTest, PlaybackAndDisplayTabsHaveNothingToCheck) {
    OpenMainForm();
    Box("txtIPAddress")->setText(QStringLiteral("not an address"));
    const SettingsRecord before = Record();
    for (SetupTab tab : {SetupTab::Playback, SetupTab::Display}) {
        ShowTab(tab);
        EXPECT_TRUE(Form().CollectControlValues());
    }
    EXPECT_EQ(Record(), before);
}

// The first refused box stops the check: the boxes before it are stored, it keeps its
// text and gets the focus, the boxes after it are not read.
TEST_F(CollectTest, NetworkTabStopsAtTheFirstRefusedBox) {
    OpenMainForm();
    ShowTab(SetupTab::Network);
    // Listed in the order in which the check reads the boxes. The bad address is eighth of ten, so
    // seven new values should be stored and the mask and gateway after it should not, although
    // both are valid addresses.
    const std::pair<const char*, const char*> typed[] = {
        {"txtDNSServer1", "ddns.example.org"}, {"txtDNSPort1", "81"},    {"txtAdminPassword", "aaaaaa"},
        {"txtPPPOEPort", "82"},                {"txtID", "pppuser"},     {"txtDHCPPort", "83"},
        {"txtNetworkPort", "84"},              {"txtIPAddress", "1.2.3"}, {"txtSubnetMask", "255.0.0.0"},
        {"txtGateway", "10.0.0.1"},
    };
    for (const auto& [box, text] : typed)
        Box(box)->setText(QLatin1String(text));

    platform::MessageInterceptor messages;
    EXPECT_FALSE(Form().CollectControlValues());
    EXPECT_EQ(messages.Texts(), QStringList{MessageText(msg::kNotAnIpAddress, 1033)});
    EXPECT_EQ(QApplication::focusWidget(), Box("txtIPAddress"));
    EXPECT_EQ(Box("txtIPAddress")->text(), QStringLiteral("1.2.3"));

    const ConstPartBytes net = Record().networkNew;
    EXPECT_EQ(ReadText(net, network::kDdnsHost1), "ddns.example.org");
    EXPECT_EQ(ReadPort(net, network::kDdnsPort1), 81u);
    EXPECT_EQ(ReadText(net, network::kAdminPassword), "aaaaaa");
    EXPECT_EQ(ReadPort(net, network::kPppoePort), 82u);
    EXPECT_EQ(ReadText(net, network::kPppoeId), "pppuser");
    EXPECT_EQ(ReadPort(net, network::kDhcpPort), 83u);
    EXPECT_EQ(ReadPort(net, network::kStaticPort), 84u);
    // These three still hold the values the form opened with: the address because it was refused,
    // the mask and gateway because the check never got to them.
    EXPECT_EQ(FieldBytes(net, network::kIpAddress, 4), Bytes({192, 168, 1, 200}));
    EXPECT_EQ(FieldBytes(net, network::kSubnetMask, 4), Bytes({255, 255, 255, 0}));
    EXPECT_EQ(FieldBytes(net, network::kGateway, 4), Bytes({192, 168, 1, 1}));

    Box("txtIPAddress")->setText(QStringLiteral("192.168.1.200"));
}

// Emptied boxes that keep their value show it again (also in hidden sub-frames); emptied
// boxes that clear, clear.
TEST_F(CollectTest, EmptiedBoxesAreRefilledOrCleared) {
    OpenMainForm();
    ShowTab(SetupTab::Network);
    // The first three keep their stored value when emptied and the last one clears, so one passing
    // check exercises both outcomes.
    for (const char* box : {"txtDHCPPort", "txtIPAddress", "txtPassword", "txtDNSServer2"})
        Box(box)->clear();
    const SettingsRecord before = Record();
    EXPECT_TRUE(Form().CollectControlValues());
    EXPECT_EQ(Box("txtDHCPPort")->text(), QStringLiteral("80"));
    EXPECT_EQ(Box("txtIPAddress")->text(), QStringLiteral("192.168.1.200"));
    EXPECT_EQ(Box("txtPassword")->text(), QStringLiteral("324132"));
    EXPECT_EQ(Box("txtDNSServer2")->text(), QString());
    // The expected record is the earlier one with just the second DNS host emptied. Comparing
    // whole records also catches a refilled box that changed its stored value on the way.
    SettingsRecord expected = before;
    WriteText(expected.networkNew, network::kDdnsHost2, "");
    EXPECT_EQ(Record(), expected);

    // The FTP host of the new layout clears, as when the box is left. The FTP password
    // comes back before a command in both layouts, where leaving its box clears it.
    for (const SettingsLayout layout : {SettingsLayout::New, SettingsLayout::Old}) {
        SCOPED_TRACE(layout == SettingsLayout::New ? "new layout" : "old layout");
        if (layout == SettingsLayout::Old)
            Form().Menu_Old_Click();
        ShowTab(SetupTab::Event);
        Box("txtFtpServerIP")->clear();
        Box("txtFtpPassword")->clear();
        // Typing and then leaving stores known values in the current layout's event part. The
        // later refills can only be told from leftovers if these are really in the record, hence
        // the ASSERT on the password.
        Type(Box("txtFtpServerIP"), QStringLiteral("10.0.0.9"));
        Type(Box("txtFtpPassword"), QStringLiteral("secret"));
        Leave(Form());
        ASSERT_EQ(ReadText(Record().Event(), event::kFtpPassword), "secret");
        // The focus has already left these boxes, so clearing them here runs no leave handling and
        // the check is the first to meet the empty text.
        Box("txtFtpServerIP")->clear();
        Box("txtFtpPassword")->clear();
        EXPECT_TRUE(Form().CollectControlValues());
        if (layout == SettingsLayout::New)
            EXPECT_EQ(FieldBytes(Record().eventNew, event::kFtpHostName.offset, 32), Padded("", 32));
        else
            EXPECT_EQ(Box("txtFtpServerIP")->text(), QStringLiteral("10.0.0.9"));
        EXPECT_EQ(ReadText(Record().Event(), event::kFtpPassword), "secret");
        EXPECT_EQ(Box("txtFtpPassword")->text(), QStringLiteral("secret"));

        // The box needs the focus before Leave can count as leaving it. This is the contrast to
        // the check just above: the same empty box now wipes the stored password instead of
        // bringing it back.
        Box("txtFtpPassword")->setFocus(Qt::TabFocusReason);
        Box("txtFtpPassword")->clear();
        Leave(Form());
        EXPECT_EQ(FieldBytes(Record().Event(), event::kFtpPassword.offset, 13), Padded("", 13));
        EXPECT_EQ(Box("txtFtpPassword")->text(), QString());
    }
}

TEST_F(CollectTest, CameraAndSystemTabsStoreUpToTheRefusal) {
    OpenMainForm();
    // Each case pairs a good value in a box read early with a bad one in a box read later on the
    // same tab. The first must reach the record even though the check as a whole fails.
    const struct {
        SetupTab tab;
        const char* first;
        const char* firstText;
        const char* refused;
        const char* refusedText;
        int message;
    } cases[] = {
        {SetupTab::Camera, "txtCameraName", "Porch", "txtPTZID", "300", msg::kNumberOutOfRange},
        {SetupTab::System, "txtDVRName", "Yard DVR", "txtSystemPassword", "12341", msg::kBadSystemPassword},
    };
    for (const auto& c : cases) {
        ShowTab(c.tab);
        Box(c.first)->setText(QLatin1String(c.firstText));
        Box(c.refused)->setText(QLatin1String(c.refusedText));
        platform::MessageInterceptor messages;
        EXPECT_FALSE(Form().CollectControlValues());
        EXPECT_EQ(messages.Texts(), QStringList{MessageText(c.message, 1033)});
        EXPECT_EQ(QApplication::focusWidget(), Box(c.refused));
        // Puts the refused box back to what the record holds, so no bad text is left behind when
        // the next case changes tabs.
        Box(c.refused)->setText(*FieldText(Record(), TextBox(c.refused), 0));
    }
    EXPECT_EQ(ReadText(Record().camera, camera::kName.At(camera::Channel(0))), "Porch");
    // The refused 300 has not replaced the stored 1, and below, the refused 12341 has not replaced
    // 324132, while the names read before them are stored.
    EXPECT_EQ(Record().camera[camera::Ptz(0) + camera::kPtzId], 1);
    EXPECT_EQ(ReadText(Record().system, systemset::kDvrName), "Yard DVR");
    EXPECT_EQ(ReadText(Record().system, systemset::kPassword), "324132");
}

// Save, Read From DVR, Write To DVR and the two layout conversions do nothing further
// when the visible tab refuses a value; with the value put right they go on.
TEST_F(CollectTest, CommandsStopWhenTheCheckRefuses) {
    // The hooks below hold these two locals by reference, so they may run only while this test
    // body does. They stand in for the file dialog and the transfer and record that a command got
    // that far.
    int filesChosen = 0;
    std::vector<TransferDirection> transfers;
    MainForm::Hooks hooks;
    hooks.chooseFile = [&](MainForm&, FileDialogKind) {
        ++filesChosen;
        return QString();  // Cancel
    };
    hooks.transfer = [&](MainForm&, TransferDirection direction) { transfers.push_back(direction); };
    MainForm& form = OpenMainForm(VideoType::Ntsc, hooks);
    ShowTab(SetupTab::System);
    Box("txtSystemPassword")->setText(QStringLiteral("123"));
    // Taken after the bad password is typed: setting the text of a box does not store it, so the
    // record still has the old password here.
    const SettingsRecord before = Record();
    const QString title = form.windowTitle();

    const struct {
        const char* menu;
    } commands[] = {{"Menu_Save"}, {"Menu_UpLoad"}, {"Menu_DownLoad"}, {"Menu_Old"}, {"Menu_New"}};
    for (const auto& command : commands) {
        platform::MessageInterceptor messages;
        form.MenuItem(QLatin1String(command.menu))->trigger();
        EXPECT_EQ(messages.Texts(), QStringList{MessageText(msg::kBadSystemPassword, 1033)}) << command.menu;
    }
    EXPECT_EQ(filesChosen, 0);
    EXPECT_TRUE(transfers.empty());
    EXPECT_EQ(Record(), before);
    EXPECT_EQ(form.windowTitle(), title);
    // Qt changes the mark of a checkable action when it is triggered, whatever the handler then
    // decides. After the refused commands the marks must still match the layout, which has not
    // changed.
    EXPECT_TRUE(form.MenuItem(QStringLiteral("Menu_New"))->isChecked());
    EXPECT_FALSE(form.MenuItem(QStringLiteral("Menu_Old"))->isChecked());

    // A valid password lets the same five commands through. Save gets as far as asking for a file
    // and ends there, because the hook answers with an empty name.
    Box("txtSystemPassword")->setText(QStringLiteral("111222"));
    for (const auto& command : commands)
        form.MenuItem(QLatin1String(command.menu))->trigger();
    EXPECT_EQ(filesChosen, 1);
    // Menu_UpLoad reads from the DVR and Menu_DownLoad writes to it, so the directions are named
    // from the DVR's side. The list also shows that each ran once and in order.
    EXPECT_EQ(transfers, (std::vector{TransferDirection::ReadFromDvr, TransferDirection::WriteToDvr}));
    EXPECT_TRUE(form.MenuItem(QStringLiteral("Menu_New"))->isChecked());
    EXPECT_EQ(ReadText(Record().system, systemset::kPassword), "111222");
}

// Without a language library the messages still speak: the built-in English texts.
TEST_F(CollectTest, MessagesWithoutALanguageLibraryAreInEnglish) {
    // Set up by hand instead of through OpenMainForm, because the language fields have to be
    // changed in the session before the form is built on it.
    session_ = MakeSession();
    session_.program.languageId = 2057;
    session_.program.languageLibraryLoaded = false;
    form_ = std::make_unique<MainForm>(session_);
    ShowTab(SetupTab::Record);
    // Two channels at the top item give 60 in NTSC or 50 in PAL, above the resolution 0 limit in
    // either standard.
    SetFrameRates(0, {8, 8, 0, 0});
    platform::MessageInterceptor messages;
    EXPECT_FALSE(Form().CollectControlValues());
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("The total frame rate of the channels is above the maximum.")});
}

// Runs Open and Save against real files in temporary folders, with the file dialog replaced by a
// fixed answer.
class SettingsFileCommandTest : public EditorTest {
protected:
    MainForm& OpenWithFile(const std::filesystem::path& file, VideoType video = VideoType::Ntsc) {
        MainForm::Hooks hooks;
        // The path is captured by value because the hook outlives this call, and a caller may pass
        // a temporary that is gone by the time the command runs. The same path answers for opening
        // and for saving.
        hooks.chooseFile = [file](MainForm&, FileDialogKind) { return QString::fromStdString(file.string()); };
        return OpenMainForm(video, hooks);
    }
};

TEST_F(SettingsFileCommandTest, SaveWritesTheFileAndSaysSo) {
    const std::filesystem::path file = testing_support::MakeTempDir("save") / "front.kvf";
    MainForm& form = OpenWithFile(file);
    platform::MessageInterceptor messages;
    form.Menu_Save_Click();
    // An ASSERT, since the next lines index the first request and would read past an empty list if
    // no message had come.
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].text, MessageText(msg::kFileSaved, 1033));
    EXPECT_EQ(messages.Requests()[0].title, MessageText(msg::kFileSavedTitle, 1033));
    LoadedSettings loaded;
    // Reads the file back through the program's own reader, so the test covers content as well as
    // the message. The size then confirms that the form's new layout was the one written.
    ASSERT_EQ(ReadSettingsFile(file, loaded), SettingsFileError::None);
    EXPECT_EQ(loaded.parts.networkNew, Record().networkNew);
    EXPECT_EQ(std::filesystem::file_size(file), kSettingsFileSizeNew);
}

TEST_F(SettingsFileCommandTest, SaveIntoAMissingFolderIsReported) {
    // The folder "no" is not created beforehand. Save has to report the failure rather than create
    // the folder or claim success.
    MainForm& form = OpenWithFile(testing_support::MakeTempDir("gone") / "no" / "such.kvf");
    platform::MessageInterceptor messages;
    form.Menu_Save_Click();
    EXPECT_EQ(messages.Texts(), QStringList{MessageText(msg::kFileNotSaved, 1033)});
}

// A PAL file of the old layout opened in a run started with NTSC: layout, title, the
// frame-rate items and the limit all follow the file.
TEST_F(SettingsFileCommandTest, OpenSwitchesToTheFilesLayoutAndVideoStandard) {
    const std::filesystem::path file = testing_support::MakeTempDir("open") / "pal_old.kvf";
    SettingsRecord saved;
    saved.layout = SettingsLayout::Old;
    SetAllDefaults(saved, FactoryDefaults{"111111", {10, 0, 0, 1}, {10, 0, 0, 2}});
    WriteText(saved.system, systemset::kDvrName, "Warehouse");
    saved.system[systemset::kOsdLanguage] = 0x22;
    // Two channels at position 7 make 12.5 + 12.5 = 25, exactly the PAL limit. Read with the NTSC
    // items, the same bytes would mean 15 + 15 = 30, so the label tells which set is in use.
    saved.record[record::MuxChannel(0) + record::FrameRate(0)] = 7;  // "12": 12.5 fps
    saved.record[record::MuxChannel(1) + record::FrameRate(0)] = 7;
    // The other two channels are set to none, so the total does not depend on the defaults filled
    // in above.
    saved.record[record::MuxChannel(2) + record::FrameRate(0)] = 0;
    saved.record[record::MuxChannel(3) + record::FrameRate(0)] = 0;
    // The video standard is passed beside the record, and the form must take it from the file when
    // opening it.
    ASSERT_EQ(WriteSettingsFile(file, saved, VideoType::Pal), SettingsFileError::None);

    MainForm& form = OpenWithFile(file);
    // A copy made before loading. An old-layout file brings no event part for the new layout, so
    // the one in memory has to survive the load.
    const auto eventNew = Record().eventNew;
    form.Menu_Open_Click();

    EXPECT_EQ(Record().layout, SettingsLayout::Old);
    EXPECT_EQ(Record().system, saved.system);
    EXPECT_EQ(Record().networkOld, saved.networkOld);
    EXPECT_EQ(Record().eventNew, eventNew);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Kovant(Old Version) - 4CH DVR(PAL)"));
    EXPECT_TRUE(form.MenuItem(QStringLiteral("Menu_Old"))->isChecked());
    // The flag marks a load under way and must be down again once the command returns.
    EXPECT_FALSE(session_.program.fileLoadInProgress);
    EXPECT_EQ(List("Combo_Mux_FPS")->itemText(8), QStringLiteral("25"));
    EXPECT_EQ(List("Combo_FrameRate")->itemText(7), QStringLiteral("12"));
    EXPECT_EQ(List("Combo_Mux_FPS")->currentText(), QStringLiteral("12"));
    EXPECT_EQ(Form().findChild<QLabel*>(QStringLiteral("Current"))->text(), QStringLiteral("25"));
    EXPECT_EQ(Form().findChild<QLabel*>(QStringLiteral("Max"))->text(), QStringLiteral("25"));
    EXPECT_EQ(Box("txtDVRName")->text(), QStringLiteral("Warehouse"));
    EXPECT_EQ(List("Combo_Language")->currentText(), QStringLiteral("JAPANESE"));
    Form().Menu_Click(static_cast<int>(SetupTab::Record));
    EXPECT_EQ(Options("Resolution")->Button(0)->text(), QStringLiteral("720 x 576"));
    EXPECT_TRUE(Form().CollectControlValues());  // 25 at PAL's limit of 25
}

TEST_F(SettingsFileCommandTest, OpeningAFileThatIsNoSettingsFileChangesNothing) {
    // The name has the usual ending but the content is plain text, so the refusal has to come from
    // what is in the file.
    const std::filesystem::path file = testing_support::MakeTempDir("bad") / "notes.kvf";
    std::ofstream(file) << "not a settings file";
    MainForm& form = OpenWithFile(file);
    const SettingsRecord before = Record();
    platform::MessageInterceptor messages;
    form.Menu_Open_Click();
    EXPECT_EQ(messages.Texts(), QStringList{MessageText(msg::kFileNotSettings, 1033)});
    EXPECT_EQ(Record(), before);
    // Layout and video standard both show in the title, so an unchanged title means that neither
    // was switched before the file was turned down.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Kovant(New Version) - 4CH DVR(NTSC)"));
}

}  // namespace
}  // namespace editor_test
