// The schedule editor: the week painted from the stored modes, the cell editor, the
// pop-up range fill, and what OK and Cancel write.
#include "tests/setup/editor/editor_fixture.h"
#include "tests/setup/editor/grid_support.h"

#include "setup/editor/record_schedule.h"
#include "setup/editor/schedule_setup.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

namespace editor_test {
namespace {

using namespace setup;

const QColor kManual(64, 64, 64), kContinuous(255, 255, 0), kMotion(0, 255, 255), kSensor(0, 0, 255);

class ScheduleTest : public EditorTest {
protected:
    // The editor on a record with factory defaults, for Mux channel `channel`.
    ScheduleSetup& Open(int channel = 0) {
        session_ = MakeSession();
        SetRecordDefaults(session_.record);
        return Reopen(channel);
    }
    ScheduleSetup& Reopen(int channel = 0) {
        if (!schedule_)
            schedule_ = std::make_unique<ScheduleSetup>(session_);
        schedule_->Load(channel);
        ShowActive(schedule_.get());
        return *schedule_;
    }
    CellGrid* Grid() { return schedule_->Grid(); }
    QColor Colour(int row, int column) { return Grid()->CellColour(row, column); }
    std::uint8_t& ScheduleByte(std::size_t offset, int day, int hour) {
        return session_.record.record[offset + setup::ScheduleByte(day, hour)];
    }
    void ChooseFromMenu(const char* item) {
        QAction* action = schedule_->PopupMenu()->findChild<QAction*>(QLatin1String(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }
    // Every schedule cell's colour, by rows 1 to 24 and columns 1 to 7.
    std::vector<QRgb> Week() {
        std::vector<QRgb> colours;
        for (int row = 1; row <= 24; ++row)
            for (int column = 1; column <= 7; ++column)
                colours.push_back(Colour(row, column).isValid() ? Colour(row, column).rgb() : 0);
        return colours;
    }

    std::unique_ptr<ScheduleSetup> schedule_;
};

TEST_F(ScheduleTest, WeekIsPaintedFromTheStoredModes) {
    Open();
    const std::size_t channel0 = record::MuxChannel(0) + record::kSchedule;
    EXPECT_EQ(Grid()->rowCount(), 25);
    EXPECT_EQ(Grid()->columnCount(), 8);
    EXPECT_EQ(Grid()->CellText(0, 1), QStringLiteral("SUN"));
    EXPECT_EQ(Grid()->CellText(0, 7), QStringLiteral("SAT"));
    EXPECT_EQ(Grid()->CellText(1, 0), QStringLiteral("00~01"));
    EXPECT_EQ(Grid()->CellText(24, 0), QStringLiteral("23~24"));
    EXPECT_EQ(Week(), std::vector<QRgb>(168, kManual.rgb()));  // factory defaults: all Manual
    EXPECT_EQ(Grid()->Current(), (GridCell{1, 1}));

    // Wednesday 13:00-14:00 is byte 85, in row 14, column 4; a byte that is no mode is
    // left unpainted and survives OK.
    ScheduleByte(channel0, 3, 13) = 3;
    ScheduleByte(channel0, 6, 23) = 4;
    ScheduleByte(channel0, 0, 0) = 9;
    EXPECT_EQ(channel0 + 85, channel0 + setup::ScheduleByte(3, 13));
    Reopen();
    EXPECT_EQ(Colour(14, 4), kSensor);
    EXPECT_EQ(Colour(24, 7), QColor(255, 192, 255));
    EXPECT_FALSE(Colour(1, 1).isValid());

    const SettingsRecord before = session_.record;
    schedule_->cmd_ok_Click();
    EXPECT_EQ(session_.record, before);
    EXPECT_EQ(ScheduleByte(channel0, 0, 0), 9);
    EXPECT_FALSE(schedule_->isVisible());
}

// Quad recording edits the Quad schedule whatever channel the Record tab shows; Mux the
// channel's, and no other schedule changes.
TEST_F(ScheduleTest, EditsTheScheduleOfTheRecordTypeAndChannel) {
    const struct {
        int recordType;
        int channel;
        std::size_t edited;
    } cases[] = {
        {1, 2, record::kQuadSchedule},
        {0, 2, record::MuxChannel(2) + record::kSchedule},
        {0, 0, record::MuxChannel(0) + record::kSchedule},
        {2, 3, record::kQuadSchedule},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.recordType << " channel " << c.channel);
        session_ = MakeSession();
        SetRecordDefaults(session_.record);
        session_.record.record[record::kRecordType] = static_cast<std::uint8_t>(c.recordType);
        Reopen(c.channel);
        EXPECT_EQ(schedule_->ScheduleOffsetInRecord(), c.edited);
        SettingsRecord expected = session_.record;
        ClickCell(Grid(), {5, 6});
        ChooseFromMenu("Menu_Continuous");
        expected.record[c.edited + setup::ScheduleByte(5, 4)] = 1;
        schedule_->cmd_ok_Click();
        EXPECT_EQ(session_.record, expected);
    }
}

// The range runs between the anchor (where the drag began) and the far corner, in any
// direction; the current cell ends on the far corner.
TEST_F(ScheduleTest, MenuPaintsTheDraggedRange) {
    Open();
    DragCells(Grid(), {3, 5}, {1, 2});
    EXPECT_EQ(schedule_->AnchorCell(), (GridCell{3, 5}));
    EXPECT_EQ(Grid()->FarCorner(), (GridCell{1, 2}));
    ClickCell(Grid(), {2, 2}, Qt::RightButton);  // the menu acts on the selection as it is
    EXPECT_TRUE(schedule_->PopupMenu()->isVisible());
    ChooseFromMenu("Menu_Sensor");
    schedule_->PopupMenu()->close();

    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 7; ++column) {
            const bool inRange = row <= 3 && column >= 2 && column <= 5;
            EXPECT_EQ(Colour(row, column), inRange ? kSensor : kManual) << row << "," << column;
        }
    }
    EXPECT_EQ(Grid()->Current(), (GridCell{1, 2}));
    schedule_->cmd_ok_Click();
    EXPECT_EQ(ScheduleByte(record::MuxChannel(0) + record::kSchedule, 1, 0), 3);  // Monday 00~01
    EXPECT_EQ(ScheduleByte(record::MuxChannel(0) + record::kSchedule, 4, 2), 3);  // Thursday 02~03
    EXPECT_EQ(ScheduleByte(record::MuxChannel(0) + record::kSchedule, 5, 2), 0);
    EXPECT_EQ(ScheduleByte(record::MuxChannel(0) + record::kSchedule, 1, 3), 0);
}

TEST_F(ScheduleTest, MenuFillAnchorCases) {
    Open();
    // Anchor and far corner on the first cell: only Sunday 00~01.
    ClickCell(Grid(), {1, 1});
    ChooseFromMenu("Menu_Motion");
    std::vector<QRgb> expected(168, kManual.rgb());
    expected[0] = kMotion.rgb();
    EXPECT_EQ(Week(), expected);

    // An anchor never set counts as the first cell, and is kept so; the far corner here is
    // moved by code, which reports no selection change.
    Reopen();
    EXPECT_EQ(schedule_->AnchorCell(), (GridCell{0, 0}));
    Grid()->SetCurrentCell(2, 2);
    ChooseFromMenu("Menu_Motion");
    EXPECT_EQ(schedule_->AnchorCell(), (GridCell{1, 1}));
    expected[0 * 7 + 1] = expected[1 * 7 + 0] = expected[1 * 7 + 1] = kMotion.rgb();
    EXPECT_EQ(Week(), expected);
}

// The editor shows the mode stored in the record, not a colour painted since; there is no
// key that closes it without painting.
TEST_F(ScheduleTest, CellEditorStartsFromTheStoredMode) {
    Open();
    ClickCell(Grid(), {1, 1});
    ChooseFromMenu("Menu_Sensor");
    ASSERT_EQ(Colour(1, 1), kSensor);

    DoubleClickCell(Grid(), {1, 1});
    QComboBox* editor = schedule_->CellEditor();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->currentText(), QStringLiteral("Manual"));
    EXPECT_EQ(QApplication::focusWidget(), editor);
    const QRect cell = Grid()->CellRect(1, 1);
    EXPECT_EQ(editor->geometry().topLeft(), Grid()->mapTo(schedule_.get(), cell.topLeft()));
    EXPECT_EQ(editor->width(), cell.width());
    QTest::keyClick(editor, Qt::Key_Escape);  // no handler: the window stays, the editor too
    EXPECT_TRUE(schedule_->isVisible());
    EXPECT_TRUE(editor->isVisible());
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(Colour(1, 1), kManual);
    EXPECT_EQ(QApplication::focusWidget(), Grid());

    // Enter on the grid opens it; Enter in it commits the chosen mode.
    QTest::keyClick(Grid(), Qt::Key_Down);
    QTest::keyClick(Grid(), Qt::Key_Return);
    ASSERT_TRUE(editor->isVisible());
    editor->setCurrentIndex(1);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Colour(2, 1), kContinuous);
    QTest::keyClick(Grid(), Qt::Key_Return);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->currentText(), QStringLiteral("Manual"));
}

// Leaving the editor for another cell paints the cell it was opened over; a stored byte
// that is no mode selects no entry, and its cell keeps its colour.
TEST_F(ScheduleTest, CellEditorCommitsWhenTheFocusLeaves) {
    Open();
    ScheduleByte(record::MuxChannel(0) + record::kSchedule, 0, 4) = 9;
    Reopen();
    DoubleClickCell(Grid(), {2, 3});
    schedule_->CellEditor()->setCurrentIndex(1);
    ClickCell(Grid(), {6, 6});
    EXPECT_FALSE(schedule_->CellEditor()->isVisible());
    EXPECT_EQ(Colour(2, 3), kContinuous);
    EXPECT_EQ(Colour(6, 6), kManual);
    EXPECT_EQ(Grid()->Current(), (GridCell{6, 6}));

    DoubleClickCell(Grid(), {5, 1});
    EXPECT_EQ(schedule_->CellEditor()->currentIndex(), -1);
    ClickCell(Grid(), {6, 6});
    EXPECT_FALSE(Colour(5, 1).isValid());
    schedule_->cmd_ok_Click();
    EXPECT_EQ(ScheduleByte(record::MuxChannel(0) + record::kSchedule, 0, 4), 9);
    EXPECT_EQ(ScheduleByte(record::MuxChannel(0) + record::kSchedule, 2, 1), 1);
}

TEST_F(ScheduleTest, CancelWritesNothing) {
    Open();
    DragCells(Grid(), {1, 1}, {24, 7});
    ChooseFromMenu("Menu_Continuous");
    const SettingsRecord before = session_.record;
    QTest::keyClick(Grid(), Qt::Key_Escape);
    EXPECT_TRUE(schedule_->isVisible());
    schedule_->cmd_cancel_Click();
    EXPECT_FALSE(schedule_->isVisible());
    EXPECT_EQ(session_.record, before);
    Reopen();
    EXPECT_EQ(Week(), std::vector<QRgb>(168, kManual.rgb()));
    schedule_->close();  // from the window's frame: the same as Cancel
    EXPECT_EQ(session_.record, before);
}

}  // namespace
}  // namespace editor_test
