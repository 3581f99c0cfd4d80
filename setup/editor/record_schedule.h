#pragma once
// The weekly record schedule: 168 bytes, one per hour of the week (day x 24 + hour, day
// 0 Sunday), each a record mode 0 to 4. Every Mux channel and the Quad recording have
// one inside the record part; the editor shows each mode as a colour.
#include "setup/link/settings_record.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace setup {

inline constexpr int kScheduleDays = 7;
inline constexpr int kScheduleHours = 24;
inline constexpr int kScheduleModes = 5;  // Manual, Continuous, Motion, Sensor, Motion + Sensor

struct ScheduleMode {
    const char* text;   // list, menu and legend text
    QRgb cell;          // the cell colour of the mode
    bool whiteText;     // legend text on a dark cell colour
};

inline constexpr std::array<ScheduleMode, kScheduleModes> kScheduleModeTable{{
    {"Manual", qRgb(64, 64, 64), true},
    {"Continuous", qRgb(255, 255, 0), false},
    {"Motion", qRgb(0, 255, 255), false},
    {"Sensor", qRgb(0, 0, 255), true},
    {"Motion + Sensor", qRgb(255, 192, 255), false},
}};

QColor ScheduleModeColor(int mode);
// The mode a cell colour stands for; nothing for any other colour (a cell never painted).
std::optional<int> ScheduleModeOfColor(const QColor& colour);

constexpr std::size_t ScheduleByte(int day, int hour) {
    return static_cast<std::size_t>(day) * kScheduleHours + static_cast<std::size_t>(hour);
}

// Offset of the edited schedule in the record part: the Quad schedule for any record
// type but Mux (0), otherwise the schedule of the Mux channel (0 to 3).
std::size_t ScheduleOffset(std::uint8_t recordType, int channel);

// "00~01" to "23~24".
QString ScheduleHourLabel(int hour);

}  // namespace setup
