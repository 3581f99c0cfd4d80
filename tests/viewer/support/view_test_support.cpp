/*
 * Prepares viewer tests by loading the English texts from the program directory and by shortening
 * a copy of the viewer's own session timings, so fields not set here keep their normal values.
 */
#include "tests/viewer/support/view_test_support.h"

#include "platform/paths.h"
#include "platform/resource_bundle.h"

namespace viewtest {

void UseViewerTexts() {
    platform::SetCurrentResources(
        platform::ResourceBundle::Load(platform::ProgramDirectory() / "Brenlo_4CH_LangEng.DLL"));
}

viewer::ViewSessionTimings TestViewTimings() {
    viewer::ViewSessionTimings timings = viewer::ViewTimings();
    timings.reconnectPause = 50ms;
    timings.readRetryWait = 10ms;
    timings.stopGrace = 0ms;
    timings.requestWait = 5s;
    timings.http = platform::HttpTimeouts{5s, 5s, 0ms};
    return timings;
}

}  // namespace viewtest
