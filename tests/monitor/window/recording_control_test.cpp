// Local recording from the main window: the all-channels and per-channel buttons, end rules
// (duration, end date-time), ten-minute files, and the session's stop and resume reports.
#include "tests/monitor/window/window_fixture.h"

#include "media/app/record_set_dlg.h"
#include "media/skin/skin_button.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimeEdit>

#include <filesystem>

namespace windowtest {
namespace {

using media::RecordingEndType;
using media::skin::SkinLook;

// Drives local recording through a live window connected to the simulator. Each test queues an
// answer for the settings dialog with ExpectDialog, presses a record button, and then checks
// button looks, timer ids, slot rules and the files written. A Rule travels from the test into
// Settings, whose lambda fills in the dialog and accepts it. The answer has to be queued before
// the click that opens the dialog. Time is the fixture's now_, moved by hand, so the end rules are
// reached by calling the window's timer handlers instead of waiting.
struct Rule {
    RecordingEndType type = RecordingEndType::Continuous;
    // An index, not minutes: the thirty-minute test passes 4.
    int durationIndex = 0;   // into the dialog's duration choices
    // Invalid by default, and Settings then leaves the dialog's own date and time as they are.
    QDateTime endTime;       // end type 2
    QString keyword;
};

// Answers the recording settings dialog with a rule.
MonitorWindowTest::Answer Settings(Rule rule, int* target = nullptr) {
    // The rule is copied into the lambda because the answer runs after the caller's temporary is
    // gone. The target is a bare pointer, so the variable behind it must still exist when the
    // dialog runs.
    return [rule, target](QDialog& dialog) {
        auto* settings = dynamic_cast<media::CRecordSetDlg*>(&dialog);
        EXPECT_NE(settings, nullptr) << dialog.metaObject()->className();
        // EXPECT_NE records a failure but does not leave the lambda, so this return keeps a null
        // pointer from being used below.
        if (!settings)
            return 0;
        settings->EnsureInitialised();
        // Read before OnOK, so it shows the entry the window opened the dialog for: 255 for the
        // all-channels button.
        if (target)
            *target = settings->SavedEntry();
        settings->CheckEndType(rule.type);
        settings->DurationCombo()->setCurrentIndex(rule.durationIndex);
        if (rule.endTime.isValid()) {
            settings->EndDate()->setDate(rule.endTime.date());
            settings->EndClock()->setTime(rule.endTime.time());
        }
        settings->KeywordEdit()->setText(rule.keyword);
        EXPECT_TRUE(settings->OnOK());
        return settings->result();
    };
}

MonitorWindowTest::Answer Cancel() {
    return [](QDialog& dialog) {
        // Even a cancelled dialog is checked for its type, so a different dialog opening here
        // fails the test.
        EXPECT_NE(dynamic_cast<media::CRecordSetDlg*>(&dialog), nullptr);
        return static_cast<int>(QDialog::Rejected);
    };
}

// The error_code overload does not throw, so a missing file counts as 0 bytes and a polling caller
// simply tries again.
std::uintmax_t SizeOf(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

class RecordingControlTest : public MonitorWindowTest {
protected:
    void SetUp() override {
        StartSimulator();
        LoginLive();
        WaitForVideo();
        // One channel that is still off makes the whole predicate false. Tests press buttons of
        // several channels, so all four have to be on first.
        ASSERT_TRUE(WaitUntil([&] {
            for (int ch = 0; ch < 4; ++ch)
                if (!window_->Session().ChannelOn(ch))
                    return false;
            return true;
        }));
    }

    // Waits until `count` recording files exist and the newest holds data.
    void WaitForFiles(std::size_t count) {
        ASSERT_TRUE(WaitUntil([&] {
            const auto files = RecordingFiles();
            // The count is compared first, which with a count of at least 1 keeps front() and
            // back() off an empty list. Sizes are checked for the first and last file, not for
            // those between.
            return files.size() >= count && SizeOf(files.back()) > 0 && SizeOf(files.front()) > 0;
        })) << RecordingFiles().size() << " files";
    }

    // One minute passes: the clock moves and every running minute timer ticks.
    void MinutePasses(int slot) {
        // The clock moves before the ticks so that the handlers already see the new minute.
        now_ = now_.addSecs(60);
        // Fetched before the first tick, so the second tick carries the id that was running when
        // the minute began, even if the first one changes it.
        const int duration = window_->DurationTimerId(slot);
        // Slot 4 is the all-channels recording; its record tick goes out under slot 0's timer id,
        // while its duration timer id is its own.
        window_->OnRecordTick(window_->RecordTimerId(slot == 4 ? 0 : slot));
        window_->OnRecordTick(duration);
    }
};

TEST_F(RecordingControlTest, TheRecordButtonRecordsAllChannelsIntoOneFile) {
    int target = -1;
    ExpectDialog(Settings({RecordingEndType::Continuous, 0, {}, QStringLiteral("door")}, &target));
    Click(706);
    EXPECT_EQ(target, 255);
    EXPECT_TRUE(window_->RecordingActive());
    EXPECT_EQ(window_->Button(706)->Look(), (SkinLook{381, 382, 381}));
    // The four channel buttons are locked while the all-channels recording runs and come back
    // after the stop.
    for (int id = 733; id <= 736; ++id)
        EXPECT_FALSE(window_->Button(id)->isEnabled()) << id;
    WaitForFiles(1);
    const auto file = RecordingFiles().front();
    // Q stands in the name where a channel's own file has its number, as in ",1,a".
    EXPECT_NE(file.filename().string().find(",Q,"), std::string::npos) << file;
    EXPECT_NE(file.filename().string().find("door"), std::string::npos) << file;

    Click(706);
    EXPECT_FALSE(window_->RecordingActive());
    EXPECT_EQ(window_->Button(706)->Look(), (SkinLook{170, 169, 142}));
    for (int id = 733; id <= 736; ++id)
        EXPECT_TRUE(window_->Button(id)->isEnabled()) << id;
    const auto size = SizeOf(file);
    // Gives a late write time to show up before the size is compared again.
    Pump(200ms);
    EXPECT_EQ(SizeOf(file), size) << "nothing written after the stop";
    EXPECT_EQ(RecordingFiles().size(), 1u);

    // Cancel in the settings dialog starts nothing.
    ExpectDialog(Cancel());
    Click(706);
    EXPECT_FALSE(window_->RecordingActive());
}

TEST_F(RecordingControlTest, ChannelRecordingsAndTheRecordButtonExcludeEachOther) {
    ExpectDialog(Settings({RecordingEndType::Continuous, 0, {}, QStringLiteral("a")}));
    Click(733);
    ExpectDialog(Settings({RecordingEndType::Continuous, 0, {}, QStringLiteral("c")}));
    Click(735);
    EXPECT_EQ(window_->Button(733)->Look(), (SkinLook{380, 379, 380}));
    // Both files must exist before the stop below, since the names are checked at the end.
    WaitForFiles(2);
    // Recording a channel that records cannot be switched off.
    Click(725);
    EXPECT_EQ(TakeMessages(),
              QStringList{QStringLiteral("Recording...\nYou cannot turn on/off channels individually.\nFirst, Record Stop..")});

    // The Record button stops both and starts nothing; the next press asks for all channels.
    Click(706);
    EXPECT_FALSE(window_->RecordingActive());
    EXPECT_EQ(window_->Button(733)->Look(), (SkinLook{257, 256, 250}));
    EXPECT_EQ(window_->Button(735)->Look(), (SkinLook{257, 256, 250}));
    ExpectDialog(Cancel());
    Click(706);
    const auto files = RecordingFiles();
    // Still two files after the cancelled dialog. Names count channels from one: button 733 is
    // slot 0 and writes ",1,".
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0].filename().string().find(",1,a"), std::string::npos) << files[0];
    EXPECT_NE(files[1].filename().string().find(",3,c"), std::string::npos) << files[1];
}

// The first file starts at once, the next ones at minutes 10 and 20, and minute 30 ends the
// recording instead of opening a fourth.
TEST_F(RecordingControlTest, ADurationOfThirtyMinutesEndsWithThreeFiles) {
    ExpectDialog(Settings({RecordingEndType::Duration, 4, {}, QStringLiteral("gate")}));  // 30 minutes
    Click(734);
    ASSERT_NE(window_->DurationTimerId(1), 0);
    WaitForFiles(1);
    for (int minute = 1; minute <= 29; ++minute) {
        MinutePasses(1);
        // Minute 10 expects 10 / 10 + 1 = 2 files and minute 20 expects 3.
        if (minute == 10 || minute == 20)
            WaitForFiles(minute / 10 + 1);  // the roll-over waits for a key frame
    }
    EXPECT_TRUE(window_->RecordingActive());
    MinutePasses(1);
    EXPECT_FALSE(window_->RecordingActive());
    EXPECT_EQ(window_->DurationTimerId(1), 0);
    EXPECT_EQ(window_->RecordTimerId(1), 0);
    // A recording that ran out resets its rule, unlike one stopped by a report, which keeps it for
    // a resume.
    EXPECT_EQ(window_->SlotRule(1).endType, RecordingEndType::Continuous);
    EXPECT_EQ(RecordingFiles().size(), 3u);
}

TEST_F(RecordingControlTest, AnEndTimeEndsTheRecordingAtTheNextCheck) {
    ExpectDialog(Settings({RecordingEndType::EndTime, 0, now_.addSecs(120), {}}));
    Click(706);
    ASSERT_TRUE(window_->RecordingActive());
    now_ = now_.addSecs(60);
    window_->CheckRecordEndTimes();
    EXPECT_TRUE(window_->RecordingActive());
    // The checks fall at 60 and 121 seconds against an end at 120, so the result does not depend
    // on how an exact match is treated.
    now_ = now_.addSecs(61);
    window_->CheckRecordEndTimes();
    EXPECT_FALSE(window_->RecordingActive());
    EXPECT_EQ(window_->SlotRule(4).endType, RecordingEndType::Continuous);
}

TEST_F(RecordingControlTest, StopAndResumeReports) {
    // A report for channel 2 while all channels record stops the all-channels recording.
    ExpectDialog(Settings({}));
    Click(706);
    // The argument is a zero-based channel, so 1 means channel 2.
    window_->OnRecordStop(1);
    EXPECT_FALSE(window_->RecordingActive());
    EXPECT_EQ(window_->Button(706)->Look(), (SkinLook{170, 169, 142}));

    // A report for channel 2 leaves channel 1's own recording alone.
    ExpectDialog(Settings({RecordingEndType::Duration, 0, {}, QStringLiteral("k")}));
    Click(733);
    window_->OnRecordStop(1);
    EXPECT_TRUE(window_->RecordingActive());
    EXPECT_TRUE(window_->Session().Recorder().Requested(0));

    // Channel 1's own report stops it; video back starts a new file with the same rule.
    window_->OnRecordStop(0);
    EXPECT_FALSE(window_->RecordingActive());
    EXPECT_EQ(window_->SlotRule(0).endType, RecordingEndType::Duration) << "the rule stays for a resume";
    now_ = now_.addSecs(60);
    window_->OnRecordResume(0);
    EXPECT_TRUE(window_->RecordingActive());
    EXPECT_NE(window_->DurationTimerId(0), 0) << "the duration counts again";
    ASSERT_TRUE(WaitUntil([&] {
        std::vector<std::filesystem::path> channelFiles;
        // Filtered by name because the all-channels recording earlier in this test may have left a
        // file of its own.
        for (const auto& file : RecordingFiles())
            if (file.filename().string().find(",1,k") != std::string::npos)
                channelFiles.push_back(file);
        return channelFiles.size() == 2 && SizeOf(channelFiles.back()) > 0;
    })) << "a new file of channel 1 with its keyword";
}

TEST_F(RecordingControlTest, NoRoomOnTheDiskStartsNothing) {
    // SetUp already opened a window with the old options, so it is dropped and LoginLive opens
    // another under the changed ones.
    window_.reset();
    options_.hasFreeSpace = [] { return false; };
    LoginLive();
    WaitForVideo();
    ASSERT_TRUE(WaitUntil([&] { return window_->Session().ChannelOn(0); }));
    Click(706);
    Click(733);
    // One message for each press, and no dialog answer is queued because the settings dialog is
    // not expected.
    EXPECT_EQ(TakeMessages(), QStringList(2, QStringLiteral("Record Failed!! HDD Full!!")));
    EXPECT_FALSE(window_->RecordingActive());
}

// Built on the base fixture because RecordingControlTest's SetUp would start the simulator with
// its default layout before Quad could be chosen.
TEST_F(MonitorWindowTest, AQuadStreamIsRecordedOnlyAsAWhole) {
    auto config = sessiontest::SimConfig();
    config.layout = dvrsim::Layout::Quad;
    StartSimulator(config);
    LoginLive();
    ASSERT_TRUE(WaitUntil([&] { return window_->Session().IsQuadStream() && window_->Session().ChannelOn(0); }));
    Click(733);
    Click(725);
    EXPECT_EQ(TakeMessages(),
              (QStringList{QStringLiteral("Quad mode in progress...\nYou cannot record channels individually.\n"
                                          "Please use all-record button."),
                           QStringLiteral("Quad mode in progress...\nYou cannot turn on/off channels individually.")}));
}

}  // namespace
}  // namespace windowtest
