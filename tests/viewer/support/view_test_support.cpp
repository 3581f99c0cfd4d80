#include "tests/viewer/support/view_test_support.h"

#include "platform/paths.h"
#include "platform/resource_bundle.h"

namespace viewtest {

void UseViewerTexts() {
    platform::SetCurrentResources(
        platform::ResourceBundle::Load(platform::ProgramDirectory() / "Brenlo_4CH_LangEng.DLL"));
}

}  // namespace viewtest
