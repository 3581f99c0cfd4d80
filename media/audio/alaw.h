#pragma once
// G.711 A-law expansion: the DVR's sound is 8-bit A-law, the device plays 16-bit PCM.
#include <cstddef>
#include <cstdint>

namespace media {

// One A-law code to a linear 16-bit sample.
std::int16_t ALawToLinear(std::uint8_t code);

// Expands `count` codes into `count` little-endian 16-bit samples (2 x count bytes).
void ExpandALaw(const std::uint8_t* codes, std::size_t count, std::uint8_t* pcmLittleEndian);

}  // namespace media
