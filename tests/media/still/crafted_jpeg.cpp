/*
 * Assembles a baseline JPEG byte by byte from settable fields, so that a test can break one of
 * them and leave the rest valid. ScanWriter packs codes and values into entropy-coded bytes; its
 * result goes into CraftedJpeg's scan field, and Bytes() wraps it in quantisation, frame, Huffman
 * and scan segments. The fields are written as given, without checks.
 */
#include "tests/media/still/crafted_jpeg.h"

namespace still_test {

void ScanWriter::Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        acc_ = (acc_ << 1) | ((value >> i) & 1);
        if (++bits_ == 8) {
            bytes_.push_back(static_cast<uint8_t>(acc_));
            // A data byte 0xFF needs a zero after it, or a decoder would take it for the start of
            // a marker.
            if ((acc_ & 0xFF) == 0xFF) bytes_.push_back(0x00);
            acc_ = 0;
            bits_ = 0;
        }
    }
}

void ScanWriter::PadByte() {
    // Puts the low 8 - bits_ bits of 0xFF, which are ones; on a byte boundary nothing is added.
    if (bits_ > 0) Put(0xFF, 8 - bits_);
}

void ScanWriter::RestartMarker(int n) {
    PadByte();
    // Goes straight to bytes_, since Put would stuff a zero after the 0xFF. n runs from 0 to 7.
    bytes_.push_back(0xFF);
    bytes_.push_back(static_cast<uint8_t>(0xD0 + n));
}

std::vector<uint8_t> ScanWriter::Finish() {
    PadByte();
    return bytes_;
}

namespace {

void Segment(std::vector<uint8_t>& out, int marker, const std::vector<uint8_t>& body) {
    out.push_back(0xFF);
    out.push_back(static_cast<uint8_t>(marker));
    // The length counts its own two bytes but not the marker.
    const std::size_t length = body.size() + 2;
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), body.begin(), body.end());
}

std::vector<uint8_t> HuffmanTable(int classId, int codeLength, const std::vector<uint8_t>& symbols) {
    std::vector<uint8_t> body = {static_cast<uint8_t>(classId)};
    // All symbols share one code length, so their canonical codes are their indexes: the third
    // symbol of length 3 has the code 010.
    for (int length = 1; length <= 16; ++length)
        body.push_back(length == codeLength ? static_cast<uint8_t>(symbols.size()) : 0);
    body.insert(body.end(), symbols.begin(), symbols.end());
    return body;
}

}  // namespace

std::vector<uint8_t> CraftedJpeg::Bytes() const {
    std::vector<uint8_t> out = {0xFF, 0xD8};
    std::vector<uint8_t> quant = {static_cast<uint8_t>(quantTableByte)};
    for (int i = 0; i < 64; ++i) quant.push_back(static_cast<uint8_t>(1 + i % 7));
    Segment(out, 0xDB, quant);

    std::vector<uint8_t> frame = {static_cast<uint8_t>(precision), static_cast<uint8_t>(height >> 8),
                                  static_cast<uint8_t>(height), static_cast<uint8_t>(width >> 8),
                                  static_cast<uint8_t>(width), static_cast<uint8_t>(frameComponents.size() / 3)};
    frame.insert(frame.end(), frameComponents.begin(), frameComponents.end());
    Segment(out, frameMarker, frame);

    std::vector<uint8_t> tables = HuffmanTable(dcTableByte, 3, dcSymbols);
    const std::vector<uint8_t> ac = HuffmanTable(acTableByte, 4, acSymbols);
    tables.insert(tables.end(), ac.begin(), ac.end());
    Segment(out, 0xC4, tables);

    out.insert(out.end(), extraSegments.begin(), extraSegments.end());
    if (restartInterval > 0)
        Segment(out, 0xDD, {static_cast<uint8_t>(restartInterval >> 8), static_cast<uint8_t>(restartInterval)});

    std::vector<uint8_t> header = {static_cast<uint8_t>(scanComponents.size() / 2)};
    header.insert(header.end(), scanComponents.begin(), scanComponents.end());
    header.insert(header.end(), {0x00, 0x3F, 0x00});
    Segment(out, 0xDA, header);
    out.insert(out.end(), scan.begin(), scan.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

}  // namespace still_test
