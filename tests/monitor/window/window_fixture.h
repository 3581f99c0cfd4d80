#pragma once
// What the main window's tests share: the simulated DVR, the window with its waits
// shortened and its clock in the test's hand, answers to the modal dialogs it runs, and the
// message boxes it shows.
#include "monitor/window/monitor_dlg.h"
#include "platform/audio_out.h"
#include "platform/message_box.h"
#include "tests/monitor/session/session_fixture.h"
#include "tools/dvr-sim/simulator.h"

#include <QDateTime>
#include <QDialog>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace windowtest {

using namespace std::chrono_literals;
using sessiontest::kPatience;
using sessiontest::Pump;
using sessiontest::WaitUntil;

class MonitorWindowTest : public ::testing::Test {
public:
    using Answer = std::function<int(QDialog&)>;

protected:
    MonitorWindowTest();
    ~MonitorWindowTest() override;

    // Starts the simulator; the window is made by MakeWindow (options may change before).
    void StartSimulator(const dvrsim::Config& config = sessiontest::SimConfig());
    monitor::CMonitorDlg& MakeWindow();
    // Logs in to the simulator as `user` and waits for the stream to start.
    void LoginLive(const QString& user = QStringLiteral("admin"));
    void WaitForVideo(int channels = 4);
    void Click(int commandId);

    // The next modal dialogs are answered by these, in order; a dialog nobody expected
    // fails the test and is rejected.
    void ExpectDialog(Answer answer) { answers_.push_back(std::move(answer)); }
    int DialogsRun() const { return dialogsRun_; }

    // The MODE 5 bodies the simulator has received.
    std::vector<std::string> Commands() const { return simulator_->CommandBodies(); }
    bool WaitForCommands(std::size_t count) const;

    // The message boxes shown since the last call, which the test expected; any left at the
    // end of a test fails it.
    QStringList TakeMessages();

    // The files in the data folder's "Record".
    std::vector<std::filesystem::path> RecordingFiles() const;

    QDateTime now_;
    std::unique_ptr<dvrsim::Simulator> simulator_;
    monitor::MonitorOptions options_;
    std::shared_ptr<platform::AudioCapture> sound_;
    std::shared_ptr<platform::AudioCapture> alarm_;
    std::vector<QString> launched_;
    std::unique_ptr<monitor::CMonitorDlg> window_;
    platform::MessageInterceptor messages_;

private:
    std::vector<Answer> answers_;
    int dialogsRun_ = 0;
};

// A screenshot of the window under build/artifacts/screenshots.
void SaveWindowScreenshot(QWidget& window, const QString& name);

}  // namespace windowtest
