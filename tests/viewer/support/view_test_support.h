#pragma once
// What the viewer's tests share: the session tests' simulator, waits and camera colours, and
// the viewer's own texts.
#include "tests/media/session/session_test_support.h"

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

}  // namespace viewtest
