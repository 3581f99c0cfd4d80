#pragma once
// What the simulated cameras and microphone deliver: MPEG-2 clips made by the build (one per
// camera and one of the four-quarter picture, for each picture format) and A-law sound.
#include "tools/dvr-sim/config.h"
#include "tools/dvr-sim/video_clip.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace dvrsim {

// A picture size as the frame header's format index names it.
struct PictureFormat {
    int index = 0;  // 0 = 720 x 480, 1 = 352 x 240, 2 = 720 x 576, 3 = 352 x 288
    int width = 720;
    int height = 480;
};

PictureFormat FormatOf(VideoStandard standard, PictureSize size);
// The same standard at the other size.
PictureFormat OtherSize(const PictureFormat& format);
// Header byte 3 bits 1-2 (the size) and 6 (the 576-line standard) for a format index.
std::uint8_t FormatFlags(int index);

// Clip "camera" numbers: 0-3 the cameras, 4 the four-quarter picture.
inline constexpr int kQuadClip = 4;
std::string ClipFileName(int camera, const PictureFormat& format);
inline constexpr const char* kSpeechFileName = "speech.al";

// The folder the build fills, or an empty path when the build made none.
std::filesystem::path BuiltContentDirectory();

// ITU-T G.711 A-law compression of one 16-bit sample.
std::uint8_t LinearToALaw(std::int16_t sample);
inline constexpr std::uint8_t kALawSilence = 0xD5;
// The tone: 500 Hz, so that one 2048-sample frame holds whole periods and repeats seamlessly.
inline constexpr int kToneHz = 500;

class ContentLibrary {
public:
    explicit ContentLibrary(std::filesystem::path directory);

    // A camera's clip (or the quad clip) in a picture format, loaded once and shared; null
    // with the reason in `error` when it is missing or is not a usable clip of that size.
    std::shared_ptr<const VideoClip> Clip(int camera, const PictureFormat& format, std::string& error);

    // A-law samples, a whole number of 2048-sample frames; null with the reason in `error`.
    std::shared_ptr<const std::vector<std::uint8_t>> Sound(SoundKind kind, std::string& error);

    const std::filesystem::path& Directory() const { return directory_; }

private:
    std::filesystem::path directory_;
    std::mutex mutex_;
    std::map<std::pair<int, int>, std::shared_ptr<const VideoClip>> clips_;
    std::map<SoundKind, std::shared_ptr<const std::vector<std::uint8_t>>> sounds_;
};

}  // namespace dvrsim
