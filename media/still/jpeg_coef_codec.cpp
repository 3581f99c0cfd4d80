/*
 * Turns a baseline JPEG into planes of quantised DCT coefficients and writes such planes back as a
 * JPEG, with no pixel round trip between. Decode clears the old state, walks the segments into
 * tables and a frame layout, then has a BitReader fill one plane per component. GetPicture
 * rebuilds bottom-up BGR pixels from those planes on request. EncodeCoefficients writes the
 * decoded frame again with the caller's luminance in place of the first plane. Both need a
 * successful Decode before them. Coefficients and quantisation tables stay in zig-zag order until
 * BuildPicture reorders them for the inverse DCT.
 */
#include "media/still/jpeg_coef_codec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

namespace media {

namespace {

// Natural (row-major) index of each zig-zag position, walking the anti-diagonals.
constexpr std::array<uint8_t, 64> MakeZigzagToNatural() {
    std::array<uint8_t, 64> order{};
    int index = 0;
    for (int diagonal = 0; diagonal < 15; ++diagonal) {
        // Rows an anti-diagonal can reach: the first eight start at row 0, later ones are cut off
        // by the bottom and right edges. Diagonal 8 has rows 1 to 7, so 7 steps.
        const int low = diagonal < 8 ? 0 : diagonal - 7;
        const int high = diagonal < 8 ? diagonal : 7;
        for (int step = 0; step <= high - low; ++step) {
            // Even diagonals run up and to the right, odd ones down and to the left.
            const int row = (diagonal % 2 == 0) ? high - step : low + step;
            const int col = diagonal - row;
            // Diagonal 1 gives 1 then 8, diagonal 2 gives 16, 9, 2: the start of the JPEG order 0,
            // 1, 8, 16, 9, 2.
            order[index++] = static_cast<uint8_t>(row * 8 + col);
        }
    }
    return order;
}
constexpr std::array<uint8_t, 64> kZigzagToNatural = MakeZigzagToNatural();

// The typical tables (ITU-T T.81 Annex K): code counts per length 1..16, then symbols.
struct StandardTable {
    // The counts must add up to symbols.size(): Build and HuffmanEncoder both step through the
    // symbols by these counts without checking the index against the span.
    std::array<uint8_t, 16> counts;
    std::span<const uint8_t> symbols;
};

constexpr uint8_t kDcSymbols[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

constexpr uint8_t kAcLuminanceSymbols[] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

constexpr uint8_t kAcChrominanceSymbols[] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

const StandardTable kStandardDc[2] = {
    {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, kDcSymbols},  // luminance
    {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, kDcSymbols},  // chrominance
};
// An AC symbol holds the number of zeros before a coefficient in its high four bits and the
// coefficient's size category in the low four. Both tables carry 162 symbols, the last count being
// by far the largest (125 and 119 codes of 16 bits).
const StandardTable kStandardAc[2] = {
    {{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}, kAcLuminanceSymbols},
    {{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}, kAcChrominanceSymbols},
};

// Categories are bit counts, so 11 allows DC differences up to 2047 in magnitude and 10 allows AC
// values up to 1023. With a 16-bit code in front, the longest code plus extra bits is 27 bits,
// within the 32 that Refill guarantees.
constexpr int kMaxDcCategory = 11;
constexpr int kMaxAcCategory = 10;
// Codes up to this length are decoded with one table look-up.
constexpr int kLookupBits = 9;

// The caller must have checked that two bytes are there.
int ReadBigEndian16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

// Number of bits of a magnitude: the JPEG size category (0 for 0).
int MagnitudeCategory(int value) {
    // -5 and 5 both have magnitude 101 in binary, so both are category 3; the sign travels in the
    // extra bits.
    const unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
    return static_cast<int>(std::bit_width(magnitude));
}

// Two digits, so just the low 8 bits show: enough for a marker or a header byte.
std::string Hex(int value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    text += digits[(value >> 4) & 15];
    text += digits[value & 15];
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Huffman decoding tables (T.81 Annex C and Figure F.15), with a look-up for short codes.

struct CJpegCoefCodec::HuffmanTable {
    // Set at the very end of Build, so a table that was refused, or not sent at all, stays
    // undefined and ReadScanHeader can tell.
    bool defined = false;
    int symbolCount = 0;
    std::array<uint8_t, 256> symbols{};
    std::array<int32_t, 17> maxcode{};  // by length 1..16; -1: no code of that length
    // For a length that has codes, the symbol of a code is symbols[valptr + code - mincode]:
    // canonical codes of one length are consecutive numbers, and so are their symbols.
    std::array<int32_t, 17> valptr{};
    std::array<int32_t, 17> mincode{};
    // By the next kLookupBits bits: (code length << 8) | symbol, 0 for a longer code.
    std::array<uint16_t, 1 << kLookupBits> lookup{};
    // AC tables: by the next kLookupBits bits, a whole coefficient when its code and its
    // extra bits fit in them (length 0 otherwise: decode the symbol).
    struct Coefficient {
        int16_t value;
        uint8_t run;
        uint8_t length;  // code and extra bits
    };
    // Saves the separate symbol and extra-bits steps for short AC codes. It is filled for DC
    // tables too, but DecodeScan reads it just for AC.
    std::array<Coefficient, 1 << kLookupBits> coefficients{};

    // Builds the table from the 16 counts and their symbols. False for a table whose codes
    // do not fit their lengths (which includes using an all-ones code, as libjpeg rules).
    bool Build(const uint8_t* counts, const uint8_t* values, int count) {
        *this = HuffmanTable{};
        // The caller must keep `count` at 256 or less and equal to the sum of the 16 counts;
        // ReadHuffmanTables checks the limit before it calls.
        std::copy(values, values + count, symbols.begin());
        symbolCount = count;
        // Codes are numbered upwards within a length and doubled when the length grows. Counts 0,
        // 1, 5, 1 give 00, then 010 to 110, then 1110.
        int32_t code = 0;
        int index = 0;
        for (int length = 1; length <= 16; ++length) {
            const int n = counts[length - 1];
            if (n == 0) {
                maxcode[length] = -1;
            } else {
                valptr[length] = index;
                mincode[length] = code;
                for (int i = 0; i < n; ++i, ++code, ++index) {
                    // The second condition keeps a table with too many codes from writing past the
                    // end of the look-up; such a table is refused once this length is done.
                    if (length <= kLookupBits && code < (1 << length)) {
                        const int shift = kLookupBits - length;
                        const auto entry = static_cast<uint16_t>((length << 8) | symbols[index]);
                        // A short code owns every 9-bit pattern that begins with it: code 00 fills
                        // entries 0 to 127, code 010 entries 128 to 191. An entry is nonzero even
                        // for symbol 0, because the length sits above it.
                        std::fill_n(lookup.begin() + (code << shift), 1 << shift, entry);
                    }
                }
                maxcode[length] = code - 1;
            }
            // `code` is already one past the last code used, so reaching 1 << length means that
            // the all-ones code was taken or the length overflowed. Three codes of 2 bits pass (3
            // < 4), four do not.
            if (code >= (int32_t{1} << length)) return false;
            code <<= 1;
        }
        defined = true;
        BuildCoefficientLookup();
        return true;
    }

    void BuildCoefficientLookup() {
        for (uint32_t bits = 0; bits < coefficients.size(); ++bits) {
            const uint16_t entry = lookup[bits];
            const int codeLength = entry >> 8;
            const int size = entry & 15;
            // Size 0 means end of block or sixteen zeros, which carry no value and need the
            // branches of DecodeScan. Code and extra bits together must fit in 9 bits, which also
            // keeps `size` at 8 or less here, below the AC limit.
            if (codeLength == 0 || size == 0 || codeLength + size > kLookupBits) continue;
            // The extra bits follow the code directly, so they are shifted down past the unused
            // tail of the 9 bits and masked.
            const int extra = static_cast<int>(bits >> (kLookupBits - codeLength - size)) & ((1 << size) - 1);
            // The same rule as ReceiveExtend. With code 00 for symbol 0x01, the bits 001 give
            // value 1 and 000 give -1, both of length 3.
            const int value = extra < (1 << (size - 1)) ? extra - (1 << size) + 1 : extra;
            coefficients[bits] = {static_cast<int16_t>(value), static_cast<uint8_t>((entry & 0xFF) >> 4),
                                  static_cast<uint8_t>(codeLength + size)};
        }
    }

    void BuildStandard(const StandardTable& table) {
        // The result is not looked at because the typical tables form valid codes that leave the
        // all-ones code free.
        Build(table.counts.data(), table.symbols.data(), static_cast<int>(table.symbols.size()));
    }
};

// ---------------------------------------------------------------------------------------
// Entropy-coded data, most significant bit first. Stuffed zero bytes after 0xFF are dropped.
// At a marker or at the end of the data the reader supplies zero bits and counts them, so
// that a decode that needed them (the data ended early) is detected afterwards.

class CJpegCoefCodec::BitReader {
public:
    // The bytes are read in place, so they must outlive the reader.
    BitReader(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}

    // Ensures at least 32 bits are buffered: enough for one code and its extra bits.
    void Refill() {
        // 32 bits cover a 16-bit code and up to 15 extra bits, so DecodeSymbol and a following
        // ReceiveExtend share one refill.
        if (bits_ >= 32) return;
        // Most of the time the next bytes hold no 0xFF: take as many as fit at once.
        if (!stopped_ && end_ - p_ >= 8) {
            uint64_t word = 0;
            for (int i = 0; i < 8; ++i) word = (word << 8) | p_[i];
            // With 31 bits left 4 bytes fit, with none left 7. The buffer ends up with 56 to 63
            // bits, one short of full at most, so the shift below loses no unread bit.
            const int count = (63 - bits_) / 8;  // whole bytes that fit, 4..7
            const uint64_t taken = word >> (64 - 8 * count);
            // Inverting turns 0xFF bytes into zero bytes, so the usual test for a zero byte in a
            // word applies. A 0xFF here may be stuffing or a marker, which the byte loop has to
            // sort out.
            const uint64_t inverted = ~taken;
            // These masks cover just the `count` low bytes, so the unused upper bytes of the word
            // cannot trigger the test.
            const uint64_t ones = 0x0101010101010101ull >> (64 - 8 * count);
            const uint64_t highs = 0x8080808080808080ull >> (64 - 8 * count);
            if (((inverted - ones) & ~inverted & highs) == 0) {  // no byte of `taken` is 0xFF
                acc_ = (acc_ << (8 * count)) | taken;
                bits_ += 8 * count;
                p_ += count;
                return;
            }
        }
        // A byte is added while 8 free bits remain, so up to 64 bits can be buffered. Old, already
        // skipped bits fall out at the top of acc_.
        while (bits_ <= 56) {
            uint64_t byte = 0;
            if (stopped_ || p_ >= end_) {
                stopped_ = true;
                // Padding is counted, not merely supplied: Overrun compares this count with the
                // bits left to tell real data from made-up zeros.
                padding_ += 8;
            } else if (*p_ != 0xFF) {
                byte = *p_++;
            } else if (p_ + 1 < end_ && p_[1] == 0x00) {
                byte = 0xFF;
                p_ += 2;
            } else {
                stopped_ = true;  // a marker (or a lone 0xFF at the end): p_ stays on it
                // `stopped_` now sends the next rounds into the padding branch, and the marker
                // stays unread for SkipRestartMarker to find.
                continue;
            }
            acc_ = (acc_ << 8) | byte;
            bits_ += 8;
        }
    }

    // Needs 1 <= n <= bits_. Bits above bits_ in acc_ are stale, hence the mask.
    uint32_t Peek(int n) const { return static_cast<uint32_t>(acc_ >> (bits_ - n)) & ((1u << n) - 1); }
    void Skip(int n) { bits_ -= n; }

    // One Huffman symbol (T.81 F.16), or -1 when no code of up to 16 bits matches.
    int DecodeSymbol(const HuffmanTable& table) {
        Refill();
        // Nine bits are looked at even if the code is shorter; the entry says how many to consume,
        // and the rest stay buffered for the next read.
        const uint16_t entry = table.lookup[Peek(kLookupBits)];
        if (entry != 0) {
            Skip(entry >> 8);
            return entry & 0xFF;
        }
        const uint32_t next16 = Peek(16);
        // Lengths up to kLookupBits were ruled out by the look-up. The first length whose largest
        // code is not below the bits read is the match, since codes of one length are consecutive
        // and longer ones start higher.
        for (int length = kLookupBits + 1; length <= 16; ++length) {
            const auto code = static_cast<int32_t>(next16 >> (16 - length));
            if (table.maxcode[length] >= 0 && code <= table.maxcode[length]) {
                const int index = table.valptr[length] + code - table.mincode[length];
                // Keeps a table with odd numbering from indexing outside its symbols.
                if (index < 0 || index >= table.symbolCount) return -1;
                Skip(length);
                return table.symbols[index];
            }
        }
        return -1;
    }

    // RECEIVE and EXTEND of T.81: `size` bits as a signed value (buffer already refilled).
    int ReceiveExtend(int size) {
        // Peek must not be called with 0: with 64 bits buffered it would shift by 64, which is
        // undefined.
        if (size == 0) return 0;
        const int value = static_cast<int>(Peek(size));
        Skip(size);
        // A leading 0 bit marks a negative value. For size 3, 101 is 5, while 010 is 2, below 4,
        // so it becomes 2 - 8 + 1 = -5.
        return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
    }

    // True once a decode has used bits the data does not hold.
    bool Overrun() const { return bits_ < padding_; }

    // At the end of a restart interval: when nothing but the fill bits of the current byte
    // stands before a restart marker RST0..RST7, skips the marker and empties the buffer.
    // Otherwise (the marker is missing) nothing changes and decoding goes on as it is.
    bool SkipRestartMarker() {
        // bits_ - padding_ is the number of real bits unread. Eight or more mean a whole byte of
        // data still stands before the marker.
        if (Overrun() || bits_ - padding_ >= 8) return false;
        const uint8_t* q = p_;
        while (q + 1 < end_ && q[0] == 0xFF && q[1] == 0xFF) ++q;  // fill bytes
        // The marker's number is not compared with the one expected next; RST0 to RST7 are all
        // taken.
        if (q + 1 >= end_ || q[0] != 0xFF || q[1] < 0xD0 || q[1] > 0xD7) return false;
        p_ = q + 2;
        // Fill bits and padding belong to the finished interval. The next one starts on the byte
        // after the marker, with reading allowed again.
        acc_ = 0;
        bits_ = 0;
        padding_ = 0;
        stopped_ = false;
        return true;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    uint64_t acc_ = 0;
    int bits_ = 0;
    int padding_ = 0;  // zero bits supplied past a marker or the end, lowest in acc_
    bool stopped_ = false;
};

// ---------------------------------------------------------------------------------------

CJpegCoefCodec::CJpegCoefCodec() : dcTables_(4), acTables_(4) {}

// Defined here and not in the header because HuffmanTable is a complete type only in this file,
// and destroying the table containers needs it.
CJpegCoefCodec::~CJpegCoefCodec() = default;

// Returns false so that a parsing step can record its reason and leave in one statement.
bool CJpegCoefCodec::Fail(std::string reason) {
    error_ = std::move(reason);
    return false;
}

// Nothing may carry over from the last picture: ReadScanHeader falls back to the typical tables
// when one is undefined, so a left-over table would be used silently instead. output_ is not
// touched here; EncodeCoefficients clears it.
void CJpegCoefCodec::Reset() {
    error_.clear();
    quantTables_ = {};
    quantDefined_ = {};
    for (auto& table : dcTables_) table = HuffmanTable{};
    for (auto& table : acTables_) table = HuffmanTable{};
    restartInterval_ = 0;
    frameSeen_ = false;
    width_ = height_ = planeWidth_ = planeHeight_ = 0;
    componentCount_ = 0;
    components_ = {};
    // ReadFrameHeader raises these with std::max, so they have to start at the smallest legal
    // factor.
    maxH_ = maxV_ = 1;
    scanCount_ = 0;
    // Buffers keep their memory for the next picture: fresh pages cost more than the decode.
    for (auto& plane : planes_) plane.clear();
    picture_.clear();
    pictureBuilt_ = false;
}

// A plane is a run of 64-coefficient blocks in zig-zag order, DC first. Null means a component the
// frame lacks, or no decoded data.
int16_t* CJpegCoefCodec::GetPlane(int component) {
    if (component < 0 || component >= componentCount_ || planes_[component].empty()) return nullptr;
    return planes_[component].data();
}

const int16_t* CJpegCoefCodec::GetPlane(int component) const {
    // The cast is harmless, as the other overload changes nothing itself.
    return const_cast<CJpegCoefCodec*>(this)->GetPlane(component);
}

// The 64 values are in the file's zig-zag order, so entry z belongs to coefficient z of a block.
// Null for an id that no segment has defined.
const std::array<uint8_t, 64>* CJpegCoefCodec::GetQuantTable(int id) const {
    if (id < 0 || id >= 4 || !quantDefined_[id]) return nullptr;
    return &quantTables_[id];
}

bool CJpegCoefCodec::Decode(const uint8_t* data, std::size_t length) {
    Reset();
    // Null data then fails like empty data, with the message about a missing start-of-image
    // marker.
    if (data == nullptr) length = 0;
    if (ParseSegments(data, length)) return true;
    // A scan may fail half-way through. Dropping the partly filled planes makes GetPlane return
    // null, so a caller cannot mistake them for a picture.
    for (auto& plane : planes_) plane.clear();
    return false;
}

bool CJpegCoefCodec::ParseSegments(const uint8_t* data, std::size_t length) {
    // The picture may follow other bytes: start at the first start-of-image marker.
    std::size_t pos = 0;
    while (pos + 1 < length && !(data[pos] == 0xFF && data[pos + 1] == 0xD8)) ++pos;
    // Reached for fewer than two bytes as well, because the search loop then does not run.
    if (pos + 1 >= length) return Fail("no start-of-image marker");
    pos += 2;

    // One segment a round. The loop ends with the first scan or the first failure, so what follows
    // the scan's data, including an end-of-image marker, is not examined.
    for (;;) {
        if (pos >= length) return Fail("the data ends before the scan");
        if (data[pos] != 0xFF) return Fail("no marker at offset " + std::to_string(pos));
        while (pos < length && data[pos] == 0xFF) ++pos;  // fill bytes
        if (pos >= length) return Fail("the data ends before the scan");
        const int marker = data[pos++];

        // These markers have no length field, so reading on as if they had one would misplace the
        // next segment.
        const bool standalone = marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
        if (standalone) return Fail("unexpected marker " + Hex(marker) + " before the scan");
        if (length - pos < 2) return Fail("the data ends inside a segment header");
        const std::size_t segmentLength = static_cast<std::size_t>(ReadBigEndian16(data + pos));
        // The length counts its own two bytes; below 2, bodyLength would wrap round to a huge
        // value. Comparing with what is left, not adding to pos, avoids overflow.
        if (segmentLength < 2 || segmentLength > length - pos)
            return Fail("segment " + Hex(marker) + " runs past the end of the data");
        const uint8_t* body = data + pos + 2;
        const std::size_t bodyLength = segmentLength - 2;
        // Moved on before the segment is handled, so that for a scan `pos` already points at the
        // first entropy-coded byte.
        pos += segmentLength;

        bool ok = true;
        switch (marker) {
        case 0xC4: ok = ReadHuffmanTables(body, bodyLength); break;
        case 0xDB: ok = ReadQuantTables(body, bodyLength); break;
        case 0xC0: ok = ReadFrameHeader(body, bodyLength); break;
        case 0xDD: ok = ReadRestartInterval(body, bodyLength); break;
        case 0xDA:
            if (!ReadScanHeader(body, bodyLength)) return false;
            return DecodeScan(data + pos, data + length);
        default:
            // APPn, JPGn and comments carry nothing the coefficients need.
            if ((marker >= 0xE0 && marker <= 0xEF) || (marker >= 0xF0 && marker <= 0xFE)) break;
            // The excluded values lie in the same range but are not frame types; they end in the
            // general message below.
            if (marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                return Fail("not a baseline JPEG (frame marker " + Hex(marker) + ")");
            return Fail("unsupported marker " + Hex(marker));
        }
        if (!ok) return false;
    }
}

bool CJpegCoefCodec::ReadHuffmanTables(const uint8_t* p, std::size_t length) {
    // A segment may hold several tables, one after the other.
    while (length > 0) {
        // One class-and-id byte and 16 counts come before the symbols.
        if (length < 17) return Fail("Huffman table header cut short");
        const int tableClass = p[0] >> 4;
        const int id = p[0] & 15;
        if (tableClass > 1 || id > 3) return Fail("Huffman table class/id " + Hex(p[0]) + " out of range");
        int count = 0;
        for (int i = 1; i <= 16; ++i) count += p[i];
        // 256 is the size of the symbol array that Build copies into, so this check has to come
        // first.
        if (count > 256) return Fail("Huffman table with more than 256 codes");
        if (static_cast<std::size_t>(count) > length - 17) return Fail("Huffman symbols run past their segment");
        // A later segment for the same class and id replaces the earlier table.
        HuffmanTable& table = (tableClass == 0 ? dcTables_ : acTables_)[id];
        if (!table.Build(p + 1, p + 17, count)) return Fail("Huffman code lengths do not form a code");
        p += 17 + count;
        length -= 17 + count;
    }
    return true;
}

bool CJpegCoefCodec::ReadQuantTables(const uint8_t* p, std::size_t length) {
    while (length > 0) {
        const int precision = p[0] >> 4;
        const int id = p[0] & 15;
        if (precision != 0) return Fail("16-bit quantisation tables are not baseline");
        if (id > 3) return Fail("quantisation table id " + std::to_string(id) + " out of range");
        // A table is its id byte and 64 values. The id byte could be read before this check
        // because the loop runs only while bytes remain.
        if (length < 65) return Fail("quantisation table cut short");
        // Kept in file order, which is zig-zag: EncodeCoefficients writes the values back
        // untouched, and BuildPicture multiplies them with coefficients in the same order.
        std::copy(p + 1, p + 65, quantTables_[id].begin());
        quantDefined_[id] = true;
        p += 65;
        length -= 65;
    }
    return true;
}

bool CJpegCoefCodec::ReadFrameHeader(const uint8_t* p, std::size_t length) {
    // The sizes and components of one frame lay out the planes, so a second header must not change
    // them.
    if (frameSeen_) return Fail("a second frame header");
    if (length < 6) return Fail("frame header cut short");
    if (p[0] != 8) return Fail("sample precision " + std::to_string(p[0]) + " is not baseline");
    height_ = ReadBigEndian16(p + 1);
    width_ = ReadBigEndian16(p + 3);
    frameSeen_ = true;
    const int count = p[5];
    if (count < 1 || count > kMaxComponents)
        return Fail("a frame of " + std::to_string(count) + " components");
    // With the length matched exactly, the three bytes of each component below are known to be
    // there.
    if (length != 6 + 3 * static_cast<std::size_t>(count)) return Fail("frame header length does not match");
    if (width_ == 0 || height_ == 0) return Fail("a picture without a width or height");
    if (width_ > kMaxDimension || height_ > kMaxDimension)
        return Fail("a picture larger than " + std::to_string(kMaxDimension) + " pixels a side");
    componentCount_ = count;
    int blocksPerMcu = 0;
    for (int c = 0; c < count; ++c) {
        const uint8_t* spec = p + 6 + 3 * c;
        Component& component = components_[c];
        component.id = spec[0];
        component.h = spec[1] >> 4;
        component.v = spec[1] & 15;
        component.quantTable = spec[2];
        if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4)
            return Fail("sampling factors " + Hex(spec[1]) + " out of range");
        if (component.quantTable > 3) return Fail("quantisation table id out of range in the frame");
        // The scan header refers to components by id, so a duplicate would make that reference
        // ambiguous.
        for (int other = 0; other < c; ++other)
            if (components_[other].id == component.id) return Fail("two components with one id");
        blocksPerMcu += component.h * component.v;
    }
    if (count > 1 && blocksPerMcu > 10) return Fail("more than 10 blocks in an MCU");
    // A single component is coded one block at a time whatever its factors say.
    if (count == 1) components_[0].h = components_[0].v = 1;
    for (int c = 0; c < count; ++c) {
        maxH_ = std::max(maxH_, components_[c].h);
        maxV_ = std::max(maxV_, components_[c].v);
    }
    // Rounds up to whole MCUs, because the file codes them in full even where they hang over the
    // edge. Width 100 with maxH_ 2 gives (100 + 15) / 16 * 16 = 112.
    planeWidth_ = (width_ + 8 * maxH_ - 1) / (8 * maxH_) * (8 * maxH_);
    planeHeight_ = (height_ + 8 * maxV_ - 1) / (8 * maxV_) * (8 * maxV_);
    return true;
}

bool CJpegCoefCodec::ReadRestartInterval(const uint8_t* p, std::size_t length) {
    if (length != 2) return Fail("restart interval segment of the wrong length");
    // 0 switches restarts off again; DecodeScan tests for it before it counts.
    restartInterval_ = ReadBigEndian16(p);
    return true;
}

bool CJpegCoefCodec::ReadScanHeader(const uint8_t* p, std::size_t length) {
    if (!frameSeen_) return Fail("a scan before the frame header");
    if (length < 1) return Fail("scan header cut short");
    const int count = p[0];
    // Together with the test for duplicates below, an equal count means that the scan names each
    // component of the frame exactly once.
    if (count != componentCount_)
        return Fail("a scan that does not hold every component (only one interleaved scan is read)");
    if (length != 4 + 2 * static_cast<std::size_t>(count)) return Fail("scan header length does not match");
    for (int s = 0; s < count; ++s) {
        const int selector = p[1 + 2 * s];
        // DC table id in the high four bits, AC table id in the low four.
        const int tables = p[2 + 2 * s];
        int frameIndex = -1;
        for (int c = 0; c < componentCount_; ++c)
            if (components_[c].id == selector) frameIndex = c;
        if (frameIndex < 0) return Fail("scan component " + std::to_string(selector) + " not in the frame");
        for (int other = 0; other < s; ++other)
            if (scanComponent_[other] == frameIndex) return Fail("a component twice in the scan");
        const int dc = tables >> 4;
        const int ac = tables & 15;
        if (dc > 3 || ac > 3) return Fail("Huffman table id out of range in the scan");
        // Like libjpeg, tables 0 and 1 default to the typical tables when the file omits them
        // (motion-JPEG frames do).
        if (!dcTables_[dc].defined && dc < 2) dcTables_[dc].BuildStandard(kStandardDc[dc]);
        if (!acTables_[ac].defined && ac < 2) acTables_[ac].BuildStandard(kStandardAc[ac]);
        if (!dcTables_[dc].defined || !acTables_[ac].defined) return Fail("the scan uses an undefined Huffman table");
        // Checked although decoding needs no quantisation, since GetQuantTable, BuildPicture and
        // EncodeCoefficients rely on the table later.
        if (!quantDefined_[components_[frameIndex].quantTable])
            return Fail("a component uses an undefined quantisation table");
        // The scan may order the components differently from the frame. Slot s keeps the frame
        // index, so coefficients land in the frame's plane while tables and predictors follow the
        // scan.
        scanComponent_[s] = frameIndex;
        scanDcTable_[s] = dc;
        scanAcTable_[s] = ac;
    }
    scanCount_ = count;
    return true;  // spectral selection and approximation bytes are not used in baseline
}

bool CJpegCoefCodec::DecodeScan(const uint8_t* begin, const uint8_t* end) {
    const int mcusX = planeWidth_ / (8 * maxH_);
    const int mcusY = planeHeight_ / (8 * maxV_);
    int blocksPerMcu = 0;
    for (int s = 0; s < scanCount_; ++s)
        blocksPerMcu += components_[scanComponent_[s]].h * components_[scanComponent_[s]].v;

    // Every block takes at least two bits (a DC code and an end-of-block code), so data too
    // short for the picture is refused before any plane is allocated.
    const uint64_t blocks = uint64_t(mcusX) * uint64_t(mcusY) * uint64_t(blocksPerMcu);
    // A grey 64 x 64 picture has 64 blocks, so fewer than 16 bytes are refused.
    if (blocks * 2 > uint64_t(end - begin) * 8) return Fail("the data ends before the picture does");

    const std::size_t planeSize = std::size_t(planeWidth_) * std::size_t(planeHeight_);
    // Planes have the same size for all components, subsampled or not. The zeros matter: the
    // decoder below writes just DC and the coefficients that are coded.
    for (int c = 0; c < componentCount_; ++c) planes_[c].assign(planeSize, 0);

    BitReader reader(begin, end);
    // One predictor per scan slot, as DC is coded as the difference from the previous block of the
    // same component.
    std::array<int, kMaxComponents> predictor{};
    int mcusToRestart = restartInterval_;
    for (int r = 0; r < mcusY; ++r) {
        for (int m = 0; m < mcusX; ++m) {
            if (restartInterval_ != 0) {
                // Tested before an MCU, not after it, so no marker is expected behind the last
                // one. With an interval of 4, the first marker is looked for ahead of the fifth
                // MCU.
                if (mcusToRestart == 0) {
                    // The predictors restart at 0 only when the marker was really there; without
                    // it the differences are taken to run on.
                    if (reader.SkipRestartMarker()) predictor = {};
                    mcusToRestart = restartInterval_;
                }
                --mcusToRestart;
            }
            for (int s = 0; s < scanCount_; ++s) {
                const int c = scanComponent_[s];
                const Component& component = components_[c];
                const HuffmanTable& dcTable = dcTables_[scanDcTable_[s]];
                const HuffmanTable& acTable = acTables_[scanAcTable_[s]];
                for (int j = 0; j < component.v; ++j) {
                    for (int k = 0; k < component.h; ++k) {
                        // Blocks sit on a grid of maxH_ x maxV_ slots per MCU. With maxH_ 2 and a
                        // component of h 1, MCU 3 uses column 6, and column 7 stays zero.
                        const std::size_t bx = std::size_t(maxH_) * m + k;
                        const std::size_t by = std::size_t(maxV_) * r + j;
                        // One row of blocks takes planeWidth_ / 8 blocks of 64 coefficients, which
                        // is 8 * planeWidth_.
                        int16_t* block = planes_[c].data() + by * 8 * planeWidth_ + bx * 64;

                        const int category = reader.DecodeSymbol(dcTable);
                        if (category < 0) return Fail("an invalid Huffman code");
                        // Has to come before ReceiveExtend, which trusts the size it is given.
                        if (category > kMaxDcCategory) return Fail("a DC difference beyond baseline range");
                        const int dc = predictor[s] + reader.ReceiveExtend(category);
                        // Differences that are each in range can still add up to a value that is
                        // not.
                        if (dc < -kMaxDcMagnitude || dc > kMaxDcMagnitude)
                            return Fail("a DC value beyond baseline range");
                        predictor[s] = dc;
                        block[0] = static_cast<int16_t>(dc);

                        // z is the position of the next coefficient. The loop ends when position
                        // 63 has been filled or passed by zeros, or at an end-of-block code.
                        for (int z = 1; z < 64;) {
                            reader.Refill();
                            const auto& fast = acTable.coefficients[reader.Peek(kLookupBits)];
                            if (fast.length != 0) {
                                reader.Skip(fast.length);
                                z += fast.run;
                                // Checked after the run and before the write, so a bad run cannot
                                // reach into the next block. From z = 5 a run of 3 stores at 8 and
                                // goes on at 9.
                                if (z > 63) return Fail("a run past coefficient 63");
                                block[z++] = fast.value;
                                continue;
                            }
                            const int symbol = reader.DecodeSymbol(acTable);
                            if (symbol < 0) return Fail("an invalid Huffman code");
                            const int run = symbol >> 4;
                            const int size = symbol & 15;
                            if (size == 0) {
                                // A size of 0 with a run other than 15 ends the block, whatever
                                // the run is.
                                if (run != 15) break;  // end of block
                                z += 16;               // sixteen zeros
                                // 64 is allowed here, since sixteen zeros from position 48 fill
                                // the block exactly and nothing is written.
                                if (z > 64) return Fail("a run past coefficient 63");
                                continue;
                            }
                            z += run;
                            if (z > 63) return Fail("a run past coefficient 63");
                            if (size > kMaxAcCategory) return Fail("an AC value beyond baseline range");
                            block[z++] = static_cast<int16_t>(reader.ReceiveExtend(size));
                        }
                        // Padding zeros can decode as valid codes, so a block is accepted only
                        // once it is known to have used real bits. Testing per block also stops
                        // short data early.
                        if (reader.Overrun()) return Fail("the data ends before the picture does");
                    }
                }
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The picture, rebuilt on request: dequantise, inverse DCT, upsample, YCbCr to BGR.

namespace {

// Rows u (frequency), columns x (sample): c(u) cos((2x + 1) u pi / 16), held to four
// decimals as the reconstruction has always used.
std::array<std::array<float, 8>, 8> MakeIdctMatrix() {
    std::array<std::array<float, 8>, 8> matrix{};
    for (int u = 0; u < 8; ++u) {
        for (int x = 0; x < 8; ++x) {
            // The DC row is scaled by 1 / sqrt 2, as the transform requires; it becomes 0.7071
            // after rounding.
            const double scale = u == 0 ? std::numbers::sqrt2 / 2 : 1.0;
            const double exact = scale * std::cos((2 * x + 1) * u * std::numbers::pi / 16);
            matrix[u][x] = static_cast<float>(std::round(exact * 10000) / 10000);
        }
    }
    return matrix;
}

// Natural-order coefficients in, samples 0..255 out.
void InverseDct(const float* coefficients, uint8_t* samples, int sampleStride) {
    // Built on the first call and shared by later ones.
    static const auto matrix = MakeIdctMatrix();
    // The two-dimensional transform is split in two: this pass turns vertical frequencies into
    // rows, the next one horizontal frequencies into columns. That takes 16 products per sample
    // instead of 64.
    float columns[8][8];  // [y][v]
    for (int v = 0; v < 8; ++v) {
        for (int y = 0; y < 8; ++y) {
            double sum = 0;
            for (int u = 0; u < 8; ++u) sum += double(matrix[u][y]) * coefficients[u * 8 + v];
            columns[y][v] = static_cast<float>(sum);
        }
    }
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int v = 0; v < 8; ++v) sum += double(matrix[v][x]) * columns[y][v];
            // 0.25 is the factor 1/2 of each pass, and 128 undoes the level shift of JPEG samples.
            // The cast cuts towards zero before 128 is added: a lone DC of 80 gives 9.9998, so 9,
            // and the samples are 137.
            const int value = static_cast<int>(static_cast<float>(sum) * 0.25f) + 128;
            samples[y * sampleStride + x] = static_cast<uint8_t>(std::clamp(value, 0, 255));
        }
    }
}

// Clamping comes first because converting a double outside the range of uint8_t is undefined.
// Fractions are dropped: 170.9 becomes 170.
uint8_t ClampTruncate(double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0)); }

}  // namespace

const uint8_t* CJpegCoefCodec::GetPicture() {
    if (!HasPlanes()) return nullptr;
    // Built once and kept until Reset clears the flag, so repeated calls cost nothing.
    if (!pictureBuilt_) BuildPicture();
    return picture_.data();
}

void CJpegCoefCodec::BuildPicture() {
    const int mcusX = planeWidth_ / (8 * maxH_);
    const int mcusY = planeHeight_ / (8 * maxV_);
    std::array<std::vector<uint8_t>, kMaxComponents> samples;
    std::array<int, kMaxComponents> sampleStride{};
    for (int c = 0; c < componentCount_; ++c) {
        const Component& component = components_[c];
        const auto& quant = quantTables_[component.quantTable];
        // The samples of a component are packed without the empty slots of the plane, so a
        // subsampled one gets a smaller image of its own.
        const int blocksX = mcusX * component.h;
        const int blocksY = mcusY * component.v;
        sampleStride[c] = blocksX * 8;
        samples[c].assign(std::size_t(blocksX) * 8 * blocksY * 8, 0);
        for (int cby = 0; cby < blocksY; ++cby) {
            for (int cbx = 0; cbx < blocksX; ++cbx) {
                // Turns a packed block column back into its slot in the plane, the inverse of the
                // layout in DecodeScan: with maxH_ 2 and h 1, column 3 is slot 6.
                const std::size_t bx = std::size_t(maxH_) * (cbx / component.h) + cbx % component.h;
                const std::size_t by = std::size_t(maxV_) * (cby / component.v) + cby % component.v;
                const int16_t* block = planes_[c].data() + by * 8 * planeWidth_ + bx * 64;
                float natural[64];
                // Dequantises and reorders in one step; coefficient and quantiser share index z,
                // and only the target is in row order.
                for (int z = 0; z < 64; ++z) natural[kZigzagToNatural[z]] = float(block[z]) * float(quant[z]);
                InverseDct(natural, samples[c].data() + std::size_t(cby) * 8 * sampleStride[c] + cbx * 8,
                           sampleStride[c]);
            }
        }
    }

    const int stride = GetPictureStride();
    // Zero fill also settles any padding bytes at the end of a row, which the loop below does not
    // write.
    picture_.assign(std::size_t(stride) * height_, 0);
    for (int y = 0; y < height_; ++y) {
        uint8_t* out = picture_.data() + std::size_t(height_ - 1 - y) * stride;  // bottom-up
        std::array<const uint8_t*, kMaxComponents> rows{};
        for (int c = 0; c < componentCount_; ++c)
            rows[c] = samples[c].data() + std::size_t(y * components_[c].v / maxV_) * sampleStride[c];
        for (int x = 0; x < width_; ++x, out += 3) {
            // Upsampling repeats the nearest sample to the left with no smoothing: at half width,
            // pixels 4 and 5 both read sample 2.
            auto sample = [&](int c) { return double(rows[c][x * components_[c].h / maxH_]); };
            if (componentCount_ == 3) {
                // Chroma is centred on 128. Luma 100 with a red-difference sample of 178 gives red
                // 100 + 1.402 * 50 = 170.1, stored as 170.
                const double luma = sample(0), cb = sample(1) - 128, cr = sample(2) - 128;
                out[0] = ClampTruncate(luma + 1.772 * cb);
                out[1] = ClampTruncate(luma - 0.34414 * cb - 0.71414 * cr);
                out[2] = ClampTruncate(luma + 1.402 * cr);
            } else {
                // A frame without exactly three components is shown as grey from its first one.
                out[0] = out[1] = out[2] = rows[0][x * components_[0].h / maxH_];
            }
        }
    }
    pictureBuilt_ = true;
}

// ---------------------------------------------------------------------------------------
// Writing: the decoded frame again, with the typical Huffman tables and no restart markers.

namespace {

// The inverse of HuffmanTable: indexed by symbol, with codes numbered by the same canonical rule,
// so what it writes is read back by the tables sent in the file.
struct HuffmanEncoder {
    std::array<uint16_t, 256> code{};
    std::array<uint8_t, 256> size{};  // 0: the table has no code for the symbol

    explicit HuffmanEncoder(const StandardTable& table) {
        int value = 0;
        int index = 0;
        for (int length = 1; length <= 16; ++length) {
            for (int i = 0; i < table.counts[length - 1]; ++i, ++value, ++index) {
                code[table.symbols[index]] = static_cast<uint16_t>(value);
                size[table.symbols[index]] = static_cast<uint8_t>(length);
            }
            // Moves on to the next length: after 00 comes 01, doubled to 010, the first code of 3
            // bits.
            value <<= 1;
        }
    }
};

// Packs bits most significant first and escapes 0xFF. Up to 7 bits wait inside, so Flush must run
// before other bytes are appended to the same vector.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

    void Put(uint32_t value, int count) {
        // The mask lets callers pass negative numbers and have just their low bits written. Old
        // bits stay above bits_ in acc_ and do no harm.
        acc_ = (acc_ << count) | (value & ((1u << count) - 1));
        bits_ += count;
        while (bits_ >= 8) {
            const auto byte = static_cast<uint8_t>(acc_ >> (bits_ - 8));
            out_.push_back(byte);
            // Without the zero byte a reader would take the 0xFF for the start of a marker.
            if (byte == 0xFF) out_.push_back(0x00);  // stuffing
            bits_ -= 8;
        }
    }
    void PutSymbol(const HuffmanEncoder& table, int symbol) { Put(table.code[symbol], table.size[symbol]); }
    // The last partial byte is filled with one bits.
    void Flush() {
        // 8 - bits_ is 1 to 7, and 0x7F holds seven ones. With 3 bits waiting, five ones complete
        // the byte; an exact byte boundary adds nothing.
        if (bits_ > 0) Put(0x7F, 8 - bits_);
    }

private:
    std::vector<uint8_t>& out_;
    uint64_t acc_ = 0;
    int bits_ = 0;
};

void PutBigEndian16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void WriteHuffmanSegment(std::vector<uint8_t>& out) {
    const StandardTable* order[4] = {&kStandardDc[0], &kStandardAc[0], &kStandardDc[1], &kStandardAc[1]};
    // Class in the high four bits and id in the low four, in step with `order`. Ids 0 and 1 must
    // match those that the scan header of EncodeCoefficients selects.
    const uint8_t classIds[4] = {0x00, 0x10, 0x01, 0x11};
    int length = 2;
    // Each table is an id byte, 16 counts and its symbols: 2 + 4 * 17 + 12 + 162 + 12 + 162 = 418.
    for (const auto* table : order) length += 17 + static_cast<int>(table->symbols.size());
    out.insert(out.end(), {0xFF, 0xC4});
    PutBigEndian16(out, length);
    for (int t = 0; t < 4; ++t) {
        out.push_back(classIds[t]);
        out.insert(out.end(), order[t]->counts.begin(), order[t]->counts.end());
        out.insert(out.end(), order[t]->symbols.begin(), order[t]->symbols.end());
    }
}

// One block: the DC difference, then the AC values with zero runs (T.81 F.1.2).
bool EncodeBlock(BitWriter& writer, const int16_t* block, int& predictor, const HuffmanEncoder& dc,
                 const HuffmanEncoder& ac) {
    const int difference = block[0] - predictor;
    // The predictor is left alone on refusal. The difference can be out of range even if both DC
    // values are fine.
    if (difference < -CJpegCoefCodec::kMaxDcMagnitude || difference > CJpegCoefCodec::kMaxDcMagnitude) return false;
    predictor = block[0];
    const int dcCategory = MagnitudeCategory(difference);
    writer.PutSymbol(dc, dcCategory);
    // One is subtracted from a negative value so that its low bits begin with 0, as ReceiveExtend
    // expects: -5 becomes -6, whose low three bits are 010.
    if (dcCategory > 0) writer.Put(static_cast<uint32_t>(difference < 0 ? difference - 1 : difference), dcCategory);

    int run = 0;
    for (int z = 1; z < 64; ++z) {
        const int value = block[z];
        if (value == 0) {
            ++run;
            continue;
        }
        if (value < -CJpegCoefCodec::kMaxAcMagnitude || value > CJpegCoefCodec::kMaxAcMagnitude) return false;
        // Sent only once a nonzero value follows, so zeros at the end of a block cost no such
        // codes. A run of 20 becomes one 0xF0 and then a run of 4.
        for (; run >= 16; run -= 16) writer.PutSymbol(ac, 0xF0);
        const int category = MagnitudeCategory(value);
        writer.PutSymbol(ac, run * 16 + category);
        writer.Put(static_cast<uint32_t>(value < 0 ? value - 1 : value), category);
        run = 0;
    }
    if (run > 0) writer.PutSymbol(ac, 0x00);  // end of block, unless position 63 was coded
    return true;
}

}  // namespace

const uint8_t* CJpegCoefCodec::EncodeCoefficients(int width, int height, std::span<const int16_t> luminance) {
    // Made on the first call and reused; index 0 serves the first component, index 1 the others.
    static const HuffmanEncoder dcEncoders[2] = {HuffmanEncoder(kStandardDc[0]), HuffmanEncoder(kStandardDc[1])};
    static const HuffmanEncoder acEncoders[2] = {HuffmanEncoder(kStandardAc[0]), HuffmanEncoder(kStandardAc[1])};

    output_.clear();
    error_.clear();
    // The planes have the layout of the decoded frame, so another size cannot be written. A
    // luminance span that is too short would be read past its end, while surplus values are
    // ignored.
    const char* refusal = nullptr;
    if (!HasPlanes())
        refusal = "no decoded picture to write";
    else if (width != width_ || height != height_)
        refusal = "the size differs from the decoded picture";
    else if (luminance.size() < planes_[0].size())
        refusal = "the luminance plane is too small";
    if (refusal != nullptr) {
        Fail(refusal);
        return nullptr;
    }

    std::vector<uint8_t>& out = output_;
    out.insert(out.end(), {0xFF, 0xD8});
    // Every table the components use, under its own id.
    for (int id = 0; id < 4; ++id) {
        bool used = false;
        for (int c = 0; c < componentCount_; ++c) used = used || components_[c].quantTable == id;
        if (!used) continue;
        // Length 0x43 is 67: the two length bytes, the id and the 64 values.
        out.insert(out.end(), {0xFF, 0xDB, 0x00, 0x43, static_cast<uint8_t>(id)});
        out.insert(out.end(), quantTables_[id].begin(), quantTables_[id].end());
    }
    WriteHuffmanSegment(out);
    out.insert(out.end(), {0xFF, 0xC0});
    // Two length bytes, six for precision, height, width and count, and three per component: 17
    // for three.
    PutBigEndian16(out, 8 + 3 * componentCount_);
    out.push_back(8);
    PutBigEndian16(out, height_);
    PutBigEndian16(out, width_);
    out.push_back(static_cast<uint8_t>(componentCount_));
    for (int c = 0; c < componentCount_; ++c) {
        out.push_back(static_cast<uint8_t>(components_[c].id));
        // For a single component these are the 1 x 1 that ReadFrameHeader set, which may differ
        // from the source file.
        out.push_back(static_cast<uint8_t>(components_[c].h << 4 | components_[c].v));
        out.push_back(static_cast<uint8_t>(components_[c].quantTable));
    }
    out.insert(out.end(), {0xFF, 0xDA});
    // 12 for three components: length, count, two bytes each, and the three closing bytes.
    PutBigEndian16(out, 6 + 2 * componentCount_);
    out.push_back(static_cast<uint8_t>(componentCount_));
    for (int c = 0; c < componentCount_; ++c) {
        // Written in frame order, whatever order the source scan had; the block loop below follows
        // the same order.
        out.push_back(static_cast<uint8_t>(components_[c].id));
        out.push_back(c == 0 ? 0x00 : 0x11);  // luminance tables, then chrominance tables
    }
    // Coefficients 0 to 63 with no successive approximation, the fixed values of a baseline scan.
    out.insert(out.end(), {0x00, 0x3F, 0x00});

    BitWriter writer(out);
    // Not reset anywhere in the loop, since no restart interval is written. Differences are worked
    // out afresh and need not equal those of the source.
    std::array<int, kMaxComponents> predictor{};
    const int mcusX = planeWidth_ / (8 * maxH_);
    const int mcusY = planeHeight_ / (8 * maxV_);
    for (int r = 0; r < mcusY; ++r) {
        for (int m = 0; m < mcusX; ++m) {
            for (int c = 0; c < componentCount_; ++c) {
                const Component& component = components_[c];
                // The other planes come from the last Decode. The caller's values must use the
                // same slots and zig-zag order as GetPlane(0).
                const int16_t* plane = c == 0 ? luminance.data() : planes_[c].data();
                const int table = c == 0 ? 0 : 1;
                for (int j = 0; j < component.v; ++j) {
                    for (int k = 0; k < component.h; ++k) {
                        const std::size_t bx = std::size_t(maxH_) * m + k;
                        const std::size_t by = std::size_t(maxV_) * r + j;
                        const int16_t* block = plane + by * 8 * planeWidth_ + bx * 64;
                        if (!EncodeBlock(writer, block, predictor[c], dcEncoders[table], acEncoders[table])) {
                            // Drops the half-written file, so no partial JPEG remains after a
                            // failure.
                            output_.clear();
                            Fail("a coefficient outside the baseline range");
                            return nullptr;
                        }
                    }
                }
            }
        }
    }
    // Completes the last byte first; otherwise the remaining bits would be missing in front of the
    // end-of-image marker.
    writer.Flush();
    out.insert(out.end(), {0xFF, 0xD9});
    // Points into output_, so it holds until the next call clears that buffer.
    return out.data();
}

}  // namespace media
