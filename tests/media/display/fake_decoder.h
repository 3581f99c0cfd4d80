#pragma once
// A stand-in for the video decoder behind the six entry points, for the display tests: it
// keeps the real decoder's states, sizes and output buffers, and "decodes" frames made by
// the helpers below, which carry a ready YUY2 picture or a status to return.
#include <cstdint>
#include <vector>

namespace fake_decoder {

// What the decoder was asked, for the tests to check.
struct Record {
    int state = 0;  // 0 uninitialised, 1 initialised, 2 opened, 3 decoding
    int format = -1;
    int channels = 0;
    int openWidth = 0;
    int openHeight = 0;
    int codedWidth = 0;
    int codedHeight = 0;
    int deinterlace = 0;
    int initCalls = 0;
    int openCalls = 0;
    int closeCalls = 0;
    int exitCalls = 0;
    std::vector<int> decodedChannels;  // channel of every decode call
};

Record& State();
// Frees the buffers and starts again in state 0 with nothing recorded.
void Reset();

// A frame whose picture is `yuy2` (2 x coded width bytes per line, top line first); copied
// into the channel's output picture, up to its size.
std::vector<std::uint8_t> PictureFrame(const std::vector<std::uint8_t>& yuy2);
// A frame the decoder answers with `status` without touching any picture.
std::vector<std::uint8_t> StatusFrame(int status);

// The coded height the decoder opens for an interlaced picture of `height` lines.
int CodedHeight(int height);

}  // namespace fake_decoder
