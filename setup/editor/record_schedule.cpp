/*
 * Stateless functions that turn a schedule mode into its cell colour and back, find the edited
 * schedule's offset in the record part and format the hour labels.
 */
#include "setup/editor/record_schedule.h"

#include <stdexcept>

namespace setup {

QColor ScheduleModeColor(int mode) {
    if (mode < 0 || mode >= kScheduleModes)
        throw std::out_of_range("schedule mode");
    return QColor::fromRgb(kScheduleModeTable[static_cast<std::size_t>(mode)].cell);
}

std::optional<int> ScheduleModeOfColor(const QColor& colour) {
    if (!colour.isValid())
        return std::nullopt;
    for (int mode = 0; mode < kScheduleModes; ++mode) {
        // Comparing rgb() leaves out how the QColor was specified and its alpha, so just red,
        // green and blue count.
        if (colour.rgb() == kScheduleModeTable[static_cast<std::size_t>(mode)].cell)
            return mode;
    }
    return std::nullopt;
}

std::size_t ScheduleOffset(std::uint8_t recordType, int channel) {
    // The channel is not looked at for Quad, so no range check applies to it.
    if (recordType != 0)
        return record::kQuadSchedule;
    if (channel < 0 || channel >= camera::kChannels)
        throw std::out_of_range("schedule channel");
    return record::MuxChannel(channel) + record::kSchedule;
}

QString ScheduleHourLabel(int hour) {
    // Both hours are padded to two digits: 9 gives 09~10.
    return QStringLiteral("%1~%2").arg(hour, 2, 10, QLatin1Char('0')).arg(hour + 1, 2, 10, QLatin1Char('0'));
}

}  // namespace setup
