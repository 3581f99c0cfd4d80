// Decodes the input as a baseline JPEG. Whatever decodes is rebuilt as a picture, written
// again (what is written must decode to the very same coefficients), marked and verified.
#include "media/still/jpeg_coef_codec.h"
#include "media/still/watermark_jpeg.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Traps when a decoded JPEG does not survive being written and read again, or when the watermark
// code refuses it. One codec decodes the input and encodes its coefficients; a second decodes the
// result, and the two must agree in size, component count and every plane. The input then goes
// separately through the watermark class, whose marked output a fresh instance must load before it
// renders the mark view.
bool SamePlanes(const media::CJpegCoefCodec& a, const media::CJpegCoefCodec& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() ||
        a.GetComponentCount() != b.GetComponentCount() || a.GetPlaneSize() != b.GetPlaneSize())
        return false;
    for (int c = 0; c < a.GetComponentCount(); ++c)
        if (!std::equal(a.GetPlane(c), a.GetPlane(c) + a.GetPlaneSize(), b.GetPlane(c))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    media::CJpegCoefCodec codec;
    if (!codec.Decode(data, size)) {
        // A refused input must leave no planes behind and must give an error text.
        if (codec.HasPlanes() || codec.GetError().empty()) __builtin_trap();
        return 0;
    }
    if (codec.GetPicture() == nullptr) __builtin_trap();

    // The luminance goes back in unaltered, so a difference after the second decode comes from the
    // writing or the reading.
    const std::vector<int16_t> luminance(codec.GetLuminancePlane(), codec.GetLuminancePlane() + codec.GetPlaneSize());
    if (const uint8_t* written = codec.EncodeCoefficients(codec.GetWidth(), codec.GetHeight(), luminance)) {
        const std::vector<uint8_t> copy(written, written + codec.GetEncodedLength());
        media::CJpegCoefCodec again;
        if (!again.Decode(copy.data(), copy.size()) || !SamePlanes(codec, again)) __builtin_trap();
    }

    media::CWatermarkJpeg watermark;
    if (!watermark.LoadJpeg(data, static_cast<int>(std::min<std::size_t>(size, INT32_MAX)))) __builtin_trap();
    media::watermark::Mark mark{};
    // A checkerboard: cells (0,0) and (1,1) get 0, cells (0,1) and (1,0) get 1.
    for (int r = 0; r < media::watermark::kMarkRows; ++r)
        for (int c = 0; c < media::watermark::kMarkColumns; ++c) mark[r][c] = static_cast<uint8_t>((r + c) & 1);
    if (const uint8_t* marked = watermark.Apply(mark)) {
        const std::vector<uint8_t> copy(marked, marked + watermark.GetOutputLength());
        media::CWatermarkJpeg viewer;
        if (!viewer.LoadJpeg(copy.data(), static_cast<int>(copy.size()))) __builtin_trap();
        viewer.RenderMarkView();
    }
    return 0;
}
