// Resident memory across lost connections: the client's session, or one view of the
// multi-viewer (one at a time: the two programs never share a process, nor its decoder),
// against the DVR simulator on loopback, loses its connection again and again to the
// simulator's faults and connects anew, as the programs do. Prints the resident set over
// time and its slope after the first minute, which should be flat.
//   soak_session client|viewer [minutes, default 5] [seconds between samples, default 10]
#include "monitor/session/dvr_session.h"
#include "platform/audio_out.h"
#include "platform/http.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "tools/dvr-sim/simulator.h"
#include "viewer/session/view_session.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Private settings, data and runtime folders, so that nothing of the user's is touched.
void IsolateFolders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ktr-soak-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return;
    for (const char* name : {"KTR_CONFIG_DIR", "KTR_DATA_DIR", "KTR_RUNTIME_DIR"}) {
        const std::filesystem::path dir = std::filesystem::path(pattern) / name;
        std::filesystem::create_directories(dir);
        ::setenv(name, dir.c_str(), 0);
    }
}

// The faults a connection meets, one after the other.
std::vector<dvrsim::Faults> FaultCycle() {
    std::vector<dvrsim::Faults> cycle(9);
    cycle[0].cutAfterBytes = 400000;      // broken off: logged in again, then lost
    cycle[1].silentAfterBytes = 300000;   // falls silent: the watchdog
    cycle[2].loginHttpStatus = 503;       // refused
    cycle[3].switchLayoutAfterFrames = 60;  // the set-up changes under the stream
    cycle[4].garbageBytes = 29;           // a hostile stream, then broken off
    cycle[4].badEndMarkerEvery = 5;
    cycle[4].hugeLengthEvery = 7;
    cycle[4].cutAfterBytes = 500000;
    cycle[5].loginStatus = 4;             // too many clients
    cycle[6].closeAtOnce = true;          // answered, and hung up at once
    cycle[7].trickleAfterFrames = 50;     // frames, then a byte now and then: the watchdog
    cycle[7].trickleGap = 50ms;
    cycle[8].audioCloseAtOnce = true;     // the pictures come, the sound hangs up at once
    return cycle;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string which = argc > 1 ? argv[1] : "";
    const double minutes = argc > 2 ? std::atof(argv[2]) : 5.0;
    const double sampleSeconds = argc > 3 ? std::atof(argv[3]) : 10.0;
    const bool soakClient = which == "client";
    if ((!soakClient && which != "viewer") || minutes <= 0 || sampleSeconds <= 0) {
        std::fprintf(stderr, "usage: soak_session client|viewer [minutes] [seconds between samples]\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    IsolateFolders();
    QApplication app(argc, argv);
    platform::SettingsStore::Write(platform::SettingsRoot::CurrentUser,
                                   QString::fromUtf8(platform::kInternetSettingsKey.data()),
                                   QString::fromUtf8(platform::kMaxConnectionsValue.data()), QStringLiteral("32"));
    // Message boxes of the refusals are answered at once; their texts are not kept.
    platform::MessageInterceptor messages;

    dvrsim::Config config;
    config.timeScale = 0.25;
    config.size = dvrsim::PictureSize::Cif;
    config.sound = dvrsim::SoundKind::Tone;
    dvrsim::Simulator dvr(config);
    std::string error;
    if (!dvr.Start(error)) {
        std::fprintf(stderr, "the simulator did not start: %s\n", error.c_str());
        return 1;
    }
    const std::vector<dvrsim::Faults> cycle = FaultCycle();
    std::size_t next = 0;
    auto nextFaults = [&] { dvr.SetFaults(cycle[next++ % cycle.size()]); };

    QWidget parent;
    parent.resize(800, 300);
    std::array<QWidget*, 4> windows{};
    std::array<QLabel*, 4> captions{};
    for (int ch = 0; ch < 4; ++ch) {
        windows[ch] = new QWidget(&parent);
        windows[ch]->setGeometry(ch * 180, 0, 176, 120);
        captions[ch] = new QLabel(&parent);
        captions[ch]->setGeometry(ch * 180, 125, 176, 20);
    }
    auto* viewWindow = new QWidget(&parent);
    viewWindow->setGeometry(0, 150, 176, 120);
    auto* viewCaption = new QLabel(&parent);
    viewCaption->setGeometry(0, 275, 176, 20);
    parent.show();

    monitor::SessionOptions clientOptions;
    clientOptions.timings.watchdog = 400ms;
    clientOptions.timings.readRetryWait = 10ms;
    clientOptions.timings.stopGrace = 0ms;
    clientOptions.timings.requestWait = 2s;
    clientOptions.audio.deviceFactory = [] { return std::make_unique<platform::NullAudioOut>(); };
    clientOptions.hasFreeSpace = [](const std::filesystem::path&) { return true; };
    monitor::CDvrSession client(clientOptions);
    client.BindChannelWindows(windows, captions);

    viewer::ViewSessionOptions viewOptions;
    viewOptions.timings.reconnectPause = 50ms;
    viewOptions.timings.readRetryWait = 10ms;
    viewOptions.timings.stopGrace = 0ms;
    viewOptions.timings.requestWait = 2s;
    viewOptions.hasFreeSpace = [](const std::filesystem::path&) { return true; };
    viewer::CMultiVideoManager manager;
    if (!soakClient) {
        std::lock_guard lock(viewer::g_decodeMutex);
        manager.SetViewWindow(0, viewWindow);
        manager.InitDecoder();
    }
    viewer::CViewSession view(viewOptions);
    view.Bind(0, viewWindow, viewCaption);
    view.SetVideoManager(&manager);

    long losses = 0;
    const QString address = QStringLiteral("127.0.0.1");
    auto openClient = [&] {
        client.Close(false);
        nextFaults();
        client.Open(1, QStringLiteral("Soak"), address, dvr.Port(), QStringLiteral("admin"), QStringLiteral("1234"));
    };
    auto startView = [&] {
        view.Stop(false);
        nextFaults();
        view.Start(0, QStringLiteral("Soak"), address, dvr.Port(), 1, QStringLiteral("admin"), QStringLiteral("1234"));
    };
    // A lost connection is taken up again shortly, as the programs do after their pause; a
    // connection that holds is ended after a while, so that every few seconds one begins.
    QObject::connect(&client, &monitor::CDvrSession::ConnectionLost, &app, [&] {
        ++losses;
        QTimer::singleShot(50ms, &app, openClient);
    });
    QObject::connect(&view, &viewer::CViewSession::ConnectionLost, &app, [&] { ++losses; });
    QTimer restart;
    QObject::connect(&restart, &QTimer::timeout, &app, [&] {
        if (soakClient)
            openClient();
        else
            startView();
        messages.Clear();
    });
    restart.start(3s);
    if (soakClient)
        openClient();
    else
        startView();

    struct Sample {
        double seconds;
        double megabytes;
    };
    std::vector<Sample> samples;
    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    std::printf("%8s %10s %8s %8s %8s\n", "seconds", "RSS (MB)", "logins", "sound", "losses");
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &app, [&] {
        const Sample sample{elapsed(), ResidentMegabytes()};
        samples.push_back(sample);
        std::printf("%8.0f %10.1f %8zu %8zu %8ld\n", sample.seconds, sample.megabytes, dvr.StreamLogins(),
                    dvr.AudioLogins(), losses);
        std::fflush(stdout);
        if (sample.seconds >= minutes * 60)
            app.quit();
    });
    sampler.start(std::chrono::milliseconds(static_cast<long>(sampleSeconds * 1000)));
    app.exec();

    restart.stop();
    client.Close(true);
    view.Stop(true);
    {
        std::lock_guard lock(viewer::g_decodeMutex);
        manager.Shutdown();
    }

    // Least squares over the samples after the first minute.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample& s : samples) {
        if (s.seconds < 60)
            continue;
        const double x = s.seconds / 60.0;
        n += 1;
        sx += x;
        sy += s.megabytes;
        sxx += x * x;
        sxy += x * s.megabytes;
    }
    if (n < 2 || n * sxx - sx * sx <= 0) {
        std::printf("too short for a slope: run longer than a minute\n");
        return 0;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    std::printf("resident memory after the first minute: %+.2f MB per minute over %.0f samples; "
                "%.1f MB at the end, %ld losses, %zu stream logins\n",
                slope, n, samples.back().megabytes, losses, dvr.StreamLogins());
    return 0;
}
