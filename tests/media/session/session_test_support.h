#pragma once
// What the tests of the client's session, the viewer's sessions and their windows share: the
// simulated DVR as they want it, waits that pump the GUI events (never a fixed sleep as
// proof), and which simulated camera a window shows. Header-only, so every test that drives
// a session against the simulator takes it as it is.
#include "tools/dvr-sim/simulator.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace sessiontest {

using namespace std::chrono_literals;

// How long a test waits for something it expects before it fails.
inline constexpr auto kPatience = 20s;

// Processes GUI events until `done` holds; false when `timeout` passed first.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
}

// Processes GUI events for `spell`: for checks that something does not happen.
inline void Pump(std::chrono::milliseconds spell) {
    WaitUntil([] { return false; }, spell);
}

// The simulator as most tests want it: a fixed clock, the tone, the small picture size, and
// a pace of four simulated seconds per real second.
inline dvrsim::Config SimConfig(dvrsim::Layout layout = dvrsim::Layout::Single) {
    dvrsim::Config config;
    config.timeScale = 0.25;
    config.clock = dvrsim::CivilTime{2006, 11, 20, 9, 30, 0};
    config.sound = dvrsim::SoundKind::Tone;
    config.size = dvrsim::PictureSize::Cif;
    config.layout = layout;
    return config;
}

// A started simulator, or null after a test failure that says why.
inline std::unique_ptr<dvrsim::Simulator> StartSimulator(const dvrsim::Config& config) {
    auto simulator = std::make_unique<dvrsim::Simulator>(config);
    std::string error;
    if (!simulator->Start(error)) {
        ADD_FAILURE() << "the simulator did not start: " << error;
        return nullptr;
    }
    return simulator;
}

// The camera (0-3) whose field colour, as the simulator's clips draw it, is nearest to
// `colour`; -1 when none is near (a status picture, black).
inline int NearestCamera(const QColor& colour) {
    static const QColor kCameraColours[4] = {QColor(0xC0, 0x30, 0x20), QColor(0x20, 0xA0, 0x30),
                                             QColor(0x20, 0x40, 0xC0), QColor(0xC0, 0xB0, 0x20)};
    int best = -1;
    int bestDistance = 0;
    for (int camera = 0; camera < 4; ++camera) {
        const QColor& k = kCameraColours[camera];
        const int dr = colour.red() - k.red();
        const int dg = colour.green() - k.green();
        const int db = colour.blue() - k.blue();
        const int distance = dr * dr + dg * dg + db * db;
        if (best < 0 || distance < bestDistance) {
            best = camera;
            bestDistance = distance;
        }
    }
    return bestDistance < 60 * 60 * 3 ? best : -1;
}

inline QColor AverageColour(QWidget& window) {
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    long long r = 0, g = 0, b = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            r += qRed(row[x]);
            g += qGreen(row[x]);
            b += qBlue(row[x]);
        }
    }
    const long long n = std::max<long long>(1, static_cast<long long>(picture.width()) * picture.height());
    return QColor(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
}

inline int CameraShown(QWidget& window) { return NearestCamera(AverageColour(window)); }

}  // namespace sessiontest
