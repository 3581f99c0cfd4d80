// The Record tab's handlers: the Mux frame-rate budget as the rates are chosen, the
// resolution and its limit, the switch between Mux and Quad, and the schedule editor
// opening on "SCHEDULE".
#include "tests/setup/editor/editor_fixture.h"

#include "setup/editor/form_language.h"
#include "setup/editor/schedule_setup.h"
#include "setup/link/message_ids.h"
#include "setup/link/settings_file.h"

#include "platform/message_box.h"
#include "tests/support/test_environment.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <optional>

namespace editor_test {
namespace {

using namespace setup;

class RecordTabTest : public EditorTest {
protected:
    QString Label(const char* name) { return Form().findChild<QLabel*>(QLatin1String(name))->text(); }
    std::uint8_t& FrameRate(int channel, int resolution) {
        return Record().record[record::MuxChannel(channel) + record::FrameRate(resolution)];
    }
    std::uint8_t& Mode(int channel) { return Record().record[record::MuxChannel(channel) + record::kRecordMode]; }
    void Select(const char* list, const char* item) {
        const int index = List(list)->findText(QLatin1String(item));
        ASSERT_GE(index, 0) << item;
        List(list)->setCurrentIndex(index);
    }
    // The side windows opened, by the hook that runs them.
    MainForm::Hooks RecordingHooks() {
        MainForm::Hooks hooks;
        hooks.runSideForm = [this](QDialog& form) { opened_.push_back(&form); };
        return hooks;
    }
    // The schedules the opened schedule editors edited, by offset.
    std::vector<std::size_t> SchedulesOpened() {
        std::vector<std::size_t> offsets;
        for (QDialog* form : opened_)
            if (auto* schedule = dynamic_cast<ScheduleSetup*>(form))
                offsets.push_back(schedule->ScheduleOffsetInRecord());
        return offsets;
    }

    std::vector<QDialog*> opened_;
};

// Channel 0's rate is chosen last, on the list; the others are stored. The total counts
// 7, 6 and 12 as 7.5, 6.25 and 12.5; above the limit message 287 is shown and the
// choice stays.
TEST_F(RecordTabTest, FrameRateChoiceKeepsTheRunningTotal) {
    const struct {
        VideoType video;
        std::array<const char*, 4> rates;
        const char* current;
        bool message;
    } cases[] = {
        {VideoType::Ntsc, {"30", "none", "none", "none"}, "30", false},
        {VideoType::Ntsc, {"15", "15", "none", "none"}, "30", false},
        {VideoType::Ntsc, {"1", "30", "none", "none"}, "31", true},
        {VideoType::Ntsc, {"7", "none", "none", "none"}, "7", false},
        {VideoType::Ntsc, {"15", "7", "none", "none"}, "22", false},
        {VideoType::Ntsc, {"15", "7", "15", "none"}, "38", true},
        {VideoType::Pal, {"12", "none", "none", "none"}, "12", false},
        {VideoType::Pal, {"6", "none", "none", "none"}, "6", false},
        {VideoType::Pal, {"25", "none", "none", "none"}, "25", false},
        {VideoType::Pal, {"1", "25", "none", "none"}, "26", true},
    };
    std::optional<VideoType> open;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.video == VideoType::Pal ? "PAL " : "NTSC ") + c.current);
        if (open != c.video) {
            OpenMainForm(c.video);
            open = c.video;
        }
        MainForm& form = Form();
        form.Menu_Click(static_cast<int>(SetupTab::Record));
        for (int ch = 0; ch < 4; ++ch)
            FrameRate(ch, 0) = 0;
        form.ShowRecordSettings();
        for (int ch = 1; ch < 4; ++ch)
            FrameRate(ch, 0) = static_cast<std::uint8_t>(List("Combo_Mux_FPS")->findText(QLatin1String(c.rates[ch])));

        platform::MessageInterceptor messages;
        Select("Combo_Mux_FPS", c.rates[0]);
        EXPECT_EQ(FrameRate(0, 0), List("Combo_Mux_FPS")->findText(QLatin1String(c.rates[0])));
        EXPECT_EQ(Label("Current"), QLatin1String(c.current));
        EXPECT_EQ(messages.Texts(), c.message ? QStringList{MessageText(msg::kFrameRateTooHigh, 1033)} : QStringList());
    }
}

// The resolution selects the channel's rate for it and shows its limit; the other
// resolution's rate is left as it was.
TEST_F(RecordTabTest, ResolutionShowsItsRateAndLimit) {
    for (VideoType video : {VideoType::Ntsc, VideoType::Pal}) {
        const bool pal = video == VideoType::Pal;
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        MainForm& form = OpenMainForm(video);
        form.Menu_Click(static_cast<int>(SetupTab::Record));
        List("Combo_RecordChannel")->setCurrentIndex(1);
        FrameRate(1, 0) = 3;
        FrameRate(1, 1) = 6;
        Options("Resolution")->Button(1)->click();
        EXPECT_EQ(Record().record[record::kMuxResolution], 1);
        EXPECT_EQ(List("Combo_Mux_FPS")->currentIndex(), 6);
        EXPECT_EQ(Label("Max"), pal ? QStringLiteral("100") : QStringLiteral("120"));
        Select("Combo_Mux_FPS", "2");
        EXPECT_EQ(FrameRate(1, 1), 2);
        EXPECT_EQ(Label("Current"), QString::number(2 + 3 * (pal ? 25 : 30)));

        Options("Resolution")->Button(0)->click();
        EXPECT_EQ(Record().record[record::kMuxResolution], 0);
        EXPECT_EQ(List("Combo_Mux_FPS")->currentIndex(), 3);
        EXPECT_EQ(Label("Max"), pal ? QStringLiteral("25") : QStringLiteral("30"));
        EXPECT_EQ(FrameRate(1, 1), 2);
        // Channels 0, 2 and 3 are at their defaults, 7.5 (6.25 in PAL) at 720 wide; 25.5
        // rounds to the even 26.
        EXPECT_EQ(Label("Current"), pal ? QStringLiteral("22") : QStringLiteral("26"));
    }
}

// Quad records at 720 wide only: its 360-wide option is hidden and 0 stored as the Quad
// resolution; the Mux resolution keeps its value and is selected again in Mux.
TEST_F(RecordTabTest, RecordTypeSwitchesFramesAndResolution) {
    MainForm& form = OpenMainForm();
    form.Menu_Click(static_cast<int>(SetupTab::Record));
    QGroupBox* tab = form.SetupFrame(SetupTab::Record);
    QWidget* mux = tab->findChild<QWidget*>(QStringLiteral("Frame_Mux"));
    QWidget* quad = tab->findChild<QWidget*>(QStringLiteral("Frame_Quad"));
    OptionPair* resolution = Options("Resolution");

    for (int muxResolution : {0, 1}) {
        SCOPED_TRACE(muxResolution);
        resolution->Button(muxResolution)->click();
        Record().record[record::kQuadResolution] = 1;
        Record().record[record::kQuadQuality] = 3;
        Options("RecordType")->Button(1)->click();
        EXPECT_EQ(Record().record[record::kRecordType], 1);
        EXPECT_TRUE(quad->isVisibleTo(tab));
        EXPECT_FALSE(mux->isVisibleTo(tab));
        EXPECT_EQ(TwipsGeometry(quad).top(), 1080);
        EXPECT_FALSE(resolution->Button(1)->isVisibleTo(tab));
        EXPECT_EQ(resolution->Selected(), 0);
        EXPECT_EQ(Record().record[record::kQuadResolution], 0);
        EXPECT_EQ(Record().record[record::kMuxResolution], muxResolution);
        EXPECT_EQ(List("Combo_Quality")->currentText(), QStringLiteral("SUPER FINE"));

        Options("RecordType")->Button(0)->click();
        EXPECT_EQ(Record().record[record::kRecordType], 0);
        EXPECT_TRUE(mux->isVisibleTo(tab));
        EXPECT_FALSE(quad->isVisibleTo(tab));
        EXPECT_EQ(TwipsGeometry(mux).top(), 840);
        EXPECT_TRUE(resolution->Button(1)->isVisibleTo(tab));
        EXPECT_EQ(resolution->Selected(), muxResolution);
    }
}

// "SCHEDULE" chosen in either mode list opens the schedule editor for what the list edits;
// so does choosing a channel whose mode is "SCHEDULE".
TEST_F(RecordTabTest, ScheduleModeOpensTheScheduleEditor) {
    MainForm& form = OpenMainForm(VideoType::Ntsc, RecordingHooks());
    form.Menu_Click(static_cast<int>(SetupTab::Record));
    List("Combo_RecordChannel")->setCurrentIndex(2);
    Select("Combo_Mux_RecordMode", "SCHEDULE");
    EXPECT_EQ(Mode(2), 5);
    EXPECT_EQ(SchedulesOpened(), std::vector<std::size_t>{record::MuxChannel(2) + record::kSchedule});

    Mode(3) = 5;
    List("Combo_RecordChannel")->setCurrentIndex(1);
    List("Combo_RecordChannel")->setCurrentIndex(3);
    EXPECT_EQ(SchedulesOpened().size(), 2u);
    EXPECT_EQ(SchedulesOpened().back(), record::MuxChannel(3) + record::kSchedule);
    EXPECT_EQ(opened_.front(), opened_.back());  // one window, loaded again

    Options("RecordType")->Button(1)->click();
    Select("Combo_RecordMode", "SCHEDULE");
    EXPECT_EQ(Record().record[record::kQuadRecordMode], 5);
    EXPECT_EQ(SchedulesOpened().size(), 3u);
    EXPECT_EQ(SchedulesOpened().back(), record::kQuadSchedule);

    // Back to Mux and to Quad again: the re-shown lists land on "SCHEDULE" by themselves.
    Options("RecordType")->Button(0)->click();
    Options("RecordType")->Button(1)->click();
    EXPECT_EQ(SchedulesOpened().size(), 3u);
}

// Showing a record never opens the schedule editor nor complains of its frame rates: a
// settings file, a read from the DVR, a layout change.
TEST_F(RecordTabTest, ShowingARecordOnScheduleOpensNothing) {
    MainForm::Hooks hooks = RecordingHooks();
    const std::filesystem::path file = testing_support::MakeTempDir("schedule") / "on-schedule.kvf";
    hooks.chooseFile = [&](MainForm&, FileDialogKind) { return QString::fromStdString(file.string()); };
    MainForm& form = OpenMainForm(VideoType::Ntsc, hooks);
    form.Menu_Click(static_cast<int>(SetupTab::Record));

    SettingsRecord onSchedule = Record();
    for (int ch = 0; ch < 4; ++ch)
        onSchedule.record[record::MuxChannel(ch) + record::kRecordMode] = 5;
    onSchedule.record[record::kQuadRecordMode] = 5;
    for (int ch = 0; ch < 4; ++ch)  // 4 x 30 pictures a second, above the 30 allowed
        onSchedule.record[record::MuxChannel(ch) + record::FrameRate(0)] = 8;
    ASSERT_EQ(WriteSettingsFile(file, onSchedule, VideoType::Ntsc), SettingsFileError::None);
    platform::MessageInterceptor messages;
    form.Menu_Open_Click();
    EXPECT_EQ(Label("Current"), QStringLiteral("120"));
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(u'|').toStdString();
    EXPECT_EQ(List("Combo_Mux_RecordMode")->currentText(), QStringLiteral("SCHEDULE"));

    Mode(0) = 0;
    form.CtrlValueSetting();  // as after a read from the DVR
    Mode(0) = 5;
    form.CtrlValueSetting();
    form.Menu_Old_Click();
    List("Combo_RecordChannel")->setCurrentIndex(1);
    form.Menu_New_Click();  // the re-show returns the list to CH 1, which is on "SCHEDULE"
    EXPECT_TRUE(SchedulesOpened().empty());

    // The user's own choice still opens it.
    Select("Combo_Mux_RecordMode", "MANUAL");
    Select("Combo_Mux_RecordMode", "SCHEDULE");
    EXPECT_EQ(SchedulesOpened().size(), 1u);
}

}  // namespace
}  // namespace editor_test
