#pragma once
// The simulated cameras' pictures: an MPEG-2 video elementary stream cut into the frames
// the DVR sends, one coded picture each.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dvrsim {

// One coded picture as a media frame carries it: the sequence header (with its extensions)
// in front of every I picture, so that a reader may start at any key frame, and zero bytes
// after the picture up to a whole number of 32-byte units (MPEG-2 allows zero stuffing
// before a start code, so the padding decodes away).
struct ClipPicture {
    std::uint8_t kind = 0;  // the frame kind: 0 I picture, 1 P, 2 B
    std::vector<std::uint8_t> data;
};

struct VideoClip {
    int width = 0;
    int height = 0;
    double picturesPerSecond = 0;
    std::vector<ClipPicture> pictures;  // in coded order, the first an I picture
};

// Cuts a stream at its picture start codes; a group-of-pictures or sequence header goes with
// the picture after it, a sequence end code is dropped. The stream must begin with a sequence
// header and its first picture must be an I picture, so that the clip can be played in a loop
// when its GOPs are closed. nullopt, with the reason in `error`, for anything else.
std::optional<VideoClip> CutVideoClip(std::span<const std::uint8_t> stream, std::string& error);

}  // namespace dvrsim
