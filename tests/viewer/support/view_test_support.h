#pragma once
// What the viewer's tests share: waits that pump the GUI events, the simulated cameras'
// colours, a simulated DVR as the view tests want it, and the viewer's own texts.
#include "tools/dvr-sim/simulator.h"

#include <QColor>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace viewtest {

using namespace std::chrono_literals;

// How long a test waits for something it expects before it fails (never a fixed sleep).
inline constexpr auto kPatience = 20s;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kPatience);
void Pump(std::chrono::milliseconds spell);

// A fixed clock, the small pictures, four simulated seconds per real second.
dvrsim::Config SimConfig(dvrsim::Layout layout = dvrsim::Layout::Single);
std::unique_ptr<dvrsim::Simulator> StartSimulator(const dvrsim::Config& config);

// The camera (0-3) whose field colour a window shows; -1 for none (a status picture).
int NearestCamera(const QColor& colour);
QColor AverageColour(QWidget& window);
int CameraShown(QWidget& window);

// Loads the viewer's English language library as the current resources.
void UseViewerTexts();

}  // namespace viewtest
