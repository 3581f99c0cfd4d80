// A stored view list of the 4- or 9-view layout: only views 0-15, each once, at most as
// many as the layout has cells, and the text written back reads the same.
#include "viewer/layout/view_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (viewer::ViewLayout layout : {viewer::ViewLayout::Four, viewer::ViewLayout::Nine}) {
        const viewer::ViewSet shown = viewer::ShownViews(layout, text, 0);
        int count = 0;
        for (int view = 0; view < viewer::kViewCount; ++view) {
            if (!shown[view])
                continue;
            const auto placement = viewer::PlaceView(layout, shown, view);
            if (!placement)
                std::abort();
            ++count;
        }
        if (count > viewer::ViewsShown(layout))
            std::abort();
        if (viewer::ShownViews(layout, viewer::FormatDisplayList(shown), 0) != shown)
            std::abort();
    }
    return 0;
}
