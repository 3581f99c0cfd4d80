// The motion-zone editor: the 54-byte zone read into the grid and packed back on OK, in
// both video standards; toggling a cell, the pop-up range fill, Cancel, and which zone of
// which layout is edited.
#include "tests/setup/editor/editor_fixture.h"
#include "tests/setup/editor/grid_support.h"

#include "setup/editor/motion_zone_form.h"

#include <QAction>
#include <QMenu>

namespace editor_test {
namespace {

using namespace setup;

// An invalid QColor is how the grid reports a clear cell, so this colour is the one sign of a
// marked cell that the tests accept.
const QColor kGreen(192, 255, 192);

// The form works on session_ itself: bytes a test puts into the record appear after the next Load,
// and what OK packs is read back from the same record. zone_ belongs to this class, so it is
// destroyed before the session held by the base.
class ZoneTest : public EditorTest {
protected:
    // The editor on a record with factory defaults (every zone 0xFF).
    MotionDetectionZoneForm& Open(VideoType video, int channel = 0) {
        session_ = MakeSession(video);
        // The layout is set before the defaults because SetEventDefaults fills the event copy of
        // the layout in use.
        session_.record.layout = SettingsLayout::New;
        SetRecordDefaults(session_.record);
        SetEventDefaults(session_.record);
        return Reopen(channel);
    }
    MotionDetectionZoneForm& Reopen(int channel = 0) {
        // A form that already exists is kept and only loaded again, so a test can change the
        // record between two calls and see the same form pick it up.
        if (!zone_)
            zone_ = std::make_unique<MotionDetectionZoneForm>(session_);
        zone_->Load(channel);
        ShowActive(zone_.get());
        return *zone_;
    }
    CellGrid* Grid() { return zone_->Grid(); }
    // The zone's bytes in the layout in use.
    std::string Zone(std::size_t offset = event::Zone(0)) { return FieldBytes(session_.record.Event(), offset, 54); }
    // Writes into the record behind the form's back; the grid shows the new bytes only after
    // Reopen. The caller must pass no more bytes than fit after offset.
    void SetZone(const std::string& bytes, std::size_t offset = event::Zone(0)) {
        std::copy(bytes.begin(), bytes.end(), session_.record.Event().begin() + static_cast<std::ptrdiff_t>(offset));
    }
    // Rows of "." (clear) and "#" (marked) as the grid shows them.
    std::vector<std::string> Picture() {
        std::vector<std::string> rows;
        for (int r = 0; r < Grid()->rowCount(); ++r) {
            std::string row;
            for (int k = 0; k < Grid()->columnCount(); ++k) {
                // Any valid colour other than kGreen becomes '?', which no expected picture
                // contains, so a wrongly painted cell fails the comparison instead of passing as
                // marked.
                const QColor colour = Grid()->CellColour(r, k);
                row += !colour.isValid() ? '.' : colour == kGreen ? '#' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Looks the action up by object name and triggers it directly, so the menu need not be open.
    // The name must exist in the menu, as the lookup result is used unchecked.
    void Choose(const char* item) { zone_->PopupMenu()->findChild<QAction*>(QLatin1String(item))->trigger(); }

    std::unique_ptr<MotionDetectionZoneForm> zone_;
};

// 54 bytes of bit rows: `rows` gives each listed row's three bytes, the others are 0.
std::string BitRows(std::initializer_list<std::pair<int, std::array<int, 3>>> rows) {
    // 18 bit rows of 3 bytes make the 54. An entry {4, {0, 0, 0x0C}} lands in bytes 12 to 14,
    // leaving 0x0C in byte 14.
    std::string bytes(54, '\0');
    for (const auto& [row, three] : rows)
        for (int i = 0; i < 3; ++i)
            bytes[static_cast<std::size_t>(3 * row + i)] = static_cast<char>(three[static_cast<std::size_t>(i)]);
    return bytes;
}

TEST_F(ZoneTest, FactoryZoneIsAllMarkedAndPacksToTheCellsOfTheStandard) {
    for (VideoType video : {VideoType::Ntsc, VideoType::Pal}) {
        const bool pal = video == VideoType::Pal;
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        Open(video);
        EXPECT_EQ(Grid()->columnCount(), 11);
        EXPECT_EQ(Picture(), std::vector<std::string>(pal ? 9 : 8, std::string(11, '#')));
        EXPECT_EQ(Grid()->rowHeight(0), pal ? 35 : 40);
        EXPECT_EQ(Grid()->columnWidth(0), 40);
        EXPECT_EQ(Grid()->Current(), (GridCell{0, 0}));
        zone_->cmdDetectionSave_Click();
        std::string expected;
        // Each cell covers two bits in each of two bit rows, so 11 columns fill 22 of 24 bits and
        // the last byte is 0xFC. PAL's 9 rows use all 18 bit rows; NTSC's 8 use 16, and OK zeroes
        // the last two although the factory zone had 0xFF there.
        for (int row = 0; row < 18; ++row)
            expected += row < (pal ? 18 : 16) ? Bytes({0xFF, 0xFF, 0xFC}) : Bytes({0, 0, 0});
        EXPECT_EQ(Zone(), expected);
        EXPECT_FALSE(zone_->isVisible());
        // Dropping the form makes the next Open build a new one for the other standard.
        zone_.reset();
    }
}

// Only the top bit of a cell's first bit row is read; OK writes all four bits of every
// cell and nothing else.
TEST_F(ZoneTest, StoredBitsReadAndWrittenCellByCell) {
    // Cell (r, c) sits in bit rows 2r and 2r+1, at bits 23-2c and 22-2c. Cell (2,10) is thus bits
    // 3 and 2 of bit rows 4 and 5, or 0x0C in the third byte. In the last case 0x55 has no cell's
    // top bit set, while 0xD7 is 11 01 01 11: column 8 is marked, columns 9 and 10 are not, and
    // the final pair belongs to no cell. Bit row 1 is full but is a second row, so it marks
    // nothing.
    const struct {
        const char* what;
        std::string stored;
        GridCell marked;  // the one marked cell, or {-1, -1}
        std::string written;
    } cases[] = {
        {"cell (0,0)", BitRows({{0, {0xC0, 0, 0}}, {1, {0xC0, 0, 0}}}), {0, 0},
         BitRows({{0, {0xC0, 0, 0}}, {1, {0xC0, 0, 0}}})},
        {"cell (2,10)", BitRows({{4, {0, 0, 0x0C}}, {5, {0, 0, 0x0C}}}), {2, 10},
         BitRows({{4, {0, 0, 0x0C}}, {5, {0, 0, 0x0C}}})},
        {"bit 22 alone", BitRows({{0, {0x40, 0, 0}}}), {-1, -1}, BitRows({})},
        {"bit 23, second row clear", BitRows({{0, {0x80, 0, 0}}}), {0, 0},
         BitRows({{0, {0xC0, 0, 0}}, {1, {0xC0, 0, 0}}})},
        {"unused bits and NTSC rows 16-17",
         BitRows({{0, {0x55, 0x55, 0xD7}}, {1, {0xFF, 0xFF, 0xFF}}, {16, {0xFF, 0xFF, 0xFF}}, {17, {0x80, 0, 0}}}),
         {0, 8}, BitRows({{0, {0, 0, 0xC0}}, {1, {0, 0, 0xC0}}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Open refills the record with defaults, so the stored bytes go in after it and Reopen
        // then loads them.
        Open(VideoType::Ntsc);
        SetZone(c.stored);
        Reopen();
        std::vector<std::string> picture(8, std::string(11, '.'));
        if (c.marked.row >= 0)
            picture[static_cast<std::size_t>(c.marked.row)][static_cast<std::size_t>(c.marked.column)] = '#';
        EXPECT_EQ(Picture(), picture);
        zone_->cmdDetectionSave_Click();
        EXPECT_EQ(Zone(), c.written);
        zone_.reset();
    }
}

TEST_F(ZoneTest, PalUsesTheNinthRow) {
    Open(VideoType::Pal);
    // Bit rows 16 and 17 are bytes 48 to 53, the part that NTSC leaves unused. Only the top bit of
    // cell (8,0) is stored, yet OK writes 0xC0 for it in both rows.
    SetZone(BitRows({{16, {0x80, 0, 0}}, {17, {0x80, 0, 0}}}));
    Reopen();
    std::vector<std::string> picture(9, std::string(11, '.'));
    picture[8][0] = '#';
    EXPECT_EQ(Picture(), picture);
    DoubleClickCell(Grid(), {8, 10});
    zone_->cmdDetectionSave_Click();
    EXPECT_EQ(Zone(), BitRows({{16, {0xC0, 0, 0x0C}}, {17, {0xC0, 0, 0x0C}}}));
}

TEST_F(ZoneTest, DoubleClickTogglesTheCell) {
    Open(VideoType::Ntsc);
    // The factory zone starts marked, so the first double click clears the cell and the second
    // marks it again.
    DoubleClickCell(Grid(), {3, 4});
    EXPECT_FALSE(Grid()->CellColour(3, 4).isValid());
    EXPECT_EQ(Grid()->Current(), (GridCell{3, 4}));
    DoubleClickCell(Grid(), {3, 4});
    EXPECT_EQ(Grid()->CellColour(3, 4), kGreen);
}

// The range runs from the anchor (where the drag began) to the far corner; row 0 and
// column 0 are zone cells like any other.
TEST_F(ZoneTest, MenuMarksAndClearsTheDraggedRange) {
    Open(VideoType::Ntsc);
    // Dragging up and to the left still covers rows 1 to 4 and columns 2 to 7. The right click
    // that opens the menu must leave this range standing, since the fill comes after it.
    DragCells(Grid(), {4, 7}, {1, 2});
    ClickCell(Grid(), {1, 2}, Qt::RightButton);
    EXPECT_TRUE(zone_->PopupMenu()->isVisible());
    zone_->PopupMenu()->close();
    Choose("Menu_Cancel");
    EXPECT_EQ(Picture(), (std::vector<std::string>{"###########", "##......###", "##......###", "##......###",
                                                   "##......###", "###########", "###########", "###########"}));
    EXPECT_EQ(Grid()->Current(), (GridCell{1, 2}));

    DragCells(Grid(), {0, 0}, {2, 3});
    Choose("Menu_Cancel");
    // Marks only rows 0 and 1, columns 0 and 1, inside the block just cleared; row 0 keeps columns
    // 2 and 3 clear.
    DragCells(Grid(), {1, 1}, {0, 0});
    Choose("Menu_Select");
    EXPECT_EQ(Picture()[0], "##..#######");
    EXPECT_EQ(Picture()[1], "##......###");
    EXPECT_EQ(Picture()[2], "........###");

    zone_->cmdDetectionSave_Click();
    // Row 0 has columns 2 and 3 clear: 11 11 00 00 gives 0xF0, and the same three bytes repeat for
    // the cell row's second bit row. In row 1 columns 4 to 7 are clear too, so its middle byte is
    // 0.
    EXPECT_EQ(FieldBytes(session_.record.Event(), event::Zone(0), 6), Bytes({0xF0, 0xFF, 0xFC, 0xF0, 0xFF, 0xFC}));
    EXPECT_EQ(FieldBytes(session_.record.Event(), event::Zone(0) + 6, 6), Bytes({0xF0, 0, 0xFC, 0xF0, 0, 0xFC}));
    EXPECT_EQ(FieldBytes(session_.record.Event(), event::Zone(0) + 12, 3), Bytes({0, 0, 0xFC}));
}

TEST_F(ZoneTest, CancelLeavesTheZone) {
    Open(VideoType::Pal);
    DragCells(Grid(), {0, 0}, {8, 10});
    Choose("Menu_Cancel");
    // The snapshot follows the edit, so the comparison shows that Cancel itself writes nothing.
    // The reload below, still all marked, shows that the menu edit had not reached the record
    // either.
    const SettingsRecord before = session_.record;
    zone_->cmdDetectionCancel_Click();
    EXPECT_FALSE(zone_->isVisible());
    EXPECT_EQ(session_.record, before);
    Reopen();
    EXPECT_EQ(Picture(), std::vector<std::string>(9, std::string(11, '#')));
}

// Quad recording edits the Quad zone whatever channel is chosen; Mux the chosen channel's.
// Only the copy of the layout in use changes.
TEST_F(ZoneTest, EditsTheZoneOfTheRecordTypeChannelAndLayout) {
    const struct {
        SettingsLayout layout;
        int recordType;
        int channel;
        std::size_t edited;
    } cases[] = {
        {SettingsLayout::New, 0, 3, event::Zone(3)},
        {SettingsLayout::New, 1, 3, event::kQuadZone},
        {SettingsLayout::Old, 0, 1, event::Zone(1)},
        {SettingsLayout::Old, 1, 0, event::kQuadZone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.recordType << " channel " << c.channel);
        session_ = MakeSession();
        // Both layouts' event copies get defaults, so a write to the wrong copy shows up in the
        // final comparison. The layout under test is set only afterwards.
        for (SettingsLayout layout : {SettingsLayout::Old, SettingsLayout::New}) {
            session_.record.layout = layout;
            SetEventDefaults(session_.record);
        }
        session_.record.layout = c.layout;
        session_.record.record[record::kRecordType] = static_cast<std::uint8_t>(c.recordType);
        SettingsRecord expected = session_.record;
        // From the second case on this is the form of the case before, now loading from the
        // replaced session.
        Reopen(c.channel);
        EXPECT_EQ(zone_->Channel(), c.channel);
        DoubleClickCell(Grid(), {0, 0});
        zone_->cmdDetectionSave_Click();
        // The span is a view into expected, so the loop patches that record in place: 48 bytes of
        // marked NTSC cells, then 6 zeros. Clearing cell (0,0) turns 0xFF into 0x3F in bytes 0 and
        // 3, its two bit rows. Comparing whole records also catches a change to another zone.
        PartBytes zone = expected.Part(PartId::Event, c.layout).subspan(c.edited, 54);
        for (std::size_t i = 0; i < 54; ++i)
            zone[i] = i >= 48 ? 0 : (i % 3 == 2 ? 0xFC : 0xFF);
        zone[0] = zone[3] = 0x3F;
        EXPECT_EQ(session_.record, expected);
    }
}

}  // namespace
}  // namespace editor_test
