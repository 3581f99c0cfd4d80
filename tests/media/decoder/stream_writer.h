#pragma once
// A small MPEG-2 video bit writer for the cases no encoder here makes: field pictures,
// concealment vectors, the quant matrix extension, slices that start mid-row, broken data.
#include <cstdint>
#include <string_view>
#include <vector>

namespace decoder_test {

struct PictureParams {
    int type = 1;       // 1 I, 2 P, 3 B
    int structure = 3;  // 1 top field, 2 bottom field, 3 frame
    int fCode[2][2] = {{1, 1}, {1, 1}};
    int dcPrecision = 0;
    int topFieldFirst = 1;
    int framePredFrameDct = 1;
    int concealment = 0;
    int qScaleType = 0;
    int intraVlc = 0;
    int alternateScan = 0;
    int progressiveFrame = 1;
};

class StreamWriter {
public:
    void Put(uint32_t value, int bits);
    void Code(std::string_view bits);  // '0' and '1'
    void StartCode(uint8_t code);      // zero-pads to a byte, then 00 00 01 code
    std::vector<uint8_t> Take();       // the bytes so far (padded), and starts anew

    // Sequence header (matrices in zig-zag order, null for the defaults) and extension.
    void Sequence(int width, int height, int progressiveSequence = 1, int chromaFormat = 1,
                  const uint8_t* intraMatrix = nullptr, const uint8_t* nonIntraMatrix = nullptr);
    void SequenceHeaderOnly(int width, int height);  // no extension: MPEG-1 style
    void QuantMatrixExtension(const uint8_t* intra, const uint8_t* nonIntra, const uint8_t* chromaIntra,
                              const uint8_t* chromaNonIntra);
    void GroupOfPictures();
    void UserData(std::string_view text);
    void Picture(const PictureParams& p);
    void PictureHeaderOnly(int type);  // no coding extension: MPEG-1 style
    // Slice of macroblock row `row` (0-based) with a quantiser_scale_code.
    void Slice(int row, int quantiserScaleCode = 8);

    void Increment(int n);      // macroblock_address_increment, with escapes above 33
    void MotionCode(int delta);  // f_code 1: motion_code and sign
    void Dmvector(int value);
    void DcDifferential(bool chroma, int differential);
    void Escape(int run, int level);
    void EndOfBlock(bool tableOne = false);

    // An intra macroblock of flat blocks: the luma DC differential goes to block 0 (the
    // others repeat it), chroma differentials to blocks 4 and 5.
    void IntraMacroblock(const PictureParams& p, int luma, int cb, int cr, bool withType = true);
    // A forward-predicted macroblock without coefficients (P: "MC, not coded").
    void ForwardNotCoded(const PictureParams& p, int motionType, const std::vector<int>& fieldSelects,
                         const std::vector<int>& deltas);

private:
    void SequenceFields(int width, int height);

    std::vector<uint8_t> bytes_;
    uint32_t acc_ = 0;
    int used_ = 0;
};

// The value a flat intra block shows for a DC predictor of `pred` (intra_dc_precision 0).
inline int FlatValue(int pred) { return 128 + pred; }

}  // namespace decoder_test
