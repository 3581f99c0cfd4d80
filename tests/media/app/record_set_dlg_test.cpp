/*
 * Drives the recording settings dialog through its controls and checks what it shows, stores and
 * refuses. A test puts values into the settings with Store, opens the dialog with Open, works the
 * controls, and ends with OnOK or the close button; Stored then reads the settings behind the
 * dialog's back. Values must be stored before Open or a change of channel, since that is when the
 * controls take them. The clock is the fixture's, so the end time checks do not depend on the real
 * date.
 */
#include "media/app/record_set_dlg.h"
#include "media/app/registry_setting.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "tests/media/skin/skin_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace media;

namespace {

// The 45 seconds matter: 14:30 of the same day has already begun and must be refused, while 14:31
// lies ahead.
const QDateTime kNow(QDate(2024, 3, 10), QTime(14, 30, 45));

// Fixture holding the clock and the settings helpers. The dialog's clock refers back to this
// object, so a dialog must not outlive it; the tests keep theirs in local variables, which go
// first.
class RecordSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts from empty settings.
        for (int entry = 0; entry < kRecordingEntries; ++entry)
            for (const QString& name : {EndTypeValueName(entry), DurationValueName(entry), EndTimeValueName(entry),
                                        KeywordValueName(entry)})
                platform::SettingsStore::Remove(SettingsRoot::LocalMachine, kEnvironmentsKey, name);
    }
    static void Store(const QString& name, const QString& value) { ASSERT_TRUE(WriteEnvironmentValue(name, value)); }
    static QString Stored(const QString& name) {
        return platform::SettingsStore::Read(SettingsRoot::LocalMachine, kEnvironmentsKey, name).value_or("<none>");
    }
    // A dialog for the client's Record button of `target`, opened at kNow.
    std::unique_ptr<CRecordSetDlg> Open(int target) {
        // The clock is read through the fixture whenever the dialog asks, so a test may change now
        // after opening.
        auto dialog = std::make_unique<CRecordSetDlg>(nullptr, [this] { return now; });
        dialog->SetTargetChannel(false, target, true);
        dialog->show();
        return dialog;
    }
    QDateTime now = kNow;
};

}  // namespace

// The quad has no channel number of its own; its target maps to the fifth entry, whose values end
// in CH4. The channel list is locked on it.
TEST_F(RecordSettings, QuadButtonOpensTheQuadEntry) {
    Store("RecordingEndType-CH4", "1");
    Store("RecordingTime-CH4", "60");
    Store("RecordKeyword-CH4", "door");
    auto dialog = Open(kQuadTarget);
    EXPECT_EQ(dialog->ChannelCombo()->currentText(), QStringLiteral("QUAD"));
    EXPECT_FALSE(dialog->ChannelCombo()->isEnabled());
    EXPECT_EQ(dialog->CheckedEndType(), 1);
    EXPECT_EQ(dialog->DurationCombo()->currentText(), QStringLiteral("60"));
    EXPECT_EQ(dialog->Entry(kQuadEntry).keyword, QStringLiteral("door"));
    EXPECT_TRUE(dialog->KeywordEdit()->text().isEmpty());  // empty each time it opens
    EXPECT_EQ(dialog->size(), QSize(435, 235));
}

TEST_F(RecordSettings, StoredValuesShowInTheControls) {
    Store("RecordingEndType-CH0", "1");
    Store("RecordingTime-CH0", "45");  // not one of the choices
    Store("RecordingEndType-CH1", "2");
    Store("RecordingEndTime-CH1", "2024/12/24/18/05");
    Store("RecordingEndType-CH2", "2");
    Store("RecordingEndTime-CH2", "2024/13/24/18/05");  // malformed: continuous
    Store("RecordingEndType-CH3", "7");
    auto dialog = Open(0);
    // Index 3 is the item "10". Setting it first gives the list a known state, so that showing
    // channel 0 again reveals that 45 selects nothing and leaves that item alone.
    dialog->DurationCombo()->setCurrentIndex(3);
    dialog->ShowChannel(0);
    EXPECT_EQ(dialog->CheckedEndType(), 1);
    EXPECT_EQ(dialog->DurationCombo()->currentText(), QStringLiteral("10"));  // keeps its previous item

    dialog->ChannelCombo()->setCurrentIndex(1);
    EXPECT_EQ(dialog->CheckedEndType(), 2);
    EXPECT_EQ(dialog->EndDate()->date(), QDate(2024, 12, 24));
    EXPECT_EQ(dialog->EndClock()->time(), QTime(18, 5));
    // Channel 1 has no stored duration, so the list goes back to its first item instead of keeping
    // "10" from channel 0.
    EXPECT_EQ(dialog->DurationCombo()->currentIndex(), 0);

    // A month 13 and an unknown end type 7 both read as continuous. The date must return to today,
    // not stay at the 24 December shown for channel 1.
    for (int entry : {2, 3}) {
        dialog->ChannelCombo()->setCurrentIndex(entry);
        EXPECT_EQ(dialog->CheckedEndType(), 0) << entry;
        EXPECT_EQ(dialog->EndDate()->date(), kNow.date()) << entry;
    }
}

TEST_F(RecordSettings, EndTimeMustLieAhead) {
    auto dialog = Open(2);
    dialog->CheckEndType(RecordingEndType::EndTime);
    dialog->EndDate()->setDate(kNow.date());
    dialog->EndClock()->setTime(QTime(14, 30));
    {
        platform::MessageInterceptor messages;
        // A refused OK keeps the dialog open and leaves the settings untouched, so the user can
        // correct the time and try again, as the second half does.
        EXPECT_FALSE(dialog->OnOK());
        EXPECT_EQ(messages.Texts(), QStringList{"Invalid \"End Recording\" Time/Date."});
    }
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Stored("RecordingEndType-CH2"), QStringLiteral("<none>"));  // nothing written

    dialog->EndClock()->setTime(QTime(14, 31));
    // insert passes through the field's checks as typing does, whereas setText goes around them.
    dialog->KeywordEdit()->insert(QStringLiteral("gate"));
    EXPECT_TRUE(dialog->OnOK());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Stored("RecordingEndType-CH2"), QStringLiteral("2"));
    // Stored to the minute with padded fields; the entry read back has zero seconds.
    EXPECT_EQ(Stored("RecordingEndTime-CH2"), QStringLiteral("2024/03/10/14/31"));
    EXPECT_EQ(Stored("RecordKeyword-CH2"), QStringLiteral("gate"));
    EXPECT_EQ(dialog->SavedEntry(), 2);
    EXPECT_EQ(dialog->Entry(2).endTime, QDateTime(kNow.date(), QTime(14, 31)));
    EXPECT_EQ(dialog->Keyword(), QStringLiteral("gate"));
}

TEST_F(RecordSettings, DurationAndContinuousAreStored) {
    auto dialog = Open(1);
    dialog->CheckEndType(RecordingEndType::Duration);
    dialog->DurationCombo()->setCurrentIndex(dialog->DurationCombo()->findText("90"));
    ASSERT_TRUE(dialog->OnOK());
    EXPECT_EQ(Stored("RecordingEndType-CH1"), QStringLiteral("1"));
    EXPECT_EQ(Stored("RecordingTime-CH1"), QStringLiteral("90"));
    EXPECT_EQ(Stored("RecordKeyword-CH1"), QString());
    EXPECT_EQ(dialog->Entry(1).durationMinutes, 90);

    // A second dialog reads the settings afresh, which shows that the values survive beyond the
    // first one's memory.
    auto again = Open(1);
    EXPECT_EQ(again->CheckedEndType(), 1);
    EXPECT_EQ(again->DurationCombo()->currentText(), QStringLiteral("90"));
    again->CheckEndType(RecordingEndType::Continuous);
    ASSERT_TRUE(again->OnOK());
    EXPECT_EQ(Stored("RecordingEndType-CH1"), QStringLiteral("0"));
}

TEST_F(RecordSettings, CloseStoresNothing) {
    auto dialog = Open(0);
    // Esc goes to the dialog and Enter to the keyword field, where a plain QDialog would close or
    // press its default button.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QTest::keyClick(dialog->KeywordEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());  // Enter and Esc do not end it
    QTest::mouseClick(dialog->Skin()->ButtonById(743), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(Stored("RecordingEndType-CH0"), QStringLiteral("<none>"));
}

TEST_F(RecordSettings, KeywordRefusesForbiddenCharactersHoweverTheyArrive) {
    auto dialog = Open(0);
    QLineEdit* keyword = dialog->KeywordEdit();
    keyword->setFocus();
    // Typed keys are judged one at a time: the ten forbidden characters drop out and the letters a
    // to j fill the field, so k finds no room.
    QTest::keyClicks(keyword, QStringLiteral("a,b:c/d*e\\f<g>h?i|j\"k"));
    EXPECT_EQ(keyword->text(), QStringLiteral("abcdefghij"));  // and the 11th letter is refused
    QTest::keyClicks(keyword, QStringLiteral("k"));
    EXPECT_EQ(keyword->text(), QStringLiteral("abcdefghij"));

    keyword->clear();
    // At nine characters this text would fit, so its slashes are the reason for the refusal, not
    // its length.
    keyword->insert(QStringLiteral("../../etc"));  // pasted text with a forbidden character: refused whole
    EXPECT_TRUE(keyword->text().isEmpty());
    QApplication::clipboard()->setText(QStringLiteral("a/b"));
    keyword->paste();
    EXPECT_TRUE(keyword->text().isEmpty());
    keyword->insert(QStringLiteral("Entrée 1"));
    EXPECT_EQ(keyword->text(), QStringLiteral("Entrée 1"));

    // A program that sets a forbidden keyword directly still cannot store it.
    keyword->setText(QStringLiteral("x/y"));
    // OnOK checks the keyword again before writing, since the field's own checks do not cover
    // setText.
    EXPECT_FALSE(dialog->OnOK());
    EXPECT_EQ(Stored("RecordKeyword-CH0"), QStringLiteral("<none>"));
}

TEST_F(RecordSettings, Screenshots) {
    Store("RecordingEndType-CH1", "2");
    Store("RecordingEndTime-CH1", "2024/03/11/08/00");
    for (const char* language : {"Eng", "German", "Kor"}) {
        // The resources have to be in place before Open, as the dialog is built and drawn with
        // them. Declared first, they also outlast the dialog within each round.
        skin_test::ScopedResources resources(skin_test::LoadLibrary(QStringLiteral("TAVO_4CH_Lang%1.DLL").arg(language)));
        auto dialog = Open(1);
        dialog->KeywordEdit()->insert(QStringLiteral("Lobby"));
        skin_test::SaveScreenshot(skin_test::Render(*dialog), QStringLiteral("record-settings-TAVO_4CH-%1").arg(language));
    }
}
