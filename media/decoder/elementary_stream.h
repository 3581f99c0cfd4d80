#pragma once
// Cutting an MPEG-2 video elementary stream (".m2v") into the buffers the DVR sends: one
// coded picture each, with the sequence and group headers that precede it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace media::decoder {

struct PictureUnit {
    size_t offset;
    size_t length;
};

std::vector<PictureUnit> SplitPictures(const uint8_t* data, size_t length);

// horizontal_size and vertical_size of the first sequence header; false when there is none.
bool ReadStreamSize(const uint8_t* data, size_t length, int& width, int& height);

}  // namespace media::decoder
