// Brenlo_4CH's recordings followed from two simulated DVRs to the player: two views record
// as their user would (a capture in between, a ten-minute roll-over, the DVR dropping the
// stream, Connect pressed again), and the player's index then reads every file whole, in one
// run of time, under the name the recording started with.
#include "tests/e2e/recording_check.h"
#include "tests/viewer/support/view_test_support.h"

#include "media/app/program_paths.h"
#include "media/skin/skin_manager.h"
#include "platform/audio_out.h"
#include "platform/message_box.h"
#include "viewer/layout/view_layout.h"
#include "viewer/window/viewer_dlg.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace viewer {
namespace {

using namespace viewtest;

std::filesystem::path RecordFolder() {
    return std::filesystem::path(QFile::encodeName(media::DataFolder(QStringLiteral("Record"))).toStdString());
}

// The recordings named after `camera`, oldest first.
std::vector<std::filesystem::path> RecordingsOf(const std::string& camera) {
    std::vector<std::filesystem::path> files;
    for (const auto& file : e2e::RecordingsIn(RecordFolder()))
        if (file.filename().string().starts_with(camera + ","))
            files.push_back(file);
    return files;
}

class ViewerRecordingsTest : public ::testing::Test {
protected:
    ViewerRecordingsTest() {
        UseViewerTexts();
        options_.session.timings = TestViewTimings();
        options_.session.hasFreeSpace = [room = room_](const std::filesystem::path&) { return room->load(); };
        // Every name made is a second later than the one before.
        options_.session.clock = [ticks = ticks_] {
            return std::chrono::system_clock::from_time_t(1164015000) + std::chrono::seconds((*ticks)++);
        };
        options_.hasFreeSpace = [] { return true; };
        options_.screenSize = [] { return QSize(1280, 1024); };
        options_.askRecording = [this](QWidget*, int) { return recordingChoice_; };
        options_.runCapture = [this](media::CCaptureDlg& dialog) { captures_.push_back(dialog.DefaultPath()); };
        options_.runChannelList = [this](QWidget*) { return std::optional<ScreenConnectionTable>(table_); };
        options_.alarmDevice = [capture = std::make_shared<platform::AudioCapture>()] { return capture->MakeDevice(); };
        options_.runModal = [](QDialog&) { return int(QDialog::Accepted); };
        for (const auto& file : e2e::RecordingsIn(RecordFolder()))
            std::filesystem::remove(file);
    }

    ~ViewerRecordingsTest() override { EXPECT_EQ(messages_.Texts(), QStringList()) << "message boxes nobody expected"; }

    void MakeWindow() {
        window_ = std::make_unique<CViewerDlg>(options_);
        window_->show();
    }

    void Connect(int view, std::uint16_t port, int channel) {
        table_.cameraName[view] = QStringLiteral("Cam%1").arg(view + 1);
        table_.address[view] = QStringLiteral("127.0.0.1");
        table_.port[view] = QString::number(port);
        table_.channel[view] = QString::number(channel + 1);
        table_.userType[view] = QStringLiteral("0");
        table_.password[view] = QStringLiteral("1234");
    }

    void Press(int row) {
        auto* button = window_->Skin()->Button(row);
        ASSERT_NE(button, nullptr) << row;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Waits until the view records into a file other than `before` that holds video.
    std::filesystem::path WaitForNewFile(int view, const std::filesystem::path& before) {
        CViewSession& session = window_->Session(view);
        std::filesystem::path now;
        EXPECT_TRUE(WaitUntil([&] {
            now = session.RecordingPath();
            return now != before && !now.empty() && e2e::CountRecords(now).video >= 12;
        })) << "view " << view << " wrote no new file";
        return now;
    }

    std::shared_ptr<std::atomic<bool>> room_ = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::atomic<int>> ticks_ = std::make_shared<std::atomic<int>>(0);
    ViewerWindowOptions options_;
    ScreenConnectionTable table_;
    std::optional<media::RecordingEntry> recordingChoice_;
    std::vector<QString> captures_;
    platform::MessageInterceptor messages_;
    std::unique_ptr<CViewerDlg> window_;
};

TEST_F(ViewerRecordingsTest, EveryFileOfAViewsRecordingIsWholeInOneRunOfTimeAndKeepsItsName) {
    auto single = StartSimulator(SimConfig(dvrsim::Layout::Single));
    auto quad = StartSimulator(SimConfig(dvrsim::Layout::Quad));
    ASSERT_TRUE(single && quad);
    struct Case {
        int view;
        dvrsim::Simulator* dvr;
        int channel;
        QString keyword;
        std::string label;
        int scanResult;
    };
    const Case cases[] = {
        {2, single.get(), 3, QStringLiteral("yard"), "4", 3},
        {5, quad.get(), 1, QStringLiteral("door"), "Q", 255},
    };
    MakeWindow();
    for (const Case& c : cases)
        Connect(c.view, c.dvr->Port(), c.channel);
    window_->ApplyConnections(table_);

    std::map<int, std::filesystem::path> last;
    for (const Case& c : cases) {
        CViewSession& session = window_->Session(c.view);
        // The stream's kind is known from the end of its first frame's handling on.
        const bool quadStream = c.label == "Q";
        ASSERT_TRUE(WaitUntil([&] {
            return session.FrameReceived() && session.HasVideo() && session.IsQuadStream() == quadStream;
        })) << c.view;
        media::RecordingEntry entry;
        entry.keyword = c.keyword;
        recordingChoice_ = entry;
        Press(layout_rows::ViewButtonRow(2, c.view));
        ASSERT_TRUE(window_->IsRecording(c.view));
        last[c.view] = WaitForNewFile(c.view, {});
        Press(layout_rows::ViewButtonRow(1, c.view));  // a capture while it records
    }
    EXPECT_EQ(captures_.size(), 2u);

    // Ten minutes of the roll-over timer.
    for (int second = 0; second < 600; ++second)
        window_->OnRecordTimer(CViewerDlg::RecordTimer::RollOver);
    for (const Case& c : cases)
        last[c.view] = WaitForNewFile(c.view, last[c.view]);

    // The DVRs drop the streams; the views log in again by themselves.
    for (const Case& c : cases) {
        const std::size_t logins = c.dvr->StreamLogins();
        e2e::DropStream(c.dvr->Port(), window_->Session(c.view).ConnectionId());
        ASSERT_TRUE(WaitUntil([&] { return c.dvr->StreamLogins() > logins; })) << c.view;
        last[c.view] = WaitForNewFile(c.view, last[c.view]);
    }

    // Connect with the same table connects every view anew; the recordings go on.
    Press(3);
    for (const Case& c : cases) {
        EXPECT_TRUE(window_->IsRecording(c.view));
        last[c.view] = WaitForNewFile(c.view, last[c.view]);
    }

    for (const Case& c : cases) {
        Press(layout_rows::ViewButtonRow(2, c.view));
        ASSERT_FALSE(window_->IsRecording(c.view));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        const auto files = RecordingsOf(QStringLiteral("Cam%1").arg(c.view + 1).toStdString());
        EXPECT_EQ(files.size(), 4u) << "the first file, the roll-over's, the new login's and Connect's";
        std::vector<e2e::IndexedRecording> indexed;
        for (const auto& file : files) {
            indexed.push_back(e2e::IndexRecording(file));
            const e2e::IndexedRecording& r = indexed.back();
            SCOPED_TRACE(file.filename().string());
            EXPECT_EQ(r.name.channel, c.label);
            EXPECT_EQ(r.name.keyword, c.keyword.toStdString());
            EXPECT_EQ(r.scanResult, c.scanResult);
            EXPECT_GE(r.frames, 12);
        }
        // The last two files are new streams': their stamps began again.
        for (std::size_t i = 2; i < indexed.size(); ++i)
            EXPECT_LT(indexed[i].firstTime, indexed[i - 1].lastTime) << i;
    }
}

// The disk runs out of room while a view records: the recording stops and the view's panel
// says so once.
TEST_F(ViewerRecordingsTest, ADiskThatFillsStopsTheRecordingAndSaysSoOnce) {
    auto dvr = StartSimulator(SimConfig());
    ASSERT_TRUE(dvr);
    MakeWindow();
    Connect(4, dvr->Port(), 0);
    window_->ApplyConnections(table_);
    CViewSession& session = window_->Session(4);
    ASSERT_TRUE(WaitUntil([&] { return session.FrameReceived() && session.HasVideo(); }));
    recordingChoice_ = media::RecordingEntry{};
    Press(layout_rows::ViewButtonRow(2, 4));
    ASSERT_TRUE(window_->IsRecording(4));
    const auto file = WaitForNewFile(4, {});

    *room_ = false;
    ASSERT_TRUE(WaitUntil([&] { return !window_->IsRecording(4); }));
    EXPECT_TRUE(window_->Panel(4)->isVisible());
    EXPECT_EQ(window_->Panel(4)->text(), QStringLiteral("Record Failed!! HDD Full!!"));
    window_->OnViewMessageOk(4);
    // A new key frame: the worker has posted every report of the frames that met the full
    // disk before it.
    const std::uint32_t stamp = session.GetLastKeyFrameHeader().TimeStamp();
    ASSERT_TRUE(WaitUntil([&] { return session.GetLastKeyFrameHeader().TimeStamp() != stamp; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(window_->Panel(4)->isVisible()) << "told more than once";
    EXPECT_GE(e2e::IndexRecording(file).frames, 12);
}

}  // namespace
}  // namespace viewer
