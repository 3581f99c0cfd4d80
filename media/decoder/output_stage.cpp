#include "media/decoder/output_stage.h"

#include "media/decoder/decoder.h"

#include <algorithm>
#include <cstring>

namespace media::decoder {
namespace {

constexpr int kLumaOffset = 16;
constexpr int kChromaOffset = 128;
constexpr int kLumaGain = 9539;  // 255/219 in 13-bit fixed point
constexpr int kRounding = 4096;
constexpr int kCbToBlue = 16525;
constexpr int kCrToGreen = -6660;
constexpr int kCbToGreen = -3209;
constexpr int kCrToRed = 13075;

uint8_t ClampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

ChromaRowRecipe ChromaRowFor(int k, int chromaHeight, bool progressiveFrame) {
    if (progressiveFrame) {
        const int j = k / 2;
        if (k % 2 == 0)
            return j == 0 ? ChromaRowRecipe{0, 0, 1, 0, 0} : ChromaRowRecipe{j - 1, j, 1, 3, 2};
        return j == chromaHeight - 1 ? ChromaRowRecipe{j, j, 1, 0, 0} : ChromaRowRecipe{j, j + 1, 3, 1, 2};
    }
    // Field-based: even source rows are the top field, odd ones the bottom field.
    const int m = k / 4, last = chromaHeight / 2 - 1;
    const int e = 2 * m, o = 2 * m + 1;  // this group's top and bottom field rows
    switch (k % 4) {
    case 0:
        return m == 0 ? ChromaRowRecipe{0, 0, 1, 0, 0} : ChromaRowRecipe{e - 2, e, 1, 7, 3};
    case 1:
        return m == 0 ? ChromaRowRecipe{0, 1, 3, 5, 3} : ChromaRowRecipe{o - 2, o, 3, 5, 3};
    case 2:
        return m == last ? ChromaRowRecipe{e, e, 1, 0, 0} : ChromaRowRecipe{e, e + 2, 5, 3, 3};
    default:
        return m == last ? ChromaRowRecipe{e, o, 1, 7, 3} : ChromaRowRecipe{o, o + 2, 7, 1, 3};
    }
}

void UpsampleChromaRow422To444(uint8_t* out, const uint8_t* in, int chromaWidth) {
    const int interpolated = chromaWidth > 8 ? chromaWidth - 8 : 0;
    for (int i = 0; i < interpolated; ++i) {
        out[2 * i] = in[i];
        out[2 * i + 1] = static_cast<uint8_t>((in[i] + in[i + 1] + 1) >> 1);
    }
    for (int i = interpolated; i < chromaWidth; ++i)
        out[2 * i] = out[2 * i + 1] = in[i];
}

void ConvertRgb24Row(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width) {
    for (int x = 0; x < width; ++x, out += 3) {
        const int l = kLumaGain * (y[x] - kLumaOffset) + kRounding;
        const int u = cb[x] - kChromaOffset, v = cr[x] - kChromaOffset;
        out[0] = ClampByte((l + kCbToBlue * u) >> 13);
        out[1] = ClampByte((l + kCrToGreen * v + kCbToGreen * u) >> 13);
        out[2] = ClampByte((l + kCrToRed * v) >> 13);
    }
}

namespace {

// The line filter rewrites odd rows from row 1 on, each from its own neighbours only: this
// many of them in luma and in each chroma plane.
struct FilteredRows {
    int luma, chroma;
};
FilteredRows FilteredRowsOf(const OutputJob& job) {
    if (!job.lineFilter)
        return {0, 0};
    return {std::max(0, job.height / 2 - 2), std::max(0, (job.height / 2 - 2) / 2 - 1)};
}

}  // namespace

void FilterPicture(const DspKernels& dsp, const OutputJob& job) {
    const FilteredRows filtered = FilteredRowsOf(job);
    uint8_t* out = job.output;
    for (int p = 0; p < 3; ++p) {
        const int width = p ? job.width / 2 : job.width, height = p ? job.height / 2 : job.height;
        const int rows = p ? filtered.chroma : filtered.luma;
        const uint8_t* in = job.planes[p];
        for (int k = 0; k < height; ++k, in += width, out += width) {
            if ((k & 1) && k < 2 * rows)
                dsp.lineFilterRow(out, in, width, width);
            else
                std::memcpy(out, in, size_t(width));
        }
    }
}

void ConvertPicture(const DspKernels& dsp, const OutputJob& job) {
    const uint8_t* const* planes = job.planes;
    const int width = job.width, height = job.height, cw = width / 2, chh = height / 2;

    // A filtered row can be made when it is needed: a luma row just before it is packed, the
    // chroma rows (each used by several output rows) first, into the scratch planes. The
    // frame sets stay exact for prediction.
    const FilteredRows filtered = FilteredRowsOf(job);
    const int lumaFiltered = filtered.luma, chromaFiltered = filtered.chroma;
    for (int p = 1; p < 3; ++p)
        for (int i = 0; i < chromaFiltered; ++i) {
            const size_t offset = size_t(2 * i + 1) * size_t(cw);
            dsp.lineFilterRow(job.filterPlanes[p] + offset, planes[p] + offset, cw, cw);
        }
    auto chromaRow = [&](int p, int j) -> const uint8_t* {
        const bool filtered = (j & 1) && j < 2 * chromaFiltered;
        return (filtered ? job.filterPlanes[p] : planes[p]) + size_t(j) * size_t(cw);
    };
    auto lumaRow = [&](int k) -> const uint8_t* {
        const uint8_t* row = planes[0] + size_t(k) * size_t(width);
        if (!(k & 1) || k >= 2 * lumaFiltered)
            return row;
        dsp.lineFilterRow(job.rows[4], row, width, width);
        return job.rows[4];
    };

    // Chroma is upsampled row by row into small work rows, then packed or converted.
    uint8_t* const cb422 = job.rows[0];
    uint8_t* const cr422 = job.rows[1];
    uint8_t* const cb444 = job.rows[2];
    uint8_t* const cr444 = job.rows[3];
    for (int k = 0; k < height; ++k) {
        const ChromaRowRecipe r = ChromaRowFor(k, chh, job.progressiveFrame);
        const uint8_t* cb = chromaRow(1, r.a);
        const uint8_t* cr = chromaRow(2, r.a);
        const uint8_t* y = lumaRow(k);
        if (job.yuy2) {
            uint8_t* out = job.output + size_t(k) * size_t(2 * width);
            if (r.wb)
                dsp.packYuy2RowWeighted(out, y, cb, chromaRow(1, r.b), cr, chromaRow(2, r.b), r.wa, r.wb, r.shift,
                                        width);
            else
                dsp.packYuy2Row(out, y, cb, cr, width);
            continue;
        }
        if (r.wb) {
            dsp.weightRows(cb422, cb, chromaRow(1, r.b), r.wa, r.wb, r.shift, cw);
            dsp.weightRows(cr422, cr, chromaRow(2, r.b), r.wa, r.wb, r.shift, cw);
            cb = cb422;
            cr = cr422;
        }
        UpsampleChromaRow422To444(cb444, cb, cw);
        UpsampleChromaRow422To444(cr444, cr, cw);
        ConvertRgb24Row(job.output + size_t(height - 1 - k) * size_t(3 * width), y, cb444, cr444, width);
    }
}

void Decoder::OutputPicture(ChannelState& channel, const FrameSet& picture) {
    OutputJob job{};
    for (int p = 0; p < 3; ++p) {
        job.planes[p] = picture.plane[p];
        job.filterPlanes[p] = filterCopy_.plane[p];
    }
    for (int i = 0; i < 5; ++i)
        job.rows[i] = workRows_[i];
    job.width = codedWidth_;
    job.height = codedHeight_;
    job.progressiveFrame = headers_.progressiveFrame != 0;
    job.lineFilter = deinterlace_ && !headers_.progressiveSequence;
    job.yuy2 = yuy2_;
    job.output = channel.output;
    if (!planarOutput_) {
        ConvertPicture(*dsp_, job);
    } else if (job.lineFilter) {
        // The filtered picture goes to the channel's output buffer, which holds the planes.
        FilterPicture(*dsp_, job);
        SetPlanes(channel.planes, channel.output);
    } else {
        for (int p = 0; p < 3; ++p)
            channel.planes[p] = picture.plane[p];
    }
    channel.shown = picture;
    ++channel.outputCount;
}

void Decoder::SetPlanes(const uint8_t* planes[3], const uint8_t* base) const {
    const size_t luma = size_t(codedWidth_) * size_t(codedHeight_);
    planes[0] = base;
    planes[1] = base + luma;
    planes[2] = base + luma + luma / 4;
}

// A first field shows nothing: the picture shown before it stays readable, so a frame set it
// is about to overwrite is first copied to the channel's output buffer.
void Decoder::KeepPlanesBeforeOverwrite(ChannelState& channel, const FrameSet& target) {
    if (!planarOutput_ || channel.planes[0] != target.plane[0])
        return;
    const size_t luma = size_t(codedWidth_) * size_t(codedHeight_);
    std::memcpy(channel.output, target.plane[0], luma);
    std::memcpy(channel.output + luma, target.plane[1], luma / 4);
    std::memcpy(channel.output + luma + luma / 4, target.plane[2], luma / 4);
    SetPlanes(channel.planes, channel.output);
}

}  // namespace media::decoder
