// The window in the old and the new layout, and the tab switch.
#include "tests/setup/editor/editor_fixture.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace editor_test {
namespace {

using namespace setup;

// Puts an open main window through its two layouts and its tabs, reads the widgets back and
// compares them with literal values. State() gathers what a layout switch may change into one
// WindowState, so a test can compare the window with one expected value or with a snapshot taken
// earlier. Where the outcome depends on the settings, a test writes the bytes through Record()
// first and then calls a layout operation or Menu_Click, because those calls bring the window in
// line with the record. Positions and sizes are compared in twips, as TwipsGeometry gives them.
class LayoutTest : public EditorTest {
protected:
    // What the layout decides in the window, to compare before and after a switch.
    struct WindowState {
        QString title;
        bool oldChecked, newChecked;
        int ptzItems, languageItems;
        QString ptzShown, languageShown;
        int serverLimit;
        QRect networkFrame;
        QString subFrame;
        int subFrameTop;
        bool dnsRowShown;
        // The defaulted comparison takes in a new member by itself, but the expected values in the
        // tests are filled by position, so a member added or moved here has to be added or moved
        // there too.
        bool operator==(const WindowState&) const = default;
    };

    WindowState State() {
        WindowState state;
        state.title = Form().windowTitle();
        state.oldChecked = Form().MenuItem(QStringLiteral("Menu_Old"))->isChecked();
        state.newChecked = Form().MenuItem(QStringLiteral("Menu_New"))->isChecked();
        state.ptzItems = List("Combo_PTZModelNo")->count();
        state.languageItems = List("Combo_Language")->count();
        state.ptzShown = List("Combo_PTZModelNo")->currentText();
        state.languageShown = List("Combo_Language")->currentText();
        // This one box stands for the server boxes in the snapshot; the test of the old layout
        // checks the other three by name.
        state.serverLimit = Box("txtFtpServerIP")->InputLimit();
        QGroupBox* network = Form().SetupFrame(SetupTab::Network);
        state.networkFrame = TwipsGeometry(network);
        // isVisibleTo(network) tells whether the frame would show if the Network frame did, so the
        // answer holds while another tab is in front. Were two sub-frames shown at once, the later
        // name in the list would be kept.
        for (const char* name : {"StaticIP", "DHCP", "PPPoE"}) {
            auto* frame = network->findChild<QGroupBox*>(QLatin1String(name));
            if (frame->isVisibleTo(network)) {
                state.subFrame = QLatin1String(name);
                state.subFrameTop = TwipsGeometry(frame).top();
            }
        }
        // True only when both the box and its label show, so a row with just one of them hidden
        // counts as hidden.
        state.dnsRowShown = Box("txtDNSAddress")->isVisibleTo(network) &&
                            FindIndexed<QLabel>(network, QStringLiteral("Label5"), 21)->isVisibleTo(network);
        return state;
    }
};

TEST_F(LayoutTest, EachLayoutHasItsTitleListsBoxLengthsAndNetworkFrame) {
    MainForm& form = OpenMainForm();
    // The frame is centred with halves rounded down: x = 2280 + (10290 - 9900) / 2 = 2475 and y =
    // 90 + (6900 - 6495) / 2 = 90 + 202 = 292.
    const WindowState newLayout{QStringLiteral("Kovant(New Version) - 4CH DVR(NTSC)"),
                                false, true, 11, 6, QStringLiteral("NONE"), QStringLiteral("ENGLISH"), 31,
                                // centred on the frame area (2280, 90, 10290, 6900)
                                QRect(2475, 292, 9900, 6495), QStringLiteral("StaticIP"), 4320, true};
    EXPECT_EQ(State(), newLayout);
    // Index 10 is the last of the 11 models and index 5 below the last of the 6 languages, so the
    // ends of the longer lists are checked as well as their counts.
    EXPECT_EQ(List("Combo_PTZModelNo")->itemText(10), QStringLiteral("TQR50-K4"));
    EXPECT_EQ(List("Combo_Language")->itemText(5), QStringLiteral("FRENCH"));

    form.Menu_Old_Click();
    // The lower frame moves down: y = 90 + (6900 - 6015) / 2 = 90 + 442 = 532. A limit of 15
    // characters just holds the longest dotted address, four groups of three digits and three
    // dots.
    const WindowState oldLayout{QStringLiteral("Kovant(Old Version) - 4CH DVR(NTSC)"),
                                true, false, 6, 4, QStringLiteral("NONE"), QStringLiteral("ENGLISH"), 15,
                                QRect(2475, 532, 9900, 6015), QStringLiteral("StaticIP"), 3840, false};
    EXPECT_EQ(State(), oldLayout);
    EXPECT_EQ(List("Combo_PTZModelNo")->itemText(5), QStringLiteral("SUNGJIN"));
    EXPECT_EQ(List("Combo_Language")->itemText(3), QStringLiteral("SPANISH"));
    for (const char* box : {"txtDNSServer1", "txtDNSServer2", "txtFtpServerIP", "txtSMTPServerIP"})
        EXPECT_EQ(Box(box)->InputLimit(), 15) << box;
    // The server boxes take the keys of a dotted address now.
    form.Menu_Click(static_cast<int>(SetupTab::Network));
    // The keys "n" and "s" are refused and the digits and dots get through, so "ns1.10.0.0.1"
    // leaves "1.10.0.0.1".
    Type(Box("txtDNSServer1"), QStringLiteral("ns1.10.0.0.1"));
    EXPECT_EQ(Box("txtDNSServer1")->text(), QStringLiteral("1.10.0.0.1"));
    // The typed text has five groups; a proper four-part address replaces it before the layout is
    // switched back.
    Box("txtDNSServer1")->setText(QStringLiteral("10.0.0.1"));

    form.Menu_New_Click();
    EXPECT_EQ(State(), newLayout);
    Leave(form);
    // The same kind of name typed in the old layout lost its letters; here it stays whole, which
    // shows that the switch back lifted the key filter too.
    Type(Box("txtDNSServer1"), QStringLiteral("ns1.example.com"));
    EXPECT_EQ(Box("txtDNSServer1")->text(), QStringLiteral("ns1.example.com"));
    Leave(form);
}

// Choosing the layout in use: no question of converting, nothing changes.
TEST_F(LayoutTest, SwitchingToTheLayoutInUseChangesNothing) {
    MainForm& form = OpenMainForm();
    // The window opens in the new layout, so "Menu_New" is tried first. For "Menu_Old" the real
    // switch comes before the snapshots, which leaves only the repeated choice between them and
    // the comparison.
    for (const char* item : {"Menu_New", "Menu_Old"}) {
        if (std::string(item) == "Menu_Old")
            form.Menu_Old_Click();
        const SettingsRecord record = Record();
        const WindowState state = State();
        form.MenuItem(QLatin1String(item))->trigger();
        EXPECT_EQ(Record(), record) << item;
        EXPECT_EQ(State(), state) << item;
    }
}

// The layout operations alone leave the two layout lists unselected until the record is
// shown; the sub-frame follows the network type of the layout being set.
TEST_F(LayoutTest, LayoutOperationsPlaceTheSubFrameOfTheNetworkType) {
    MainForm& form = OpenMainForm();
    // Types 0 and 1 have their own sub-frames and any other value tried here, 2, 7 or 9, gets
    // PPPoE. The DNS row needs the new layout and a type other than 1.
    const struct {
        SettingsLayout layout;
        int type;
        const char* subFrame;
        bool dnsRow;
    } cases[] = {
        {SettingsLayout::New, 0, "StaticIP", true}, {SettingsLayout::New, 1, "DHCP", false},
        {SettingsLayout::New, 2, "PPPoE", true},    {SettingsLayout::New, 7, "PPPoE", true},
        {SettingsLayout::Old, 0, "StaticIP", false}, {SettingsLayout::Old, 1, "DHCP", false},
        {SettingsLayout::Old, 9, "PPPoE", false},
    };
    for (const auto& c : cases) {
        const bool isNew = c.layout == SettingsLayout::New;
        SCOPED_TRACE(std::string(isNew ? "new " : "old ") + std::to_string(c.type));
        // The type goes into the Network part of the layout about to be set, and before the call
        // that reads it. One window serves the whole table, so each case also starts from what the
        // previous one left.
        Record().Part(PartId::Network, c.layout)[network::kType] = static_cast<std::uint8_t>(c.type);
        if (isNew)
            form.NewVersionSetting();
        else
            form.OldVersionSetting();
        const WindowState state = State();
        EXPECT_EQ(state.subFrame, QLatin1String(c.subFrame));
        EXPECT_EQ(state.subFrameTop, isNew ? 4320 : 3840);
        EXPECT_EQ(state.dnsRowShown, c.dnsRow);
        // Together the two checks demand that exactly one of the layout items is ticked.
        EXPECT_EQ(state.newChecked, isNew);
        EXPECT_NE(state.oldChecked, isNew);
        // -1 is Qt's index for a list with no selection.
        EXPECT_EQ(List("Combo_PTZModelNo")->currentIndex(), -1);
        EXPECT_EQ(List("Combo_Language")->currentIndex(), -1);
    }
}

TEST_F(LayoutTest, TitleNamesTheVideoStandard) {
    MainForm& form = OpenMainForm(VideoType::Pal);
    form.OldVersionSetting();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Kovant(Old Version) - 4CH DVR(PAL)"));
}

TEST_F(LayoutTest, TabButtonsShowOneFrameAndHighlightTheirButton) {
    MainForm& form = OpenMainForm();
    // The highlight is read from the button's palette, so a button counts as highlighted only with
    // exactly this colour.
    const auto highlighted = [&](int i) {
        return FindIndexed<QPushButton>(&form, QStringLiteral("Menu"), i)->palette().color(QPalette::Button) ==
               QColor(255, 224, 192);
    };
    for (int tab = 0; tab < kSetupTabCount; ++tab) {
        FindIndexed<QPushButton>(&form, QStringLiteral("Menu"), tab)->click();
        EXPECT_EQ(form.VisibleTab(), tab);
        // The buttons run from 0 to 7, one more than the tabs with a frame, so the last button is
        // checked for a stray highlight too.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(highlighted(i), i == tab) << tab << " " << i;
        const QRect frame = TwipsGeometry(form.SetupFrame(static_cast<SetupTab>(tab)));
        // QRect::center() rounds down, which hides the half twip lost in centring: the frame area
        // gives (7424, 3539), and so does a Network frame at (2475, 292) sized 9900 by 6495.
        EXPECT_EQ(frame.center(), QRect(2280, 90, 10290, 6900).center()) << tab;
    }
    // Index 7 and any index out of range only move the highlight.
    form.Menu_Click(7);
    EXPECT_EQ(form.VisibleTab(), static_cast<int>(SetupTab::System));
    EXPECT_TRUE(highlighted(7));
    EXPECT_FALSE(highlighted(6));
    // No button has index -1, so the old highlight goes and no new one appears, while the frame in
    // front stays.
    form.Menu_Click(-1);
    EXPECT_EQ(form.VisibleTab(), static_cast<int>(SetupTab::System));
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(highlighted(i));
    EXPECT_EQ(TwipsGeometry(form.SetupFrame(SetupTab::Record)).height(), MainForm::kRecordSetupHeight);
}

// Where each tab puts the focus, following the record type and the display flag.
TEST_F(LayoutTest, TabsPutTheFocusWhereTheRecordSays) {
    MainForm& form = OpenMainForm();
    // Visits the tab and returns the widget that then has the focus, or null when no widget of the
    // application has it.
    const auto focusAfter = [&](SetupTab tab) {
        form.Menu_Click(static_cast<int>(tab));
        return QApplication::focusWidget();
    };
    EXPECT_EQ(focusAfter(SetupTab::Record), Options("RecordType")->Button(0));
    EXPECT_EQ(focusAfter(SetupTab::Event), List("Combo_MotionChannel"));
    EXPECT_TRUE(List("Combo_MotionChannel")->isVisibleTo(&form));
    EXPECT_EQ(focusAfter(SetupTab::Playback), List("Combo_Playback_Channel"));
    EXPECT_EQ(focusAfter(SetupTab::Display), Options("Display_CameraName")->Button(1));
    EXPECT_EQ(focusAfter(SetupTab::Network), Box("txtDNSServer1"));
    EXPECT_EQ(focusAfter(SetupTab::System), Box("txtDVRName"));

    // The bytes are changed behind the window's back; the next visit to a tab has to read them
    // again. In both option groups the button focused is the one whose index equals the stored
    // value.
    Record().record[record::kRecordType] = 1;
    Record().display[display::kCameraName] = 0;
    EXPECT_EQ(focusAfter(SetupTab::Record), Options("RecordType")->Button(1));
    // With record type 1 the channel list is hidden, so the focus goes to the detection button
    // instead.
    EXPECT_EQ(focusAfter(SetupTab::Event), form.findChild<QPushButton*>(QStringLiteral("cmdDetectionSetting")));
    EXPECT_FALSE(List("Combo_MotionChannel")->isVisibleTo(&form));
    EXPECT_FALSE(FindIndexed<QLabel>(&form, QStringLiteral("Label2"), 0)->isVisibleTo(&form));
    EXPECT_EQ(focusAfter(SetupTab::Display), Options("Display_CameraName")->Button(0));
    // Going back to type 0 shows that a visit can bring the list back as well as hide it.
    Record().record[record::kRecordType] = 0;
    focusAfter(SetupTab::Event);
    EXPECT_TRUE(List("Combo_MotionChannel")->isVisibleTo(&form));
}

// The resolution captions follow the video standard at each visit of the Record tab; the
// Network frame's height follows the layout.
TEST_F(LayoutTest, RecordAndNetworkTabsFollowVideoStandardAndLayout) {
    MainForm& form = OpenMainForm();
    form.Menu_Click(static_cast<int>(SetupTab::Record));
    EXPECT_EQ(Options("Resolution")->Button(0)->text(), QStringLiteral("720 x 480"));
    EXPECT_EQ(Options("Resolution")->Button(1)->text(), QStringLiteral("360 x 240"));
    // The captions are checked only after the Record tab is visited again. Button 1 is half of
    // button 0 in both directions: 720 x 576 gives 360 x 288.
    form.ApplyVideoType(VideoType::Pal);
    form.Menu_Click(static_cast<int>(SetupTab::Record));
    EXPECT_EQ(Options("Resolution")->Button(0)->text(), QStringLiteral("720 x 576"));
    EXPECT_EQ(Options("Resolution")->Button(1)->text(), QStringLiteral("360 x 288"));

    form.Menu_Click(static_cast<int>(SetupTab::Network));
    EXPECT_EQ(TwipsGeometry(form.SetupFrame(SetupTab::Network)).height(), MainForm::kNetworkHeightNew);
    // Only the record's field changes and no layout operation runs, so the new height can come
    // only from the visit to the tab.
    Record().layout = SettingsLayout::Old;  // as a read from the DVR may set it
    form.Menu_Click(static_cast<int>(SetupTab::Network));
    EXPECT_EQ(TwipsGeometry(form.SetupFrame(SetupTab::Network)).height(), MainForm::kNetworkHeightOld);
    // Brings the record back in step with the window, which was never switched to the old layout.
    Record().layout = SettingsLayout::New;
}

}  // namespace
}  // namespace editor_test
