// TAVO_4CH's recordings followed from the simulated DVR to the player: the main window
// records as its user would (sound switched off for the speakers, a capture in between, a
// ten-minute roll-over, the DVR dropping the stream), and the player's index then reads
// every file whole, in one run of time, under the name the recording started with.
#include "tests/e2e/recording_check.h"
#include "tests/monitor/window/window_fixture.h"

#include "media/app/record_set_dlg.h"
#include "media/skin/skin_button.h"
#include "monitor/window/monitor_layout.h"

#include <QLineEdit>

#include <algorithm>
#include <map>
#include <thread>

namespace windowtest {
namespace {

namespace L = monitor::layout;
using Layout = dvrsim::Layout;

// Answers the recording settings dialog: continuous, with `keyword`.
MonitorWindowTest::Answer Continuous(const QString& keyword) {
    return [keyword](QDialog& dialog) {
        auto* settings = dynamic_cast<media::CRecordSetDlg*>(&dialog);
        EXPECT_NE(settings, nullptr) << dialog.metaObject()->className();
        if (!settings)
            return 0;
        settings->EnsureInitialised();
        settings->CheckEndType(media::RecordingEndType::Continuous);
        settings->KeywordEdit()->setText(keyword);
        EXPECT_TRUE(settings->OnOK());
        return settings->result();
    };
}

// Saves the capture dialog's picture under its default name.
MonitorWindowTest::Answer SaveCapture() {
    return [](QDialog& dialog) {
        auto* capture = dynamic_cast<media::CCaptureDlg*>(&dialog);
        EXPECT_NE(capture, nullptr) << dialog.metaObject()->className();
        if (!capture)
            return 0;
        capture->EnsureInitialised();
        capture->OnSave();
        return capture->result();
    };
}

class MonitorRecordingsTest : public MonitorWindowTest {
protected:
    // Waits until the newest of `count` recordings holds video and sound.
    void WaitForFile(std::size_t count) {
        ASSERT_TRUE(WaitUntil([&] {
            const auto files = RecordingFiles();
            if (files.size() != count)
                return false;
            const e2e::RecordCounts records = e2e::CountRecords(files.back());
            return records.video >= 12 && records.audio >= 2;
        })) << RecordingFiles().size() << " of " << count << " files";
    }

    void SwitchSoundOff() {
        ASSERT_TRUE(WaitUntil([&] { return window_->SoundOn(); })) << "the sound never started";
        Click(L::kSound);
        ASSERT_FALSE(window_->SoundOn());
    }

    // Ten minute ticks of the recording's roll-over timer, a minute of the clock each.
    void TenMinutesPass(int slot) {
        for (int minute = 0; minute < 10; ++minute) {
            now_ = now_.addSecs(60);
            window_->OnRecordTick(window_->RecordTimerId(slot));
        }
    }

    // The DVR drops the stream; the session logs in again by itself.
    void DvrDropsTheStream() {
        const std::size_t logins = simulator_->StreamLogins();
        e2e::DropStream(simulator_->Port(), window_->Session().ConnectionId());
        ASSERT_TRUE(WaitUntil([&] { return simulator_->StreamLogins() > logins; })) << "no new login";
    }
};

TEST_F(MonitorRecordingsTest, EveryFileOfARecordingIsWholeInOneRunOfTimeAndKeepsItsName) {
    struct Case {
        const char* what;
        Layout layout;
        std::vector<int> turnedOff;  // channels the user switches off first
        int recordButton;
        int captureButton;
        int rollOverSlot;
        std::uint8_t soundChannel;
        QString keyword;
        std::string label;  // the channel field of every file's name
        int scanResult;     // what the player's index reports of each file
    };
    const Case cases[] = {
        {"one channel", Layout::Single, {}, L::kRecordChannel + 1, L::kCaptureChannel + 1, 1, 1,
         QStringLiteral("gate"), "2", 1},
        {"all channels of a quad stream", Layout::Quad, {}, L::kRecordAll, L::kCaptureAll, 0, 0,
         QStringLiteral("door"), "Q", 255},
        {"all channels with one channel on", Layout::Single, {0, 2, 3}, L::kRecordAll, L::kCaptureAll, 0, 1,
         QStringLiteral("yard"), "2", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window_.reset();
        for (const auto& file : RecordingFiles())
            std::filesystem::remove(file);
        now_ = QDateTime(QDate(2006, 11, 20), QTime(9, 30, 0));
        dvrsim::Config config = sessiontest::SimConfig(c.layout);
        config.audioChannel = c.soundChannel;
        StartSimulator(config);
        LoginLive();
        WaitForVideo();
        // The speakers are off: the recording still holds the sound.
        SwitchSoundOff();
        for (int ch : c.turnedOff) {
            ASSERT_TRUE(WaitUntil([&] { return window_->Session().ChannelOn(ch); }));
            Click(L::kOnOff + ch);
            ASSERT_FALSE(window_->Session().ChannelOn(ch));
        }

        ExpectDialog(Continuous(c.keyword));
        Click(c.recordButton);
        ASSERT_TRUE(window_->RecordingActive());
        WaitForFile(1);

        ExpectDialog(SaveCapture());
        Click(c.captureButton);
        EXPECT_EQ(TakeMessages(), QStringList{QStringLiteral("The image has been saved!!")});

        TenMinutesPass(c.rollOverSlot);
        WaitForFile(2);

        now_ = now_.addSecs(30);
        DvrDropsTheStream();
        WaitForFile(3);
        EXPECT_TRUE(window_->RecordingActive()) << "the silent login goes on recording";

        Click(c.recordButton);
        ASSERT_FALSE(window_->RecordingActive());

        const auto files = RecordingFiles();
        EXPECT_EQ(files.size(), 3u) << "the first file, the roll-over's and the new login's";
        const char* const times[] = {"20061120093000", "20061120094000", "20061120094030"};
        std::vector<e2e::IndexedRecording> indexed;
        for (std::size_t i = 0; i < std::min<std::size_t>(files.size(), 3); ++i) {
            indexed.push_back(e2e::IndexRecording(files[i]));
            const e2e::IndexedRecording& r = indexed.back();
            SCOPED_TRACE(files[i].filename().string());
            EXPECT_EQ(r.name.dvrName, "Shop");
            EXPECT_EQ(r.name.timeDigits, times[i]);
            EXPECT_EQ(r.name.channel, c.label);
            EXPECT_EQ(r.name.keyword, c.keyword.toStdString());
            EXPECT_EQ(r.scanResult, c.scanResult);
            EXPECT_GE(r.frames, 12);
            EXPECT_GE(r.audioBlocks, 2) << "the sound is missing";
        }
        // The third file is the new stream's: its stamps began again.
        if (indexed.size() == 3) {
            EXPECT_LT(indexed[2].firstTime, indexed[1].lastTime);
        }
        simulator_.reset();
    }
}

// The disk runs out of room while two channels record: both stop, and the user hears of it
// once, with the message that refuses a recording for a full disk.
TEST_F(MonitorRecordingsTest, ADiskThatFillsStopsTheRecordingsAndSaysSoOnce) {
    const auto room = std::make_shared<std::atomic<bool>>(true);
    options_.session.hasFreeSpace = [room](const std::filesystem::path&) { return room->load(); };
    StartSimulator();
    LoginLive();
    WaitForVideo();
    for (int ch : {0, 2}) {
        ExpectDialog(Continuous(QStringLiteral("k")));
        Click(L::kRecordChannel + ch);
    }
    ASSERT_TRUE(WaitUntil([&] {
        const auto files = RecordingFiles();
        return files.size() == 2 && e2e::CountRecords(files[0]).video >= 5 && e2e::CountRecords(files[1]).video >= 5;
    }));

    // Both writers meet the full disk before the window hears of either, so that it has a
    // report from each: the GUI thread takes no events until then.
    *room = false;
    const media::SessionRecorder& recorder = window_->Session().Recorder();
    const auto deadline = std::chrono::steady_clock::now() + sessiontest::kPatience;
    while ((recorder.Recording(0) || recorder.Recording(2)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    ASSERT_FALSE(recorder.Recording(0) || recorder.Recording(2)) << "the writers never met the full disk";
    // A new key frame of each channel: the receive thread has posted both reports by then.
    std::map<int, std::uint32_t> stamps;
    for (int ch : {0, 2})
        stamps[ch] = window_->Session().GetLastKeyFrameHeader(ch).TimeStamp();
    ASSERT_TRUE(WaitUntil([&] {
        return std::ranges::all_of(stamps, [&](const auto& entry) {
            return window_->Session().GetLastKeyFrameHeader(entry.first).TimeStamp() != entry.second;
        });
    }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(window_->RecordingActive());
    EXPECT_EQ(TakeMessages(), QStringList{QStringLiteral("Record Failed!! HDD Full!!")});
    for (int ch : {0, 2})
        EXPECT_EQ(window_->Button(L::kRecordChannel + ch)->Look(), (media::skin::SkinLook{257, 256, 250})) << ch;
    for (const auto& file : RecordingFiles())
        EXPECT_GE(e2e::IndexRecording(file).frames, 5);
}

}  // namespace
}  // namespace windowtest
