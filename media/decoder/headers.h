#pragma once
// Sequence, group-of-pictures, picture and slice headers and the extensions the decoder
// keeps or skips. Header values are shared by every channel of a decoder.
#include "media/decoder/bit_reader.h"

#include <cstdint>

namespace media::decoder {

inline constexpr int kPictureI = 1, kPictureP = 2, kPictureB = 3;
inline constexpr int kTopField = 1, kBottomField = 2, kFramePicture = 3;

// scan[alternate_scan][k]: raster position of the k-th coefficient.
extern const uint8_t kScan[2][64];
extern const uint8_t kDefaultIntraMatrix[64];       // raster order
extern const uint8_t kNonLinearQuantiserScale[32];  // entry 0 unused

enum MatrixIndex { kIntraMatrix, kNonIntraMatrix, kChromaIntraMatrix, kChromaNonIntraMatrix };

struct HeaderState {
    // Sequence header and extension.
    int horizontalSize = 0;
    int verticalSize = 0;
    uint8_t matrix[4][64] = {};  // raster order
    int progressiveSequence = 0;
    int chromaFormat = 1;

    // Picture header and picture coding extension.
    int pictureCodingType = 0;
    int fCode[2][2] = {};
    int intraDcPrecision = 0;
    int pictureStructure = 0;
    int topFieldFirst = 0;
    int framePredFrameDct = 0;
    int concealmentMotionVectors = 0;
    int qScaleType = 0;
    int intraVlcFormat = 0;
    int alternateScan = 0;
    int repeatFirstField = 0;
    int progressiveFrame = 0;
    bool codingExtensionSeen = false;  // for the picture just read (MPEG-1 has none)

    int quantiserScale = 0;
};

enum class HeaderResult { kNoPicture = 0, kPicture = 1, kPictureAfterSequence = 2 };

// Skips to the next picture start code, reading the sequence and group headers on the way,
// then reads the picture header and its extensions. On return the reader stands at the
// picture's first slice start code.
HeaderResult ReadPictureHeaders(BitReader& reader, HeaderState& headers);

// After a slice start code: reads the slice header, sets quantiser_scale and returns
// slice_vertical_position_extension.
int ReadSliceHeader(BitReader& reader, HeaderState& headers);

// quantiser_scale for a 5-bit code.
inline int QuantiserScale(const HeaderState& h, int code) {
    return h.qScaleType ? kNonLinearQuantiserScale[code] : 2 * code;
}

}  // namespace media::decoder
