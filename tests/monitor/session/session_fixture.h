#pragma once
// What the session tests share: the simulated DVR on loopback, four real channel windows and
// captions on the offscreen platform, a session with its waits shortened, and a record of
// everything the session reported.
#include "monitor/session/dvr_session.h"
#include "platform/audio_out.h"
#include "platform/message_box.h"
#include "tests/media/session/session_test_support.h"
#include "tools/dvr-sim/simulator.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sessiontest {

// One report of the session, in order of arrival on the GUI thread.
struct Report {
    std::string name;  // the signal's name
    int value = 0;     // its first argument (a channel, a mode, a level)
    bool on = false;   // its second argument, when it has one

    friend bool operator==(const Report&, const Report&) = default;
};
std::ostream& operator<<(std::ostream& out, const Report& report);

class DvrSessionTest : public ::testing::Test {
protected:
    DvrSessionTest();
    ~DvrSessionTest() override;

    // Starts the simulator with `config`.
    void StartSimulator(const dvrsim::Config& config = SimConfig());
    // Makes the session (its options may be changed before) and binds the windows.
    monitor::CDvrSession& MakeSession();
    // Opens the live stream as "admin".
    void OpenLive(const QString& password = QStringLiteral("1234"));
    // Waits until every channel has shown decoded video.
    void WaitForVideo(int channels = 4);

    std::vector<Report> Reports() const { return reports_; }
    // Forgets the reports so far, those still queued from a connection that has ended too.
    void ClearReports();
    int Count(const std::string& name) const;
    // The latest report of a signal (the reports of the others come when they will).
    std::optional<Report> LastOf(const std::string& name) const;
    bool WaitForReport(const Report& report, std::chrono::milliseconds timeout = kPatience);
    bool WaitForCount(const std::string& name, int count, std::chrono::milliseconds timeout = kPatience);

    // Messages shown so far, in order (texts of the English library).
    QStringList Messages() const { return messages_.Texts(); }

    std::unique_ptr<dvrsim::Simulator> simulator_;
    monitor::SessionOptions options_;
    std::shared_ptr<platform::AudioCapture> capture_;
    QWidget parent_;
    std::array<QWidget*, 4> windows_{};
    std::array<QLabel*, 4> captions_{};
    std::unique_ptr<monitor::CDvrSession> session_;

private:
    platform::MessageInterceptor messages_;
    std::vector<Report> reports_;
};

}  // namespace sessiontest
