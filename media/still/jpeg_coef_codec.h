#pragma once
// Our own baseline JPEG codec that stops at the quantised DCT coefficients.
//
// Decode() parses a baseline JPEG held in memory and Huffman-decodes every block into one
// coefficient plane per component; EncodeCoefficients() writes a new baseline JPEG from a
// (changed) luminance plane and the stored chroma planes, with no re-quantisation, so a
// change made to the coefficients survives exactly. The watermark is its only user.
//
// Plane layout (the watermark depends on it): a plane covers the picture padded to whole
// MCUs, GetPlaneWidth() x GetPlaneHeight() values. Block (bx, by) occupies the 64 values
// from by * 8 * planeWidth + bx * 64, so blocks lie in raster order, 64 consecutive values
// each, in zig-zag order (index 0 the absolute DC value), quantised as in the bit stream.
// Block column k, row j of a component in MCU (m, r) sits at bx = Hmax * m + k,
// by = Vmax * r + j; with 2 x 2 luminance and 1 x 1 chroma a chroma block therefore sits at
// the position of its MCU's top-left luminance block, and the other positions stay 0.
//
// Every count, index and length read from the file is checked; a file the codec cannot
// take fails Decode() with a reason in GetError(), never reading outside the given bytes.
// All state lives in the object: codecs on different threads do not interfere.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace media {

class CJpegCoefCodec {
public:
    static constexpr int kMaxComponents = 3;
    // Larger pictures are refused: nothing the programs capture or show comes near this,
    // and it keeps a hostile header from asking for gigabytes.
    static constexpr int kMaxDimension = 8192;
    // Baseline limits of a quantised coefficient (8-bit samples): AC magnitudes fit in 10
    // bits, DC values and DC differences in 11.
    static constexpr int kMaxAcMagnitude = 1023;
    static constexpr int kMaxDcMagnitude = 2047;

    struct Component {
        int id = 0;
        int h = 1;           // horizontal sampling factor, 1..4
        int v = 1;           // vertical sampling factor, 1..4
        int quantTable = 0;  // 0..3
    };

    CJpegCoefCodec();
    virtual ~CJpegCoefCodec();
    CJpegCoefCodec(const CJpegCoefCodec&) = delete;
    CJpegCoefCodec& operator=(const CJpegCoefCodec&) = delete;

    // Parses and decodes a whole baseline JPEG. Replaces the previous planes. Bytes after
    // the scan (the end-of-image marker, a capture trailer) are not looked at. On failure
    // the codec has no planes and keeps the size of the frame header if one was read.
    bool Decode(const uint8_t* data, std::size_t length);
    // Why the last Decode() or EncodeCoefficients() failed; empty after a success.
    const std::string& GetError() const { return error_; }
    bool HasPlanes() const { return !planes_[0].empty(); }

    // The frame's own size (0 before any frame header was read).
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    // The size the planes cover: the picture padded to whole MCUs.
    int GetPlaneWidth() const { return planeWidth_; }
    int GetPlaneHeight() const { return planeHeight_; }

    int GetComponentCount() const { return componentCount_; }
    const Component& GetComponent(int index) const { return components_.at(index); }
    int GetMaxH() const { return maxH_; }
    int GetMaxV() const { return maxV_; }
    int GetRestartInterval() const { return restartInterval_; }

    // Coefficient planes by frame component (null when the picture has no such component
    // or nothing is decoded). Luminance is component 0, Cb 1 and Cr 2.
    int16_t* GetPlane(int component);
    const int16_t* GetPlane(int component) const;
    int16_t* GetLuminancePlane() { return GetPlane(0); }
    int16_t* GetCbPlane() { return GetPlane(1); }
    int16_t* GetCrPlane() { return GetPlane(2); }
    std::size_t GetPlaneSize() const { return planes_[0].size(); }

    // A quantisation table in zig-zag order, null when the file did not define it.
    const std::array<uint8_t, 64>* GetQuantTable(int id) const;

    // Writes a new baseline JPEG of the decoded frame whose luminance coefficients come
    // from `luminance` (a plane of GetPlaneSize() values laid out as above) and whose other
    // components are the decoded planes. `width` and `height` must be the decoded size.
    // Returns the codec-owned bytes (valid until the next call or destruction), or null
    // when nothing is decoded or a value cannot be coded in baseline JPEG.
    const uint8_t* EncodeCoefficients(int width, int height, std::span<const int16_t> luminance);
    int GetEncodedLength() const { return static_cast<int>(output_.size()); }

    // The picture rebuilt from the coefficients: the frame's own size, 3 bytes per pixel in
    // blue, green, red order, rows bottom-up and padded to a multiple of 4 bytes. Built on
    // first request after a Decode(); null when nothing is decoded.
    const uint8_t* GetPicture();
    int GetPictureStride() const { return (width_ * 3 + 3) / 4 * 4; }

private:
    struct HuffmanTable;
    class BitReader;

    bool Fail(std::string reason);
    void Reset();
    bool ParseSegments(const uint8_t* data, std::size_t length);
    bool ReadHuffmanTables(const uint8_t* segment, std::size_t length);
    bool ReadQuantTables(const uint8_t* segment, std::size_t length);
    bool ReadFrameHeader(const uint8_t* segment, std::size_t length);
    bool ReadRestartInterval(const uint8_t* segment, std::size_t length);
    bool ReadScanHeader(const uint8_t* segment, std::size_t length);
    bool DecodeScan(const uint8_t* begin, const uint8_t* end);
    void BuildPicture();

    std::string error_;

    // Tables by id, as the file defines them.
    std::array<std::array<uint8_t, 64>, 4> quantTables_{};
    std::array<bool, 4> quantDefined_{};
    std::vector<HuffmanTable> dcTables_;  // 4 slots
    std::vector<HuffmanTable> acTables_;  // 4 slots
    int restartInterval_ = 0;

    // Frame.
    bool frameSeen_ = false;
    int width_ = 0;
    int height_ = 0;
    int planeWidth_ = 0;
    int planeHeight_ = 0;
    int componentCount_ = 0;
    std::array<Component, kMaxComponents> components_{};
    int maxH_ = 1;
    int maxV_ = 1;

    // Scan: per scan position the frame component it codes and its table ids.
    int scanCount_ = 0;
    std::array<int, kMaxComponents> scanComponent_{};
    std::array<int, kMaxComponents> scanDcTable_{};
    std::array<int, kMaxComponents> scanAcTable_{};

    std::array<std::vector<int16_t>, kMaxComponents> planes_;
    std::vector<uint8_t> picture_;
    bool pictureBuilt_ = false;

    std::vector<uint8_t> output_;
};

}  // namespace media
