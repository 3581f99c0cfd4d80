#include "tests/viewer/support/view_test_support.h"

#include "platform/paths.h"
#include "platform/resource_bundle.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <thread>

namespace viewtest {

namespace {

// The fields of the cameras' pictures, as the simulator's clips draw them.
const QColor kCameraColours[4] = {QColor(0xC0, 0x30, 0x20), QColor(0x20, 0xA0, 0x30), QColor(0x20, 0x40, 0xC0),
                                  QColor(0xC0, 0xB0, 0x20)};

}  // namespace

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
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

void Pump(std::chrono::milliseconds spell) {
    WaitUntil([] { return false; }, spell);
}

dvrsim::Config SimConfig(dvrsim::Layout layout) {
    dvrsim::Config config;
    config.timeScale = 0.25;
    config.clock = dvrsim::CivilTime{2006, 11, 20, 9, 30, 0};
    config.sound = dvrsim::SoundKind::Silence;
    config.size = dvrsim::PictureSize::Cif;
    config.layout = layout;
    return config;
}

std::unique_ptr<dvrsim::Simulator> StartSimulator(const dvrsim::Config& config) {
    auto simulator = std::make_unique<dvrsim::Simulator>(config);
    std::string error;
    if (!simulator->Start(error)) {
        ADD_FAILURE() << "the simulator did not start: " << error;
        return nullptr;
    }
    return simulator;
}

int NearestCamera(const QColor& colour) {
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

QColor AverageColour(QWidget& window) {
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

int CameraShown(QWidget& window) { return NearestCamera(AverageColour(window)); }

void UseViewerTexts() {
    platform::SetCurrentResources(
        platform::ResourceBundle::Load(platform::ProgramDirectory() / "Brenlo_4CH_LangEng.DLL"));
}

}  // namespace viewtest
