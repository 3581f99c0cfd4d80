/*
 * Drives the player's sort helper, progress window, file search and main window through their own
 * handlers, then reads back list rows, captions, pane pictures and message texts. A test first
 * writes its files to a folder, then lists or opens them, and checks the state each step leaves
 * for the next. Most main window tests use PlayerFixture, whose injected services answer for the
 * folder chooser, dialogs, printer, clock and timer, so playback advances when a test calls Fire.
 * Pictures and captions may arrive later through the event loop, which is why such checks go
 * through WaitFor.
 */
#include "player/window/about_dlg.h"
#include "player/window/file_search_dlg.h"
#include "player/window/list_sort_helper.h"
#include "player/window/player_dlg.h"
#include "player/window/player_print.h"
#include "player/window/progress_dlg.h"

#include "media/app/program_paths.h"
#include "media/app/registry_setting.h"
#include "media/skin/skin_resources.h"
#include "media/skin/skin_slider.h"
#include "platform/audio_out.h"
#include "platform/message_box.h"
#include "platform/video_surface.h"
#include "tests/media/skin/skin_test_support.h"
#include "tests/media/still/pdf_page.h"
#include "tests/player/window/player_fixtures.h"
#include "tests/support/test_environment.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QPrinter>
#include <QTabBar>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

using namespace player;
using namespace player_test;
namespace fs = std::filesystem;

namespace {

// Reads the top-level rows in their present order, so one comparison with an expected list checks
// both the content and the sorting.
QStringList Column(const QTreeWidget* list, int column) {
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts << list->topLevelItem(row)->text(column);
    return texts;
}

// Waits, serving events, until `condition` holds; false when it never does.
template <typename Condition>
bool WaitFor(Condition condition, int timeoutMs = 20000) {
    // The condition is tested before the deadline, so one that already holds gives true without
    // serving a single event.
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Serves what is pending for at most about 20 ms and then returns, so the condition is
        // read again even while events keep coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The caller gives the point. The tests pass {160, 120}, the centre of a 320 x 240 quad pane.
QColor Middle(const QImage& image, QPoint at) { return image.pixelColor(at); }

// Whether a picture is all one dark colour (nothing drawn).
bool Blank(const QImage& image) {
    // A missing picture counts as blank, so waiting for !Blank also waits for the picture to
    // exist.
    if (image.isNull())
        return true;
    // Looks at one pixel in four each way and stops at the first with a grey value above 24. The
    // limit lets near-black pass as blank but still sees a dark primary: pure blue has the grey
    // value 255 x 5 / 32 = 39.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (qGray(image.pixel(x, y)) > 24)
                return false;
    return true;
}

// Paints a pane black, as if nothing had been drawn in it.
void ShowPaneBlack(CPlayerDlg& w, int pane) {
    // Gives a later wait a known start. A pane still holding its old picture would satisfy !Blank
    // at once, before the next frame had been drawn.
    platform::ShowWindowPicture(w.Pane(pane), QImage());
    QCoreApplication::processEvents();
}

// One component must lead both others by more than 40. A primary shifted a little by lossy coding
// or scaling still counts, while grey and yellow fail all three tests.
bool Reddish(const QColor& c) { return c.red() > c.green() + 40 && c.red() > c.blue() + 40; }
bool Greenish(const QColor& c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; }
bool Bluish(const QColor& c) { return c.blue() > c.red() + 40 && c.blue() > c.green() + 40; }

// Fills the quarters in channel order: red upper left, green upper right, blue lower left, yellow
// lower right. For 352 x 240, n = 3 starts at (1 x 352 / 2, 1 x 240 / 2) = (176, 120). Both sizes
// must be even, as an odd one would leave the last column or row unset.
QImage FourColours(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int n = 0; n < 4; ++n)
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
                image.setPixelColor((n & 1) * width / 2 + x, (n / 2) * height / 2 + y, colours[n]);
    return image;
}

// A timer the test fires by hand, and the pacing clock standing still.
class ManualTimer : public platform::PeriodicTimer {
public:
    // The slot belongs to the fixture and must outlive the timer, since Start and Stop write
    // through the pointer.
    explicit ManualTimer(std::function<void()>* slot) : slot_(slot) {}
    // Drops the interval and only stores the callback, so no tick comes by itself. A second Start
    // replaces the callback of the first.
    void Start(std::chrono::milliseconds, std::function<void()> onTick) override { *slot_ = std::move(onTick); }
    // Empties the slot, which turns a later Fire into a no-op instead of a tick into a stopped
    // playback.
    void Stop() override { *slot_ = nullptr; }

private:
    std::function<void()>* slot_;
};

// A player window with its dialogs run by the test instead of by the user.
struct PlayerFixture {
    // The services below capture this fixture by pointer, so it must stay where it was built: a
    // copy would leave them writing to the old one.
    PlayerFixture() {
        PlayerServices services;
        // Notes what the window asked for, then answers with chosenFolder, which is empty until a
        // test sets it, as if the user had chosen nothing.
        services.chooseFolder = [this](QWidget*, const QString& title, const QString& start) -> std::optional<QString> {
            folderTitle = title;
            folderStart = start;
            return chosenFolder;
        };
        // The dialog is noted by object name and not shown, so the window's call returns at once.
        // The 0 is QDialog::Rejected.
        services.runDialog = [this](QDialog& dialog) {
            ran.push_back(dialog.objectName());
            if (onDialog)
                onDialog(dialog);
            return 0;
        };
        // Reads pdf at the time of printing, so a test can change it between two prints. An empty
        // path plays a machine without a printer; otherwise the pages go to a PDF file that the
        // test can read back.
        services.capture.defaultPrinter = [this]() -> std::unique_ptr<QPrinter> {
            if (pdf.isEmpty())
                return nullptr;
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return printer;
        };
        // Each timer made here writes to the same tick, so the one started last is the one Fire
        // drives.
        services.playback.timerFactory = [this] { return std::make_unique<ManualTimer>(&tick); };
        // The clock stands at 1000 for the whole test, so no playing time passes between two
        // ticks, however slow the machine is.
        services.playback.clock = [] { return std::uint32_t{1000}; };
        // A null device: windows made by this fixture have no sound output.
        services.playback.audioDevice = [] { return std::unique_ptr<platform::AudioOut>(); };
        // An hour outlasts the waits of these tests, as WaitFor gives up after 20 seconds, so this
        // limit does not run out in the middle of one.
        services.playback.tickTimeout = std::chrono::hours(1);
        // The services must be complete by now, as the window takes them in its constructor.
        window = std::make_unique<CPlayerDlg>(nullptr, services);
        // Called here because several tests use the lists and panes without ever showing the
        // window.
        window->EnsureInitialised();
    }
    // Runs one tick in the caller's thread. Without a started timer it does nothing.
    void Fire() {
        if (tick)
            tick();
    }

    std::optional<QString> chosenFolder;
    QString folderTitle, folderStart, pdf;
    QStringList ran;
    std::function<void(QDialog&)> onDialog;
    std::function<void()> tick;
    // Declared last so that it is destroyed first. The services point into this fixture and a
    // timer's Stop writes to tick, so the members above must still be alive while the window goes.
    std::unique_ptr<CPlayerDlg> window;
};

fs::path Folder(const char* name) { return testing_support::MakeTempDir(name); }

// ---- List sort helper ----------------------------------------------------------------------

TEST(ListSortHelper, SortKindsAndDirections) {
    struct Case {
        QStringList texts;
        int kind;
        bool ascending;
        QStringList sorted;
    };
    // As numbers 9 comes before 10, where a text order would put "10" first, and "abc" sorts below
    // both. The last case needs a real comparison: subtracting 2147483647 from -2147483648 in 32
    // bits wraps to 1 and would put the smallest number after the largest.
    const Case cases[] = {
        {{"10", "9", "abc"}, CListSortHelper::kInteger, true, {"abc", "9", "10"}},
        {{"b", "A", "c"}, CListSortHelper::kText, false, {"c", "b", "A"}},
        {{"b", "A", "c"}, CListSortHelper::kText, true, {"A", "b", "c"}},
        {{"2.5", "-1", "10"}, CListSortHelper::kFloat, true, {"-1", "2.5", "10"}},
        {{"2006-11-20 10:00:00", "2006-11-19 23:59:59"}, CListSortHelper::kDateTime, true,
         {"2006-11-19 23:59:59", "2006-11-20 10:00:00"}},
        {{"2147483647", "-2147483648", "0"}, CListSortHelper::kInteger, true, {"-2147483648", "0", "2147483647"}},
    };
    for (const Case& c : cases) {
        QTreeWidget list;
        list.setColumnCount(1);
        for (const QString& text : c.texts)
            list.addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
        CListSortHelper helper(&list, 0);
        // The helper reorders the rows of the list itself, so the result is read from the list and
        // not from the helper.
        helper.Sort(c.ascending, c.kind);
        EXPECT_EQ(Column(&list, 0), c.sorted) << c.texts.join(u',').toStdString();
    }
}

TEST(ListSortHelper, AnUnparsableDateComparesEqualToEveryOther) {
    // A wrapper pairs a number with the text to compare. Here the numbers differ, so a result of 0
    // also shows that they do not break the tie.
    const CListSortHelper::Wrapper bad{0, QStringLiteral("not a date")};
    const CListSortHelper::Wrapper good{1, QStringLiteral("2006-11-19 23:59:59")};
    EXPECT_EQ(CListSortHelper::CompareItems(bad, good, CListSortHelper::kDateTime), 0);
    // The order of the two and the sign of the kind are both turned round, so the 0 holds
    // whichever side the bad date is on.
    EXPECT_EQ(CListSortHelper::CompareItems(good, bad, -CListSortHelper::kDateTime), 0);
}

TEST(ListSortHelper, RowsKeepTheirDataAndTwoListsEndAlike) {
    QTreeWidget visible, hidden;
    QTableWidget table(4, 2);
    const QStringList names = {"gate", "Door", "door", "Back"};
    for (int row = 0; row < names.size(); ++row) {
        // Column 1 keeps the row number from before the sort, so each row can say afterwards where
        // it came from.
        auto* item = new QTreeWidgetItem(QStringList{names[row], QString::number(row)});
        // Data stored beside the texts shows that whole rows move. A sort that only rewrote the
        // texts would leave this value behind.
        item->setData(0, Qt::UserRole, row * 100);
        visible.addTopLevelItem(item);
        hidden.addTopLevelItem(new QTreeWidgetItem(QStringList{names[row], QStringLiteral("/path/%1").arg(row)}));
        table.setItem(row, 0, new QTableWidgetItem(names[row]));
        table.setItem(row, 1, new QTableWidgetItem(QString::number(row)));
    }
    {
        // Three separate helpers see the same texts and must reach the same order, because the
        // player pairs its two lists by row number alone. The helpers are gone before the rows are
        // checked.
        CListSortHelper a(&visible, 0), b(&hidden, 0), c(&table, 0);
        a.Sort(true, CListSortHelper::kText);
        b.Sort(true, CListSortHelper::kText);
        c.Sort(true, CListSortHelper::kText);
    }
    for (int row = 0; row < 4; ++row) {
        const QTreeWidgetItem* item = visible.topLevelItem(row);
        // For example, "Back" was row 3, so its row must carry 300, the path /path/3 and a 3 in
        // the table, whatever row it is in now.
        const int original = item->text(1).toInt();
        EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), original * 100);
        EXPECT_EQ(hidden.topLevelItem(row)->text(1), QStringLiteral("/path/%1").arg(original));
        EXPECT_EQ(table.item(row, 1)->text(), item->text(1));
    }
    // "Door" and "door" differ in case alone, the pair on which lists that settled ties
    // differently would drift apart.
    EXPECT_EQ(Column(&visible, 0), (QStringList{"Back", "Door", "door", "gate"}));
}

// ---- Progress window -----------------------------------------------------------------------

TEST(ProgressDlg, CounterBarAndStop) {
    EXPECT_EQ(FormatCount(0), "0");
    EXPECT_EQ(FormatCount(1234), "1,234");
    EXPECT_EQ(FormatCount(12345678), "12,345,678");
    EXPECT_EQ(FormatCount(-1234), "-1,234");
    // The smallest 32-bit number has no positive counterpart in 32 bits, so formatting it by
    // negating first would overflow.
    EXPECT_EQ(FormatCount(INT32_MIN), "-2,147,483,648");

    CProgressDlg progress;
    progress.SetTotal(0);
    EXPECT_EQ(progress.CounterText(), QStringLiteral("0 / 0 개"));
    EXPECT_EQ(progress.BarValue(), 1);
    progress.SetTotal(1234);
    // Read after SetTotal, so the comparison below measures just the step that SetProgress makes.
    const int bar = progress.BarValue();
    progress.SetProgress(40);
    EXPECT_EQ(progress.CounterText(), QStringLiteral("40 / 1,234 개"));
    // The count went from 0 to 40 but the bar moved by one: it advances by steps and does not show
    // the count itself.
    EXPECT_EQ(progress.BarValue(), bar + 1);
    int stops = 0;
    QObject::connect(&progress, &CProgressDlg::stopRequested, [&] { ++stops; });
    // The signal reaches the lambda within the click, so the count can be read at once without
    // serving events.
    progress.StopButton()->click();
    EXPECT_EQ(stops, 1);
}

// ---- File search ---------------------------------------------------------------------------

struct SearchFixture {
    SearchFixture() {
        // These are the program's own folders, shared by the tests of this process. They are
        // emptied first, because a file left by an earlier test would turn up in the next one's
        // results.
        record = fs::path(media::DataFolder(QStringLiteral("Record")).toStdString());
        frame = fs::path(media::CapturePath().toStdString());
        fs::remove_all(record);
        fs::remove_all(frame);
        fs::create_directories(record);
        fs::create_directories(frame);
        // The same column counts as the two lists of the main window.
        visible.setColumnCount(4);
        hidden.setColumnCount(5);
    }
    // One zero byte is enough content, since these searches are judged by the file names alone.
    void Touch(const fs::path& folder, const char* name) { WriteBytes(folder / name, {0}); }
    fs::path record, frame;
    // The dialog is given pointers to these lists, so each test declares the fixture before the
    // dialog and the lists outlive it.
    QTreeWidget visible, hidden;
};

TEST(FileSearchDlg, ANameAndChannelSearchRunsTheChannelPassThenTheQuadPass) {
    SearchFixture f;
    for (const char* name : {"Gate,20070102100000,2,door.xvr", "Gate,20070102100500,Q,.xvr", "Gate,20070102101000,3,.xvr",
                             "Door,20070102100000,2,.xvr", "Gate,2007010210000,2,.xvr"})
        f.Touch(f.record, name);
    CFileSearchDlg search;
    search.SetResultLists(&f.visible, &f.hidden);
    search.EnsureInitialised();
    // Control finds a widget by id and the cast is unchecked, so the id and the widget type must
    // match here and in the tests below.
    auto* names = static_cast<QComboBox*>(search.Control(CFileSearchDlg::kVideoNameList));
    EXPECT_EQ(names->count(), 2);  // Door, Gate: sorted, each once
    names->setCurrentText(QStringLiteral("Gate"));
    static_cast<QCheckBox*>(search.Control(CFileSearchDlg::kVideoNameCheck))->setChecked(true);
    static_cast<QCheckBox*>(search.Control(CFileSearchDlg::kVideoChannelCheck))->setChecked(true);
    // The list starts with channel 1, so index 1 is channel 2, which appears as ",2," in the
    // pattern below.
    static_cast<QComboBox*>(search.Control(CFileSearchDlg::kVideoChannelList))->setCurrentIndex(1);
    search.OnSearch();
    const QString folder = media::DataFolder(QStringLiteral("Record"));
    // The fourteen question marks stand for a stamp such as 20070102100000. The file stamped
    // 2007010210000 has thirteen digits and matches neither pass; the one of channel 3 and the one
    // named Door fall out on the other fields.
    EXPECT_EQ(search.PassPatterns(), (QStringList{folder + "Gate,??????????????,2,*.*", folder + "Gate,??????????????,Q,*.*"}));
    EXPECT_EQ(Column(&f.visible, 1), (QStringList{"2007-01-02 10:00:00", "2007-01-02 10:05:00"}));
    EXPECT_EQ(Column(&f.visible, 2), (QStringList{"2", "Q"}));
    // The fourth field is what stands between the last comma and the extension: "door" for
    // ",door.xvr", nothing for ",.xvr".
    EXPECT_EQ(Column(&f.visible, 3), (QStringList{"door", ""}));
    // The full path lives in the hidden list, in the same row as the texts the user sees.
    EXPECT_EQ(FileRowPath(&f.hidden, 0), folder + "Gate,20070102100000,2,door.xvr");
    EXPECT_EQ(search.result(), QDialog::Accepted);
}

TEST(FileSearchDlg, TimeRangesAreInclusiveAndPlainRecordingsAreListedPlainly) {
    SearchFixture f;
    for (const char* name : {"Gate,20070102100000,1,.xvr", "Gate,20070102110000,1,.xvr", "Gate,20070102110001,1,.xvr",
                             "clip.mpg"})
        f.Touch(f.record, name);
    CFileSearchDlg search;
    search.SetResultLists(&f.visible, &f.hidden);
    search.EnsureInitialised();
    static_cast<QCheckBox*>(search.Control(CFileSearchDlg::kStartTimeCheck))->setChecked(true);
    // Both ends lie on one day, so the range is the single hour from 10:00:00 to 11:00:00.
    for (int id : {CFileSearchDlg::kStartDate, CFileSearchDlg::kEndDate})
        static_cast<QDateEdit*>(search.Control(id))->setDate(QDate(2007, 1, 2));
    static_cast<QTimeEdit*>(search.Control(CFileSearchDlg::kStartTime))->setTime(QTime(10, 0, 0));
    static_cast<QTimeEdit*>(search.Control(CFileSearchDlg::kEndTime))->setTime(QTime(11, 0, 0));
    search.OnSearch();
    // The recording of 11:00:01 is one second past the end and stays out. The name clip.mpg holds
    // no time to compare, so the range does not exclude it: it comes last, under its base name and
    // with an empty time.
    EXPECT_EQ(Column(&f.visible, 0), (QStringList{"Gate", "Gate", "clip"}));
    EXPECT_EQ(Column(&f.visible, 1), (QStringList{"2007-01-02 10:00:00", "2007-01-02 11:00:00", ""}));
}

TEST(FileSearchDlg, StillSearchByDayAndTheMessagesOfEmptyResults) {
    SearchFixture f;
    for (const char* name : {"Gate,20070102000000,1,.jpg", "Gate,20070102235959,Q,.xsr", "Gate,20070103000000,1,.jpg"})
        f.Touch(f.frame, name);
    // Collects the message texts in the order they are raised, and keeps them until Clear.
    platform::MessageInterceptor messages;
    {
        CFileSearchDlg search;
        search.SetResultLists(&f.visible, &f.hidden);
        search.EnsureInitialised();
        auto* tab = static_cast<QTabBar*>(search.Control(CFileSearchDlg::kTab));
        // Page 1 holds the still search. The page in front decides which folder and which controls
        // OnSearch uses.
        tab->setCurrentIndex(1);
        static_cast<QCheckBox*>(search.Control(CFileSearchDlg::kStillDateCheck))->setChecked(true);
        static_cast<QDateEdit*>(search.Control(CFileSearchDlg::kStillDate))->setDate(QDate(2007, 1, 2));
        search.OnSearch();
        // Both the first and the last second of 2 January belong to that day, while 00:00:00 of
        // the 3rd does not. The later time comes first because of the file kinds, not because of a
        // sort by time.
        EXPECT_EQ(Column(&f.visible, 1), (QStringList{"2007-01-02 23:59:59", "2007-01-02 00:00:00"}));  // sets, then captures
        EXPECT_TRUE(messages.Texts().isEmpty());

        static_cast<QDateEdit*>(search.Control(CFileSearchDlg::kStillDate))->setDate(QDate(2008, 1, 1));
        search.OnSearch();
        EXPECT_EQ(messages.Texts(), QStringList{"The selected file does not exist."});
        // The two rows of the search before are gone too: a search without a match leaves the list
        // empty.
        EXPECT_EQ(f.visible.topLevelItemCount(), 0);
    }
    // No file in any folder: the dialog says so and closes itself.
    fs::remove_all(f.frame);
    // Without this the message of the search above would still be in the list. At this point the
    // recording folder exists but is empty, and the capture folder is missing altogether.
    messages.Clear();
    CFileSearchDlg empty;
    empty.SetResultLists(&f.visible, &f.hidden);
    empty.EnsureInitialised();
    EXPECT_EQ(messages.Texts(), QStringList{"The file does not exist."});
    // The closing is waited for, as it may take the event loop to carry it out after
    // EnsureInitialised has returned.
    EXPECT_TRUE(WaitFor([&] { return empty.IsClosing(); }));
}

TEST(FileSearchDlg, SearchStopKeepsWhatWasFoundAndSkipsTheQuadPass) {
    SearchFixture f;
    // Adding 10 keeps the seconds at two digits, 10 to 49, so each stamp has its fourteen digits.
    // With i alone the first ten names would be one digit short.
    for (int i = 0; i < 40; ++i)
        f.Touch(f.record, QStringLiteral("Gate,200701021000%1,2,.xvr").arg(i + 10).toLatin1().constData());
    // A file that the quad pass would find, so that the row count below shows whether that pass
    // ran.
    f.Touch(f.record, "Gate,20070102100000,Q,.xvr");
    CFileSearchDlg search;
    search.SetResultLists(&f.visible, &f.hidden);
    search.EnsureInitialised();
    static_cast<QCheckBox*>(search.Control(CFileSearchDlg::kVideoChannelCheck))->setChecked(true);
    static_cast<QComboBox*>(search.Control(CFileSearchDlg::kVideoChannelList))->setCurrentIndex(1);
    std::vector<int> updates;
    // The signal comes from inside OnSearch, so the click lands in the middle of the first pass.
    // Comparing with exactly 5 makes it a single click.
    QObject::connect(&search, &CFileSearchDlg::rowListed, [&](int rows) {
        if (rows == 5)
            search.Progress()->StopButton()->click();  // the user presses "Search Stop"
    });
    search.OnSearch();
    // The stop takes hold before a sixth row is added, although 40 files match.
    EXPECT_EQ(f.visible.topLevelItemCount(), 5);
    // One pattern means that the quad pass was never begun, and the search still ends as accepted,
    // with the rows it has.
    EXPECT_EQ(search.PassPatterns().size(), 1);
    EXPECT_EQ(search.result(), QDialog::Accepted);
}

// ---- Main window ---------------------------------------------------------------------------

TEST(PlayerDlg, OpensInTheOneChannelArrangementAndSwitchesArrangements) {
    PlayerFixture f;
    CPlayerDlg& w = *f.window;
    EXPECT_EQ(w.windowTitle(), "Zelpo_4CH");
    EXPECT_EQ(w.size(), QSize(950, 730));
    // Channels are counted from 0 in the code, so this is channel 1.
    EXPECT_EQ(w.SelectedChannel(), 0);
    EXPECT_FALSE(w.Pane(0)->isHidden());
    EXPECT_TRUE(w.Pane(1)->isHidden());
    EXPECT_EQ(w.Pane(0)->geometry(), QRect(24, 55, 640, 480));
    EXPECT_EQ(w.List1()->columnCount(), 4);
    // One column more than the visible list; FileRowPath reads a row's file path from this list.
    EXPECT_EQ(w.List2()->columnCount(), 5);
    EXPECT_EQ(w.List1()->headerItem()->text(0), "DVR Name");
    w.show();
    skin_test::SaveScreenshot(skin_test::Render(w), QStringLiteral("player-Zelpo_4CH-start"));

    w.OnChannel(1);
    EXPECT_EQ(w.SelectedChannel(), 1);
    EXPECT_EQ(w.Control(CPlayerDlg::kCaptureChannel1 + 1)->geometry(), QRect(574, 17, 30, 22));
    w.OnChannel(1);  // again: nothing changes
    EXPECT_EQ(w.SelectedChannel(), 1);
    w.OnQuad();
    // The quad has its own selection value, so it cannot be taken for one of the channels 0 to 3.
    EXPECT_EQ(w.SelectedChannel(), CPlayerDlg::kQuadSelection);
    EXPECT_EQ(w.Pane(3)->geometry(), QRect(345, 306, 320, 240));
    // The zoom works on a single channel's pane, so its button goes away in the quad.
    EXPECT_TRUE(w.Control(CPlayerDlg::kDigitalZoom)->isHidden());
    w.OnPaneDoubleClick(2);  // pane 3 alone at 640 x 480
    EXPECT_EQ(w.SelectedChannel(), 2);
    EXPECT_EQ(w.Pane(2)->geometry(), QRect(24, 55, 640, 480));
    // The second double-click leads back to the quad, so the window has to remember where the
    // enlarged pane came from.
    w.OnPaneDoubleClick(2);
    EXPECT_EQ(w.SelectedChannel(), CPlayerDlg::kQuadSelection);

    w.OnChannel(0);
    w.OnDigitalZoom();
    EXPECT_TRUE(w.ZoomOn());
    // The points are in window coordinates and the rectangle is in those of the pane, whose corner
    // is at (24, 55): 124 - 24 = 100 and 155 - 55 = 100, then 224 - 24 = 200 and 255 - 55 = 200.
    w.ZoomPress({124, 155});
    w.ZoomMove({224, 255});
    w.ZoomRelease({224, 255});
    EXPECT_EQ(w.ZoomRect(), (media::PixelRect{100, 100, 200, 200}));
    w.OnChannel(1);  // another channel: the zoom goes off and forgets its rectangle
    EXPECT_FALSE(w.ZoomOn());
    EXPECT_EQ(w.ZoomRect(), media::PixelRect{});

    CPlayerAboutDlg about;
    EXPECT_EQ(about.VersionText(), "Zelpo_4CH(Ver.2.98C)");
}

// The system menu carries the about entry of the texts; it and command 16 run the box.
TEST(PlayerDlg, TheSystemMenuEntryRunsTheAboutBox) {
    PlayerFixture f;
    QMenu* menu = f.window->SystemMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), platform::LoadString(101));
    items[0]->trigger();
    f.window->OnSysCommand(16);
    // Command 17 is not the about entry and must run nothing, so the list below has two names for
    // three calls.
    f.window->OnSysCommand(17);
    EXPECT_EQ(f.ran, (QStringList{"about-100", "about-100"}));
}

// The player's fill picture is its own (253): its 389 is the Print button's.
TEST(PlayerDlg, TheVolumeSliderFillsWithItsOwnPicture) {
    PlayerFixture f;
    // The controls carry their ids as object names, so one can be found by the id written as text.
    auto* volume = f.window->findChild<media::skin::CSkinSlider*>(QStringLiteral("1054"));
    ASSERT_NE(volume, nullptr);
    volume->setValue(16);  // the fill reaches 85 x 16 / 17 = 80 pixels; the thumb is beyond it
    // All three pictures are brought to one format, as pixel values can be compared only when
    // their layout is the same.
    const QImage shown = volume->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fill = media::skin::LoadSkinBitmap(253).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage print = media::skin::LoadSkinBitmap(389).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), fill.size());
    int unlikePrint = 0;
    // The samples run from x = 1 to 55 and from y = 2 to 23, well left of pixel 80 where the fill
    // ends, so the thumb is not among them.
    for (int y = 2; y < 30; y += 7)
        for (int x = 1; x < 60; x += 6) {
            EXPECT_EQ(shown.pixel(x, y), fill.pixel(x, y)) << x << "," << y;
            // Points outside the Print picture are left out, because reading a pixel beyond an
            // image's edge gives no valid colour.
            unlikePrint += QRect(QPoint(), print.size()).contains(x, y) && print.pixel(x, y) != fill.pixel(x, y) ? 1 : 0;
        }
    EXPECT_GT(unlikePrint, 0) << "the two pictures must differ for this test to tell them apart";
}

TEST(PlayerDlg, RefusalsWithNothingOpen) {
    PlayerFixture f;
    platform::MessageInterceptor messages;
    f.window->OnCapture();
    f.window->OnPrintButton();
    f.window->OnWaterMark();
    f.window->OnSound();
    // One message for each call, in the order of the calls. Sound has its own text, as it can fail
    // for want of a device as well as of a file.
    EXPECT_EQ(messages.Texts(), (QStringList{"Please select a file.", "Please select a file.", "Please select a file.",
                                             "Audio playback failed.\nThe file is missing or check audio device."}));
}

// A window that has already listed a folder with one file of each kind, good and bad. The base
// class has built the window by the time this constructor runs.
struct FolderFixture : PlayerFixture {
    FolderFixture() {
        folder = Folder("listing");
        // Its frames are few because the listing tests never play it.
        WriteQuadRecording(folder / "DVR1,20061119235959,Q,door.xvr", 4);
        // Bit n of the mask stands for channel n + 1: 0x06 is binary 0110, so channels 2 and 3
        // have video.
        WriteCapture(folder / "Gate,20070102030405,Q,.jpg", FourColours(352, 240), 0x06);
        // 0x09 is binary 1001, channels 1 and 4. The pictures go to the set bits in order: red to
        // channel 1, blue to channel 4.
        WriteStillSet(folder / "Gate,20070102030406,Q,.xsr", 0x09,
                      {Textured(352, 240, Qt::red), Textured(352, 240, Qt::blue)});
        // A hundred equal bytes are no recording, yet the file is listed, as the listing goes by
        // name and extension.
        WriteBytes(folder / "a.xvr", std::vector<std::uint8_t>(100, 0x55));
        // The first two bytes are the start marker of a JPEG and no valid picture follows, so a
        // check of the beginning alone would accept the file.
        WriteBytes(folder / "broken,20070102030407,1,.jpg", {0xFF, 0xD8, 0x01, 0x02});
        WriteBytes(folder / "notes.txt", {1});
        // Must be set before OnDirectory, which asks the injected chooser for the folder.
        chosenFolder = QString::fromStdString(folder.string());
        window->OnDirectory();
    }
    int Row(const QString& dvrName, const QString& channel = {}) const {
        for (int row = 0; row < window->List1()->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = window->List1()->topLevelItem(row);
            if (item->text(0) == dvrName && (channel.isEmpty() || item->text(2) == channel) &&
                FileRowPath(window->List2(), row).endsWith(suffix))
                return row;
        }
        return -1;
    }
    // Searches the paths of the hidden list and returns the row that both lists share, or -1. A
    // row number holds until the next sort or removal, so the tests ask anew before each use.
    int RowOf(const QString& nameSuffix) {
        suffix = nameSuffix;
        for (int row = 0; row < window->List1()->topLevelItemCount(); ++row)
            if (FileRowPath(window->List2(), row).endsWith(nameSuffix))
                return row;
        return -1;
    }
    fs::path folder;
    QString suffix;
};

TEST(PlayerDlg, DirectoryListsAFolderAndSortsBothListsAlike) {
    FolderFixture f;
    CPlayerDlg& w = *f.window;
    EXPECT_EQ(f.folderTitle, "Please select a directory...");
    EXPECT_EQ(f.folderStart, media::DataFolder(QStringLiteral("Record")));
    EXPECT_EQ(w.List1()->topLevelItemCount(), 5);  // not the text file
    const int recording = f.RowOf(",door.xvr");
    ASSERT_GE(recording, 0);
    EXPECT_EQ(w.List1()->topLevelItem(recording)->text(1), "2006-11-19 23:59:59");
    EXPECT_EQ(w.List1()->topLevelItem(recording)->text(3), "door");
    // A name without commas has no fields to split, so its base name stands in the name column.
    EXPECT_EQ(w.List1()->topLevelItem(f.RowOf("a.xvr"))->text(0), "a");

    w.OnColumnClickFileList(0);  // first click: ascending
    // The order ignores case: by character code the capitals of "DVR1" and "Gate" would come
    // before "a".
    EXPECT_EQ(Column(w.List1(), 0), (QStringList{"a", "broken", "DVR1", "Gate", "Gate"}));
    w.OnColumnClickFileList(0);
    // A second click on the same column turns the direction round.
    EXPECT_EQ(Column(w.List1(), 0), (QStringList{"Gate", "Gate", "DVR1", "broken", "a"}));
    for (int row = 0; row < 5; ++row) {
        // Each path's file name must begin with the name shown in the same row. If one list were
        // sorted without the other, a double-click would open another row's file.
        const QString name = QFileInfo(FileRowPath(w.List2(), row)).fileName();
        EXPECT_TRUE(name.startsWith(w.List1()->topLevelItem(row)->text(0))) << name.toStdString();
    }

    w.OnClickFileList(f.RowOf("a.xvr"));
    // A single click only shows the path in the window. Reading it as a property spares the test
    // from knowing the control's class.
    EXPECT_EQ(w.findChild<QWidget*>("1034")->property("plainText").toString(), QString::fromStdString((f.folder / "a.xvr").string()));

    // A file that went away since the listing: said, and its row leaves both lists.
    fs::remove(f.folder / "a.xvr");
    platform::MessageInterceptor messages;
    w.OnDblClkFileList(f.RowOf("a.xvr"));
    EXPECT_EQ(messages.Texts(), QStringList{"Cannot find the file. \n The selected file has been deleted."});
    EXPECT_EQ(w.List1()->topLevelItemCount(), 4);
    // Both lists lose the row. If one kept it, each row below would be paired with its neighbour's
    // path.
    EXPECT_EQ(w.List2()->topLevelItemCount(), 4);
}

TEST(PlayerDlg, StillFilesShowTheirChannelsTimesAndWatermarks) {
    FolderFixture f;
    CPlayerDlg& w = *f.window;
    w.show();
    // A quad capture with channels 2 and 3: their quarters of the one picture; the others "no video".
    w.OnDblClkFileList(f.RowOf(",Q,.jpg"));
    EXPECT_TRUE(w.CurrentFile().endsWith(",Q,.jpg"));
    EXPECT_TRUE(w.QuadByFile());
    EXPECT_EQ(w.SelectedChannel(), CPlayerDlg::kQuadSelection);
    // Channel 2 is the upper right quarter of FourColours, which is green, and channel 3 the lower
    // left, which is blue.
    EXPECT_TRUE(Greenish(Middle(w.PanePicture(1), {160, 120})));
    EXPECT_TRUE(Bluish(Middle(w.PanePicture(2), {160, 120})));
    // Each channel of the test files has its own day, so a caption placed under the wrong pane
    // would show.
    EXPECT_EQ(w.CaptionLabel(1)->text(), "2006-11-21 12:34:00");
    EXPECT_EQ(w.CaptionLabel(2)->text(), "2006-11-22 12:34:00");
    // Channel 1 is not in the mask, so its caption stays empty.
    EXPECT_EQ(w.CaptionLabel(0)->text(), "");
    {
        platform::MessageInterceptor messages;
        // The file shown is itself a capture, so capturing it again is refused.
        w.OnCapture();
        EXPECT_EQ(messages.Texts(), QStringList{"The file is already saved."});
    }

    // A still set with channels 1 and 4: picture 0 in pane 1, picture 1 in pane 4.
    w.OnDblClkFileList(f.RowOf(",Q,.xsr"));
    // The set holds just two pictures, so the slot of a picture is not its channel number: the
    // window has to go by the mask 0x09.
    EXPECT_TRUE(Reddish(Middle(w.PanePicture(0), {160, 120})));
    EXPECT_TRUE(Bluish(Middle(w.PanePicture(3), {160, 120})));
    EXPECT_EQ(w.CaptionLabel(3)->text(), "2006-11-23 12:34:01");
    skin_test::SaveScreenshot(skin_test::Render(w), QStringLiteral("player-Zelpo_4CH-still-set"));

    // WaterMark shows the marks in the panes of the mask, and brings the pictures back.
    const QImage before = w.PanePicture(0);
    w.OnWaterMark();
    EXPECT_TRUE(w.WatermarkShown());
    EXPECT_TRUE(w.PaneShowsWatermark(0));
    EXPECT_TRUE(w.PaneShowsWatermark(3));
    // Channel 2 is not in the mask and so has no mark to show.
    EXPECT_FALSE(w.PaneShowsWatermark(1));
    EXPECT_NE(w.PanePicture(0), before);
    w.OnWaterMark();
    EXPECT_FALSE(w.WatermarkShown());
    // Compared by colour, which is enough to tell the red still from its watermark.
    EXPECT_TRUE(Reddish(Middle(w.PanePicture(0), {160, 120})));
}

TEST(PlayerDlg, PrintsAStillToTheDefaultPrinter) {
    FolderFixture f;
    CPlayerDlg& w = *f.window;
    // The printer service reads this path when printing starts, so setting it after the window was
    // made is early enough.
    f.pdf = QString::fromStdString((Folder("print") / "still.pdf").string());
    w.OnDblClkFileList(f.RowOf(",Q,.xsr"));
    platform::MessageInterceptor messages;
    w.OnPrintButton();
    EXPECT_EQ(messages.Texts(), QStringList{"Printing completed."});
    QFile file(f.pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pdf_test::PdfPages pages = pdf_test::ReadPdf(file.readAll());
    ASSERT_TRUE(pages.ok);
    // A quad still set prints each slot whole, two by two, with the captions of its panes.
    ASSERT_EQ(pages.images.size(), 2u);  // the panes without a picture print nothing
    EXPECT_NE(pages.FindText(QStringLiteral("2006-11-20 12:34:00")), nullptr);
    const QString footer = QStringLiteral("File Name : ") + w.CurrentFile();
    bool found = false;
    // A PDF may break a line into several texts, so one whose first 20 characters begin the footer
    // is enough. The label takes 12 of them, so a text of full length also matches the first 8
    // characters of the path.
    for (const auto& text : pages.texts)
        found = found || footer.startsWith(text.text.left(20));
    EXPECT_TRUE(found);

    // Without a printer the dialog says so.
    f.pdf.clear();
    messages.Clear();
    // With the path cleared the service returns no printer, and this print takes the other branch.
    w.OnPrintChannel(0);
    EXPECT_EQ(messages.Texts(), QStringList{"Please check printer connection."});
}

TEST(PlayerDlg, BadFilesGetAClearMessageAndNothingBreaks) {
    FolderFixture f;
    CPlayerDlg& w = *f.window;
    platform::MessageInterceptor messages;
    const fs::path garbage = f.folder / "x,20070102030405,1,.xvr";
    // The name has the form of a recording and the content does not, so the refusal must come from
    // reading the file.
    WriteBytes(garbage, std::vector<std::uint8_t>(4000, 0x5A));
    w.OpenRecordedFile(QString::fromStdString(garbage.string()));
    w.OpenRecordedFile(QString::fromStdString((f.folder / "missing.xvr").string()));
    // Two different failures: content that is no recording, and a file that cannot be opened at
    // all.
    EXPECT_EQ(messages.Texts(), (QStringList{"Improper file type.", "File can't opened!"}));
    // A failed opening leaves no current file, so later commands do not act on a half-opened one.
    EXPECT_TRUE(w.CurrentFile().isEmpty());
    messages.Clear();
    // A capture cut short: nothing to show, no crash, the window goes on.
    w.OpenStillImageFile(QString::fromStdString((f.folder / "broken,20070102030407,1,.jpg").string()));
    // Opening a good file straight after the bad one shows that the failure left nothing behind.
    w.OnDblClkFileList(f.RowOf(",Q,.jpg"));
    EXPECT_TRUE(w.CurrentFile().endsWith(",Q,.jpg"));
}

TEST(PlayerDlg, PlaysARecordingCapturesAChannelAndShowsPanorama) {
    PlayerFixture f;
    CPlayerDlg& w = *f.window;
    const fs::path folder = Folder("recording");
    const fs::path path = folder / "DVR1,20061119235959,Q,door.xvr";
    // The page has sixteen tiles and a quad key frame fills four, so the recording must be long
    // enough to hold at least four key frames.
    WriteQuadRecording(path, 80);
    f.chosenFolder = QString::fromStdString(folder.string());
    w.OnDirectory();
    w.OnClickFileList(0);
    w.show();
    w.OnDblClkFileList(0);
    // Everything below needs the playback thread, so the test ends here if the file did not open.
    ASSERT_TRUE(w.Engine().HasThread());
    EXPECT_EQ(w.SelectedChannel(), CPlayerDlg::kQuadSelection);
    f.Fire();  // the first tick shows frame 0 at once
    ASSERT_TRUE(WaitFor([&] { return !w.CaptionLabel(0)->text().isEmpty(); }));
    // Pausing holds the frame, so the capture below works on a picture that does not change under
    // it.
    w.OnPauseButton();
    EXPECT_TRUE(w.Engine().IsPaused());
    EXPECT_EQ(w.StatusText(), "Pause");

    {
        platform::MessageInterceptor messages;
        // The index counts from 0 and the file name from 1: index 2 gives ",3," in the name and
        // the mask 1 << 2 = 4. The injected runDialog returns at once, and the window keeps the
        // dialog for these checks.
        w.OnCaptureChannel(2);
        ASSERT_NE(w.LastCaptureDialog(), nullptr);
        EXPECT_TRUE(w.LastCaptureDialog()->DefaultPath().endsWith(",3,.jpg"));
        EXPECT_TRUE(w.LastCaptureDialog()->DefaultPath().startsWith(media::CapturePath() + "DVR1,"));
        EXPECT_EQ(w.LastCaptureDialog()->Mask(), 4u);
        EXPECT_TRUE(messages.Texts().isEmpty());
    }

    w.OnPlay();  // resume, then Panorama freezes it and shows key frames
    EXPECT_FALSE(w.Engine().IsPaused());
    w.OnPanorama();
    ASSERT_TRUE(w.PanoramaMode());
    EXPECT_EQ(w.StatusText(), "Panorama");
    EXPECT_TRUE(w.Pane(0)->isHidden());
    EXPECT_FALSE(w.Tile(15)->isHidden());
    EXPECT_EQ(w.Tile(5)->geometry(), QRect(184, 147, 160, 133));
    EXPECT_GE(w.TilePosition(0), 0);
    EXPECT_EQ(w.TilePosition(0), w.TilePosition(3));  // one quad key frame fills four tiles
    EXPECT_FALSE(w.TilePicture(0).isNull());
    // Each tile is a slot of the display: the four tiles of a quad key frame show its four
    // quarters, and every tile of the page shows a picture.
    ASSERT_TRUE(WaitFor([&] { return !Blank(w.TilePicture(15)); }));
    // The wait above is for the last tile of the page; all the others must hold their pictures by
    // then.
    for (int t = 0; t < CPlayerDlg::kTiles; ++t)
        EXPECT_FALSE(Blank(w.TilePicture(t))) << t;
    // Two quarters of one frame differ. They would be equal if each tile showed the whole frame.
    EXPECT_NE(w.TilePicture(0), w.TilePicture(1));
    skin_test::SaveScreenshot(skin_test::Render(w), QStringLiteral("player-Zelpo_4CH-panorama"));
    {
        platform::MessageInterceptor messages;
        w.OnCapture();
        w.OnPrintButton();
        // Both commands need one picture, and the page shows sixteen.
        EXPECT_EQ(messages.Texts(), (QStringList{"Warning!\nCapture failed.\nPlease select a single image.",
                                                 "Print failed.\nPlease select a single image."}));
    }
    // Pause, Stop, the frame steps, Slow, Fast and the time slider wait for Panorama's end.
    const int heldAt = w.Engine().Position();
    for (int id : {104, 105, 106, 107, 108, 109}) {
        // Real clicks on the skin's buttons, so the check covers the way from the button to its
        // handler. Mode, thread, position and speed together would show any command that slipped
        // through.
        QTest::mouseClick(w.Skin()->ButtonById(id), Qt::LeftButton);
        EXPECT_TRUE(w.PanoramaMode()) << id;
        EXPECT_TRUE(w.Engine().HasThread()) << id;
        EXPECT_EQ(w.Engine().Position(), heldAt) << id;
        EXPECT_EQ(w.Engine().Speed(), 1.0f) << id;
    }
    QWidget* slider = w.findChild<QWidget*>(QStringLiteral("1012"));
    ASSERT_NE(slider, nullptr);
    // A click near the left end would ask for a place close to the start of the recording, so a
    // seek could not go unnoticed.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
    EXPECT_FALSE(w.Engine().IsSeeking());
    EXPECT_EQ(w.Engine().Position(), heldAt);
    EXPECT_EQ(w.StatusText(), "Panorama");
    w.ShowPanoramaTile(5);
    EXPECT_EQ(w.EnlargedTile(), 5);
    // The enlarged tile takes the place a single channel's pane has, and the other tiles are
    // hidden behind it.
    EXPECT_EQ(w.Tile(5)->geometry(), QRect(24, 55, 640, 480));
    EXPECT_TRUE(w.Tile(4)->isHidden());
    // The first 16 characters end at the minutes, so the check does not depend on the second the
    // key frame falls in.
    EXPECT_EQ(w.CaptionLabel(0)->text().left(16), "2006-11-19 23:59");
    w.OnCapture();
    ASSERT_NE(w.LastCaptureDialog(), nullptr);
    // With four tiles to a frame, 5 / 4 = 1 is the second key frame and 5 % 4 = 1 its second
    // quarter, hence the mask 1 << 1 = 2.
    EXPECT_EQ(w.LastCaptureDialog()->Mask(), 2u);  // tile 5 is the second quarter of its quad frame
    EXPECT_FALSE(Blank(w.LastCaptureDialog()->ComposeChannelPicture()));  // the tile's picture
    w.ReturnToPanoramaPage();
    EXPECT_FALSE(w.Tile(4)->isHidden());
    w.OnPanorama();
    EXPECT_FALSE(w.PanoramaMode());
    EXPECT_FALSE(w.Pane(0)->isHidden());
    // Playback was running when Panorama froze it, and it runs again without a call to OnPlay.
    EXPECT_TRUE(w.Engine().IsPlaying());
    // The panes have their slots back: the next frame shows in them, not in the tiles.
    const QImage tileBefore = w.TilePicture(0);
    ShowPaneBlack(w, 0);
    // One tick draws one frame. Pane 0 was made black just before, so a picture in it can only be
    // that frame.
    f.Fire();
    EXPECT_TRUE(WaitFor([&] { return !Blank(w.PanePicture(0)); }));
    // The tile still has its old picture, so the frame went to the pane and not to both.
    EXPECT_EQ(w.TilePicture(0), tileBefore);
    w.OnStopButton();
    EXPECT_EQ(w.StatusText(), "Stop");
    w.OnCloseButton();
    EXPECT_TRUE(w.CurrentFile().isEmpty());
}

TEST(PlayerDlg, AnotherFileAskedForWhileARecordingLoadsOpensOnceTheScanHasLetGo) {
    const fs::path folder = Folder("loading");
    const fs::path first = folder / "DVR1,20061119235959,Q,long.xvr";
    const fs::path second = folder / "DVR2,20061120000000,Q,short.xvr";
    const fs::path still = folder / "Gate,20070102030405,Q,.jpg";
    // A long file, so that its scan is still going on when it serves the request below. The other
    // recording has 40 frames, so the frame count tells at the end whose index is in place.
    WriteQuadRecording(first, 400);
    WriteQuadRecording(second, 40);
    WriteCapture(still, FourColours(352, 240), 0x06);

    enum class Ask { DoubleClickRecording, PlayAnotherRow, DoubleClickStill, Close };
    struct Case {
        const char* name;
        Ask ask;
        QString current;  // the file shown at the end
    } cases[] = {
        {"double-click on another recording", Ask::DoubleClickRecording, QString::fromStdString(second.string())},
        {"Play with another row selected", Ask::PlayAnotherRow, QString::fromStdString(second.string())},
        {"double-click on a still", Ask::DoubleClickStill, QString::fromStdString(still.string())},
        {"Close", Ask::Close, QString()},
    };
    for (const Case& c : cases) {
        // A new window for each case, so that nothing opened by one case helps or hinders the
        // next.
        PlayerFixture f;
        CPlayerDlg& w = *f.window;
        f.chosenFolder = QString::fromStdString(folder.string());
        w.OnDirectory();
        // Finds a row by its full path, or gives -1.
        auto row = [&](const fs::path& path) {
            for (int r = 0; r < w.List1()->topLevelItemCount(); ++r)
                if (FileRowPath(w.List2(), r) == QString::fromStdString(path.string()))
                    return r;
            return -1;
        };
        w.show();
        QString statusMeanwhile;
        // Served by the scan of the first recording, as a user's click would be.
        QTimer::singleShot(0, &w, [&] {
            // This runs inside the first file's opening, whose call is still waiting further down
            // the stack. The scan must therefore let go of its file before another one may take
            // its place.
            statusMeanwhile = w.StatusText();
            switch (c.ask) {
            case Ask::DoubleClickRecording: w.OnDblClkFileList(row(second)); break;
            case Ask::PlayAnotherRow:
                // The click only selects the row. OnPlay must then open the selected file instead
                // of carrying on with the one being loaded.
                w.OnClickFileList(row(second));
                w.OnPlay();
                break;
            case Ask::DoubleClickStill: w.OnDblClkFileList(row(still)); break;
            case Ask::Close: w.OnCloseButton(); break;
            }
        });
        // When this returns, the request made during the scan must have been carried out: the
        // checks that follow serve no events first.
        w.OnDblClkFileList(row(first));
        // If the scan served no events, this text would still be empty and the check would fail
        // here.
        EXPECT_EQ(statusMeanwhile, "Loading.....") << c.name;
        EXPECT_EQ(w.CurrentFile(), c.current) << c.name;
        // False for the still and for the empty path after Close, the two cases in which the
        // engine must hold neither a file nor a thread.
        const bool recording = c.current.endsWith(QLatin1String("xvr"));
        EXPECT_EQ(w.Engine().Index().IsMapped(), recording) << c.name;
        EXPECT_EQ(w.Engine().HasThread(), recording) << c.name;
        if (recording) {
            EXPECT_EQ(w.Engine().Index().FrameCount(), 40) << c.name;  // the second file's own index
            f.Fire();
            EXPECT_TRUE(WaitFor([&] { return !w.CaptionLabel(0)->text().isEmpty(); })) << c.name;
        }
        // Only the still case may leave a still file mapped; the engine's index and this one are
        // never both in use at the end.
        EXPECT_EQ(w.StillIndex().IsMapped(), c.ask == Ask::DoubleClickStill) << c.name;
        if (c.ask == Ask::DoubleClickStill) {
            EXPECT_TRUE(Greenish(Middle(w.PanePicture(1), {160, 120}))) << c.name;
        }
        // In the Close case this is a second close with nothing open, which must do no harm.
        w.OnCloseButton();
    }
}

TEST(PlayerDlg, PanoramaBeforeAnyPictureCannotSetUpItsTilesAndStopsThere) {
    PlayerFixture f;
    CPlayerDlg& w = *f.window;
    const fs::path path = Folder("early-panorama") / "DVR1,20061119235959,Q,door.xvr";
    WriteQuadRecording(path, 40);
    w.show();
    // Opened by path, without the list. No Fire follows, so not a single frame has been shown.
    w.OpenRecordedFile(QString::fromStdString(path.string()));
    ASSERT_TRUE(w.Engine().HasThread());
    // No tick yet: no picture format, so the display has nothing to make the first tile's
    // slot for. The entering ends there and the window stays as it is at that moment.
    platform::MessageInterceptor messages;
    w.OnPanorama();
    EXPECT_EQ(messages.Texts(), QStringList{"Failed to offscreen surface for video."});
    EXPECT_FALSE(w.PanoramaMode());
    EXPECT_TRUE(w.Engine().IsPaused());
    EXPECT_EQ(w.StatusText(), "Panorama");
    // The entering stopped at the first tile: that one is already shown, the second is not, and
    // the panes are hidden.
    EXPECT_FALSE(w.Tile(0)->isHidden());
    EXPECT_TRUE(w.Tile(1)->isHidden());
    EXPECT_TRUE(w.Pane(0)->isHidden());
    w.OnPanorama();  // paused: ignored
    EXPECT_FALSE(w.PanoramaMode());
    // The count is still 1, so the ignored call did not try the tiles again.
    EXPECT_EQ(messages.Texts().size(), 1);
    w.OnPlay();  // playing again
    EXPECT_FALSE(w.Engine().IsPaused());
    // Choosing an arrangement shows its panes again, which is the way out of the half-entered
    // state.
    w.OnQuad();  // the panes come back
    EXPECT_FALSE(w.Pane(0)->isHidden());
    w.OnCloseButton();
}

TEST(PlayerDlg, TheZoomDragDrawsAnInvertedBandThatFollowsThePointerAndGoes) {
    PlayerFixture f;
    CPlayerDlg& w = *f.window;
    const fs::path path = Folder("zoom-band") / "Gate,20070102030405,1,.jpg";
    // The texture makes the pixels differ from place to place, so a band restored with pixels from
    // elsewhere would be noticed.
    WriteCapture(path, Textured(352, 240, QColor(120, 160, 200)), 0);
    w.show();
    w.OpenStillImageFile(QString::fromStdString(path.string()));
    // The zoom needs a single channel, and pane 0 is the one read below.
    ASSERT_EQ(w.SelectedChannel(), 0);
    // The picture before the drag is the reference for both tests of a pixel.
    const QImage picture = w.PanePicture(0);
    auto inverted = [&](const QImage& shown, QPoint at) {
        // The top byte is masked off because inverting would change the alpha as well. 0x78A0C8
        // becomes 0x875F37. As each bit is flipped, no pixel can pass as inverted and unchanged at
        // the same time.
        return (shown.pixel(at) & 0xFFFFFF) == (~picture.pixel(at) & 0xFFFFFF);
    };
    auto unchanged = [&](const QImage& shown, QPoint at) { return shown.pixel(at) == picture.pixel(at); };

    w.OnDigitalZoom();
    w.ZoomPress({124, 155});  // pane (100, 100)
    w.ZoomMove({224, 255});   // pane (200, 200)
    ASSERT_TRUE(w.ZoomBand()->IsShown());
    // A QRect made from two points includes both, so the pixel at (200, 200) belongs to the band.
    EXPECT_EQ(w.ZoomBand()->Band(), QRect(QPoint(100, 100), QPoint(200, 200)));
    QImage shown = w.PanePicture(0);
    // Corners and points on the edges are inverted. The next group takes the middle and points one
    // pixel outside, which shows that the band is an outline one pixel wide at those places.
    for (const QPoint at : {QPoint(100, 100), QPoint(150, 100), QPoint(200, 200), QPoint(100, 170), QPoint(200, 130)})
        EXPECT_TRUE(inverted(shown, at)) << at.x() << "," << at.y();
    for (const QPoint at : {QPoint(150, 150), QPoint(99, 100), QPoint(201, 200), QPoint(150, 201)})
        EXPECT_TRUE(unchanged(shown, at)) << at.x() << "," << at.y();

    // Dragged back up and to the left of the start: the old band goes, the new one is drawn.
    w.ZoomMove({74, 105});  // pane (50, 50)
    // The start point stays at (100, 100) and is now the lower right corner. (150, 100) was on the
    // old upper edge and must have its own colour back.
    shown = w.PanePicture(0);
    for (const QPoint at : {QPoint(200, 200), QPoint(150, 100), QPoint(75, 75)})
        EXPECT_TRUE(unchanged(shown, at)) << at.x() << "," << at.y();
    for (const QPoint at : {QPoint(50, 50), QPoint(100, 100), QPoint(75, 100), QPoint(100, 75)})
        EXPECT_TRUE(inverted(shown, at)) << at.x() << "," << at.y();

    // A drag outside the pane keeps the corner on its edge.
    w.ZoomMove({900, 900});
    // 900 lies beyond the pane both ways, so the corner stops at the last pixel of 640 x 480,
    // which is (639, 479).
    EXPECT_EQ(w.ZoomBand()->Band(), QRect(QPoint(100, 100), QPoint(639, 479)));

    w.ZoomRelease({900, 900});
    EXPECT_FALSE(w.ZoomBand()->IsShown());
    // The release keeps the same limits, so the zoom rectangle never reaches beyond the picture.
    EXPECT_EQ(w.ZoomRect(), (media::PixelRect{100, 100, 639, 479}));
    EXPECT_EQ(w.PanePicture(0), picture);  // no trace of the band
}

TEST(PlayerDlg, TheProgramsWindowPlaysARecordingsSoundOnTheMachinesOutput) {
    // The machine's sound output stands in by a capture device; the window is made as the
    // program makes it, with nothing injected.
    auto capture = std::make_shared<platform::AudioCapture>();
    // Must be in place before the window opens its output, and is declared before the window so
    // that it is still there when the window is destroyed.
    platform::SoundOutputStandIn output(capture);
    const fs::path path = Folder("sound") / "DVR1,20061119235959,Q,door.xvr";
    // Long enough for the sound to be still running when the checks read it. The real timer and
    // clock drive this window, so no test code fires ticks.
    WriteQuadRecording(path, 600, 4);
    platform::MessageInterceptor messages;
    CPlayerDlg window;
    window.EnsureInitialised();
    window.OpenRecordedFile(QString::fromStdString(path.string()));
    ASSERT_TRUE(window.Engine().HasThread());
    // Eight writes show a stream that keeps flowing, where a single one could be just the first
    // buffer.
    ASSERT_TRUE(WaitFor([&] { return capture->OpenCount() > 0 && capture->WriteCount() >= 8; }));
    EXPECT_TRUE(window.Engine().Audio().SoundOn());
    EXPECT_EQ(capture->Format().sampleRate, 8000);
    // OnSound is a switch: the sound was on, so this call turns it off.
    window.OnSound();  // the sound goes off, with no "Audio playback failed" message
    EXPECT_FALSE(window.Engine().Audio().SoundOn());
    // Switching the sound off pauses the device. It is closed later, when the file is closed.
    EXPECT_TRUE(capture->Paused());
    window.OnCloseButton();
    // Checked at the very end, so it covers the opening, the playing and the closing as well.
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_TRUE(capture->Closed());
}

}  // namespace
