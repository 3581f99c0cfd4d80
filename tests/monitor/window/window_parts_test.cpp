// The main window's parts on their own: the playback panel, the search dialog and its
// result list.
#include "monitor/window/playback_ctrl_dlg.h"
#include "monitor/window/search_dlg.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/resource_bundle.h"
#include "tests/media/skin/skin_test_support.h"

#include "media/skin/skin_button.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace monitor {
namespace {

using media::skin::SkinLook;

// Holds the English resource library for the length of one test. The member is built before the
// test body runs, so dialogs made in the body find their texts and pictures.
class WindowPartsTest : public ::testing::Test {
protected:
    WindowPartsTest()
        : resources_(skin_test::LoadLibrary(QStringLiteral("TAVO_4CH_LangEng.DLL"))) {}
    skin_test::ScopedResources resources_;
};

TEST(PlaybackCommands, EachButtonHasItsRequestAndPausedFlag) {
    using A = dvr::PlaybackAction;
    struct Case {
        int index;
        A action;
        // Empty means the command says nothing about pausing, as for Stop. That differs from
        // PlaybackCommandOf returning no command at all, which is checked below for -1 and 8, the
        // indices just outside the table.
        std::optional<bool> paused;
    };
    const Case cases[] = {{0, A::Reverse, false},      {1, A::Play, false},     {2, A::Pause, true},
                          {3, A::Stop, std::nullopt},  {4, A::PreviousFrame, true}, {5, A::NextFrame, true},
                          {6, A::Slow, false},         {7, A::Fast, false}};
    for (const Case& c : cases) {
        const auto command = PlaybackCommandOf(c.index);
        ASSERT_TRUE(command) << c.index;
        EXPECT_EQ(command->action, c.action) << c.index;
        EXPECT_EQ(command->paused, c.paused) << c.index;
    }
    EXPECT_FALSE(PlaybackCommandOf(-1));
    EXPECT_FALSE(PlaybackCommandOf(8));
}

// The control ids used here are the button index plus 749: 750 is index 1 (Play), 751 is 2
// (Pause), 752 is 3 (Stop) and 756 is 7 (Fast). Looks are checked by id, while the signal carries
// the index.
TEST_F(WindowPartsTest, ThePanelLightsTheLastButtonPressed) {
    QWidget owner;
    owner.resize(880, 690);
    auto* panel = new CPlaybackCtrlDlg(&owner);
    owner.show();
    panel->show();
    QSignalSpy pressed(panel, &CPlaybackCtrlDlg::PlaybackButton);
    auto* skin = panel->Skin();
    EXPECT_EQ(panel->ActiveButton(), 1);
    // Of the three numbers in a look only the first changes with lighting: a lit button repeats
    // its third number there. Play is 313, 318, 313 when lit and 312, 318, 313 when not.
    EXPECT_EQ(skin->ButtonById(750)->Look(), (SkinLook{313, 318, 313})) << "Play lit on opening";

    // The second click on a button that is already lit must still emit the signal and must not
    // turn the light off.
    QTest::mouseClick(skin->ButtonById(751), Qt::LeftButton);
    QTest::mouseClick(skin->ButtonById(751), Qt::LeftButton);
    EXPECT_EQ(skin->ButtonById(751)->Look(), (SkinLook{322, 320, 322}));
    EXPECT_EQ(skin->ButtonById(750)->Look(), (SkinLook{312, 318, 313}));
    QTest::mouseClick(skin->ButtonById(750), Qt::LeftButton);
    QTest::mouseClick(skin->ButtonById(756), Qt::LeftButton);
    EXPECT_EQ(skin->ButtonById(750)->Look(), (SkinLook{312, 318, 313}));
    EXPECT_EQ(skin->ButtonById(756)->Look(), (SkinLook{307, 305, 307}));
    // A double click is one press.
    auto* stop = skin->ButtonById(752);
    const QPointF centre = QRectF(stop->rect()).center();
    // The double click is sent without a press before it, so the button has to take this event
    // itself as the press. The release that follows must not add a second one.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, centre, stop->mapToGlobal(centre), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(stop, &doubleClick);
    QTest::mouseRelease(stop, Qt::LeftButton);
    QList<int> indices;
    for (const auto& arguments : pressed)
        indices << arguments.at(0).toInt();
    // The first four entries fix the order of the single clicks; the double click on Stop comes
    // after them and is counted separately as index 3.
    EXPECT_EQ(indices.mid(0, 4), (QList<int>{2, 2, 1, 7}));
    EXPECT_EQ(indices.count(3), 1) << "a double click counts once";

    // Neither key may hide the panel. Leaving goes through the button below, which emits a signal
    // for the owner to act on.
    QTest::keyClick(panel, Qt::Key_Escape);
    QTest::keyClick(panel, Qt::Key_Return);
    EXPECT_TRUE(panel->isVisible());
    QSignalSpy leave(panel, &CPlaybackCtrlDlg::LeavePlayback);
    QTest::mouseClick(skin->ButtonById(759), Qt::LeftButton);
    EXPECT_EQ(leave.count(), 1);
}

TEST_F(WindowPartsTest, TheSearchDialogOpensOnTheLastDay) {
    const QDateTime now(QDate(2006, 11, 20), QTime(9, 30, 15));
    // The fixed clock makes the default range exact: it ends at 09:30:15 on 20 November and starts
    // at the same time a day earlier.
    CSearchDlg dialog(false, nullptr, [now] { return now; });
    dialog.show();
    EXPECT_EQ(dialog.Skin()->BackgroundId(), 413);
    EXPECT_EQ(dialog.StartTime(), now.addDays(-1));
    EXPECT_EQ(dialog.EndTime(), now);
    EXPECT_EQ(dialog.ChannelChoice(), 0);
    EXPECT_EQ(dialog.EventChoice(), 0);
    dialog.SetChannelChoice(3);
    dialog.SetEventChoice(2);
    // Times are written as two digits each for year, month, day, hour, minute and second, so
    // 2006-11-19 09:30:15 becomes 061119093015. The channel and event choices go into the request
    // unchanged.
    EXPECT_EQ(dvr::SearchBody(dialog.Request()).text,
              "MODE=4&STARTTIME=061119093015&ENDTIME=061120093015&CH=3&EVENT=2");
    QSignalSpy search(&dialog, &CSearchDlg::SearchRequested);
    QSignalSpy previous(&dialog, &CSearchDlg::ShowLastResultRequested);
    QTest::mouseClick(dialog.Skin()->ButtonById(747), Qt::LeftButton);
    QTest::mouseClick(dialog.Skin()->ButtonById(746), Qt::LeftButton);
    EXPECT_EQ(search.count(), 1);
    EXPECT_EQ(previous.count(), 1);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(WindowPartsTest, TheResultListShowsEachRecording) {
    CSearchResultDlg dialog;
    // The start time and channel come from the file name, the end time and event from the fields
    // after it. The channel suffix counts from zero, so 002 shows as 3, while 255 shows as Q.
    // Event 1 reads Motion, 3 reads Forced, and 7 leaves the cell blank but keeps the row.
    dialog.SetReply(QByteArray("/hdda/rec/00/abcd/20061120093000_002.xvr,061120094500,1\n"
                               "/hdda/rec/00/abcd/20061120100000_255.xvr,061120101500,3\n"
                               "/hdda/rec/00/abcd/20061120110000_000.xvr,061120111500,7\n"
                               "/hdda/rec/00/abcd/20061120120000_001.xvr,061120121500,2"));
    dialog.show();
    ASSERT_EQ(dialog.RowCount(), 3) << "a last line without its end is lost";
    const QStringList expected[] = {
        {"06-11-20 09:30:00", "06-11-20 09:45:00", "3", "Motion"},
        {"06-11-20 10:00:00", "06-11-20 10:15:00", "Q", "Forced"},
        {"06-11-20 11:00:00", "06-11-20 11:15:00", "1", ""},
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(dialog.List()->topLevelItem(row)->text(column), expected[row][column]) << row << "," << column;
    skin_test::SaveScreenshot(skin_test::Render(dialog), QStringLiteral("monitor-search-results-example"));

    platform::MessageInterceptor messages;
    // No row has been selected yet, so this must show the message and leave the dialog open.
    dialog.OnPlay();
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Please select a file.")});
    QTest::keyClick(&dialog, Qt::Key_Return);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    dialog.SelectRow(1);
    EXPECT_EQ(dialog.ChosenPath(), "/hdda/rec/00/abcd/20061120100000_255.xvr");
    // Row 7 is past the three rows. Row 1 was selected just before, so -1 shows that a bad row
    // clears the selection instead of leaving the old one.
    dialog.SelectRow(7);
    EXPECT_EQ(dialog.SelectedRow(), -1);
    dialog.SelectRow(0);
    dialog.OnPlay();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace monitor

namespace monitor {
namespace {

// Where a group box draws its title, in its parent's coordinates.
QRect GroupTitleRect(QGroupBox* group) {
    // QGroupBox keeps its own initStyleOption protected, so the option is filled by hand with what
    // the style needs to place the title.
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = group->alignment();
    const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    // The style answers in the group box's own coordinates; adding its position makes the
    // rectangle comparable with the geometry of its siblings.
    return label.translated(group->pos());
}

TEST(SearchDialogLayout, EveryTextFitsItsControlInEveryLanguage) {
    for (const char* library : {"TAVO_4CH_LangEng.DLL", "TAVO_4CH_LangKor.DLL", "TAVO_4CH_LangGerman.DLL",
                                "TAVO_4CH_LangFrench.DLL", "TAVO_4CH_LangSpain.DLL"}) {
        skin_test::ScopedResources resources(skin_test::LoadLibrary(QString::fromLatin1(library)));
        CSearchDlg dialog(false);
        // The dialog is never shown here, so its controls have to be created explicitly before
        // they can be measured.
        dialog.EnsureInitialised();
        // Direct children only, because their geometry is in the dialog's coordinates, the same as
        // the title rectangles. A deeper child would be compared in the wrong system.
        const QList<QWidget*> controls = dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
            const QRect title = GroupTitleRect(group);
            EXPECT_GE(title.width(), group->fontMetrics().horizontalAdvance(group->title())) << library;
            for (QWidget* control : controls) {
                // isVisibleTo asks whether the control would show if the dialog did; isVisible
                // would be false for all of them in an unshown dialog and the check would pass
                // without testing anything.
                if (control == group || qobject_cast<QGroupBox*>(control) || !control->isVisibleTo(&dialog))
                    continue;
                EXPECT_FALSE(title.intersects(control->geometry()))
                    << library << ": the title \"" << group->title().toStdString() << "\" runs into control "
                    << control->objectName().toStdString();
            }
        }
        for (QAbstractButton* choice : dialog.findChildren<QAbstractButton*>()) {
            // Skin buttons are also QAbstractButtons, so they have to be filtered out to leave the
            // other choices for the text measurements.
            if (qobject_cast<media::skin::CSkinButton*>(choice))
                continue;
            EXPECT_LE(choice->sizeHint().width(), choice->width()) << library << ": " << choice->text().toStdString();
            EXPECT_LE(choice->fontMetrics().height(), choice->height()) << library << ": " << choice->text().toStdString();
        }
        for (QLabel* label : dialog.findChildren<QLabel*>())
            EXPECT_LE(label->sizeHint().width(), label->width()) << library << ": " << label->text().toStdString();
    }
}

}  // namespace
}  // namespace monitor
