/*
 * Turns the stored list positions of the Mux channels into rates and their total, and gives the
 * limit for a video type and resolution.
 */
#include "setup/editor/frame_rate.h"

#include <algorithm>
#include <cmath>

namespace setup {

float FrameRateOfItem(const QStringList& items, int position) {
    if (position <= 0 || items.isEmpty())
        return 0.0f;
    // With five items, position 9 reads item 4. An item that is not a number gives 0.
    const int value = items[std::min<qsizetype>(position, items.size() - 1)].toInt();
    switch (value) {
    case 7: return 7.5f;
    case 6: return 6.25f;
    case 12: return 12.5f;
    default: return static_cast<float>(value);
    }
}

int MuxResolution(const SettingsRecord& record) { return record.record[record::kMuxResolution] == 0 ? 0 : 1; }

std::uint16_t MuxFrameRateTotal(const SettingsRecord& rec, const QStringList& items) {
    const int resolution = MuxResolution(rec);
    float sum = 0.0f;
    for (int c = 0; c < camera::kChannels; ++c)
        sum += FrameRateOfItem(items, rec.record[record::MuxChannel(c) + record::FrameRate(resolution)]);
    // The fractional rates are exact in binary, so comparing with == is reliable. Without this
    // test 7.5 would round to 8; three channels at 7.5 make 22.5, which rounds to 22.
    if (sum == 7.5f)
        return 7;
    if (sum == 6.25f)
        return 6;
    return static_cast<std::uint16_t>(std::nearbyint(sum));
}

int FrameRateLimit(VideoType videoType, int resolution) {
    const bool pal = videoType == VideoType::Pal;
    if (resolution == 0)
        return pal ? 25 : 30;
    return pal ? 100 : 120;
}

}  // namespace setup
