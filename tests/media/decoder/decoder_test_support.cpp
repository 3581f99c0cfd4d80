#include "tests/media/decoder/decoder_test_support.h"

#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace decoder_test {

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

namespace {

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

std::string Source(int width, int height, int frames) {
    return "-f lavfi -i testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) +
           ":rate=25 -frames:v " + std::to_string(frames);
}

}  // namespace

fs::path MakeFfmpegStream(const fs::path& dir, const std::string& name, int width, int height, int frames,
                          const std::string& encoderOptions) {
    const fs::path out = dir / (name + ".m2v");
    const std::string command = "ffmpeg -nostdin -loglevel error -y " + Source(width, height, frames) +
                                " -c:v mpeg2video " + encoderOptions + " -f mpeg2video " + Quote(out);
    EXPECT_TRUE(RunCommand(command)) << command;
    return out;
}

fs::path MakeMpeg2encStream(const fs::path& dir, const std::string& name, int width, int height, int frames,
                            const std::string& encoderOptions) {
    const fs::path source = dir / (name + ".y4m");
    const fs::path out = dir / (name + ".m2v");
    const std::string make = "ffmpeg -nostdin -loglevel error -y " + Source(width, height, frames) +
                             " -vf setfield=tff -f yuv4mpegpipe " + Quote(source);
    EXPECT_TRUE(RunCommand(make)) << make;
    const std::string encode = "mpeg2enc -v 0 " + encoderOptions + " -o " + Quote(out) + " < " + Quote(source);
    EXPECT_TRUE(RunCommand(encode)) << encode;
    return out;
}

std::vector<uint8_t> FfmpegDecode(const fs::path& stream) {
    const fs::path out = fs::path(stream).replace_extension(".ffmpeg.yuv");
    const std::string command = "ffmpeg -nostdin -loglevel error -y -i " + Quote(stream) +
                                " -f rawvideo -pix_fmt yuv420p " + Quote(out);
    EXPECT_TRUE(RunCommand(command)) << command;
    return ReadFile(out);
}

std::vector<uint8_t> ToolDecode(const fs::path& stream) {
    const fs::path tool = fs::path(std::getenv("KTR_PROGRAM_DIR") ? std::getenv("KTR_PROGRAM_DIR") : ".") / "m2v-decode";
    const fs::path out = fs::path(stream).replace_extension(".ours.yuv");
    const std::string command = Quote(tool) + " " + Quote(stream) + " " + Quote(out);
    EXPECT_TRUE(RunCommand(command)) << command;
    return ReadFile(out);
}

std::vector<PlanePsnr> ComparePictures(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width,
                                       int height) {
    const size_t luma = size_t(width) * height;
    const size_t chroma = size_t((width + 1) / 2) * ((height + 1) / 2);
    const size_t frame = luma + 2 * chroma;
    std::vector<PlanePsnr> result;
    for (size_t f = 0; (f + 1) * frame <= a.size() && (f + 1) * frame <= b.size(); ++f) {
        PlanePsnr psnr{};
        const size_t offsets[3] = {0, luma, luma + chroma};
        const size_t sizes[3] = {luma, chroma, chroma};
        for (int p = 0; p < 3; ++p) {
            double squared = 0;
            for (size_t i = 0; i < sizes[p]; ++i) {
                const double d = double(a[f * frame + offsets[p] + i]) - b[f * frame + offsets[p] + i];
                squared += d * d;
            }
            psnr.plane[p] = squared == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(sizes[p]) / squared);
        }
        result.push_back(psnr);
    }
    return result;
}

TestDecoder::TestDecoder(int width, int height, int channels, int format, int progressive) {
    EXPECT_EQ(decoder_.Init(format, channels), VDEC_OK);
    EXPECT_EQ(decoder_.Open(width, height, progressive, outputs_), VDEC_OK);
}

TestDecoder::~TestDecoder() {
    decoder_.Close();
    decoder_.Exit();
}

int TestDecoder::Decode(int channel, const std::vector<uint8_t>& buffer) {
    return decoder_.DecodeFrame(channel, buffer.data(), static_cast<int>(buffer.size()));
}

const media::decoder::FrameSet& TestDecoder::Shown(int channel) const {
    static const media::decoder::FrameSet none;
    const media::decoder::ChannelState* ch = decoder_.Channel(channel);
    return ch ? ch->shown : none;
}

uint8_t TestDecoder::Sample(int plane, int x, int y, int channel) const {
    const int stride = plane ? Width() / 2 : Width();
    return Shown(channel).plane[plane][size_t(y) * size_t(stride) + size_t(x)];
}

}  // namespace decoder_test
