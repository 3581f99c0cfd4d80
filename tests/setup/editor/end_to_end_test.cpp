// The editor as a whole: values changed on several tabs and in the side windows are saved
// to a ".kvf" file, and a fresh window that opens the file shows them all again.
#include "tests/setup/editor/editor_fixture.h"
#include "tests/setup/editor/grid_support.h"

#include "setup/editor/email_address_form.h"
#include "setup/editor/motion_zone_form.h"
#include "setup/editor/schedule_setup.h"

#include "platform/message_box.h"
#include "tests/support/test_environment.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <filesystem>
#include <functional>

namespace editor_test {
namespace {

using namespace setup;

// Side windows are driven by a handler that the test puts in `sideForm_` just before the step that
// opens one; the hook runs it inside that step, so the window is finished with when the step
// returns.
class EndToEndTest : public EditorTest {
protected:
    // Hooks that save to and open `file`, and hand each side window to `sideForm_`.
    MainForm::Hooks Hooks(const std::filesystem::path& file) {
        MainForm::Hooks hooks;
        // Saving and opening get the same path, whatever the dialog kind. The path is captured by
        // value, so the hook does not depend on the caller's variable.
        hooks.chooseFile = [file](MainForm&, FileDialogKind) { return QString::fromStdString(file.string()); };
        hooks.runSideForm = [this](QDialog& form) {
            ShowActive(&form);
            // The assert leaves only this hook, so an unexpected window records a failure and the
            // test goes on.
            ASSERT_TRUE(sideForm_) << "a side window opened unasked";
            // The handler is taken out before it runs, so it serves one window; a second window
            // without a new handler fails the assert above.
            std::exchange(sideForm_, nullptr)(form);
            // Handlers that end with OK or Cancel may have closed the window already; one still
            // visible is closed here.
            if (form.isVisible())
                form.close();
        };
        return hooks;
    }
    void Click(const char* button) { Form().findChild<QPushButton*>(QLatin1String(button))->click(); }
    void Select(const char* list, const char* item) {
        const int index = List(list)->findText(QLatin1String(item));
        // A missing text gives index -1. The assert then leaves only Select, and the list keeps
        // its old choice.
        ASSERT_GE(index, 0) << item;
        List(list)->setCurrentIndex(index);
    }

    // Handler for the next side window, empty when none is expected.
    std::function<void(QDialog&)> sideForm_;
};

TEST_F(EndToEndTest, ValuesSavedToAFileAreShownByAFreshWindow) {
    const std::filesystem::path file = testing_support::MakeTempDir("e2e") / "site.kvf";
    MainForm& form = OpenMainForm(VideoType::Pal, Hooks(file));

    // Camera: channel 2's name, contrast and pan reversal.
    form.Menu_Click(static_cast<int>(SetupTab::Camera));
    List("Combo_CameraSetup_Channel")->setCurrentIndex(1);
    Type(Box("txtCameraName"), QStringLiteral("Porch"));
    // The camera name is stored on losing the focus, so this must come before the test goes on to
    // save.
    Leave(form);
    form.Slider(QStringLiteral("Slider_Contrast"))->setValue(12);
    Options("PAN")->Button(1)->click();

    // Record: channel 3 at 360 wide, 25 fps, on a schedule painted in its editor.
    form.Menu_Click(static_cast<int>(SetupTab::Record));
    Options("Resolution")->Button(1)->click();
    List("Combo_RecordChannel")->setCurrentIndex(2);
    Select("Combo_Mux_FPS", "25");
    Select("Combo_MuxQuality", "ENHANCED");
    // Set before SCHEDULE is chosen, because that choice opens the editor at once.
    sideForm_ = [](QDialog& dialog) {
        auto& schedule = dynamic_cast<ScheduleSetup&>(dialog);
        // Cells are row, then column: this covers rows 9 to 18 and columns 2 to 6. The fresh
        // window is later checked at both corners and at row 19, just outside.
        DragCells(schedule.Grid(), {9, 2}, {18, 6});
        schedule.PopupMenu()->findChild<QAction*>(QStringLiteral("Menu_Motion"))->trigger();
        schedule.cmd_ok_Click();
    };
    Select("Combo_Mux_RecordMode", "SCHEDULE");
    // An empty handler proves that the editor did open and used it.
    EXPECT_FALSE(sideForm_);

    // Event: a zone for channel 4 and two addresses, through their windows.
    form.Menu_Click(static_cast<int>(SetupTab::Event));
    List("Combo_MotionChannel")->setCurrentIndex(3);
    Options("SensorType2")->Button(1)->click();
    sideForm_ = [](QDialog& dialog) {
        auto& zone = dynamic_cast<MotionDetectionZoneForm&>(dialog);
        // The drag selects from the first cell to row 8, the last of the nine PAL rows, and
        // Menu_Cancel clears that selection. The double-click then turns on one cell, so the saved
        // zone should hold 1 at row 8, column 5, and 0 at its neighbour in column 4.
        DragCells(zone.Grid(), {0, 0}, {8, 10});
        zone.PopupMenu()->findChild<QAction*>(QStringLiteral("Menu_Cancel"))->trigger();
        DoubleClickCell(zone.Grid(), {8, 5});
        zone.cmdDetectionSave_Click();
    };
    Click("cmdDetectionSetting");
    sideForm_ = [](QDialog& dialog) {
        auto& mail = dynamic_cast<EmailAddressSetting&>(dialog);
        Type(mail.ReceiverBox(1), QStringLiteral("guard@site.example"));
        Type(mail.SenderBox(), QStringLiteral("dvr@site.example"));
        // Return acts as OK: it stores the boxes, including this one that still has the focus, and
        // closes the window.
        QTest::keyClick(mail.SenderBox(), Qt::Key_Return);
    };
    Click("cmd_EMailAddressSetting");

    // Network and System.
    form.Menu_Click(static_cast<int>(SetupTab::Network));
    Select("Combo_NetworkType", "DHCP");
    form.Menu_Click(static_cast<int>(SetupTab::System));
    Select("Combo_Language", "GERMAN");
    Select("Combo_StartDateM", "03");
    Options("TimeFormat")->Button(1)->click();

    {
        // The interceptor lives only for the save. Exactly one text is expected, so an additional
        // message would fail the test too.
        platform::MessageInterceptor messages;
        form.Menu_Save_Click();
        ASSERT_EQ(messages.Texts().size(), 1u);  // "saved"
    }
    // A copy, since OpenMainForm replaces `session_` and its record with new ones. What matches it
    // later must have come from the file.
    const SettingsRecord saved = Record();

    // A fresh run (NTSC) opens the file.
    form_.reset();
    // Starting in NTSC makes the later PAL check meaningful: only opening the file can have
    // changed the video type.
    MainForm& fresh = OpenMainForm(VideoType::Ntsc, Hooks(file));
    fresh.Menu_Open_Click();
    EXPECT_EQ(Record(), saved);
    EXPECT_EQ(session_.program.videoType, VideoType::Pal);

    // The camera controls show one channel at a time, so channel 2 (index 1) must be chosen before
    // its name, contrast and pan are read.
    List("Combo_CameraSetup_Channel")->setCurrentIndex(1);
    EXPECT_EQ(Box("txtCameraName")->text(), QStringLiteral("Porch"));
    EXPECT_EQ(fresh.Slider(QStringLiteral("Slider_Contrast"))->value(), 12);
    EXPECT_EQ(Options("PAN")->Selected(), 1);
    EXPECT_EQ(Options("Resolution")->Selected(), 1);
    EXPECT_EQ(Options("SensorType2")->Selected(), 1);
    EXPECT_EQ(List("Combo_NetworkType")->currentText(), QStringLiteral("DHCP"));
    EXPECT_EQ(List("Combo_Language")->currentText(), QStringLiteral("GERMAN"));
    EXPECT_EQ(List("Combo_StartDateM")->currentText(), QStringLiteral("03"));
    EXPECT_EQ(Options("TimeFormat")->Selected(), 1);

    // Channel 3 is on its schedule: choosing it shows its lists and opens the editor.
    bool scheduleShown = false;
    // Capturing locals by reference works because the handler runs during the selection below,
    // while they still exist.
    sideForm_ = [&](QDialog& dialog) {
        auto& schedule = dynamic_cast<ScheduleSetup&>(dialog);
        const QColor motion(0, 255, 255), manual(64, 64, 64);
        EXPECT_EQ(schedule.Grid()->CellColour(9, 2), motion);
        EXPECT_EQ(schedule.Grid()->CellColour(18, 6), motion);
        EXPECT_EQ(schedule.Grid()->CellColour(19, 6), manual);
        // Set after the checks and tested outside, so the test fails if the editor never opens and
        // these expectations never run.
        scheduleShown = true;
        schedule.cmd_cancel_Click();
    };
    List("Combo_RecordChannel")->setCurrentIndex(2);
    EXPECT_TRUE(scheduleShown);
    EXPECT_EQ(List("Combo_Mux_FPS")->currentText(), QStringLiteral("25"));
    EXPECT_EQ(List("Combo_MuxQuality")->currentText(), QStringLiteral("ENHANCED"));

    bool zoneShown = false;
    sideForm_ = [&](QDialog& dialog) {
        auto& zone = dynamic_cast<MotionDetectionZoneForm&>(dialog);
        // Nine rows confirm that the zone window follows the PAL setting from the file, not the
        // NTSC session it was opened in.
        EXPECT_EQ(zone.Grid()->rowCount(), 9);
        EXPECT_EQ(zone.Cells()[8][5], 1);
        EXPECT_EQ(zone.Cells()[8][4], 0);
        EXPECT_EQ(zone.Cells()[0][0], 0);
        zoneShown = true;
        zone.cmdDetectionCancel_Click();
    };
    // The zone window opens for the channel chosen here, so this must precede the click.
    List("Combo_MotionChannel")->setCurrentIndex(3);
    Click("cmdDetectionSetting");
    EXPECT_TRUE(zoneShown);

    bool mailShown = false;
    sideForm_ = [&](QDialog& dialog) {
        auto& mail = dynamic_cast<EmailAddressSetting&>(dialog);
        EXPECT_EQ(mail.ReceiverBox(1)->text(), QStringLiteral("guard@site.example"));
        EXPECT_EQ(mail.SenderBox()->text(), QStringLiteral("dvr@site.example"));
        mailShown = true;
        mail.cmd_cancel_Click();
    };
    Click("cmd_EMailAddressSetting");
    EXPECT_TRUE(mailShown);
    // Choosing channels and cancelling three side windows must leave the record as it was saved.
    EXPECT_EQ(Record(), saved);
}

}  // namespace
}  // namespace editor_test
