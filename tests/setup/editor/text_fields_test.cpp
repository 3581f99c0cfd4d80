// The 25 text boxes: what typing, pasting and emptying put into the record, what is
// refused with which message, and where the focus goes.
#include "tests/setup/editor/editor_fixture.h"

#include "setup/editor/form_language.h"
#include "setup/editor/text_fields.h"
#include "setup/link/message_ids.h"

#include "platform/message_box.h"

#include <QApplication>
#include <QGroupBox>
#include <QTest>

namespace editor_test {
namespace {

using namespace setup;

// Feeds tables of inputs through real focus and key events into an open main form and compares the
// box, the record's bytes, the message and the focus with what is expected. A case names a box and
// an input; Run shows the box's tab, enters the input and leaves the box, which is the moment the
// form checks and stores it. The cases of a table share one form and one record, so their order
// matters: an emptied box may fall back to what an earlier case stored. The last tests cover
// channels, masking, full fields and the focus itself without a table.
enum class How { Type, Paste, Empty };

struct BoxCase {
    const char* box;
    How how;
    const char* input;
    const char* shown;   // the box's text afterwards
    int message;         // 0: accepted
    // Because "" means unchanged, a field expected to be cleared has to be given as its full run
    // of NULs, such as Padded("", 13).
    std::string stored;  // the field's bytes afterwards; empty: unchanged
};

std::string Describe(const BoxCase& c) {
    const char* how = c.how == How::Type ? "typed" : c.how == How::Paste ? "pasted" : "emptied";
    return std::string(c.box) + " " + how + " \"" + c.input + "\"";
}

class TextFieldsTest : public EditorTest {
protected:
    // Where a box's value lies in the record. The part refers to the record's own bytes, not to a
    // copy: Run fetches it once and reads through it both before and after the input.
    struct Field {
        PartBytes part;
        std::size_t offset;
        std::size_t width;
    };

    // Follows the layout in use, as the same box can map to a different field in the old and the
    // new one. For a camera box the channel's stride is added once per channel, so channel 0 is
    // the plain offset.
    Field FieldOf(const char* name, int channel = 0) {
        const TextBoxSpec& spec = TextBox(name);
        const BoxField& field = spec.In(Record().layout);
        // Addresses and ports take four bytes and a PTZ address one, whatever width the table
        // gives; the other rules use the table's width.
        const std::size_t width = field.rule == CommitRule::Ip || field.rule == CommitRule::Port ? 4
                                  : field.rule == CommitRule::PtzAddress                        ? 1
                                                                                                : field.width;
        return {Record().Part(field.part), field.offset + spec.channelStride * channel, width};
    }

    // A widget on a hidden tab cannot take the keyboard focus, and without focus there is no
    // leaving and so no check. The tab is found by asking which frame contains the box.
    void ShowTabOf(QWidget* box) {
        for (int tab = 0; tab < kSetupTabCount; ++tab) {
            if (Form().SetupFrame(static_cast<SetupTab>(tab))->isAncestorOf(box))
                Form().Menu_Click(tab);
        }
    }

    void Run(const BoxCase& c) {
        SCOPED_TRACE(Describe(c));
        SetupTextBox* box = Box(c.box);
        ShowTabOf(box);
        const Field field = FieldOf(c.box);
        // A copy of the bytes, taken before any input, for the cases that must leave the field
        // alone.
        const std::string before = FieldBytes(field.part, field.offset, field.width);

        platform::MessageInterceptor messages;
        switch (c.how) {
        case How::Type: Type(box, QString::fromUtf8(c.input)); break;
        case How::Paste: Paste(box, QString::fromUtf8(c.input)); break;
        case How::Empty:
            // Arriving by Tab selects the whole text of a line edit, so the single Backspace below
            // empties it.
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClick(box, Qt::Key_Backspace);
            break;
        }
        // Moving the focus away triggers the check; until then the record is not expected to
        // change.
        Leave(Form());

        EXPECT_EQ(box->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(FieldBytes(field.part, field.offset, field.width), c.stored.empty() ? before : c.stored);
        if (c.message == 0) {
            EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
            EXPECT_NE(QApplication::focusWidget(), box);
        } else {
            // An accepted input is silent and lets the focus go. A refused one gives exactly one
            // message and gets the focus back with the text still in the box.
            ASSERT_EQ(messages.Requests().size(), 1u);
            EXPECT_EQ(messages.Requests()[0].text, MessageText(c.message, 1033));
            EXPECT_EQ(messages.Requests()[0].title, QStringLiteral("Kovant"));
            EXPECT_EQ(QApplication::focusWidget(), box);
            // Put the stored value back so that the next case starts from a valid box.
            box->setText(*FieldText(Record(), TextBox(c.box), 0));
            Leave(Form());
        }
    }
};

TEST_F(TextFieldsTest, TextBoxesStoreWhatTheyAdmitPaddedWithNuls) {
    OpenMainForm();
    // The limit is one less than the field, so a NUL always follows typed text: 12 characters in
    // 13 bytes, 20 in 21. Typed keys outside the allowed set are dropped one by one, so
    // "Lobby!*Cam" becomes "LobbyCam". Emptying names, user IDs and the user password brings the
    // stored value back, while the FTP and mail passwords and the server names may be blank.
    const BoxCase cases[] = {
        {"txtCameraName", How::Type, "Gate 2", "Gate 2", 0, Padded("Gate 2", 13)},
        {"txtCameraName", How::Type, "Lobby!*Cam", "LobbyCam", 0, Padded("LobbyCam", 13)},
        {"txtCameraName", How::Type, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL", 0, Padded("ABCDEFGHIJKL", 13)},
        // A paste passes no key filter, only the limit and the one-byte characters.
        {"txtCameraName", How::Paste, "Yard<1>", "Yard<1>", 0, Padded("Yard<1>", 13)},
        {"txtCameraName", How::Paste, "Café 7", "Caf 7", 0, Padded("Caf 7", 13)},
        {"txtCameraName", How::Paste, "0123456789ABCDEF", "0123456789AB", 0, Padded("0123456789AB", 13)},
        {"txtCameraName", How::Empty, "", "0123456789AB", 0, ""},
        {"txtFtpID", How::Empty, "", "anonymous", 0, ""},
        {"txtFtpPassword", How::Type, "secret", "secret", 0, Padded("secret", 13)},
        {"txtFtpPassword", How::Empty, "", "", 0, Padded("", 13)},
        {"txtAuthenticationPassword", How::Type, "mail12", "mail12", 0, Padded("mail12", 13)},
        {"txtAuthenticationPassword", How::Empty, "", "", 0, Padded("", 13)},
        {"txtTargetPath", How::Type, "/dvr/cam_1/events/2024", "/dvr/cam_1/events/20", 0,
         Padded("/dvr/cam_1/events/20", 21)},
        {"txtID", How::Empty, "", "dvr", 0, ""},
        {"txtPassword", How::Type, "ppp123", "ppp123", 0, Padded("ppp123", 13)},
        {"txtAdminPassword", How::Type, "abcdefgh", "abcdef", 0, Padded("abcdef", 7)},
        {"txtUserPassword", How::Empty, "", "324132", 0, ""},
        {"txtDVRName", How::Type, "Front Door DVR", "Front Door D", 0, Padded("Front Door D", 13)},
        {"txtDVRName", How::Type, "abc", "abc", 0, Padded("abc", 13)},
        {"txtDVRName", How::Empty, "", "abc", 0, ""},
        // Host names of the new layout; emptied, the field is cleared.
        {"txtDNSServer1", How::Type, "ddns.example.net", "ddns.example.net", 0, Padded("ddns.example.net", 32)},
        {"txtDNSServer1", How::Empty, "", "", 0, Padded("", 32)},
        {"txtFtpServerIP", How::Type, "ftp.example.com", "ftp.example.com", 0, Padded("ftp.example.com", 32)},
        {"txtSMTPServerIP", How::Empty, "", "", 0, Padded("", 32)},
    };
    for (const BoxCase& c : cases)
        Run(c);
}

TEST_F(TextFieldsTest, AddressBoxesTakeDottedIpv4Only) {
    OpenMainForm();
    const BoxCase cases[] = {
        {"txtIPAddress", How::Type, "10.1.2.3", "10.1.2.3", 0, Bytes({10, 1, 2, 3})},
        {"txtIPAddress", How::Type, "10.1.2.x9", "10.1.2.9", 0, Bytes({10, 1, 2, 9})},
        {"txtIPAddress", How::Type, "01.002.3.4", "01.002.3.4", 0, Bytes({1, 2, 3, 4})},
        {"txtSubnetMask", How::Type, "192.168.1", "192.168.1", msg::kNotAnIpAddress, ""},
        {"txtGateway", How::Type, "256.1.1.1", "256.1.1.1", msg::kNotAnIpAddress, ""},
        {"txtGateway", How::Paste, "10.0.0.1 ", "10.0.0.1 ", msg::kNotAnIpAddress, ""},
        {"txtGateway", How::Paste, "10.0.0.254", "10.0.0.254", 0, Bytes({10, 0, 0, 254})},
        {"txtSubnetMask", How::Empty, "", "255.255.255.0", 0, ""},
        {"txtDNSAddress", How::Type, "8.8.4.4", "8.8.4.4", 0, Bytes({8, 8, 4, 4})},
        {"txtDNSAddress", How::Empty, "", "8.8.4.4", 0, ""},
    };
    for (const BoxCase& c : cases)
        Run(c);
}

TEST_F(TextFieldsTest, PortAndPtzBoxesTakePlainNumbersInRange) {
    OpenMainForm();
    // Ports are stored in four bytes, highest first: 9999 is 0x270F, hence 0, 0, 0x27, 0x0F.
    // Typing stops at four digits, so "12345" becomes 1234, or 0x04D2. The PTZ address has one
    // byte, so 255 is the last value accepted and 256 is refused.
    const BoxCase cases[] = {
        {"txtNetworkPort", How::Type, "9999", "9999", 0, Bytes({0, 0, 0x27, 0x0F})},
        {"txtDHCPPort", How::Type, "0", "0", 0, Bytes({0, 0, 0, 0})},
        {"txtPPPOEPort", How::Type, "0080", "0080", 0, Bytes({0, 0, 0, 0x50})},
        {"txtDNSPort1", How::Type, "12345", "1234", 0, Bytes({0, 0, 0x04, 0xD2})},
        {"txtDNSPort1", How::Type, "8o8", "88", 0, Bytes({0, 0, 0, 88})},
        {"txtDNSPort2", How::Paste, "80a", "80a", msg::kNumberOutOfRange, ""},
        {"txtDNSPort2", How::Paste, "8.5", "8.5", msg::kNumberOutOfRange, ""},
        {"txtDNSPort2", How::Paste, "-1", "-1", msg::kNumberOutOfRange, ""},
        {"txtDNSPort2", How::Empty, "", "7100", 0, ""},
        {"txtPTZID", How::Empty, "", "1", 0, ""},
        {"txtPTZID", How::Type, "255", "255", 0, Bytes({255})},
        {"txtPTZID", How::Type, "256", "256", msg::kNumberOutOfRange, ""},
    };
    for (const BoxCase& c : cases)
        Run(c);
}

TEST_F(TextFieldsTest, SystemPasswordIsSixKeysOneToFour) {
    OpenMainForm();
    // The key 5 is dropped while typing, so "125413" arrives as the five keys "12413" and fails on
    // its length. Unlike the other password boxes, this one refuses to be empty instead of
    // restoring or clearing.
    const BoxCase cases[] = {
        {"txtSystemPassword", How::Type, "123412", "123412", 0, Padded("123412", 7)},
        {"txtSystemPassword", How::Type, "12341", "12341", msg::kBadSystemPassword, ""},
        {"txtSystemPassword", How::Type, "125413", "12413", msg::kBadSystemPassword, ""},
        // A paste could hold keys the DVR's keypad does not have.
        {"txtSystemPassword", How::Paste, "abcdef", "abcdef", msg::kBadSystemPassword, ""},
        {"txtSystemPassword", How::Empty, "", "", msg::kBadSystemPassword, ""},
    };
    for (const BoxCase& c : cases)
        Run(c);
}

// In the old layout the server boxes take dotted addresses into the IPv4 fields; the new
// layout's copies are never touched.
TEST_F(TextFieldsTest, OldLayoutServerBoxesTakeAddresses) {
    OpenMainForm();
    Form().Menu_Old_Click();
    // Taken after the switch of layout, so that the comparison at the end covers just the edits
    // made in the old one.
    const auto networkNew = Record().networkNew;
    const auto eventNew = Record().eventNew;
    EXPECT_EQ(Box("txtDNSServer1")->InputLimit(), 15);
    const BoxCase cases[] = {
        {"txtDNSServer1", How::Type, "10.0.0.9", "10.0.0.9", 0, Bytes({10, 0, 0, 9})},
        {"txtDNSServer1", How::Type, "dvr1.2.3.4", "1.2.3.4", 0, Bytes({1, 2, 3, 4})},
        {"txtDNSServer1", How::Empty, "", "1.2.3.4", 0, ""},
        {"txtFtpServerIP", How::Type, "300.1.1.1", "300.1.1.1", msg::kNotAnIpAddress, ""},
        {"txtSMTPServerIP", How::Type, "10.9.8.7", "10.9.8.7", 0, Bytes({10, 9, 8, 7})},
        {"txtFtpPassword", How::Type, "old", "old", 0, Padded("old", 13)},
    };
    for (const BoxCase& c : cases)
        Run(c);
    EXPECT_EQ(Record().networkNew, networkNew);
    EXPECT_EQ(Record().eventNew, eventNew);
}

// The camera boxes edit the channel selected when they lose the focus, also when the
// focus goes to the channel list itself.
TEST_F(TextFieldsTest, CameraBoxesEditTheSelectedChannel) {
    OpenMainForm();
    QComboBox* channel = List("Combo_CameraSetup_Channel");
    channel->setCurrentIndex(2);
    Type(Box("txtCameraName"), QStringLiteral("Dock"));
    // This move is the one that commits "Dock". The list still stands at index 2, so the name must
    // land in that channel and leave channel 0 with its default.
    channel->setFocus(Qt::MouseFocusReason);
    Type(Box("txtPTZID"), QStringLiteral("7"));
    channel->setFocus(Qt::MouseFocusReason);

    const ConstPartBytes part = Record().camera;
    EXPECT_EQ(FieldBytes(part, camera::Channel(2), 13), Padded("Dock", 13));
    EXPECT_EQ(part[camera::Ptz(2) + camera::kPtzId], 7);
    EXPECT_EQ(FieldBytes(part, camera::Channel(0), 13), Padded("CH-01", 13));
    EXPECT_EQ(part[camera::Ptz(0) + camera::kPtzId], 1);
}

TEST_F(TextFieldsTest, PasswordBoxesShowStarsOverTheirText) {
    OpenMainForm();
    for (const TextBoxSpec& spec : TextBoxes()) {
        SetupTextBox* box = Box(spec.name);
        EXPECT_EQ(box->echoMode() == QLineEdit::Password, spec.masked) << spec.name;
    }
    EXPECT_EQ(Box("txtAdminPassword")->text(), QStringLiteral("324132"));
    // The stars are display only: text() still gives the real password, and that is what gets
    // stored.
    EXPECT_EQ(Box("txtAdminPassword")->displayText(), QStringLiteral("******"));
}

// A field of the full width (no NUL, as a file or the DVR may hold it) is shown whole and
// stored back unchanged when the box is left.
TEST_F(TextFieldsTest, FullWidthFieldIsShownAndKeptWhole) {
    OpenMainForm();
    // Thirteen letters fill all thirteen bytes, one more than a user may type. Writing to the
    // record does not touch the boxes, so CtrlValueSetting has to reload them.
    WriteText(Record().system, systemset::kDvrName, "ABCDEFGHIJKLM");
    Form().CtrlValueSetting();
    Form().Menu_Click(static_cast<int>(SetupTab::System));
    EXPECT_EQ(Box("txtDVRName")->text(), QStringLiteral("ABCDEFGHIJKLM"));
    Leave(Form());
    EXPECT_EQ(FieldBytes(Record().system, systemset::kDvrName.offset, 13), "ABCDEFGHIJKLM");
    // The user cannot make it longer.
    Box("txtDVRName")->setFocus();
    // End drops any selection and puts the cursor last, so the "N" would lengthen the text and not
    // replace it.
    QTest::keyClick(Box("txtDVRName"), Qt::Key_End);
    QTest::keyClicks(Box("txtDVRName"), QStringLiteral("N"));
    EXPECT_EQ(Box("txtDVRName")->text(), QStringLiteral("ABCDEFGHIJKLM"));
}

// Pasting again into a box whose last paste was cut: the limit still holds.
TEST_F(TextFieldsTest, RepeatedPastesStayWithinTheLimit) {
    OpenMainForm();
    SetupTextBox* box = Box("txtCameraName");
    Paste(box, QStringLiteral("0123456789ABCDEF"));
    ASSERT_EQ(box->text(), QStringLiteral("0123456789AB"));
    Paste(box, QStringLiteral("Z"));
    EXPECT_EQ(box->text(), QStringLiteral("0123456789AB"));
    // Makes room for one character: of the next paste "é" is dropped and "Z" takes the twelfth
    // place.
    QTest::keyClick(box, Qt::Key_Backspace);
    Paste(box, QStringLiteral("Zé"));
    EXPECT_EQ(box->text(), QStringLiteral("0123456789AZ"));
    Leave(Form());
}

// Two boxes holding refused text: leaving the first reports it and returns the focus,
// and that return does not check the second box (which would return the focus again,
// without end).
TEST_F(TextFieldsTest, RefusalReturningTheFocusChecksNothingElse) {
    OpenMainForm();
    Form().Menu_Click(static_cast<int>(SetupTab::Network));
    // Set without giving the box the focus, so the bad mask sits there unchecked while the address
    // is typed.
    Box("txtSubnetMask")->setText(QStringLiteral("9.9"));
    platform::MessageInterceptor messages;
    Type(Box("txtIPAddress"), QStringLiteral("1.2.3"));
    Box("txtSubnetMask")->setFocus(Qt::TabFocusReason);

    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_EQ(messages.Texts()[0], MessageText(msg::kNotAnIpAddress, 1033));
    EXPECT_EQ(QApplication::focusWidget(), Box("txtIPAddress"));
    // The refused text comes back selected, so the user can type over it at once.
    EXPECT_EQ(Box("txtIPAddress")->selectedText(), QStringLiteral("1.2.3"));

    // Every further move checks the box again.
    Box("txtGateway")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(messages.Texts().size(), 2);
    EXPECT_EQ(QApplication::focusWidget(), Box("txtIPAddress"));
    // Two refusals later the record still holds the default address.
    EXPECT_EQ(FieldBytes(Record().Network(), network::kIpAddress, 4), Bytes({192, 168, 1, 200}));

    // Both boxes need valid text again before the last move, or leaving would bring up another
    // message.
    Box("txtIPAddress")->setText(QStringLiteral("192.168.1.200"));
    Box("txtSubnetMask")->setText(QStringLiteral("255.255.255.0"));
    Leave(Form());
}

}  // namespace
}  // namespace editor_test
