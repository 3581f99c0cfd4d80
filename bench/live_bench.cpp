// The live path, from the DVR's stream to the window's pixels: processor time per picture
// shown by TAVO_4CH (four 720 x 480 channels of one simulated DVR) and by Brenlo_4CH (sixteen
// views of four simulated DVRs), as a ratio to paced single-thread ffmpeg decodes of the same
// clips (`ffmpeg -re -threads 1 -i clip -f null -`, one per channel shown); and the same for
// Zelpo_4CH playing at 1x a recording of those four channels that TAVO_4CH made.
//
// The program's main window runs in this process, started the way the program starts it,
// against ktr-dvr-sim processes on loopback. A picture shown is a paint of a video window;
// the window's processor time is this process's, everything in it (receiving, decoding,
// drawing, painting, sound). ffmpeg's is read from /proc after its start-up, frames from
// its progress report. Window and anchor take turns for several rounds, so that the load
// of a shared machine falls on both alike; the ratios' median and range are printed.
//   live_bench [tavo|brenlo|zelpo|all] [seconds per round, default 10] [rounds, default 5]
// It runs on the Qt platform of the environment (offscreen when there is no display).
#include "bench/rounds.h"
#include "media/app/startup.h"
#include "media/app/program_paths.h"
#include "monitor/window/monitor_dlg.h"
#include "player/window/player_dlg.h"
#include "tools/dvr-sim/process.h"
#include "viewer/window/viewer_dlg.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/prctl.h>

namespace {

// Seconds given to the windows to settle before anything is counted.
constexpr double kSettle = 3.0;
// Pictures an ffmpeg decode has reported before it counts as started.
constexpr long kAnchorSettleFrames = 10;

// Counts the paints of the windows it watches: each is a picture shown.
class PaintCounter : public QObject {
public:
    void Watch(QWidget* window) { window->installEventFilter(this); }
    long Paints() const { return paints_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints_;
        return false;
    }

private:
    long paints_ = 0;
};

void RunFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Processor time of every thread of a process, from the scheduler's own count.
double ThreadsCpuSeconds(qint64 pid) {
    double seconds = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        unsigned long long onCpu = 0;
        if (stat >> onCpu)
            seconds += static_cast<double>(onCpu) * 1e-9;
    }
    return seconds;
}

// One paced ffmpeg decode of a looping clip, with its progress report read as it comes.
class Anchor {
public:
    Anchor(const std::filesystem::path& clip, double seconds) {
        process_.setProgram(QStringLiteral("ffmpeg"));
        // A looped clip's time stamps go back at every turn: ffmpeg's complaints are not wanted.
        process_.setStandardErrorFile(QProcess::nullDevice());
        // Ends with the bench, however the bench ends.
        process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.setArguments({"-hide_banner", "-nostdin", "-loglevel", "error", "-re", "-threads", "1",
                               "-stream_loop", "-1", "-i", QString::fromStdString(clip.string()), "-t",
                               QString::number(seconds), "-f", "null", "-", "-progress", "pipe:1", "-stats_period",
                               "0.1"});
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            static const QRegularExpression frame(QStringLiteral("^frame=(\\d+)$"), QRegularExpression::MultilineOption);
            auto matches = frame.globalMatch(QString::fromLatin1(process_.readAllStandardOutput()));
            while (matches.hasNext())
                frames_ = matches.next().captured(1).toLong();
        });
        process_.start();
    }
    ~Anchor() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool Started() { return process_.waitForStarted(5000); }
    double CpuSeconds() const { return ThreadsCpuSeconds(process_.processId()); }
    long Frames() const { return frames_; }

private:
    QProcess process_;
    long frames_ = 0;
};

struct Round {
    double windowMs = 0;  // processor time per picture shown
    double anchorMs = 0;  // processor time per picture decoded
    double shownPerSecond = 0;
    double decodedPerSecond = 0;
};

// One round: the window for `seconds`, then the anchors for as long.
Round MeasureRound(const PaintCounter& counter, const std::vector<std::filesystem::path>& clips, double seconds) {
    Round round;
    const long paints = counter.Paints();
    const double cpu = bench::ProcessCpuSeconds();
    RunFor(seconds);
    const double shown = static_cast<double>(counter.Paints() - paints);
    round.windowMs = (bench::ProcessCpuSeconds() - cpu) * 1e3 / std::max(shown, 1.0);
    round.shownPerSecond = shown / seconds;

    std::vector<std::unique_ptr<Anchor>> anchors;
    for (const auto& clip : clips) {
        anchors.push_back(std::make_unique<Anchor>(clip, 3 * seconds + 60));
        if (!anchors.back()->Started()) {
            std::fprintf(stderr, "live_bench: ffmpeg does not start\n");
            std::exit(1);
        }
    }
    // Past ffmpeg's start-up: every decode has been pacing its pictures for a second.
    QDeadlineTimer deadline(std::chrono::seconds(120));
    while (!deadline.hasExpired() && std::any_of(anchors.begin(), anchors.end(), [](const auto& anchor) {
               return anchor->Frames() < kAnchorSettleFrames;
           }))
        RunFor(0.1);
    RunFor(1.0);
    auto totals = [&] {
        std::pair<double, long> sum{0, 0};
        for (const auto& anchor : anchors) {
            sum.first += anchor->CpuSeconds();
            sum.second += anchor->Frames();
        }
        return sum;
    };
    const auto [cpuBefore, framesBefore] = totals();
    RunFor(seconds);
    const auto [cpuAfter, framesAfter] = totals();
    const double decoded = static_cast<double>(framesAfter - framesBefore);
    round.anchorMs = (cpuAfter - cpuBefore) * 1e3 / std::max(decoded, 1.0);
    round.decodedPerSecond = decoded / seconds;
    return round;
}

void Report(const char* what, const std::vector<Round>& rounds) {
    std::vector<double> ratios, window, anchor, shown, decoded;
    for (const Round& r : rounds) {
        ratios.push_back(r.windowMs / r.anchorMs);
        window.push_back(r.windowMs);
        anchor.push_back(r.anchorMs);
        shown.push_back(r.shownPerSecond);
        decoded.push_back(r.decodedPerSecond);
    }
    std::printf("%s, %zu interleaved rounds (median [range]):\n", what, rounds.size());
    std::printf("  window: %s ms of processor time per picture shown, %s pictures shown/s\n",
                bench::Format(bench::SpreadOf(window), "%.3f").c_str(),
                bench::Format(bench::SpreadOf(shown), "%.1f").c_str());
    std::printf("  ffmpeg: %s ms per picture decoded, %s pictures/s\n",
                bench::Format(bench::SpreadOf(anchor), "%.3f").c_str(),
                bench::Format(bench::SpreadOf(decoded), "%.1f").c_str());
    std::printf("  ratio window / ffmpeg: %s\n", bench::Format(bench::SpreadOf(ratios)).c_str());
    std::fflush(stdout);
}

std::filesystem::path Clip(int camera) {
    return std::filesystem::path(KTR_BENCH_CLIP_DIR) / ("cam" + std::to_string(camera) + "-720x480.m2v");
}

std::uint16_t StartSimulator(dvrsim::SimulatorProcess& simulator) {
    std::string error;
    if (!simulator.Start({}, error)) {
        std::fprintf(stderr, "live_bench: the simulator does not start: %s\n", error.c_str());
        std::exit(1);
    }
    return simulator.Port();
}

// Shows TAVO_4CH's window and logs it in to the simulator on `port`, as its Connect does.
void LogIn(monitor::CMonitorDlg& window, std::uint16_t port) {
    window.show();
    window.SetConnection(QStringLiteral("Bench"), QStringLiteral("127.0.0.1"), QString::number(port),
                         QStringLiteral("admin"), QString());
    if (!window.Login(1)) {
        std::fprintf(stderr, "live_bench: TAVO_4CH did not log in\n");
        std::exit(1);
    }
}

// `beforeRound` runs before each round, and is given a second to take effect.
std::vector<Round> MeasureWindow(const std::vector<QWidget*>& videoWindows,
                                 const std::vector<std::filesystem::path>& clips, double seconds, int rounds,
                                 const std::function<void()>& beforeRound = {}) {
    RunFor(kSettle);
    // Watched from now on: the video surface's painter came first and is passed by this one.
    PaintCounter counter;
    for (QWidget* window : videoWindows)
        counter.Watch(window);
    std::vector<Round> results;
    for (int i = 0; i < rounds; ++i) {
        if (beforeRound) {
            beforeRound();
            RunFor(1.0);
        }
        results.push_back(MeasureRound(counter, clips, seconds));
    }
    for (QWidget* window : videoWindows)
        window->removeEventFilter(&counter);
    return results;
}

void BenchMonitor(double seconds, int rounds) {
    dvrsim::SimulatorProcess simulator;
    const std::uint16_t port = StartSimulator(simulator);
    std::vector<Round> results;
    media::RunViewingProgram(media::ViewingProgram::Monitor, [&] {
        monitor::CMonitorDlg window;
        LogIn(window, port);
        std::vector<QWidget*> videoWindows;
        std::vector<std::filesystem::path> clips;
        for (int channel = 0; channel < 4; ++channel) {
            videoWindows.push_back(window.findChild<QWidget*>(QString::number(1000 + channel)));
            clips.push_back(Clip(channel));
        }
        results = MeasureWindow(videoWindows, clips, seconds, rounds);
    });
    Report("TAVO_4CH, four 720x480 channels of one DVR", results);
}

// Records the four channels of a simulated DVR for `seconds` with TAVO_4CH's Record button.
std::filesystem::path MakeRecording(double seconds) {
    dvrsim::SimulatorProcess simulator;
    const std::uint16_t port = StartSimulator(simulator);
    media::RunViewingProgram(media::ViewingProgram::Monitor, [&] {
        monitor::MonitorOptions options;
        options.runModal = [](QDialog&) { return static_cast<int>(QDialog::Accepted); };  // the settings as they are
        monitor::CMonitorDlg window(options);
        LogIn(window, port);
        RunFor(kSettle);
        window.OnRecord();
        RunFor(seconds);
        window.OnRecord();
    });
    const std::filesystem::path folder = media::DataFolder(QStringLiteral("Record")).toStdString();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".xvr")
            return entry.path();
    std::fprintf(stderr, "live_bench: TAVO_4CH made no recording in %s\n", folder.c_str());
    std::exit(1);
}

void BenchPlayer(double seconds, int rounds) {
    // Long enough for a round's window and a second to start.
    const std::filesystem::path recording = MakeRecording(seconds + 2 * kSettle);
    std::vector<Round> results;
    media::RunViewingProgram(media::ViewingProgram::Player, [&] {
        player::CPlayerDlg window;
        window.show();
        window.OpenRecordedFile(QString::fromStdString(recording.string()));
        std::vector<QWidget*> panes;
        std::vector<std::filesystem::path> clips;
        for (int channel = 0; channel < 4; ++channel) {
            panes.push_back(window.findChild<QWidget*>(QString::number(player::CPlayerDlg::kPane1 + channel)));
            clips.push_back(Clip(channel));
        }
        // Each round plays the recording from its start.
        results = MeasureWindow(panes, clips, seconds, rounds, [&] {
            window.OnStopButton();
            window.OnPlay();
        });
        window.OnStopButton();
    });
    Report("Zelpo_4CH at 1x, a recording of four 720x480 channels", results);
}

void BenchViewer(double seconds, int rounds) {
    dvrsim::SimulatorProcess simulators[4];
    viewer::ScreenConnectionTable table;
    std::vector<std::filesystem::path> clips;
    for (int view = 0; view < 16; ++view) {
        if (view < 4)
            StartSimulator(simulators[view]);
        table.cameraName[view] = QStringLiteral("Cam%1").arg(view + 1);
        table.address[view] = QStringLiteral("127.0.0.1");
        table.port[view] = QString::number(simulators[view / 4].Port());
        table.channel[view] = QString::number(view % 4 + 1);
        table.userType[view] = QStringLiteral("0");
        clips.push_back(Clip(view % 4));
    }
    std::vector<Round> results;
    media::RunViewingProgram(media::ViewingProgram::Viewer, [&] {
        viewer::CViewerDlg window;
        window.show();
        window.On16Screen();
        window.ApplyConnections(table);
        const auto videoWindows =
            window.findChildren<QWidget*>(QRegularExpression(QStringLiteral("^video")), Qt::FindDirectChildrenOnly);
        results = MeasureWindow(std::vector<QWidget*>(videoWindows.begin(), videoWindows.end()), clips, seconds,
                                rounds);
    });
    Report("Brenlo_4CH, sixteen 720x480 views of four DVRs", results);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "all";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    if (mode != "tavo" && mode != "brenlo" && mode != "zelpo" && mode != "all") {
        std::fprintf(stderr, "usage: live_bench [tavo|brenlo|zelpo|all] [seconds per round] [rounds]\n");
        return 2;
    }
    // The programs' files beside them in the build; settings, data and locks of its own.
    QTemporaryDir home;
    for (const char* folder : {"config", "data", "runtime"})
        QDir(home.path()).mkdir(QString::fromLatin1(folder));
    setenv("KTR_PROGRAM_DIR", KTR_BENCH_PROGRAM_DIR, 1);
    setenv("KTR_CONFIG_DIR", (home.path() + "/config").toLocal8Bit().constData(), 1);
    setenv("KTR_DATA_DIR", (home.path() + "/data").toLocal8Bit().constData(), 1);
    setenv("KTR_RUNTIME_DIR", (home.path() + "/runtime").toLocal8Bit().constData(), 1);
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    std::printf("%s\nQt platform: %s; %.0f s per round\n", bench::MachineLine().c_str(),
                QGuiApplication::platformName().toLocal8Bit().constData(), seconds);
    std::fflush(stdout);
    if (mode == "tavo" || mode == "all")
        BenchMonitor(seconds, rounds);
    if (mode == "brenlo" || mode == "all")
        BenchViewer(seconds, rounds);
    if (mode == "zelpo" || mode == "all")
        BenchPlayer(seconds, rounds);
    std::printf("load after: %s\n", bench::LoadAverage().c_str());
    return 0;
}
