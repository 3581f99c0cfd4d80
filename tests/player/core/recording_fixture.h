#pragma once
// Small recordings, still sets and captures built byte by byte for the player's tests.
#include "dvr/media_frame.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <vector>

namespace player_test {

using Bytes = std::vector<std::uint8_t>;

struct FrameSpec {
    int channel = 0;
    int kind = 0;
    std::uint32_t time = 0;  // 45 kHz stamp
    int dataUnits = 1;       // data length / 32
    std::uint8_t flags = 0;  // byte 3 (picture format, motion, sensor)
    std::uint8_t quadEvents = 0;
    std::uint8_t filler = 0x00;  // the five reserved bytes
    // Date and time (bytes 6-13); kind 2 frames are given another to see it replaced.
    int year = 106, month = 10, day = 20, hour = 9, minute = 30, second = 0;
    std::uint8_t payloadByte = 0;  // 0: the frame's index in its file fills the data
};

// One record: header and data (kind 3 and other audio kinds: 2048 bytes of data).
Bytes Record(const FrameSpec& spec, std::uint8_t fillByte = 0);
// Audio record with 2048 A-law bytes of `code`; `declaredUnits` goes into bytes 4-5.
Bytes AudioRecord(int channel, std::uint8_t code, int kind = 3, int declaredUnits = 64);

// Four cameras in turn at 30 pictures a second each (375 units apart), a key frame of each
// every second, and a sound block after every 23 frames up to `blocks` of them; the data of
// frame i is i % 250 + 1. Ten minutes are 72,000 frames.
Bytes AllChannelsRecording(int frames, int blocks);

Bytes Concat(std::initializer_list<Bytes> parts);
void Append(Bytes& to, const Bytes& part);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
// A recording written through the client's recording writer.
void WriteRecording(const std::filesystem::path& path, const std::vector<Bytes>& records);

// A small real baseline JPEG of a colour, made by libjpeg.
Bytes MakeJpeg(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace player_test
