#pragma once
// Shared pieces of the decoder tests: fixtures made by ffmpeg and mpeg2enc at test time,
// picture comparison, and a decoder object opened for a test.
#include "media/decoder/decoder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace decoder_test {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const fs::path& path);
bool RunCommand(const std::string& command);

// An MPEG-2 elementary stream of `frames` pictures of ffmpeg's moving test pattern.
fs::path MakeFfmpegStream(const fs::path& dir, const std::string& name, int width, int height, int frames,
                          const std::string& encoderOptions);
// The same pattern through mjpegtools' mpeg2enc (interlaced input).
fs::path MakeMpeg2encStream(const fs::path& dir, const std::string& name, int width, int height, int frames,
                            const std::string& encoderOptions);
// ffmpeg's own decode as raw planar 4:2:0.
std::vector<uint8_t> FfmpegDecode(const fs::path& stream);
// The m2v-decode tool's output for a stream.
std::vector<uint8_t> ToolDecode(const fs::path& stream);

struct PlanePsnr {
    double plane[3];
};
// Per-frame PSNR of each plane of two raw 4:2:0 sequences of the same size.
std::vector<PlanePsnr> ComparePictures(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width,
                                       int height);

// A decoder of its own, initialised and opened.
class TestDecoder {
public:
    TestDecoder(int width, int height, int channels = 1, int format = VDEC_FORMAT_YUY2, int progressive = 1);
    ~TestDecoder();
    int Decode(int channel, const std::vector<uint8_t>& buffer);
    media::decoder::Decoder& decoder() { return decoder_; }
    const media::decoder::Decoder& decoder() const { return decoder_; }
    // The picture last handed to the output of a channel (its frame set).
    const media::decoder::FrameSet& Shown(int channel = 0) const;
    uint8_t Sample(int plane, int x, int y, int channel = 0) const;
    unsigned char* Output(int channel = 0) const { return outputs_[channel]; }
    int Width() const { return decoder_.CodedWidth(); }
    int Height() const { return decoder_.CodedHeight(); }

private:
    media::decoder::Decoder decoder_;
    unsigned char* outputs_[VDEC_MAX_CHANNELS] = {};
};

}  // namespace decoder_test
