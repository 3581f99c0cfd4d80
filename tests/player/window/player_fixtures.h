#pragma once
// Files the player opens, made by the tests: recordings cut from the simulator's MPEG-2
// clips, captures with their trailer, still sets, and plain pictures.
#include "media/still/capture_file.h"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace player_test {

// A picture with detail everywhere (the watermark needs coefficients), tinted by `colour`.
QImage Textured(int width, int height, const QColor& colour);
// Baseline JPEG bytes of a picture, without thumbnails.
std::vector<std::uint8_t> JpegBytes(const QImage& image);

media::CaptureTimeRecord TimeRecord(int channel, int day, int second = 0);

// A ".jpg" capture: the picture then the trailer for `mask`.
void WriteCapture(const std::filesystem::path& path, const QImage& picture, std::uint8_t mask);
// A ".xsr" still set: one picture per set bit of `mask`, in channel order.
void WriteStillSet(const std::filesystem::path& path, std::uint8_t mask, const std::vector<QImage>& pictures);
// A recording cut from the simulator's 352 x 240 clips, key frames where the clips have
// them, from 19 November 2006 23:59:00, written through the client's recording writer.
struct RecordingSpec {
    // Quad pictures, or the four cameras' pictures in turn (an all-channels recording).
    bool quad = true;
    int frames = 0;  // video frames in all
    // An audio block (2048 A-law bytes of the simulator's speech) after every that many
    // frames; 0 for none.
    int audioEvery = 0;
    int picturesPerSecond = 30;  // per camera
};
void WriteRecording(const std::filesystem::path& path, const RecordingSpec& spec);
// `frames` quad frames at 30 a second.
void WriteQuadRecording(const std::filesystem::path& path, int frames, int audioEvery = 0);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace player_test
