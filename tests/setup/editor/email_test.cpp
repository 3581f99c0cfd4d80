// The e-mail address window: each box stores its address when the focus moves on, OK
// stores all five, Cancel keeps what was stored; only the copy of the layout in use.
#include "tests/setup/editor/editor_fixture.h"
#include "tests/setup/editor/grid_support.h"

#include "setup/editor/email_address_form.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace editor_test {
namespace {

using namespace setup;

class EmailTest : public EditorTest {
protected:
    EmailAddressSetting& Open(SettingsLayout layout = SettingsLayout::New) {
        session_ = MakeSession();
        for (SettingsLayout each : {SettingsLayout::Old, SettingsLayout::New}) {
            session_.record.layout = each;
            SetEventDefaults(session_.record);
        }
        session_.record.layout = layout;
        return Reopen();
    }
    EmailAddressSetting& Reopen() {
        if (!mail_)
            mail_ = std::make_unique<EmailAddressSetting>(session_);
        mail_->Load();
        ShowActive(mail_.get());
        return *mail_;
    }
    std::string Receiver(int k, SettingsLayout layout = SettingsLayout::New) {
        return FieldBytes(session_.record.Part(PartId::Event, layout), event::MailReceiver(k).offset, 32);
    }
    std::string Sender(SettingsLayout layout = SettingsLayout::New) {
        return FieldBytes(session_.record.Part(PartId::Event, layout), event::kMailSender.offset, 32);
    }
    void TabAway() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }

    std::unique_ptr<EmailAddressSetting> mail_;
};

TEST_F(EmailTest, AddressesAreStoredWhenTheFocusMovesOn) {
    Open();
    const std::string longest(31, 'a');
    Type(mail_->ReceiverBox(0), QString::fromStdString(longest + "bc"));  // the box stops at 31
    EXPECT_EQ(mail_->ReceiverBox(0)->text().size(), 31);
    EXPECT_EQ(Receiver(0), Padded("", 32));  // nothing stored while the box has the focus
    TabAway();
    EXPECT_EQ(Receiver(0), Padded(longest, 32));
    EXPECT_EQ(QApplication::focusWidget(), mail_->ReceiverBox(1));

    // Characters an address has no use for are dropped as they are typed.
    Type(mail_->ReceiverBox(1), QStringLiteral("ops%,@cam.example"));
    TabAway();
    EXPECT_EQ(Receiver(1), Padded("ops@cam.example", 32));

    Type(mail_->ReceiverBox(2), QStringLiteral("a@b.c.d.ef"));
    TabAway();
    EXPECT_EQ(Receiver(2), Padded("a@b.c.d.ef", 32));  // ten characters, 22 NULs
}

TEST_F(EmailTest, EmptiedBoxRemovesTheAddress) {
    Open();
    WriteText(session_.record.eventNew, event::kMailSender, "dvr@site.example");
    // A stored address of the full 32 characters, with no NUL, is shown whole.
    const std::string full(32, 'x');
    WriteText(session_.record.eventNew, event::MailReceiver(3), full);
    Reopen();
    EXPECT_EQ(mail_->SenderBox()->text(), QStringLiteral("dvr@site.example"));
    EXPECT_EQ(mail_->ReceiverBox(3)->text(), QString::fromStdString(full));

    mail_->ReceiverBox(0)->setFocus(Qt::TabFocusReason);
    mail_->SenderBox()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(mail_->SenderBox(), Qt::Key_Delete);  // the whole text is selected on entry
    TabAway();
    EXPECT_EQ(Sender(), std::string(32, '\0'));
    mail_->cmd_ok_Click();
    EXPECT_EQ(Receiver(3), full);
    Reopen();
    EXPECT_TRUE(mail_->SenderBox()->text().isEmpty());
}

// Enter in any box is OK: all five boxes are stored and the window closes. Esc does
// nothing.
TEST_F(EmailTest, EnterStoresEveryBoxAndEscChangesNothing) {
    Open();
    const char* typed[] = {"r1@x.example", "r2@x.example", "r3@x.example", "r4@x.example"};
    for (int k = 0; k < 4; ++k)
        mail_->ReceiverBox(k)->setText(QLatin1String(typed[k]));
    mail_->SenderBox()->setText(QStringLiteral("me@x.example"));
    mail_->ReceiverBox(2)->setFocus(Qt::TabFocusReason);
    const SettingsRecord before = session_.record;
    QTest::keyClick(mail_->ReceiverBox(2), Qt::Key_Escape);
    EXPECT_TRUE(mail_->isVisible());
    EXPECT_EQ(session_.record, before);

    QTest::keyClick(mail_->ReceiverBox(2), Qt::Key_Return);
    EXPECT_FALSE(mail_->isVisible());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Receiver(k), Padded(typed[k], 32));
    EXPECT_EQ(Sender(), Padded("me@x.example", 32));
}

// Cancel closes the window without storing again; what the boxes stored on losing the
// focus stays, and a click on Cancel takes the focus like any click.
TEST_F(EmailTest, CancelKeepsWhatTheBoxesStored) {
    Open();
    Type(mail_->ReceiverBox(1), QStringLiteral("second@x.example"));
    TabAway();
    Type(mail_->ReceiverBox(2), QStringLiteral("third@x.example"));
    QPushButton* cancel = mail_->findChild<QPushButton*>(QStringLiteral("cmd_cancel"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(mail_->isVisible());
    EXPECT_EQ(Receiver(1), Padded("second@x.example", 32));
    EXPECT_EQ(Receiver(2), Padded("third@x.example", 32));

    // Typed into a box and never left: Cancel by code stores nothing.
    Reopen();
    mail_->SenderBox()->setText(QStringLiteral("unsaved@x.example"));
    mail_->cmd_cancel_Click();
    EXPECT_EQ(Sender(), std::string(32, '\0'));
}

TEST_F(EmailTest, OnlyTheCopyOfTheLayoutInUseChanges) {
    for (SettingsLayout layout : {SettingsLayout::Old, SettingsLayout::New}) {
        const SettingsLayout other = layout == SettingsLayout::Old ? SettingsLayout::New : SettingsLayout::Old;
        Open(layout);
        WriteText(session_.record.Part(PartId::Event, other), event::MailReceiver(0), "other@x.example");
        Reopen();
        EXPECT_TRUE(mail_->ReceiverBox(0)->text().isEmpty());
        Type(mail_->ReceiverBox(0), QStringLiteral("mine@x.example"));
        mail_->cmd_ok_Click();
        EXPECT_EQ(Receiver(0, layout), Padded("mine@x.example", 32));
        EXPECT_EQ(Receiver(0, other), Padded("other@x.example", 32));
        mail_.reset();
    }
}

}  // namespace
}  // namespace editor_test
