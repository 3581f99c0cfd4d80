#pragma once
// libjpeg as the reference the coefficient codec is checked against: it makes the test
// pictures, reads their coefficients (jpeg_read_coefficients) and decodes them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace media {
class CJpegCoefCodec;
}

namespace still_test {

// Zig-zag position -> natural (row-major) index, written out as T.81 Figure A.6 lists it.
extern const int kZigzag[64];

enum class Sampling { k420, k422, k440, k444, k411, kGrey };
const char* SamplingName(Sampling sampling);

struct EncodeOptions {
    int quality = 50;
    Sampling sampling = Sampling::k420;
    int restartInterval = 0;  // in MCUs
    bool optimizeHuffman = false;
    bool progressive = false;
};

// A deterministic RGB picture (rows top first) with edges, gradients and noise, so that
// its blocks have plenty of non-zero coefficients.
std::vector<uint8_t> MakeTestPicture(int width, int height, unsigned seed = 1);

// libjpeg's encoding of an RGB picture; empty on failure.
std::vector<uint8_t> EncodeWithLibjpeg(const std::vector<uint8_t>& rgb, int width, int height,
                                       const EncodeOptions& options = {});

struct ComponentCoefficients {
    int id = 0, h = 1, v = 1;
    int blocksWide = 0, blocksHigh = 0;  // the whole coefficient array, MCU padding included
    std::vector<int16_t> natural;        // blocksHigh x blocksWide blocks of 64, natural order
    int quant[64] = {};                  // natural order
    const int16_t* Block(int x, int y) const {
        return natural.data() + (static_cast<std::size_t>(y) * blocksWide + x) * 64;
    }
};

struct LibjpegCoefficients {
    bool ok = false;
    int width = 0, height = 0, maxH = 1, maxV = 1;
    std::vector<ComponentCoefficients> components;
};
LibjpegCoefficients ReadCoefficientsWithLibjpeg(const uint8_t* data, std::size_t length);
inline LibjpegCoefficients ReadCoefficientsWithLibjpeg(const std::vector<uint8_t>& jpeg) {
    return ReadCoefficientsWithLibjpeg(jpeg.data(), jpeg.size());
}

// Only jpeg_read_coefficients, nothing copied: the anchor of the reading benchmark.
bool ReadCoefficientsOnlyWithLibjpeg(const std::vector<uint8_t>& jpeg);

struct DecodedPicture {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes per pixel, rows top first
};
// Plain upsampling (sample repetition), so that the result compares with the codec's own.
DecodedPicture DecodeWithLibjpeg(const std::vector<uint8_t>& jpeg);

// Empty when every coefficient of every component matches, else where the first one differs.
std::string CompareWithOracle(const media::CJpegCoefCodec& codec, const LibjpegCoefficients& oracle);

// Peak signal-to-noise ratio in dB of two pictures of equal size.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace still_test
