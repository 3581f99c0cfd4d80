/*
 * Opens the record settings dialog the way the viewer does for one view and checks what it loads,
 * refuses and writes. The fixture forgets the four stored values of each recording entry; Open
 * then builds the dialog with a fixed clock and points it at the view. Entries are numbered from 0
 * like the views, so the names in the settings end in the view's number, while the dialog's
 * channel list counts from 1.
 */
#include "media/app/record_set_dlg.h"

#include "media/app/registry_setting.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "viewer_test_support.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace media;
using viewer_test::Stored;

namespace {

// The dialog's idea of now, so that whether an end time is past doesn't depend on the day the
// tests run.
const QDateTime kNow(QDate(2024, 3, 10), QTime(14, 30, 45));

class ViewerRecordSettings : public ::testing::Test {
protected:
    void SetUp() override {
        for (int view = 0; view < kMaxRecordingEntries; ++view)
            for (const QString& name :
                 {EndTypeValueName(view), DurationValueName(view), EndTimeValueName(view), KeywordValueName(view)})
                viewer_test::Forget(name);
    }
    // The dialog as the main window's Record command of a view opens it.
    std::unique_ptr<CRecordSetDlg> Open(int view) {
        auto dialog = std::make_unique<CRecordSetDlg>(RecordSetDialogVariant::Viewer(), nullptr, [] { return kNow; });
        dialog->SetTargetChannel(false, view, true);
        dialog->show();
        return dialog;
    }
};

}  // namespace

TEST_F(ViewerRecordSettings, ARecordingOfViewTwelveIsSetUpAndStoredUnderItsNames) {
    viewer_test::Store(KeywordValueName(3), "gate");
    auto dialog = Open(12);
    EXPECT_EQ(dialog->ChannelCombo()->count(), 16);
    EXPECT_EQ(dialog->ChannelCombo()->currentText(), "CH 13");
    EXPECT_FALSE(dialog->ChannelCombo()->isEnabled());
    EXPECT_TRUE(dialog->KeywordEdit()->isEnabled());
    EXPECT_EQ(dialog->KeywordEdit()->objectName(), "1079");
    EXPECT_EQ(dialog->findChild<QRadioButton*>("1073")->text(), "Recording duration");
    EXPECT_EQ(dialog->size(), QSize(435, 235));
    viewer_test::Screenshot(*dialog, "record-settings");

    dialog->CheckEndType(RecordingEndType::Duration);
    dialog->DurationCombo()->setCurrentIndex(dialog->DurationCombo()->findText("30"));
    dialog->KeywordEdit()->setText("door");
    platform::MessageInterceptor messages;
    ASSERT_TRUE(dialog->OnOK());
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_EQ(Stored("RecordingEndType-CH12"), "1");
    EXPECT_EQ(Stored("RecordingTime-CH12"), "30");
    EXPECT_EQ(Stored("RecordKeyword-CH12"), "door");
    EXPECT_EQ(dialog->SavedEntry(), 12);
    EXPECT_EQ(dialog->Entry(12).durationMinutes, 30);
    // View 3 has just its keyword stored. That its end type is still missing shows that saving
    // entry 12 didn't write this entry too.
    EXPECT_EQ(Stored("RecordingEndType-CH3"), "<none>");
}

TEST_F(ViewerRecordSettings, EntriesLoadPerViewAndAnEndInThePastIsRefused) {
    viewer_test::Store(EndTypeValueName(15), "2");
    viewer_test::Store(EndTimeValueName(15), "2024/03/12/08/15");
    auto dialog = Open(15);
    EXPECT_EQ(dialog->CheckedEndType(), 2);
    EXPECT_EQ(dialog->EndDate()->date(), QDate(2024, 3, 12));

    // The stored end, 12 March, lies after the fixed now of 10 March; this sets 9 March, which is
    // refused.
    dialog->EndDate()->setDate(kNow.date().addDays(-1));
    platform::MessageInterceptor messages;
    EXPECT_FALSE(dialog->OnOK());
    EXPECT_EQ(messages.Texts(), QStringList{"Invalid \"End Recording\" Time/Date."});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Stored(EndTimeValueName(15)), "2024/03/12/08/15");

    // A target outside the views opens view 1's entry.
    EXPECT_EQ(RecordSetDialogVariant::Viewer().EntryOfTarget(16), 0);
    EXPECT_EQ(RecordSetDialogVariant::Viewer().EntryOfTarget(255), 0);
    // In the monitor variant 255 names the quad entry, while the viewer treats it like 16.
    EXPECT_EQ(RecordSetDialogVariant::Monitor().EntryOfTarget(255), kQuadEntry);
}
