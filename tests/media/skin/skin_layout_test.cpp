/*
 * Checks the three programs' skin layout tables, as a whole and at chosen rows. The first test
 * expects CheckSkinLayout to report nothing for the real tables, and the last feeds it a table
 * broken on purpose, so a checker that stayed silent would not pass both. The middle test
 * addresses rows by index, so adding or removing a row ahead of a pinned one makes it fail.
 */
#include "media/skin/skin_layout.h"

#include <gtest/gtest.h>

using namespace media::skin;

TEST(SkinLayout, TheThreeTablesAreSound) {
    const struct {
        const SkinLayoutTable& table;
        int rows;
    } programs[] = {{MonitorSkinLayout(), 68}, {PlayerSkinLayout(), 35}, {ViewerSkinLayout(), 80}};
    for (const auto& program : programs) {
        EXPECT_EQ(program.table.RowCount(), program.rows) << program.table.program;
        EXPECT_TRUE(CheckSkinLayout(program.table).empty()) << program.table.program;
    }
}

TEST(SkinLayout, RowsAsTheWindowsUseThem) {
    const auto& viewer = ViewerSkinLayout();
    // Row 37: Capture of view 5 (generated from the 16-view cells).
    EXPECT_EQ(viewer.rows[37].controlId, 139);
    EXPECT_EQ(viewer.rows[37].rect, (SkinRect{385, 206, 411, 228}));
    EXPECT_EQ(viewer.rows[37].look, (SkinLook{242, 241, 239}));
    EXPECT_EQ(viewer.rows[63].controlId, 165);
    EXPECT_NE(viewer.rows[68].look, viewer.rows[3].look);  // the two Connect buttons differ
    EXPECT_EQ(viewer.rows[79].controlId, 179);

    const auto& player = PlayerSkinLayout();
    EXPECT_EQ(player.rows[15].rect.Width(), 54);  // Quad is larger than the channel buttons
    EXPECT_EQ(player.rows[15].rect.Height(), 53);
    EXPECT_EQ(player.rows[11].rect.Width(), 44);
    // The player's table lists hover, normal, pressed: row 1 (Play) is 313 / 317 / 326.
    EXPECT_EQ(player.rows[1].look, (SkinLook{313, 317, 326}));
    // The window is looked up by name and its controls are reached from firstRow, so these two ids
    // hold even if the window's rows move within the table.
    const SkinWindow* search = player.FindWindow("search");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->background, 397);
    EXPECT_EQ(player.rows[search->firstRow].controlId, 132);
    EXPECT_EQ(player.rows[search->firstRow + 1].controlId, 134);

    const auto& monitor = MonitorSkinLayout();
    EXPECT_EQ(monitor.rows[monitor_rows::kDiskSpace].controlId, 763);
    EXPECT_EQ(monitor.rows[monitor_rows::kRecordSettingsFirst].controlId, 742);
    EXPECT_EQ(monitor.rows[25].rect, (SkinRect{261, 35, 287, 57}));
}

TEST(SkinLayout, CheckFindsBrokenTables) {
    SkinLayoutTable table;
    table.program = "broken";
    table.rows = {
        {700, {1, 2, 3}, {0, 0, 10, 10}},
        {700, {1, 2, 3}, {20, 0, 30, 10}},   // the same control id again
        {701, {1, 2, 3}, {40, 10, 40, 20}},  // no width
        {702, {1, 2, 3}, {50, 30, 60, 20}},  // upside down
    };
    table.windows = {{"too long", 1, 2, 5}};
    table.variants = {{9, {1, 2, 3}, LookKind::Active}};
    // Five findings, one for each fault: id 700 used twice, 701 with left and right both 40, 702
    // with its bottom above its top, a window that runs past the four rows, and a variant for row
    // 9.
    EXPECT_EQ(CheckSkinLayout(table).size(), 5u);
}
