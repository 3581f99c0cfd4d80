#include "media/audio/alaw.h"

#include <array>

namespace media {

namespace {

// The segment rule of G.711: the even bits are inverted on the wire, then a sign bit,
// three bits of segment and four of step.
constexpr std::int16_t Expand(std::uint8_t code) {
    const unsigned a = code ^ 0x55u;
    int t = static_cast<int>((a & 0x0Fu) << 4);
    const unsigned segment = (a >> 4) & 7u;
    if (segment == 0)
        t += 8;
    else if (segment == 1)
        t += 0x108;
    else
        t = (t + 0x108) << (segment - 1);
    return static_cast<std::int16_t>((a & 0x80u) ? t : -t);
}

constexpr std::array<std::int16_t, 256> MakeTable() {
    std::array<std::int16_t, 256> table{};
    for (int code = 0; code < 256; ++code)
        table[code] = Expand(static_cast<std::uint8_t>(code));
    return table;
}

constexpr std::array<std::int16_t, 256> kTable = MakeTable();

}  // namespace

std::int16_t ALawToLinear(std::uint8_t code) { return kTable[code]; }

void ExpandALaw(const std::uint8_t* codes, std::size_t count, std::uint8_t* pcm) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto sample = static_cast<std::uint16_t>(kTable[codes[i]]);
        pcm[2 * i] = static_cast<std::uint8_t>(sample & 0xFF);
        pcm[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
    }
}

}  // namespace media
