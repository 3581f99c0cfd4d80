#include "tests/player/window/player_fixtures.h"

#include "dvr/media_frame.h"
#include "dvr/recording_file.h"
#include "tools/dvr-sim/video_clip.h"

#include <QBuffer>
#include <QFile>

#include <fstream>
#include <stdexcept>

#ifndef KTR_TEST_CLIP
#error "KTR_TEST_CLIP names the MPEG-2 clip the recordings are cut from"
#endif

namespace player_test {

QImage Textured(int width, int height, const QColor& colour) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int grain = ((x * 7 + y * 13) ^ (x * y)) % 96;
            image.setPixelColor(x, y, QColor(std::min(255, colour.red() / 2 + grain), std::min(255, colour.green() / 2 + grain),
                                             std::min(255, colour.blue() / 2 + grain)));
        }
    return image;
}

std::vector<std::uint8_t> JpegBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 90))
        throw std::runtime_error("cannot encode JPEG");
    return {bytes.begin(), bytes.end()};
}

media::CaptureTimeRecord TimeRecord(int channel, int day, int second) {
    media::CaptureTimeRecord record;
    record.channel = static_cast<std::uint8_t>(channel);
    record.year = 2006;
    record.month = 11;
    record.day = static_cast<std::uint8_t>(day);
    record.hour = 12;
    record.minute = 34;
    record.second = static_cast<std::uint8_t>(second);
    return record;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteCapture(const std::filesystem::path& path, const QImage& picture, std::uint8_t mask) {
    media::CaptureTrailer trailer;
    trailer.channelMask = mask;
    for (int n = 0; n < 4; ++n)
        if (mask >> n & 1)
            trailer.records.push_back(TimeRecord(n, 20 + n));
    if (media::SaveCaptureFile(path, JpegBytes(picture), trailer) != media::CaptureSaveResult::Saved)
        throw std::runtime_error("cannot write capture");
}

void WriteStillSet(const std::filesystem::path& path, std::uint8_t mask, const std::vector<QImage>& pictures) {
    std::vector<std::uint8_t> file = {0, mask};
    std::size_t k = 0;
    for (int n = 0; n < 4 && k < pictures.size(); ++n) {
        if (!(mask >> n & 1))
            continue;
        const auto record = media::SerializeCaptureTimeRecord(TimeRecord(n, 20 + n, static_cast<int>(k)));
        file.insert(file.end(), record.begin(), record.end());
        const auto jpeg = JpegBytes(pictures[k++]);
        file.insert(file.end(), jpeg.begin(), jpeg.end());
    }
    WriteBytes(path, file);
}

void WriteQuadRecording(const std::filesystem::path& path, int frames, int audioEvery) {
    QFile clipFile(QStringLiteral(KTR_TEST_CLIP));
    if (!clipFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("the simulator's clip is missing");
    const QByteArray stream = clipFile.readAll();
    std::string error;
    const auto clip = dvrsim::CutVideoClip(
        std::span(reinterpret_cast<const std::uint8_t*>(stream.constData()), static_cast<std::size_t>(stream.size())), error);
    if (!clip || clip->pictures.empty())
        throw std::runtime_error("cannot cut the clip: " + error);
    dvr::RecordingFile recording;
    if (!recording.Create(path))
        throw std::runtime_error("cannot create recording");
    for (int i = 0; i < frames; ++i) {
        const dvrsim::ClipPicture& picture = clip->pictures[static_cast<std::size_t>(i) % clip->pictures.size()];
        dvr::MediaFrameHeader header;
        header.channel = dvr::kQuadChannel;
        header.kind = picture.kind;
        header.flags = 1 << 1;  // 352 x 240
        header.dataUnits = static_cast<std::uint16_t>(picture.data.size() / dvr::kFrameDataUnit);
        header.yearSince1900 = 106;
        header.monthSince0 = 10;
        header.day = 19;
        header.hour = 23;
        header.minute = 59;
        header.second = static_cast<std::uint8_t>(i / 30);
        const std::uint32_t stamp = static_cast<std::uint32_t>(i) * 1500;
        header.timeStampHigh = static_cast<std::uint16_t>(stamp >> 16);
        header.timeStampLow = static_cast<std::uint16_t>(stamp & 0xFFFF);
        const auto bytes = dvr::SerializeMediaFrameHeader(header);
        std::vector<std::uint8_t> payload(bytes.begin(), bytes.end());
        payload.insert(payload.end(), picture.data.begin(), picture.data.end());
        if (recording.Append(payload) != dvr::RecordWriteResult::Written)
            throw std::runtime_error("cannot append a frame");
        if (audioEvery > 0 && (i + 1) % audioEvery == 0) {
            dvr::MediaFrameHeader audio = header;
            audio.channel = 0;
            audio.kind = dvr::kAudioFrameKind;
            audio.dataUnits = static_cast<std::uint16_t>(2048 / dvr::kFrameDataUnit);
            const auto audioHeader = dvr::SerializeMediaFrameHeader(audio);
            std::vector<std::uint8_t> block(audioHeader.begin(), audioHeader.end());
            block.resize(block.size() + 2048, 0xD5);  // A-law silence
            if (recording.Append(block) != dvr::RecordWriteResult::Written)
                throw std::runtime_error("cannot append an audio block");
        }
    }
    recording.Close();
}

}  // namespace player_test
