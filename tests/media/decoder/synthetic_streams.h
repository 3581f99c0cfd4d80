#pragma once
// Whole pictures written with the test bit writer.
#include "tests/media/decoder/stream_writer.h"

#include <functional>
#include <vector>

namespace decoder_test {

// DC predictor targets of a flat macroblock: it shows 128 + target in each plane.
struct Flat {
    int y = 0, cb = 0, cr = 0;
};
using FlatAt = std::function<Flat(int mbX, int mbY)>;

// One slice per macroblock row of intra macroblocks with flat blocks.
void WriteIntraSlices(StreamWriter& w, const PictureParams& p, int mbWidth, int mbRows, const FlatAt& at);

// A complete I frame picture, with a sequence header in front when `sequence` is set.
std::vector<uint8_t> FlatIntraPicture(int width, int height, const FlatAt& at, bool sequence = true);
std::vector<uint8_t> FlatIntraPicture(int width, int height, Flat value, bool sequence = true);

// An I field picture (structure 1 top, 2 bottom) of flat macroblocks showing 128 + luma, with
// the header of an interlaced sequence in front when `sequence` is set.
std::vector<uint8_t> FlatIntraField(int width, int height, int structure, int luma, bool sequence);

// A P frame picture that copies its reference with a zero vector: each row is one slice
// whose first and last macroblocks are coded (no coefficients) and the rest skipped.
std::vector<uint8_t> CopyingPPicture(int width, int height, bool sequence = false);

}  // namespace decoder_test
