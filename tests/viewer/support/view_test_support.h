#pragma once
// What the viewer's tests share: the session tests' simulator, waits and camera colours, and
// the viewer's own texts.
#include "tests/media/session/session_test_support.h"
#include "viewer/session/view_session.h"

namespace viewtest {

using sessiontest::CameraShown;
using sessiontest::kPatience;
using sessiontest::NearestCamera;
using sessiontest::AverageColour;
using sessiontest::Pump;
using sessiontest::SimConfig;
using sessiontest::StartSimulator;
using sessiontest::WaitUntil;
using namespace std::chrono_literals;

// Loads the viewer's English language library as the current resources.
void UseViewerTexts();

// A view's timings for tests: a new login 50 ms after a loss, a failed read retried after
// 10 ms, no grace for a stopping worker, and network waits of 5 s.
viewer::ViewSessionTimings TestViewTimings();

}  // namespace viewtest
