/*
 * Implements the VideoDecoder functions without decoding anything, so that a test decides what
 * each frame yields. PictureFrame and StatusFrame build frames with a leading tag byte;
 * VideoDecoderDecodeFrame reads the tag and either copies the picture out or returns the status.
 * Calls must come in the order init, open, decode, close, exit, which a state number in the shared
 * record enforces while the record notes the calls for the test.
 */
#include "tests/media/display/fake_decoder.h"

#include "media/decoder/video_decoder.h"

#include <algorithm>
#include <array>

namespace fake_decoder {

namespace {

// Its state is 0 before init, 1 after it, 2 once open and 3 after the first picture; close goes
// back to 1.
Record g_record;
std::array<std::vector<unsigned char>, 16> g_outputs;

constexpr std::uint8_t kPictureTag = 'P';
constexpr std::uint8_t kStatusTag = 'S';

}  // namespace

Record& State() { return g_record; }

// Empties the output buffers too, so pointers handed out by VideoDecoderOpen must not be used
// afterwards.
void Reset() {
    g_record = Record{};
    for (auto& output : g_outputs)
        output = {};
}

std::vector<std::uint8_t> PictureFrame(const std::vector<std::uint8_t>& yuy2) {
    std::vector<std::uint8_t> frame(yuy2.size() + 1);
    frame[0] = kPictureTag;
    std::copy(yuy2.begin(), yuy2.end(), frame.begin() + 1);
    return frame;
}

// The status travels in one byte, so only values from 0 to 255 come back unchanged.
std::vector<std::uint8_t> StatusFrame(int status) {
    return {kStatusTag, static_cast<std::uint8_t>(status)};
}

// Rounds up so that each of the two fields has whole macroblock rows: 240 lines become 256, where
// a progressive picture keeps 240.
int CodedHeight(int height) { return 2 * ((height + 31) / 32) * 16; }

}  // namespace fake_decoder

using fake_decoder::g_outputs;
using fake_decoder::g_record;

int VideoDecoderInit(int format, int channels) {
    // Counted before the state check, so refused calls show up as well.
    ++g_record.initCalls;
    if (g_record.state != 0)
        return VDEC_ERR_STATE;
    g_record.format = format & 0xFF;
    // Only the low byte counts, and the range matches the 16 buffers: 0 becomes 1, and 20 becomes
    // 16.
    g_record.channels = std::clamp(channels & 0xFF, 1, 16);
    g_record.state = 1;
    return VDEC_OK;
}

int VideoDecoderExit() {
    ++g_record.exitCalls;
    if (g_record.state != 1)
        return VDEC_ERR_STATE;
    g_record.state = 0;
    return VDEC_OK;
}

int VideoDecoderOpen(int width, int height, int progressive, unsigned char** out) {
    ++g_record.openCalls;
    if (g_record.state != 1 || width <= 0 || height <= 0)
        return VDEC_ERR_STATE;
    g_record.openWidth = width;
    g_record.openHeight = height;
    g_record.codedWidth = (width + 15) / 16 * 16;
    g_record.codedHeight = progressive ? (height + 15) / 16 * 16 : fake_decoder::CodedHeight(height);
    // Exactly the size the real decoder gives, so that reading past it is caught.
    const std::size_t size = static_cast<std::size_t>(g_record.codedWidth) * g_record.codedHeight * 2;
    for (int c = 0; c < g_record.channels; ++c) {
        auto& output = g_outputs[static_cast<std::size_t>(c)];
        output.assign(size, 0);
        for (std::size_t i = 0; i < size; i += 2) {  // black: 16, 128, 16, 128, ...
            output[i] = 16;
            output[i + 1] = 128;
        }
        // The buffer stays owned here; the caller's pointer holds until close or Reset.
        out[c] = output.data();
    }
    g_record.state = 2;
    return VDEC_OK;
}

int VideoDecoderClose() {
    ++g_record.closeCalls;
    if (g_record.state < 2)
        return VDEC_ERR_STATE;
    for (auto& output : g_outputs)
        output = {};
    g_record.state = 1;
    return VDEC_OK;
}

int VideoDecoderDecodeFrame(int channel, const unsigned char* data, int length) {
    g_record.decodedChannels.push_back(channel);
    if (g_record.state < 2 || channel < 0 || channel >= g_record.channels)
        return VDEC_ERR_STATE;
    if (data == nullptr || length <= 0)
        return VDEC_NO_PICTURE;
    // A status leaves both the output and the state as they were. A lone tag byte without a status
    // falls through to VDEC_NO_PICTURE.
    if (data[0] == fake_decoder::kStatusTag && length >= 2)
        return data[1];
    if (data[0] != fake_decoder::kPictureTag)
        return VDEC_NO_PICTURE;
    auto& output = g_outputs[static_cast<std::size_t>(channel)];
    // Limited by both sizes: a longer picture is cut off, and a shorter one leaves the rest of the
    // buffer as it was.
    const std::size_t count = std::min(output.size(), static_cast<std::size_t>(length - 1));
    std::copy_n(data + 1, count, output.begin());
    g_record.state = 3;
    return VDEC_OK;
}

void VideoDecoderSetDeinterlace(int on) { g_record.deinterlace = on; }
