#pragma once
// Conversion of a decoded 4:2:0 picture into a channel's output picture: optional
// deinterlace line filter on a copy, chroma upsampling, then packed YUY2 or bottom-up RGB24.
#include "media/decoder/dsp.h"

#include <cstdint>

namespace media::decoder {

// One picture's conversion: planes of width x height luma (rows packed), half-size chroma.
struct OutputJob {
    const uint8_t* planes[3];
    int width, height;
    bool progressiveFrame;  // chooses frame- or field-based chroma upsampling
    bool lineFilter;        // deinterlace (the caller skips it for progressive sequences)
    uint8_t* filterPlanes[3];  // scratch planes for the filtered chroma rows ([1] and [2])
    // Scratch rows: 4:2:2 Cb, Cr (chroma width), 4:4:4 Cb, Cr and a filtered luma row (width).
    uint8_t* rows[5];
    bool yuy2;
    uint8_t* output;
};
void ConvertPicture(const DspKernels& dsp, const OutputJob& job);
// The picture with the line filter applied, as planes (rows packed) from job.output on: what
// planar output shows when the filter is on. Only the planes, filterPlanes and size are used.
void FilterPicture(const DspKernels& dsp, const OutputJob& job);

// How one 4:2:2 chroma row is made from the 4:2:0 rows: (wa * in[a] + wb * in[b] + half)
// >> shift, or a copy of in[a] when wb is 0.
struct ChromaRowRecipe {
    int a, b, wa, wb, shift;
};
ChromaRowRecipe ChromaRowFor(int row, int chromaHeight, bool progressiveFrame);

// 4:2:2 to 4:4:4 for one row of chromaWidth samples: the last 8 samples are doubled.
void UpsampleChromaRow422To444(uint8_t* out, const uint8_t* in, int chromaWidth);
// One picture row of B, G, R from luma and 4:4:4 chroma rows.
void ConvertRgb24Row(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width);

}  // namespace media::decoder
