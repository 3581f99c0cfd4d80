#pragma once
// The frame-rate budget of the four Mux channels: what each channel's frame-rate item
// counts, their rounded total, and the most the DVR records at a Mux resolution.
#include "setup/link/settings_record.h"

#include <QStringList>

#include <cstdint>

namespace setup {

// The rate of the frame-rate list item at `position`: 0 for position 0 ("none"), 7.5 for
// "7", 6.25 for "6", 12.5 for "12", any other item its number. A position past the end
// (only a file or the DVR can store one) counts as the last item, which is what the list
// shows for it.
float FrameRateOfItem(const QStringList& items, int position);

// The Mux resolution the tab works with: 0 or 1 (a stored value above 1 counts as 1, the
// nearest resolution, and is shown so).
int MuxResolution(const SettingsRecord& record);

// The rounded total of the four Mux channels' rates at the current Mux resolution, from
// their stored frame-rate positions and the items of the Mux frame-rate list: summed in
// single precision; 7.5 gives 7 and 6.25 gives 6, any other sum rounds to the nearest
// whole number, halves to the even neighbour.
std::uint16_t MuxFrameRateTotal(const SettingsRecord& record, const QStringList& items);

// The most the four Mux channels may record together: 30 / 120 (NTSC) and 25 / 100 (PAL)
// at resolution 0 / 1.
int FrameRateLimit(VideoType videoType, int resolution);

}  // namespace setup
