/*
 * Prepares a main window for tests: sound goes to captures, dialogs to queued answers, program
 * launches to a list, and time comes from now_. The constructor only fills options_, so a test may
 * still change them before MakeWindow passes them to the window. StartSimulator has to come before
 * LoginLive, which needs the simulator's port and makes the window if there is none. The
 * destructor turns leftover answers and untaken messages into failures.
 */
#include "tests/monitor/window/window_fixture.h"

#include "media/app/program_paths.h"
#include "media/skin/skin_button.h"
#include "platform/paths.h"
#include "platform/resource_bundle.h"
#include "tests/media/skin/skin_test_support.h"

#include <QPrinter>
#include <QTest>

#include <algorithm>

namespace windowtest {

MonitorWindowTest::MonitorWindowTest()
    : now_(QDate(2006, 11, 20), QTime(9, 30, 0)),
      sound_(std::make_shared<platform::AudioCapture>(
          platform::AudioCapture::Options{false, true, platform::kFullVolume})),
      alarm_(std::make_shared<platform::AudioCapture>()) {
    const auto english = platform::ResourceBundle::Load(platform::ProgramDirectory() / "TAVO_4CH_LangEng.DLL");
    platform::SetCurrentResources(english);

    auto& timings = options_.session.timings;
    timings.watchdog = 5s;
    timings.requestWait = 5s;
    timings.readRetryWait = 10ms;
    timings.stopGrace = 0ms;
    timings.http = platform::HttpTimeouts{5s, 5s, 0ms};
    timings.searchReadIdle = 5s;
    options_.session.audio.deviceFactory = [capture = sound_] { return capture->MakeDevice(); };
    options_.session.hasFreeSpace = [](const std::filesystem::path&) { return true; };
    // now_ is read at each call, so a test moves the window's time by changing now_. This
    // conversion goes through whole seconds and drops any milliseconds.
    options_.session.clock = [this] { return std::chrono::system_clock::from_time_t(now_.toSecsSinceEpoch()); };
    // Timers the tests drive themselves never fire on their own.
    options_.timings.reconnect = 1h;
    options_.timings.recordMinute = 1h;
    options_.timings.endTimeCheck = 1h;
    options_.timings.cameraRepeat = 1h;
    options_.timings.motionAlarm = 1h;
    options_.clock = [this] { return now_; };
    options_.hasFreeSpace = [] { return true; };
    options_.runModal = [this](QDialog& dialog) {
        ++dialogsRun_;
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected dialog " << dialog.metaObject()->className();
            return static_cast<int>(QDialog::Rejected);
        }
        // The answer leaves the queue before it runs, so a dialog opened from inside it takes the
        // next answer and not the same one again.
        Answer answer = std::move(answers_.front());
        answers_.erase(answers_.begin());
        return answer(dialog);
    };
    options_.launch = [this](const QString& file) {
        launched_.push_back(file);
        return monitor::LaunchResult::Started;
    };
    options_.alarmDevice = [capture = alarm_] { return capture->MakeDevice(); };
    // If the library did not load, the wave is an empty array and no null pointer is followed.
    options_.alarmWave = english ? english->Data(QStringLiteral("wave/408.wav")) : QByteArray();
    options_.driveSpace = [](const QString&) {
        return std::optional<media::DriveSpace>(media::DriveSpace{100'000'000'000ull, 40'000'000'000ull});
    };
    options_.captureServices.driveSpace = options_.driveSpace;
    options_.captureServices.defaultPrinter = [] { return std::unique_ptr<QPrinter>(); };
}

MonitorWindowTest::~MonitorWindowTest() {
    // The window goes before the simulator it talks to, and the checks come after both, so a
    // dialog or message box raised while closing still counts.
    if (window_)
        window_->close();
    window_.reset();
    simulator_.reset();
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " expected dialog(s) never ran";
    EXPECT_EQ(messages_.Texts(), QStringList()) << "messages nobody expected";
    platform::SetCurrentResources(nullptr);
}

void MonitorWindowTest::StartSimulator(const dvrsim::Config& config) {
    simulator_ = std::make_unique<dvrsim::Simulator>(config);
    std::string error;
    ASSERT_TRUE(simulator_->Start(error)) << error;
}

monitor::CMonitorDlg& MonitorWindowTest::MakeWindow() {
    // Cases may share a process (and its data folder) when run by hand.
    if (!window_) {
        // Files are removed only while no window exists; calling MakeWindow again over a live
        // window keeps what was recorded.
        for (const auto& file : RecordingFiles())
            std::filesystem::remove(file);
    }
    // The new window is built before the assignment destroys the old one, so for a moment both
    // exist.
    window_ = std::make_unique<monitor::CMonitorDlg>(options_);
    window_->show();
    window_->move(0, 0);
    return *window_;
}

void MonitorWindowTest::LoginLive(const QString& user) {
    if (!window_)
        MakeWindow();
    window_->SetConnection(QStringLiteral("Shop"), QStringLiteral("127.0.0.1"), QString::number(simulator_->Port()),
                           user, QStringLiteral("1234"));
    // A failed ASSERT returns from this helper only; the calling test goes on unless it checks for
    // fatal failures itself.
    ASSERT_TRUE(window_->Login(1));
    auto* mode = window_->Control(1078);
    ASSERT_TRUE(WaitUntil([&] { return static_cast<QLabel*>(mode)->text() == QStringLiteral("LIVE"); }))
        << "the stream did not start";
}

void MonitorWindowTest::WaitForVideo(int channels) {
    ASSERT_TRUE(WaitUntil([&] {
        for (int ch = 0; ch < channels; ++ch)
            if (!window_->Session().HasVideo(ch))
                return false;
        return true;
    })) << "no video";
}

void MonitorWindowTest::Click(int commandId) {
    auto* button = window_->Button(commandId);
    ASSERT_NE(button, nullptr) << commandId;
    ASSERT_TRUE(button->isVisible()) << commandId << " is not shown";
    QTest::mouseClick(button, Qt::LeftButton);
}

bool MonitorWindowTest::WaitForCommands(std::size_t count) const {
    // count is compared with the total the simulator holds, not with what arrived since an earlier
    // wait.
    return WaitUntil([&] { return simulator_->CommandBodies().size() >= count; });
}

QStringList MonitorWindowTest::TakeMessages() {
    const QStringList texts = messages_.Texts();
    messages_.Clear();
    return texts;
}

std::vector<std::filesystem::path> MonitorWindowTest::RecordingFiles() const {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder(media::DataFolder(QStringLiteral("Record")).toStdString());
    std::error_code error;
    // With the error_code form a missing folder gives an empty range, so the result is an empty
    // list and nothing is thrown.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".xvr")
            files.push_back(entry.path());
    // Directory order is unspecified; sorting lets tests compare by position.
    std::sort(files.begin(), files.end());
    return files;
}

void SaveWindowScreenshot(QWidget& window, const QString& name) {
    skin_test::SaveScreenshot(skin_test::Render(window), name);
}

}  // namespace windowtest
