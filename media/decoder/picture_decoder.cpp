// Slice and macroblock layers, motion vectors, prediction and reconstruction of one picture
// into a channel's frame sets, and the choice of the picture to show.
#include "media/decoder/decoder.h"
#include "media/decoder/vlc_tables.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <utility>

namespace media::decoder {

namespace {

constexpr int kMotionField = 1;       // field prediction (both picture structures)
constexpr int kMotionFrame = 2;       // frame prediction in frame pictures
constexpr int kMotion16x8 = 2;        // 16x8 prediction in field pictures
constexpr int kMotionDualPrime = 3;
constexpr int kMaxAddressIncrement = 1 << 20;
constexpr int kDcPredictorLimit = 1 << 20;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }


}  // namespace

class PictureDecoder {
public:
    PictureDecoder(Decoder& decoder, ChannelState& channel)
        : d_(decoder), ch_(channel), h_(decoder.headers_), r_(decoder.reader_), dsp_(*decoder.dsp_),
          tables_(Tables()), blocks_(decoder.blocks_) {}

    void Decode();

private:
    // Picture set-up.
    void StartPicture();
    void FinishPicture();

    // Slices and macroblocks; false ends the slice (resume at the next one).
    bool DecodeSlice(int address);
    int ReadAddressIncrement();
    bool DecodeMacroblock(int address);
    void SkipMacroblocks(int address, int count);
    bool ReadMotionVectors(int s);
    int ReadMotionComponent(int predictor, int rSize);
    int ReadDmvector();
    void SetMotionFormat();
    bool DecodeIntraBlock(int b, int16_t* block);
    bool DecodeNonIntraBlock(int b, int16_t* block);
    void FinishBlock(int b, int16_t* block, int last, int odd);
    void UpdateWeights();
    void ClearBlocks();

    // Prediction and reconstruction.
    void PredictMacroblock(int mbX, int mbY);
    void PredictDirection(int s, int mbX, int mbY, bool average);
    void PredictFrameRun(int s, int mbX, int mbY, int count, bool average);
    const FrameSet& ReferenceFor(int s, int field) const;
    void FormPrediction(const FrameSet& ref, int refField, int parity, int x, int y, int height, int mvx,
                        int mvy, bool average);
    void Reconstruct(int address);
    void PrefetchRowBelow(int mbX, int mbY) const;

    Decoder& d_;
    ChannelState& ch_;
    HeaderState& h_;
    BitReader& r_;
    const DspKernels& dsp_;
    const VlcTables& tables_;
    int16_t* const blocks_;

    // Picture values.
    bool framePicture_ = true;
    bool bottomField_ = false;
    bool secondField_ = false;  // this picture is the second field of a frame
    int mbaMax_ = 0;
    int prefetchRows_ = 0;  // the macroblock rows whose band is fetched ahead (frame pictures)
    const FrameSet* references_[2] = {};
    int referenceCount_ = 0;
    uint8_t* current_[3] = {};  // top-left of the picture (a bottom field starts one row down)
    ptrdiff_t rowStep_[3] = {};
    unsigned rowMask_[6] = {};
    // Quantiser matrices times quantiser_scale, raster order: [0] non-intra, [1] intra.
    alignas(32) uint16_t weights_[2][64] = {};
    int weightsScale_ = -1;

    // Macroblock values.
    int quantiserScale_ = 0;
    int type_ = 0;
    int motionType_ = kMotionFrame;
    int dctType_ = 0;
    int cbp_ = 0;
    int dcPred_[3] = {};
    int pmv_[2][2][2] = {};     // [r][s][t]
    int vector_[2][2][2] = {};  // the vectors used for prediction (field units for field vectors)
    int fieldSelect_[2][2] = {};
    int dmvector_[2] = {};
    int mvCount_ = 1;
    bool mvFieldFormat_ = false;
    bool dualPrime_ = false;
};

void Decoder::DecodePicture(ChannelState& channel) { PictureDecoder(*this, channel).Decode(); }

void PictureDecoder::StartPicture() {
    framePicture_ = h_.pictureStructure == kFramePicture;
    if (framePicture_)
        ch_.secondField = false;
    secondField_ = !framePicture_ && ch_.secondField;
    bottomField_ = h_.pictureStructure == kBottomField;

    FrameSet* target;
    if (h_.pictureCodingType == kPictureB) {
        target = &ch_.bPictureFrame;
    } else {
        if (!secondField_)
            std::swap(ch_.forwardReference, ch_.backwardReference);
        target = &ch_.backwardReference;
    }
    if (!secondField_)
        target->serial = ++ch_.lastSerial;
    if (!framePicture_ && !secondField_)
        d_.KeepPlanesBeforeOverwrite(ch_, *target);

    const int widths[3] = {d_.codedWidth_, d_.chromaWidth_, d_.chromaWidth_};
    for (int p = 0; p < 3; ++p) {
        current_[p] = target->plane[p] + (bottomField_ ? widths[p] : 0);
        rowStep_[p] = framePicture_ ? widths[p] : 2 * widths[p];
    }
    // A field covers whole macroblock rows only: with an odd count the last half row is left.
    mbaMax_ = d_.mbWidth_ * (framePicture_ ? d_.mbHeight_ : d_.mbHeight_ / 2);
    prefetchRows_ = framePicture_ ? d_.mbHeight_ : 0;
    references_[0] = &ch_.forwardReference;
    references_[1] = &ch_.backwardReference;
    referenceCount_ = h_.pictureCodingType == kPictureB ? 2 : h_.pictureCodingType == kPictureP ? 1 : 0;
}

void PictureDecoder::FinishPicture() {
    const bool completesFrame = framePicture_ || secondField_;
    if (completesFrame) {
        const FrameSet& shown = ch_.pictureCounter == 0 ? ch_.backwardReference
                                : h_.pictureCodingType == kPictureB ? ch_.bPictureFrame
                                                                    : ch_.forwardReference;
        d_.OutputPicture(ch_, shown);
    }
    // A first field leaves the channel's output as it was.
    if (!framePicture_)
        ch_.secondField = !ch_.secondField;
    if (!ch_.secondField)
        ++ch_.pictureCounter;
}

void PictureDecoder::Decode() {
    StartPicture();
    for (;;) {
        r_.NextStartCode();
        const uint32_t code = r_.Show(32);
        if (code < 0x00000101 || code > 0x000001AF)
            break;
        r_.Skip(32);
        const int extension = ReadSliceHeader(r_, h_);
        quantiserScale_ = h_.quantiserScale;
        const int increment = ReadAddressIncrement();
        if (increment < 0)
            break;
        const int row = static_cast<int>(code & 0xFF) + (extension << 7) - 1;
        // The first macroblock of a slice sits at its address; no macroblock is skipped before it.
        const int address = row * d_.mbWidth_ + increment - 1;
        if (address >= mbaMax_)
            break;
        if (!DecodeSlice(address))
            break;
    }
    ClearBlocks();
    FinishPicture();
}

int PictureDecoder::ReadAddressIncrement() {
    int increment = 0;
    for (;;) {
        const VlcEntry e = LookupVlc(tables_.macroblockAddressIncrement, r_.Cache());
        if (e.length == 0)
            return -1;
        r_.Skip(e.length);
        if (e.value == kMbaStuffing)
            continue;
        if (e.value == kMbaEscape) {
            increment += 33;
            if (increment > kMaxAddressIncrement)
                return -1;
            continue;
        }
        return increment + e.value;
    }
}

// Returns false when the picture is complete (MBAmax reached).
bool PictureDecoder::DecodeSlice(int address) {
    dcPred_[0] = dcPred_[1] = dcPred_[2] = 0;
    std::memset(pmv_, 0, sizeof pmv_);
    bool first = true;
    for (;;) {
        if (!first) {
            if (r_.Show(23) == 0)
                return true;  // a start code follows
            const int increment = ReadAddressIncrement();
            if (increment < 0)
                return true;
            // The skipped macroblocks come first, a row's share of them at a time.
            for (int skipped = increment - 1; skipped > 0;) {
                const int run = std::min({skipped, d_.mbWidth_ - address % d_.mbWidth_, mbaMax_ - address});
                SkipMacroblocks(address, run);
                address += run;
                skipped -= run;
                if (address >= mbaMax_)
                    return false;
            }
        }
        first = false;
        if (!DecodeMacroblock(address))
            return true;
        if (++address >= mbaMax_)
            return false;
    }
}

void PictureDecoder::SetMotionFormat() {
    if (framePicture_) {
        mvCount_ = motionType_ == kMotionField ? 2 : 1;
        mvFieldFormat_ = motionType_ != kMotionFrame;
    } else {
        mvCount_ = motionType_ == kMotion16x8 ? 2 : 1;
        mvFieldFormat_ = true;
    }
    dualPrime_ = motionType_ == kMotionDualPrime;
}

int PictureDecoder::ReadDmvector() {
    if (!r_.GetBit())
        return 0;
    return r_.GetBit() ? -1 : 1;
}

// One vector component: motion_code, motion_residual and the wrap into the f_code range.
// INT32_MIN for a code not in the table (the slice then ends).
int PictureDecoder::ReadMotionComponent(int predictor, int rSize) {
    const VlcEntry e = LookupVlc(tables_.motionCode, r_.Cache());
    if (e.length == 0)
        return INT32_MIN;
    r_.Skip(e.length);
    if (e.value == 0)
        return predictor;
    const bool negative = r_.GetBit();
    const int residual = rSize > 0 ? static_cast<int>(r_.Get(rSize)) : 0;
    const int delta = ((e.value - 1) << rSize) + residual + 1;
    int v = predictor + (negative ? -delta : delta);
    const int f = 1 << rSize;
    if (v < -16 * f)
        v += 32 * f;
    else if (v > 16 * f - 1)
        v -= 32 * f;
    return v;
}

bool PictureDecoder::ReadMotionVectors(int s) {
    const int rSize[2] = {h_.fCode[s][0] - 1, h_.fCode[s][1] - 1};
    auto readVector = [&](int r) {
        const int x = ReadMotionComponent(pmv_[r][s][0], rSize[0]);
        if (x == INT32_MIN)
            return false;
        pmv_[r][s][0] = vector_[r][s][0] = x;
        if (dualPrime_)
            dmvector_[0] = ReadDmvector();
        // A field vector in a frame picture predicts from half the stored vertical value.
        const bool halve = mvFieldFormat_ && framePicture_;
        const int y = ReadMotionComponent(halve ? pmv_[r][s][1] >> 1 : pmv_[r][s][1], rSize[1]);
        if (y == INT32_MIN)
            return false;
        vector_[r][s][1] = y;
        pmv_[r][s][1] = halve ? y * 2 : y;
        if (dualPrime_)
            dmvector_[1] = ReadDmvector();
        return true;
    };
    if (mvCount_ == 1) {
        if (mvFieldFormat_ && !dualPrime_)
            fieldSelect_[0][s] = static_cast<int>(r_.GetBit());
        if (!readVector(0))
            return false;
        pmv_[1][s][0] = pmv_[0][s][0];
        pmv_[1][s][1] = pmv_[0][s][1];
        return true;
    }
    fieldSelect_[0][s] = static_cast<int>(r_.GetBit());
    if (!readVector(0))
        return false;
    fieldSelect_[1][s] = static_cast<int>(r_.GetBit());
    return readVector(1);
}

void PictureDecoder::ClearBlocks() { std::memset(blocks_, 0, 6 * 64 * sizeof(int16_t)); }

// Rows of a block touched by scan positions 0 to i: [alternate_scan][i].
struct RowsThroughScan {
    uint8_t rows[2][64];
    RowsThroughScan() {
        for (int a = 0; a < 2; ++a) {
            unsigned r = 0;
            for (int i = 0; i < 64; ++i) {
                r |= 1u << (kScan[a][i] >> 3);
                rows[a][i] = static_cast<uint8_t>(r);
            }
        }
    }
};
const RowsThroughScan kRowsThroughScan;

// The coefficient loop of a block, on a local copy of the reader's window: it stores each
// coefficient's signed level at its raster position; the inverse quantisation of the whole
// block follows. One lookup in the pair table decodes up to two coefficients; the word table
// takes the rest (end of block first, escapes, long codes). A pair step uses at most
// kDctPairBits bits and a word step 24, after which the window is topped up at once: a full
// window (57 bits or more) thus serves three steps. The window is topped up without a branch
// while eight bytes of the buffer remain. A non-intra escape of level 0 (which still counts
// as a coefficient) cannot be told from no coefficient: its place is noted in `zeroEscapes`.
struct CoefficientReader {
    enum Step { kNext, kRefill, kEnd, kBroken };  // kRefill: next, after a refill
    static_assert(2 * kDctPairBits + 24 <= 57, "two pair steps and a word step fit a full window");

    template <bool kIntra>
    static bool Read(BitReader& r, const DctPair* pairs, const uint32_t* words, int alternateScan, int16_t* block,
                     int& last, uint64_t& zeroEscapes) {
        r.Refill();
        uint64_t cache = r.cache_;
        int bits = r.bits_;
        const uint8_t* pos = r.pos_;
        // Past this the last eight bytes are near: the reader's own refill takes over.
        const uint8_t* const fastEnd = r.end_ - r.pos_ >= 8 ? r.end_ - 8 : r.pos_ - 1;
        const uint8_t* const scan = kScan[alternateScan];
        ptrdiff_t i = kIntra ? 0 : -1;

        auto consume = [&](int n) {
            cache <<= n;
            bits -= n;
        };
        // Tops the window up to 57 bits or more; some were used since the last time.
        auto refill = [&]() {
            if (pos <= fastEnd) [[likely]] {
                uint64_t v;
                std::memcpy(&v, pos, 8);
                cache |= __builtin_bswap64(v) >> bits;
                const int bytes = (64 - bits) >> 3;
                pos += bytes;
                bits += bytes * 8;
            } else {
                r.cache_ = cache;
                r.bits_ = bits;
                r.pos_ = pos;
                r.Refill();
                cache = r.cache_;
                bits = r.bits_;
                pos = r.pos_;
            }
        };
        // One code through the word table.
        auto wordStep = [&]() -> Step {
            uint32_t word = words[cache >> (64 - kDctWordRootBits)];
            if (DctIsSpecial(word)) {
                if (DctKind(word) == kDctSpecialSubTable)
                    word = words[DctSubTableStart(word) +
                                 static_cast<int>((cache << kDctWordRootBits) >> (64 - DctBits(word)))];
                if (DctIsSpecial(word)) {
                    if (DctKind(word) == kDctSpecialEndOfBlock) {
                        consume(DctBits(word));
                        return kEnd;
                    }
                    if (DctKind(word) != kDctSpecialEscape)
                        return kBroken;
                    const int run = static_cast<int>((cache << 6) >> 58);
                    const int raw = static_cast<int>((cache << 12) >> 52);  // 12 bits, two's complement
                    consume(24);
                    i += run + 1;
                    if (i > 63)
                        return kBroken;
                    block[scan[i]] = static_cast<int16_t>(raw >= 2048 ? raw - 4096 : raw);
                    if (!kIntra && raw == 0)
                        zeroEscapes |= uint64_t{1} << scan[i];
                    return kRefill;
                }
            }
            consume(DctBits(word));  // the code and its sign bit
            i += DctRunPlusOne(word);
            if (i > 63)
                return kBroken;
            const int sign = DctSignOf(word);
            block[scan[i]] = static_cast<int16_t>((DctLevelOf(word) ^ sign) - sign);
            return kRefill;
        };
        // The window's path from one lookup to the next is one load and one shift.
        auto step = [&]() -> Step {
            const DctPair& e = pairs[cache >> (64 - kDctPairBits)];
            if (e.bits == 0) [[unlikely]]
                return wordStep();
            consume(e.bits);
            i += e.run1;
            if (i > 63) [[unlikely]]
                return kBroken;
            block[scan[i]] = e.level1;
            i += e.run2;
            if (i > 63) [[unlikely]] {
                if (i < kDctPairEnd)
                    return kBroken;
                i -= kDctPairEnd;
                return kEnd;
            }
            block[scan[i]] = e.level2;
            return kNext;
        };

        if (!kIntra && static_cast<int64_t>(cache) < 0) {
            // The first coefficient of a non-intra block has a short form for run 0, level 1.
            block[0] = static_cast<int16_t>(static_cast<int64_t>(cache << 1) < 0 ? -1 : 1);
            consume(2);
            i = 0;
        }
        for (;;) {
            Step result = step();
            if (result == kNext)
                result = step();
            if (result == kNext)
                result = step();
            if (result > kRefill) {
                r.cache_ = cache;
                r.bits_ = bits;
                r.pos_ = pos;
                r.Refill();
                last = static_cast<int>(i);
                return result == kEnd;
            }
            refill();
        }
    }
};

void PictureDecoder::UpdateWeights() {
    for (int k = 0; k < 2; ++k) {
        const uint8_t* matrix = h_.matrix[k == 0 ? kNonIntraMatrix : kIntraMatrix];
        for (int j = 0; j < 64; ++j)
            weights_[k][j] = static_cast<uint16_t>(matrix[j] * quantiserScale_);
    }
    weightsScale_ = quantiserScale_;
}

bool PictureDecoder::DecodeIntraBlock(int b, int16_t* block) {
    const int component = b < 4 ? 0 : b - 3;
    const VlcEntry size = LookupVlc(component ? tables_.dcSizeChroma : tables_.dcSizeLuma, r_.Cache());
    r_.Skip(size.length);
    int differential = 0;
    if (size.value) {
        const int bits = static_cast<int>(r_.Get(size.value));
        differential = bits < (1 << (size.value - 1)) ? bits + 1 - (1 << size.value) : bits;
    }
    dcPred_[component] = Clamp(dcPred_[component] + differential, -kDcPredictorLimit, kDcPredictorLimit);
    int last = 0;
    uint64_t zeroEscapes = 0;
    const bool tableOne = h_.intraVlcFormat;
    const DctPair* pairs = tableOne ? tables_.dctPairsIntraAlt : tables_.dctPairsNext;
    const uint32_t* words = tableOne ? tables_.dctWordsIntraAlt : tables_.dctWordsNext;
    if (!CoefficientReader::Read<true>(r_, pairs, words, h_.alternateScan, block, last, zeroEscapes))
        return false;
    if (weightsScale_ != quantiserScale_)
        UpdateWeights();
    int odd = dsp_.dequantize[1](block, weights_[1]);
    // Stored without the 1024 offset of mid-grey (added back after the transform; it is even,
    // so the parity stays); the real value saturates to [-2048, 2047] like every other
    // coefficient.
    const int dc = Clamp(dcPred_[component] * (1 << (3 - h_.intraDcPrecision)), -3072, 1023);
    block[0] = static_cast<int16_t>(dc);
    odd ^= dc & 1;
    FinishBlock(b, block, last, odd);
    return true;
}

bool PictureDecoder::DecodeNonIntraBlock(int b, int16_t* block) {
    int last = 0;
    uint64_t zeroEscapes = 0;
    if (!CoefficientReader::Read<false>(r_, tables_.dctPairsNext, tables_.dctWordsNext, h_.alternateScan, block,
                                        last, zeroEscapes))
        return false;
    if (weightsScale_ != quantiserScale_)
        UpdateWeights();
    int odd = dsp_.dequantize[0](block, weights_[0]);
    for (; zeroEscapes; zeroEscapes &= zeroEscapes - 1) {
        const int j = std::countr_zero(zeroEscapes);
        block[j] = static_cast<int16_t>(weights_[0][j] >> 5);  // ((2 * 0 + 1) * W) >> 5
        odd ^= block[j] & 1;
    }
    FinishBlock(b, block, last, odd);
    return true;
}

// Mismatch control: an even sum of the coefficients toggles the last one's lowest bit.
// The transform learns which rows can hold coefficients.
void PictureDecoder::FinishBlock(int b, int16_t* block, int last, int odd) {
    const unsigned rows = last >= 0 ? kRowsThroughScan.rows[h_.alternateScan][last] : 0;
    const unsigned even = ~static_cast<unsigned>(odd) & 1;  // without a branch: the parity is random
    block[63] = static_cast<int16_t>(block[63] ^ even);
    rowMask_[b] = rows | even << 7;
}

bool PictureDecoder::DecodeMacroblock(int address) {
    const VlcTable& typeTable = h_.pictureCodingType == kPictureI   ? tables_.macroblockTypeI
                                : h_.pictureCodingType == kPictureP ? tables_.macroblockTypeP
                                                                    : tables_.macroblockTypeB;
    const VlcEntry typeCode = LookupVlc(typeTable, r_.Cache());
    if (typeCode.length == 0)
        return false;
    r_.Skip(typeCode.length);
    type_ = typeCode.value;
    const bool intra = type_ & kMbIntra;
    const bool concealment = intra && h_.concealmentMotionVectors;

    if (type_ & (kMbForward | kMbBackward)) {
        motionType_ = framePicture_ && h_.framePredFrameDct ? kMotionFrame : static_cast<int>(r_.Get(2));
        if (motionType_ == 0)
            return false;  // reserved motion type
    } else if (concealment) {
        motionType_ = framePicture_ ? kMotionFrame : kMotionField;
    }
    SetMotionFormat();
    dctType_ = framePicture_ && !h_.framePredFrameDct && (type_ & (kMbIntra | kMbPattern))
                   ? static_cast<int>(r_.GetBit())
                   : 0;
    if (type_ & kMbQuant)
        quantiserScale_ = QuantiserScale(h_, static_cast<int>(r_.Get(5)));
    if ((type_ & kMbForward) || concealment) {
        if (!ReadMotionVectors(0))
            return false;
    }
    if (type_ & kMbBackward) {
        if (!ReadMotionVectors(1))
            return false;
    }
    if (concealment)
        r_.Skip(1);  // marker bit

    if (type_ & kMbPattern) {
        const VlcEntry e = LookupVlc(tables_.codedBlockPattern, r_.Cache());
        if (e.length == 0)
            return false;
        r_.Skip(e.length);
        cbp_ = e.value;
    } else {
        cbp_ = intra ? 63 : 0;
    }

    // The coded blocks in order; bit 5 - b of the pattern stands for block b.
    for (unsigned pattern = static_cast<unsigned>(cbp_); pattern;) {
        const int b = std::countl_zero(pattern) - 26;
        pattern ^= 32u >> b;
        int16_t* block = blocks_ + 64 * b;
        if (!(intra ? DecodeIntraBlock(b, block) : DecodeNonIntraBlock(b, block))) {
            ClearBlocks();
            return false;
        }
    }

    if (!intra) {
        dcPred_[0] = dcPred_[1] = dcPred_[2] = 0;
        if (h_.pictureCodingType == kPictureP && !(type_ & kMbForward)) {
            // No motion in a P picture: a zero vector from the same-parity field or the frame.
            std::memset(pmv_, 0, sizeof pmv_);
            std::memset(vector_, 0, sizeof vector_);
            motionType_ = framePicture_ ? kMotionFrame : kMotionField;
            fieldSelect_[0][0] = bottomField_;
            SetMotionFormat();
        }
    } else if (!concealment) {
        std::memset(pmv_, 0, sizeof pmv_);
    }
    Reconstruct(address);
    return true;
}

// Skipped macroblocks [address, address + count) of one row: each repeats the same state
// changes, so they are made once and the predictions follow for the whole run.
void PictureDecoder::SkipMacroblocks(int address, int count) {
    dcPred_[0] = dcPred_[1] = dcPred_[2] = 0;
    cbp_ = 0;
    type_ &= ~(kMbIntra | kMbPattern | kMbQuant);
    if (h_.pictureCodingType == kPictureP) {
        std::memset(pmv_, 0, sizeof pmv_);
        std::memset(vector_, 0, sizeof vector_);
        type_ = kMbForward;
        fieldSelect_[0][0] = bottomField_;  // same parity
    } else {
        // B: the previous macroblock's directions with the predicted vectors.
        for (int s = 0; s < 2; ++s) {
            vector_[0][s][0] = pmv_[0][s][0];
            vector_[0][s][1] = pmv_[0][s][1];
        }
    }
    motionType_ = framePicture_ ? kMotionFrame : kMotionField;
    SetMotionFormat();
    if (!framePicture_) {
        for (int k = 0; k < count; ++k)
            Reconstruct(address + k);
        return;
    }
    const int mbX = address % d_.mbWidth_, mbY = address / d_.mbWidth_;
    for (int k = 0; k < count; ++k)
        PrefetchRowBelow(mbX + k, mbY);
    const bool forward = (type_ & kMbForward) || h_.pictureCodingType == kPictureP;
    const bool backward = type_ & kMbBackward;
    if (forward)
        PredictFrameRun(0, mbX, mbY, count, false);
    if (backward)
        PredictFrameRun(1, mbX, mbY, count, forward);
}

const FrameSet& PictureDecoder::ReferenceFor(int s, int field) const {
    if (s == 1)
        return ch_.backwardReference;
    // The second field of a P frame may predict from the first field of the same frame.
    if (secondField_ && h_.pictureCodingType == kPictureP && field != (bottomField_ ? 1 : 0))
        return ch_.backwardReference;
    return ch_.forwardReference;
}

namespace {

// True when [pos, pos + size) lies inside [0, limit); a negative pos never does.
inline bool Fits(int pos, int size, int limit) {
    return uint64_t{uint32_t(pos)} + uint64_t{uint32_t(size)} <= uint64_t{uint32_t(limit)};
}

}  // namespace

// One prediction of a 16-wide luma area (height rows) and its chroma areas at (x, y) of
// the reference: refField -1 reads the reference as a frame, 0 or 1 as its top or bottom
// field. In a frame picture a field prediction fills the macroblock rows of parity
// `parity`. An area that would read outside the reference is left as it is.
void PictureDecoder::FormPrediction(const FrameSet& ref, int refField, int parity, int x, int y, int height,
                                    int mvx, int mvy, bool average) {
    const int fieldShift = refField >= 0 ? 1 : 0;  // a field reference steps over two rows
    const int dstShift = framePicture_ ? fieldShift : 0;
    const int size = height == 16 ? 0 : 1;
    {
        const int width = d_.codedWidth_;
        const int ix = x + (mvx >> 1), iy = y + (mvy >> 1);
        const int mode = (mvx & 1) | ((mvy & 1) << 1);
        if (Fits(ix, 16 + (mode & 1), width) && Fits(iy, height + (mode >> 1), d_.codedHeight_ >> fieldShift)) {
            const ptrdiff_t refStep = ptrdiff_t(width) << fieldShift;
            const uint8_t* row = ref.plane[0] + (refField > 0 ? width : 0) + iy * refStep;
            uint8_t* dst = current_[0] + (dstShift ? 2 * y + parity : y) * rowStep_[0] + x;
            dsp_.predictLuma[average][mode][size](dst, rowStep_[0] << dstShift, row + ix, refStep);
        }
    }
    // Both chroma planes: half the size and position, the luma vector halved toward zero.
    const int width = d_.chromaWidth_, rows = height >> 1, cx = x >> 1, cy = y >> 1;
    const int vx = mvx / 2, vy = mvy / 2;
    const int ix = cx + (vx >> 1), iy = cy + (vy >> 1);
    const int mode = (vx & 1) | ((vy & 1) << 1);
    if (!Fits(ix, 8 + (mode & 1), width) || !Fits(iy, rows + (mode >> 1), d_.chromaHeight_ >> fieldShift))
        return;
    const ptrdiff_t refStep = ptrdiff_t(width) << fieldShift;
    const ptrdiff_t srcOffset = (refField > 0 ? width : 0) + iy * refStep;
    const ptrdiff_t dstOffset = (dstShift ? 2 * cy + parity : cy) * rowStep_[1] + cx;
    const ptrdiff_t dstStep = rowStep_[1] << dstShift;
    dsp_.predictChroma[average][mode][size](current_[1] + dstOffset, current_[2] + dstOffset, dstStep,
                                            ref.plane[1] + srcOffset + ix, ref.plane[2] + srcOffset + ix, refStep);
}

// Frame prediction of `count` macroblocks side by side with one vector: when the reference
// holds the whole run's area, the kernels are called back to back; otherwise each macroblock
// is predicted (or left) by itself.
void PictureDecoder::PredictFrameRun(int s, int mbX, int mbY, int count, bool average) {
    const FrameSet& ref = ReferenceFor(s, -1);
    const int mvx = vector_[0][s][0], mvy = vector_[0][s][1];
    const int x = 16 * mbX, y = 16 * mbY;
    const int ix = x + (mvx >> 1), iy = y + (mvy >> 1), mode = (mvx & 1) | ((mvy & 1) << 1);
    const int vx = mvx / 2, vy = mvy / 2;
    const int cx = x / 2 + (vx >> 1), cy = y / 2 + (vy >> 1), chromaMode = (vx & 1) | ((vy & 1) << 1);
    if (!Fits(ix, 16 * count + (mode & 1), d_.codedWidth_) || !Fits(iy, 16 + (mode >> 1), d_.codedHeight_) ||
        !Fits(cx, 8 * count + (chromaMode & 1), d_.chromaWidth_) ||
        !Fits(cy, 8 + (chromaMode >> 1), d_.chromaHeight_)) {
        for (int k = 0; k < count; ++k)
            FormPrediction(ref, -1, 0, x + 16 * k, y, 16, mvx, mvy, average);
        return;
    }
    const ptrdiff_t lumaStep = d_.codedWidth_, chromaStep = d_.chromaWidth_;
    const PredictFn luma = dsp_.predictLuma[average][mode][0];
    uint8_t* dst = current_[0] + y * rowStep_[0] + x;
    const uint8_t* src = ref.plane[0] + iy * lumaStep + ix;
    for (int k = 0; k < count; ++k)
        luma(dst + 16 * k, rowStep_[0], src + 16 * k, lumaStep);
    const PredictChromaFn chroma = dsp_.predictChroma[average][chromaMode][0];
    const ptrdiff_t dstOffset = (y / 2) * rowStep_[1] + x / 2, srcOffset = cy * chromaStep + cx;
    for (int k = 0; k < count; ++k)
        chroma(current_[1] + dstOffset + 8 * k, current_[2] + dstOffset + 8 * k, rowStep_[1],
               ref.plane[1] + srcOffset + 8 * k, ref.plane[2] + srcOffset + 8 * k, chromaStep);
}

void PictureDecoder::PredictDirection(int s, int mbX, int mbY, bool average) {
    const int x = 16 * mbX;
    if (framePicture_) {
        if (motionType_ == kMotionFrame) {
            FormPrediction(ReferenceFor(s, -1), -1, 0, x, 16 * mbY, 16, vector_[0][s][0], vector_[0][s][1],
                           average);
        } else if (motionType_ == kMotionField) {
            for (int r = 0; r < 2; ++r)
                FormPrediction(ReferenceFor(s, fieldSelect_[r][s]), fieldSelect_[r][s], r, x, 8 * mbY, 8,
                               vector_[r][s][0], vector_[r][s][1], average);
        } else {  // dual prime: each field from both reference fields
            const int v[2] = {vector_[0][0][0], vector_[0][0][1]};
            int derived[2][2];
            for (int t = 0; t < 2; ++t) {
                const int one = (v[t] + (v[t] > 0)) >> 1;
                const int three = (3 * v[t] + (v[t] > 0)) >> 1;
                derived[0][t] = (h_.topFieldFirst ? one : three) + dmvector_[t];
                derived[1][t] = (h_.topFieldFirst ? three : one) + dmvector_[t];
            }
            derived[0][1] -= 1;
            derived[1][1] += 1;
            for (int r = 0; r < 2; ++r) {
                FormPrediction(ch_.forwardReference, r, r, x, 8 * mbY, 8, v[0], v[1], false);
                FormPrediction(ch_.forwardReference, 1 - r, r, x, 8 * mbY, 8, derived[r][0],
                               derived[r][1], true);
            }
        }
        return;
    }
    const int y = 16 * mbY;  // in field rows
    if (motionType_ == kMotionField) {
        FormPrediction(ReferenceFor(s, fieldSelect_[0][s]), fieldSelect_[0][s], 0, x, y, 16, vector_[0][s][0],
                       vector_[0][s][1], average);
    } else if (motionType_ == kMotion16x8) {
        for (int r = 0; r < 2; ++r)
            FormPrediction(ReferenceFor(s, fieldSelect_[r][s]), fieldSelect_[r][s], 0, x, y + 8 * r, 8,
                           vector_[r][s][0], vector_[r][s][1], average);
    } else {  // dual prime
        const int same = bottomField_ ? 1 : 0;
        const int v[2] = {vector_[0][0][0], vector_[0][0][1]};
        int derived[2];
        for (int t = 0; t < 2; ++t)
            derived[t] = ((v[t] + (v[t] > 0)) >> 1) + dmvector_[t];
        derived[1] += bottomField_ ? 1 : -1;
        FormPrediction(ReferenceFor(0, same), same, 0, x, y, 16, v[0], v[1], false);
        FormPrediction(ReferenceFor(0, 1 - same), 1 - same, 0, x, y, 16, derived[0], derived[1], true);
    }
}

void PictureDecoder::PredictMacroblock(int mbX, int mbY) {
    const bool forward = (type_ & kMbForward) || h_.pictureCodingType == kPictureP;
    const bool backward = type_ & kMbBackward;
    if (forward)
        PredictDirection(0, mbX, mbY, false);
    if (backward)
        PredictDirection(1, mbX, mbY, forward);
}

// While a macroblock row is decoded, the row below comes into the cache: each macroblock
// fetches its share of that row's band in the destination and in the references the picture
// predicts from (16 luma rows are 256 bytes per macroblock, 8 chroma rows 64 bytes a plane).
inline void PictureDecoder::PrefetchRowBelow(int mbX, int mbY) const {
    // The compiler counts prefetching as no effect at all and would drop the calls of a
    // function that does nothing else; an empty volatile statement keeps them.
    asm volatile("");
    if (mbY + 1 >= prefetchRows_)
        return;
    const ptrdiff_t luma = ptrdiff_t(16 * (mbY + 1)) * d_.codedWidth_ + 256 * mbX;
    const ptrdiff_t chroma = ptrdiff_t(8 * (mbY + 1)) * d_.chromaWidth_ + 64 * mbX;
    for (int k = 0; k < 256; k += 64)
        __builtin_prefetch(current_[0] + luma + k, 1);
    __builtin_prefetch(current_[1] + chroma, 1);
    __builtin_prefetch(current_[2] + chroma, 1);
    for (int r = 0; r < referenceCount_; ++r) {
        const uint8_t* const* planes = references_[r]->plane;
        for (int k = 0; k < 256; k += 64)
            __builtin_prefetch(planes[0] + luma + k);
        __builtin_prefetch(planes[1] + chroma);
        __builtin_prefetch(planes[2] + chroma);
    }
}

void PictureDecoder::Reconstruct(int address) {
    const int mbX = address % d_.mbWidth_, mbY = address / d_.mbWidth_;
    const bool intra = type_ & kMbIntra;
    PrefetchRowBelow(mbX, mbY);
    if (!intra)
        PredictMacroblock(mbX, mbY);
    if (!cbp_)
        return;
    // Block b is coded when bit 5 - b of the pattern is set; the blocks are independent, so
    // they are visited by the set bits alone.
    const ptrdiff_t lumaStep = rowStep_[0], chromaStep = rowStep_[1];
    uint8_t* const luma = current_[0] + ptrdiff_t(16 * mbY) * lumaStep + 16 * mbX;
    const bool fieldDct = dctType_ && framePicture_;  // block rows interleave: one row down, twice the step
    const ptrdiff_t blockStep = fieldDct ? 2 * lumaStep : lumaStep;
    uint8_t* const lower = luma + (fieldDct ? lumaStep : 8 * lumaStep);
    const ptrdiff_t chromaOffset = ptrdiff_t(8 * mbY) * chromaStep + 8 * mbX;
    uint8_t* const dst[6] = {luma, luma + 8, lower, lower + 8, current_[1] + chromaOffset, current_[2] + chromaOffset};
    const auto transform = intra ? dsp_.idctPut : dsp_.idctAdd;
    for (unsigned pattern = static_cast<unsigned>(cbp_); pattern; pattern &= pattern - 1) {
        const int b = 5 - std::countr_zero(pattern);
        transform(blocks_ + 64 * b, rowMask_[b], dst[b], b < 4 ? blockStep : chromaStep);
    }
}

}  // namespace media::decoder
