// Pictures of the schedule, motion-zone and e-mail windows, and of the main window in
// another interface language, kept by the test run for a person to look at.
#include "tests/setup/editor/editor_fixture.h"
#include "tests/setup/editor/grid_support.h"

#include "setup/editor/email_address_form.h"
#include "setup/editor/motion_zone_form.h"
#include "setup/editor/schedule_setup.h"
#include "tests/support/test_environment.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPixmap>

#include <filesystem>

namespace editor_test {
namespace {

using namespace setup;

// Drives the windows through their grids, popup menus and text fields and saves the results as PNG
// files in the build folder. Nothing compares the pictures; the test fails when a file cannot be
// written. The side windows read the shared session_, so the record and the video type are filled
// in before the window that shows them is loaded. The main window comes last and is switched from
// one language to the next in place.
std::filesystem::path ScreenshotFolder() {
    const std::filesystem::path folder = testing_support::BuildDir() / "artifacts" / "screenshots";
    std::filesystem::create_directories(folder);
    return folder;
}

void Save(QWidget* window, const char* name) {
    // ASSERT_TRUE leaves just this helper, so after a failed save the test still goes on to the
    // next picture.
    const std::filesystem::path file = ScreenshotFolder() / name;
    ASSERT_TRUE(window->grab().save(QString::fromStdString(file.string()))) << file;
}

TEST_F(EditorTest, ScreenshotOfEverySideWindow) {
    session_ = MakeSession();
    session_.record.layout = SettingsLayout::New;
    SetRecordDefaults(session_.record);
    SetEventDefaults(session_.record);

    // A working week: continuous by day, motion and sensor at night, the weekend on motion.
    ScheduleSetup schedule(session_);
    schedule.Load(0);
    ShowActive(&schedule);
    const auto paint = [&](GridCell from, GridCell to, const char* item) {
        DragCells(schedule.Grid(), from, to);
        schedule.PopupMenu()->findChild<QAction*>(QLatin1String(item))->trigger();
    };
    // The first index of a cell runs from 1 to 24 and the second from 1 to 7, with 1 and 7 as the
    // weekend. No call paints 19 on days 2 to 6, so those cells keep what Load gave them.
    paint({9, 2}, {18, 6}, "Menu_Continuous");
    paint({1, 2}, {8, 6}, "Menu_Motion_Sensor");
    paint({1, 1}, {24, 1}, "Menu_Motion");
    paint({1, 7}, {24, 7}, "Menu_Motion");
    paint({20, 2}, {24, 6}, "Menu_Sensor");
    // No menu item follows this drag, so the selection itself is what the picture shows.
    DragCells(schedule.Grid(), {11, 3}, {13, 5});
    Save(&schedule, "kovant_schedule.png");
    DoubleClickCell(schedule.Grid(), {12, 4});
    Save(&schedule, "kovant_schedule_cell_editor.png");

    for (VideoType video : {VideoType::Ntsc, VideoType::Pal}) {
        session_.program.videoType = video;
        MotionDetectionZoneForm zone(session_);
        zone.Load(0);
        ShowActive(&zone);
        DragCells(zone.Grid(), {0, 0}, {2, 10});
        zone.PopupMenu()->findChild<QAction*>(QStringLiteral("Menu_Cancel"))->trigger();
        DragCells(zone.Grid(), {4, 3}, {6, 6});
        Save(&zone, video == VideoType::Pal ? "kovant_zone_pal.png" : "kovant_zone_ntsc.png");
    }

    // The addresses go into eventNew because the session uses the new layout, and they must be
    // there before Load.
    WriteText(session_.record.eventNew, event::kMailSender, "dvr@site.example");
    WriteText(session_.record.eventNew, event::MailReceiver(0), "guard@site.example");
    WriteText(session_.record.eventNew, event::MailReceiver(1), "installer@service.example");
    EmailAddressSetting mail(session_);
    mail.Load();
    ShowActive(&mail);
    Save(&mail, "kovant_email_addresses.png");

    // The main window after a switch to German and to Korean.
    MainForm& form = OpenMainForm();
    for (const auto& [item, name] : {std::pair{"Menu_German", "kovant_german_event.png"},
                                     std::pair{"Menu_Korean", "kovant_korean_event.png"}}) {
        form.MenuItem(QLatin1String(item))->trigger();
        form.Menu_Click(static_cast<int>(SetupTab::Event));
        Save(&form, name);
    }
}

}  // namespace
}  // namespace editor_test
