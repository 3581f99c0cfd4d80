/*
 * Writes MPEG-2 video elementary streams field by field, so that tests can choose the exact syntax
 * a decoder meets. Every bit passes through Put, which gathers bits in acc_ and moves each full
 * byte to bytes_; Code feeds it variable-length codes spelled as text. Callers write a sequence,
 * then pictures, slices and macroblocks in stream order, and collect the bytes with Take. The
 * writer keeps no record of what came before, so the order, and PictureParams that match the
 * picture header, are up to the caller.
 */
#include "tests/media/decoder/stream_writer.h"

#include <cstdlib>
#include <stdexcept>

namespace decoder_test {
namespace {

// Indexed by the macroblock address increment, 1 to 33. An increment of 0 does not exist, hence
// the null first entry, which must never reach Code.
const char* const kIncrementCodes[34] = {
    nullptr,       "1",           "011",         "010",         "0011",        "0010",        "00011",
    "00010",       "0000111",     "0000110",     "00001011",    "00001010",    "00001001",    "00001000",
    "00000111",    "00000110",    "0000010111",  "0000010110",  "0000010101",  "0000010100",  "0000010011",
    "0000010010",  "00000100011", "00000100010", "00000100001", "00000100000", "00000011111", "00000011110",
    "00000011101", "00000011100", "00000011011", "00000011010", "00000011001", "00000011000"};
// Indexed by the size of the motion code, 0 to 16; the sign is a separate bit that MotionCode
// adds.
const char* const kMotionCodes[17] = {"1",         "01",        "001",        "0001",       "000011",    "0000101",
                                      "0000100",   "0000011",   "000001011",  "000001010",  "000001001", "0000010001",
                                      "0000010000", "0000001111", "0000001110", "0000001101", "0000001100"};
// Indexed by the number of bits in the DC differential, 0 to 11, not by its value.
const char* const kDcLuma[12] = {"100",    "00",      "01",       "101",       "110",       "1110",
                                 "11110",  "111110",  "1111110",  "11111110",  "111111110", "111111111"};
const char* const kDcChroma[12] = {"00",      "01",       "10",        "110",        "1110",       "11110",
                                   "111110",  "1111110",  "11111110",  "111111110",  "1111111110", "1111111111"};

}  // namespace

// Writes the low bits of value, highest first, and ignores those above: Put(5, 3) appends 1, 0, 1.
// The count may be 0 to 32.
void StreamWriter::Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        acc_ = acc_ << 1 | ((value >> i) & 1);
        if (++used_ == 8) {
            bytes_.push_back(static_cast<uint8_t>(acc_));
            acc_ = 0;
            used_ = 0;
        }
    }
}

void StreamWriter::Code(std::string_view bits) {
    for (char c : bits)
        Put(c == '1', 1);
}

// Start codes must begin on a byte boundary, so a partly filled byte is first padded with zeros:
// with 3 bits used, 5 are added.
void StreamWriter::StartCode(uint8_t code) {
    if (used_)
        Put(0, 8 - used_);
    Put(0x000001, 24);
    Put(code, 8);
}

// Pads the last byte, then swaps the buffer out, which leaves the writer empty and ready for
// another stream.
std::vector<uint8_t> StreamWriter::Take() {
    if (used_)
        Put(0, 8 - used_);
    std::vector<uint8_t> out;
    out.swap(bytes_);
    return out;
}

// Without the extension that Sequence adds, a decoder takes the stream for MPEG-1.
void StreamWriter::SequenceHeaderOnly(int width, int height) {
    SequenceFields(width, height);
    Put(0, 2);  // default matrices
}

// Stops just before the two matrix flags, which the caller must write next.
void StreamWriter::SequenceFields(int width, int height) {
    StartCode(0xB3);
    // Only the low 12 bits fit here; Sequence puts the next two in its extension. A width of 4100
    // goes out as 4 here and 1 there.
    Put(width & 0xFFF, 12);
    Put(height & 0xFFF, 12);
    Put(2, 4);       // aspect ratio 4:3
    Put(3, 4);       // 25 pictures/s
    Put(20000, 18);  // bit rate
    Put(1, 1);
    Put(112, 10);
    Put(0, 1);
}

// A null matrix writes a 0 flag and selects the default one. Entries go out in array order, so the
// arrays must already be in the zigzag order the stream uses.
void StreamWriter::Sequence(int width, int height, int progressiveSequence, int chromaFormat,
                            const uint8_t* intraMatrix, const uint8_t* nonIntraMatrix) {
    SequenceFields(width, height);
    Put(intraMatrix != nullptr, 1);
    if (intraMatrix)
        for (int k = 0; k < 64; ++k)
            Put(intraMatrix[k], 8);
    Put(nonIntraMatrix != nullptr, 1);
    if (nonIntraMatrix)
        for (int k = 0; k < 64; ++k)
            Put(nonIntraMatrix[k], 8);
    StartCode(0xB5);
    Put(1, 4);
    Put(0x48, 8);  // main profile, main level
    Put(progressiveSequence, 1);
    Put(chromaFormat, 2);
    Put(width >> 12, 2);
    Put(height >> 12, 2);
    Put(0, 12);
    Put(1, 1);
    Put(0, 8);
    Put(0, 1);
    Put(0, 2);
    Put(0, 5);
}

// A null matrix writes only a 0 flag, which leaves that matrix as it is in the decoder.
void StreamWriter::QuantMatrixExtension(const uint8_t* intra, const uint8_t* nonIntra, const uint8_t* chromaIntra,
                                        const uint8_t* chromaNonIntra) {
    StartCode(0xB5);
    Put(3, 4);
    for (const uint8_t* m : {intra, nonIntra, chromaIntra, chromaNonIntra}) {
        Put(m != nullptr, 1);
        if (m)
            for (int k = 0; k < 64; ++k)
                Put(m[k], 8);
    }
}

void StreamWriter::GroupOfPictures() {
    StartCode(0xB8);
    Put(0, 25);
    Put(1, 1);  // closed
    Put(0, 1);
}

// The text goes out unescaped, so it must not contain the bytes 0, 0, 1, which would read as a
// start code.
void StreamWriter::UserData(std::string_view text) {
    StartCode(0xB2);
    for (char c : text)
        Put(static_cast<uint8_t>(c), 8);
}

// Types 1, 2 and 3 are I, P and B. P and B carry the forward vector fields and B the backward ones
// too; in MPEG-2 the real f_codes are in the extension Picture writes.
void StreamWriter::PictureHeaderOnly(int type) {
    StartCode(0x00);
    Put(0, 10);
    Put(type, 3);
    Put(0xFFFF, 16);
    if (type == 2 || type == 3)
        Put(0x7, 4);  // full_pel 0, f_code 7
    if (type == 3)
        Put(0x7, 4);
    Put(0, 1);  // no extra information
}

void StreamWriter::Picture(const PictureParams& p) {
    PictureHeaderOnly(p.type);
    StartCode(0xB5);
    Put(8, 4);
    Put(p.fCode[0][0], 4);
    Put(p.fCode[0][1], 4);
    Put(p.fCode[1][0], 4);
    Put(p.fCode[1][1], 4);
    Put(p.dcPrecision, 2);
    Put(p.structure, 2);
    Put(p.topFieldFirst, 1);
    Put(p.framePredFrameDct, 1);
    Put(p.concealment, 1);
    Put(p.qScaleType, 1);
    Put(p.intraVlc, 1);
    Put(p.alternateScan, 1);
    Put(0, 1);  // repeat_first_field
    Put(1, 1);  // chroma_420_type
    Put(p.progressiveFrame, 1);
    Put(0, 1);  // composite_display_flag
}

// The row counts macroblock rows from 0 and the start code from 1. Slice codes end at 0xAF, so the
// row may be at most 174.
void StreamWriter::Slice(int row, int quantiserScaleCode) {
    StartCode(static_cast<uint8_t>(row + 1));
    Put(quantiserScaleCode, 5);
    Put(0, 1);
}

// Takes n from 1. Each escape code adds 33: 34 is one escape and the code for 1, while 33 needs no
// escape.
void StreamWriter::Increment(int n) {
    for (; n > 33; n -= 33)
        Code("00000001000");
    Code(kIncrementCodes[n]);
}

// Takes -16 to 16; -3 is the code "0001" and a sign bit of 1. No residual bits follow, so nonzero
// values need an f_code of 1.
void StreamWriter::MotionCode(int delta) {
    Code(kMotionCodes[std::abs(delta)]);
    if (delta)
        Put(delta < 0, 1);
}

void StreamWriter::Dmvector(int value) { Code(value == 0 ? "0" : value > 0 ? "10" : "11"); }

// The size is the bit length of the magnitude, at most 11. Negative values are offset by 2^size -
// 1 so that their top bit is 0: 3 is sent as 11 and -3 as 00, both with size 2.
void StreamWriter::DcDifferential(bool chroma, int differential) {
    int size = 0;
    for (int m = std::abs(differential); m; m >>= 1)
        ++size;
    Code((chroma ? kDcChroma : kDcLuma)[size]);
    if (size)
        Put(static_cast<uint32_t>(differential > 0 ? differential : differential + (1 << size) - 1), size);
}

// The level is 12-bit two's complement, so -1 goes out as 0xFFF.
void StreamWriter::Escape(int run, int level) {
    Code("000001");
    Put(static_cast<uint32_t>(run), 6);
    Put(static_cast<uint32_t>(level) & 0xFFF, 12);
}

void StreamWriter::EndOfBlock(bool tableOne) { Code(tableOne ? "0110" : "10"); }

// Writes six blocks with a DC term alone. The values are differences from the previous block of
// the same component, so zeros for the other three luma blocks repeat the first one's level. Pass
// withType as false when the type is already written.
void StreamWriter::IntraMacroblock(const PictureParams& p, int luma, int cb, int cr, bool withType) {
    if (withType)
        Code(p.type == 1 ? "1" : "00011");
    if (p.structure == 3 && !p.framePredFrameDct)
        Put(0, 1);  // frame DCT
    // The vectors would belong here, ahead of the blocks; without them a decoder would read block
    // bits as vectors.
    if (p.concealment)
        throw std::logic_error("concealment vectors are written by the test");
    for (int b = 0; b < 6; ++b) {
        DcDifferential(b >= 4, b == 0 ? luma : b == 4 ? cb : b == 5 ? cr : 0);
        EndOfBlock(p.intraVlc != 0);
    }
}

// For P pictures only, as "001" means forward prediction without coefficients there. Deltas are
// horizontal and vertical pairs, each preceded by its field select if there is one: two selects
// and four deltas give select, pair, select, pair.
void StreamWriter::ForwardNotCoded(const PictureParams& p, int motionType, const std::vector<int>& fieldSelects,
                                   const std::vector<int>& deltas) {
    Code("001");
    if (!(p.structure == 3 && p.framePredFrameDct))
        Put(static_cast<uint32_t>(motionType), 2);
    size_t next = 0;
    for (size_t v = 0; v < deltas.size() / 2; ++v) {
        if (v < fieldSelects.size())
            Put(static_cast<uint32_t>(fieldSelects[v]), 1);
        MotionCode(deltas[next++]);
        MotionCode(deltas[next++]);
    }
}

}  // namespace decoder_test
