/*
 * Reads the MPEG-2 headers in front of the slice data into HeaderState. ReadPictureHeaders goes
 * from start code to start code, taking in sequence and group headers, until it has read a picture
 * header and its extensions; ReadSliceHeader then relies on that state. Fields keep their values
 * between calls, so a picture without its own sequence header uses the size and matrices read
 * earlier.
 */
#include "media/decoder/headers.h"

#include <cstring>

namespace media::decoder {

// Maps a position in coded order to a raster index, row * 8 + column: in scan 0 the third value
// goes to index 8, the start of row 1.
const uint8_t kScan[2][64] = {
    {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
     41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
     30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63},
    {0,  8,  16, 24, 1,  9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49, 41, 33, 26, 18, 3,  11,
     4,  12, 19, 27, 34, 42, 50, 58, 35, 43, 51, 59, 20, 28, 5,  13, 6,  14, 21, 29, 36, 44,
     52, 60, 37, 45, 53, 61, 22, 30, 7,  15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63},
};

// Already in raster order, since ReadSequenceHeader copies it without going through kScan.
const uint8_t kDefaultIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83,
};

// One entry for each value of a five-bit code. The steps widen from 1 to 2, 4 and 8 after the
// entries 8, 24 and 56.
const uint8_t kNonLinearQuantiserScale[32] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20,  22,
    24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112,
};

namespace {

// These include the 00 00 01 prefix, so they compare directly with 32 bits from the reader.
constexpr uint32_t kPictureStartCode = 0x00000100;
constexpr uint32_t kUserDataStartCode = 0x000001B2;
constexpr uint32_t kSequenceHeaderCode = 0x000001B3;
constexpr uint32_t kExtensionStartCode = 0x000001B5;
constexpr uint32_t kGroupStartCode = 0x000001B8;

// 64 values in zig-zag order into a raster-order matrix.
void ReadMatrix(BitReader& r, uint8_t* matrix) {
    for (int k = 0; k < 64; ++k)
        matrix[kScan[0][k]] = static_cast<uint8_t>(r.Get(8));
}

// Each 1 bit announces one more byte; a 0 bit ends the list.
void SkipExtraInformation(BitReader& r) {
    while (r.GetBit())
        r.Skip(8);
}

void ReadSequenceExtension(BitReader& r, HeaderState& h) {
    r.Skip(8);  // profile_and_level_indication
    h.progressiveSequence = static_cast<int>(r.GetBit());
    h.chromaFormat = static_cast<int>(r.Get(2));
    // The sequence header gave the low 12 bits and these two go above them: low bits of 0 with an
    // extension of 1 make 4096. The mask keeps a repeated extension from mixing with the earlier
    // one.
    h.horizontalSize = (h.horizontalSize & 0x0FFF) | static_cast<int>(r.Get(2)) << 12;
    h.verticalSize = (h.verticalSize & 0x0FFF) | static_cast<int>(r.Get(2)) << 12;
    r.Skip(12 + 1 + 8 + 1 + 2 + 5);  // bit rate, marker, vbv, low_delay, frame rate extension
}

void ReadSequenceDisplayExtension(BitReader& r) {
    r.Skip(3);  // video_format
    if (r.GetBit())
        r.Skip(24);  // colour description
    r.Skip(14 + 1 + 14);
}

// A new luma matrix also replaces its chroma counterpart, so the chroma matrices must be read last
// to override that copy. A matrix whose flag is 0 and that gets no copy stays as it was.
void ReadQuantMatrixExtension(BitReader& r, HeaderState& h) {
    if (r.GetBit()) {
        ReadMatrix(r, h.matrix[kIntraMatrix]);
        std::memcpy(h.matrix[kChromaIntraMatrix], h.matrix[kIntraMatrix], 64);
    }
    if (r.GetBit()) {
        ReadMatrix(r, h.matrix[kNonIntraMatrix]);
        std::memcpy(h.matrix[kChromaNonIntraMatrix], h.matrix[kNonIntraMatrix], 64);
    }
    if (r.GetBit())
        ReadMatrix(r, h.matrix[kChromaIntraMatrix]);
    if (r.GetBit())
        ReadMatrix(r, h.matrix[kChromaNonIntraMatrix]);
}

// The number of offsets depends on fields from the picture coding extension, which must therefore
// have been read before. Each offset takes 34 bits: two 16-bit values, each with a marker bit.
void ReadPictureDisplayExtension(BitReader& r, const HeaderState& h) {
    int offsets;
    if (h.progressiveSequence)
        offsets = h.repeatFirstField ? (h.topFieldFirst ? 3 : 2) : 1;
    else if (h.pictureStructure != kFramePicture)
        offsets = 1;
    else
        offsets = h.repeatFirstField ? 3 : 2;
    for (int i = 0; i < offsets; ++i)
        r.SkipMany(16 + 1 + 16 + 1);
}

void ReadPictureCodingExtension(BitReader& r, HeaderState& h) {
    // The first index is the direction, 0 forward and 1 backward; the second is the component, 0
    // horizontal and 1 vertical.
    h.fCode[0][0] = static_cast<int>(r.Get(4));
    h.fCode[0][1] = static_cast<int>(r.Get(4));
    h.fCode[1][0] = static_cast<int>(r.Get(4));
    h.fCode[1][1] = static_cast<int>(r.Get(4));
    h.intraDcPrecision = static_cast<int>(r.Get(2));
    h.pictureStructure = static_cast<int>(r.Get(2));
    h.topFieldFirst = static_cast<int>(r.GetBit());
    h.framePredFrameDct = static_cast<int>(r.GetBit());
    h.concealmentMotionVectors = static_cast<int>(r.GetBit());
    h.qScaleType = static_cast<int>(r.GetBit());
    h.intraVlcFormat = static_cast<int>(r.GetBit());
    h.alternateScan = static_cast<int>(r.GetBit());
    h.repeatFirstField = static_cast<int>(r.GetBit());
    r.Skip(1);  // chroma_420_type
    h.progressiveFrame = static_cast<int>(r.GetBit());
    if (r.GetBit())
        r.Skip(1 + 3 + 1 + 7 + 8);  // composite display
    h.codingExtensionSeen = true;
}

void ReadExtensionsAndUserData(BitReader& r, HeaderState& h) {
    for (;;) {
        r.NextStartCode();
        // Show does not consume, so a start code of another kind is still there for the caller's
        // loop to read.
        const uint32_t code = r.Show(32);
        if (code == kExtensionStartCode) {
            r.Skip(32);
            switch (r.Get(4)) {
            case 1: ReadSequenceExtension(r, h); break;
            case 2: ReadSequenceDisplayExtension(r); break;
            case 3: ReadQuantMatrixExtension(r, h); break;
            case 4: r.SkipMany(1 + 8 + 1 + 7 + 1 + 20 + 1 + 22 + 1 + 22); break;  // rights
            case 7: ReadPictureDisplayExtension(r, h); break;
            case 8: ReadPictureCodingExtension(r, h); break;
            default: break;  // scalable and reserved extensions: skipped with their data
            }
        } else if (code == kUserDataStartCode) {
            r.Skip(32);
        } else {
            return;
        }
    }
}

void ReadSequenceHeader(BitReader& r, HeaderState& h) {
    h.horizontalSize = static_cast<int>(r.Get(12));
    h.verticalSize = static_cast<int>(r.Get(12));
    r.Skip(4 + 4);         // aspect ratio, frame rate
    r.Skip(18 + 1 + 10 + 1);  // bit rate, marker, vbv buffer size, constrained parameters
    if (r.GetBit()) {
        ReadMatrix(r, h.matrix[kIntraMatrix]);
    } else {
        std::memcpy(h.matrix[kIntraMatrix], kDefaultIntraMatrix, 64);
    }
    if (r.GetBit())
        ReadMatrix(r, h.matrix[kNonIntraMatrix]);
    else
        std::memset(h.matrix[kNonIntraMatrix], 16, 64);
    // Must come before the extensions are read, as a quant matrix extension may give chroma its
    // own matrices.
    std::memcpy(h.matrix[kChromaIntraMatrix], h.matrix[kIntraMatrix], 64);
    std::memcpy(h.matrix[kChromaNonIntraMatrix], h.matrix[kNonIntraMatrix], 64);
    ReadExtensionsAndUserData(r, h);
}

}  // namespace

HeaderResult ReadPictureHeaders(BitReader& r, HeaderState& h) {
    bool seenSequence = false;
    for (;;) {
        r.NextStartCode();
        const uint32_t code = r.Get(32);
        // The filler also contains this code, so the loop ends even when the buffer has no
        // picture. Start codes not handled below are passed over.
        if (code == kPictureStartCode)
            break;
        if (code == kSequenceHeaderCode) {
            ReadSequenceHeader(r, h);
            seenSequence = true;
        } else if (code == kGroupStartCode) {
            r.Skip(25);  // time code
            r.Skip(2);   // closed_gop, broken_link
            ReadExtensionsAndUserData(r, h);
        }
    }
    // The filler past the buffer's end is a picture start code followed by another one.
    if (r.Show(32) == kPictureStartCode)
        return HeaderResult::kNoPicture;

    r.Skip(10);  // temporal_reference
    h.pictureCodingType = static_cast<int>(r.Get(3));
    r.Skip(16);  // vbv_delay
    // These older motion fields are skipped; the ranges come from fCode in the coding extension.
    if (h.pictureCodingType == kPictureP || h.pictureCodingType == kPictureB)
        r.Skip(4);  // full_pel_forward_vector, forward_f_code
    if (h.pictureCodingType == kPictureB)
        r.Skip(4);
    SkipExtraInformation(r);
    // Cleared for each picture, so that afterwards it tells whether this picture brought its own
    // coding extension or the fields are left from an earlier one.
    h.codingExtensionSeen = false;
    ReadExtensionsAndUserData(r, h);
    return seenSequence ? HeaderResult::kPictureAfterSequence : HeaderResult::kPicture;
}

int ReadSliceHeader(BitReader& r, HeaderState& h) {
    // Slice start codes can number 175 macroblock rows, and 175 * 16 = 2800 lines; taller pictures
    // carry three more bits of row position here. The caller gets 0 for the others.
    const int extension = h.verticalSize > 2800 ? static_cast<int>(r.Get(3)) : 0;
    h.quantiserScale = QuantiserScale(h, static_cast<int>(r.Get(5)));
    if (r.GetBit()) {
        r.Skip(1 + 1 + 6);  // intra_slice, slice_picture_id_enable, slice_picture_id
        SkipExtraInformation(r);
    }
    return extension;
}

}  // namespace media::decoder
