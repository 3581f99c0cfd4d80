/*
 * Sets up one simulated DVR and one session per test and turns the session's signals into a list
 * the tests can search. The constructor fills options_, and MakeSession builds the session from
 * them, so a test changes options before that call. OpenLive needs both StartSimulator and
 * MakeSession first, since it takes the port from the one and opens the other. From then on
 * signals append to reports_, which LastOf, Count and the WaitFor helpers read.
 */
#include "tests/monitor/session/session_fixture.h"

#include "platform/paths.h"
#include "platform/resource_bundle.h"

#include <QCoreApplication>

#include <ostream>

namespace sessiontest {

// GoogleTest uses this operator to print reports in failed comparisons. A motion report for
// channel 2 reads "MotionEvent(2, on)", and with the flag false just "MotionEvent(2)".
std::ostream& operator<<(std::ostream& out, const Report& report) {
    return out << report.name << "(" << report.value << (report.on ? ", on" : "") << ")";
}

DvrSessionTest::DvrSessionTest()
    : capture_(std::make_shared<platform::AudioCapture>(
          platform::AudioCapture::Options{false, true, platform::kFullVolume})) {
    // Texts and status pictures from the English library, as the program shows them.
    platform::SetCurrentResources(
        platform::ResourceBundle::Load(platform::ProgramDirectory() / "TAVO_4CH_LangEng.DLL"));
    options_.timings.watchdog = 5s;
    options_.timings.requestWait = 5s;
    options_.timings.readRetryWait = 10ms;
    options_.timings.stopGrace = 0ms;
    options_.timings.http = platform::HttpTimeouts{5s, 5s, 0ms};
    options_.timings.searchReadIdle = 5s;
    // The lambda holds its own shared_ptr, so the capture object lives as long as any copy of the
    // factory, whichever of fixture and session goes first.
    options_.audio.deviceFactory = [capture = capture_] { return capture->MakeDevice(); };
    options_.hasFreeSpace = [](const std::filesystem::path&) { return true; };
    // A fixed local time, 20 November 2006, 09:30: tm_year counts from 1900 and tm_mon from 0.
    // With tm_isdst at -1, mktime works out daylight saving itself, so the hour stays 9 in
    // whatever zone the test runs.
    options_.clock = [] {
        std::tm time{};
        time.tm_year = 106;
        time.tm_mon = 10;
        time.tm_mday = 20;
        time.tm_hour = 9;
        time.tm_min = 30;
        time.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&time));
    };

    parent_.resize(400, 300);
    // Two by two grid: the remainder gives the column, the quotient the row. Channel 3 lands at
    // (200, 150) with its caption at y 275. The widgets belong to parent_, which deletes them.
    for (int ch = 0; ch < 4; ++ch) {
        windows_[ch] = new QWidget(&parent_);
        windows_[ch]->setGeometry(ch % 2 * 200, ch / 2 * 150, 176, 120);
        captions_[ch] = new QLabel(&parent_);
        captions_[ch]->setGeometry(ch % 2 * 200, ch / 2 * 150 + 125, 190, 20);
    }
    parent_.show();
}

DvrSessionTest::~DvrSessionTest() {
    // The session goes first, while its windows, the simulator and the texts still exist. The
    // windows follow only when the members are destroyed, after this body.
    session_.reset();
    simulator_.reset();
    platform::SetCurrentResources(nullptr);
}

void DvrSessionTest::StartSimulator(const dvrsim::Config& config) {
    // The qualified name is needed, because inside the class the plain name means this member. A
    // failed ASSERT returns from this helper only; the test body runs on.
    simulator_ = sessiontest::StartSimulator(config);
    ASSERT_TRUE(simulator_);
}

monitor::CDvrSession& DvrSessionTest::MakeSession() {
    session_ = std::make_unique<monitor::CDvrSession>(options_);
    // Makes a handler for a named signal. The inner lambda copies the name, because it is called
    // long after MakeSession has returned.
    auto record = [this](std::string name) {
        return [this, name](int value) { reports_.push_back({name, value, false}); };
    };
    auto recordOn = [this](std::string name) {
        return [this, name](int value, bool on) { reports_.push_back({name, value, on}); };
    };
    using S = monitor::CDvrSession;
    // With parent_ as context the handlers run on its thread; a signal emitted from another thread
    // is queued until the event loop runs. That is why the tests wait for reports.
    QObject::connect(session_.get(), &S::StreamStarted, &parent_, record("StreamStarted"));
    // Signals without arguments keep the defaults, so they compare equal to a Report with value 0
    // and on false.
    QObject::connect(session_.get(), &S::ShowLastResult, &parent_, [this] { reports_.push_back({"ShowLastResult"}); });
    QObject::connect(session_.get(), &S::MotionEvent, &parent_, recordOn("MotionEvent"));
    QObject::connect(session_.get(), &S::SensorEvent, &parent_, recordOn("SensorEvent"));
    QObject::connect(session_.get(), &S::ChannelStatusReset, &parent_, record("ChannelStatusReset"));
    QObject::connect(session_.get(), &S::ConnectionLost, &parent_, [this] { reports_.push_back({"ConnectionLost"}); });
    QObject::connect(session_.get(), &S::RecordStop, &parent_, record("RecordStop"));
    QObject::connect(session_.get(), &S::RecordResume, &parent_, record("RecordResume"));
    QObject::connect(session_.get(), &S::AudioReady, &parent_, record("AudioReady"));
    session_->BindChannelWindows(windows_, captions_);
    return *session_;
}

void DvrSessionTest::OpenLive(const QString& password) {
    ASSERT_TRUE(session_->Open(1, QStringLiteral("Shop"), QStringLiteral("127.0.0.1"), simulator_->Port(),
                               QStringLiteral("admin"), password));
}

void DvrSessionTest::WaitForVideo(int channels) {
    // Checks channels 0 to channels - 1, so 2 waits for the first two only. They must all have
    // video in the same pass.
    ASSERT_TRUE(WaitUntil([&] {
        for (int ch = 0; ch < channels; ++ch)
            if (!session_->HasVideo(ch))
                return false;
        return true;
    })) << "no video";
}

void DvrSessionTest::ClearReports() {
    // Deliver first, then clear: the other way round, queued reports would turn up in the emptied
    // list.
    QCoreApplication::processEvents();
    reports_.clear();
}

std::optional<Report> DvrSessionTest::LastOf(const std::string& name) const {
    // Searches from the newest report back; without a match the result is empty.
    for (auto it = reports_.rbegin(); it != reports_.rend(); ++it)
        if (it->name == name)
            return *it;
    return std::nullopt;
}

int DvrSessionTest::Count(const std::string& name) const {
    int count = 0;
    for (const Report& report : reports_)
        count += report.name == name ? 1 : 0;
    return count;
}

bool DvrSessionTest::WaitForReport(const Report& report, std::chrono::milliseconds timeout) {
    // Looks through everything since the last ClearReports, so an earlier equal report ends the
    // wait at once. Name, value and flag must all match.
    return WaitUntil([&] { return std::find(reports_.begin(), reports_.end(), report) != reports_.end(); },
                     timeout);
}

bool DvrSessionTest::WaitForCount(const std::string& name, int count, std::chrono::milliseconds timeout) {
    // At least count, not exactly: a test that minds extra reports has to check Count itself.
    return WaitUntil([&] { return Count(name) >= count; }, timeout);
}

}  // namespace sessiontest
