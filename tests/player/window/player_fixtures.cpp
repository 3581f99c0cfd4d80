/*
 * Makes the files the player tests open. Pictures are turned into JPEG bytes, which go into a
 * capture or a still set with one time record per channel in the mask. Recordings take the
 * pictures of cut clips one after another, give each a frame header with date and time stamp, and
 * append both through RecordingFile, with audio blocks in between when asked for. Failures to
 * encode, cut, append or close throw, so a test stops at its setup.
 */
#include "tests/player/window/player_fixtures.h"

#include "dvr/media_frame.h"
#include "dvr/recording_file.h"
#include "tools/dvr-sim/video_clip.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>

#include <fstream>
#include <span>
#include <stdexcept>
#include <string>

#ifndef KTR_TEST_CLIP
#error "KTR_TEST_CLIP names the MPEG-2 clip the recordings are cut from"
#endif

namespace player_test {

QImage Textured(int width, int height, const QColor& colour) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The grain runs from 0 to 95: at x 1, y 2 it is (33 ^ 2) % 96 = 35. Added to half of
            // a colour value it stays at or below 127 + 95 = 222, so no detail is lost to the cap
            // of 255.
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
    // Bit n stands for channel n: a mask of 5 gives records for channels 0 and 2, dated the 20th
    // and the 22nd.
    for (int n = 0; n < 4; ++n)
        if (mask >> n & 1)
            trailer.records.push_back(TimeRecord(n, 20 + n));
    if (media::SaveCaptureFile(path, JpegBytes(picture), trailer) != media::CaptureSaveResult::Saved)
        throw std::runtime_error("cannot write capture");
}

void WriteStillSet(const std::filesystem::path& path, std::uint8_t mask, const std::vector<QImage>& pictures) {
    // The file starts with a 0 byte and the mask as passed in; the record and JPEG of each channel
    // follow in turn.
    std::vector<std::uint8_t> file = {0, mask};
    // Counts pictures while n counts channels: with mask 10 and two pictures, channel 1 takes
    // picture 0 and channel 3 takes picture 1. It moves on only after the time record has used it
    // as its seconds.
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

namespace {

std::filesystem::path ContentFile(const std::string& name) {
    return std::filesystem::path(KTR_TEST_CLIP).parent_path() / name;
}

// One minute before midnight, so a recording of more than a minute runs into the next day.
const QDateTime kRecordingStart(QDate(2006, 11, 19), QTime(23, 59, 0));

// A file of the simulator's content; empty when it is missing.
std::vector<std::uint8_t> ReadContent(const std::string& name) {
    QFile file(QString::fromStdString(ContentFile(name).string()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

dvrsim::VideoClip LoadClip(const std::string& name) {
    const std::vector<std::uint8_t> stream = ReadContent(name);
    if (stream.empty())
        throw std::runtime_error("the simulator's " + name + " is missing");
    std::string error;
    auto clip = dvrsim::CutVideoClip(stream, error);
    if (!clip || clip->pictures.empty())
        throw std::runtime_error("cannot cut " + name + ": " + error);
    return std::move(*clip);
}

void Append(dvr::RecordingFile& recording, const dvr::MediaFrameHeader& header, std::span<const std::uint8_t> data) {
    const auto head = dvr::SerializeMediaFrameHeader(header);
    // Header and data are joined first, so that one Append call writes them together.
    std::vector<std::uint8_t> payload(head.begin(), head.end());
    payload.insert(payload.end(), data.begin(), data.end());
    if (recording.Append(payload) != dvr::RecordWriteResult::Written)
        throw std::runtime_error("cannot append a record");
}

}  // namespace

void WriteRecording(const std::filesystem::path& path, const RecordingSpec& spec) {
    std::vector<dvrsim::VideoClip> clips;
    if (spec.quad) {
        clips.push_back(LoadClip(std::filesystem::path(KTR_TEST_CLIP).filename().string()));
    } else {
        for (int camera = 0; camera < 4; ++camera)
            clips.push_back(LoadClip("cam" + std::to_string(camera) + "-352x240.m2v"));
    }
    const std::vector<std::uint8_t> speech = spec.audioEvery > 0 ? ReadContent("speech.al") : std::vector<std::uint8_t>{};
    std::size_t spoken = 0;
    dvr::RecordingFile recording;
    if (!recording.Create(path))
        throw std::runtime_error("cannot create recording");
    const int streams = static_cast<int>(clips.size());
    for (int i = 0; i < spec.frames; ++i) {
        // The cameras take turns, each at its own rate, like the DVR's stream.
        const int camera = i % streams;
        const dvrsim::VideoClip& clip = clips[static_cast<std::size_t>(camera)];
        // With four cameras, frame 9 is picture 2 of camera 1. The remainder starts a clip again
        // when it runs out.
        const dvrsim::ClipPicture& picture = clip.pictures[static_cast<std::size_t>(i / streams) % clip.pictures.size()];
        // Time in units of 1/45000 s. Frame 31 of a quad recording at 30 a second is at 46500
        // units, so its clock shows 23:59:01 and the fraction is kept only in the stamp. The
        // 64-bit product is needed, as i * 45000 passes the range of a 32-bit int from frame 47722
        // on.
        const std::int64_t units = std::int64_t{i} * 45000 / (spec.picturesPerSecond * streams);
        const QDateTime at = kRecordingStart.addSecs(units / 45000);
        dvr::MediaFrameHeader header;
        header.channel = spec.quad ? dvr::kQuadChannel : static_cast<std::uint8_t>(camera);
        header.kind = picture.kind;
        header.flags = 1 << 1;  // 352 x 240
        header.dataUnits = static_cast<std::uint16_t>(picture.data.size() / dvr::kFrameDataUnit);
        header.yearSince1900 = static_cast<std::uint8_t>(at.date().year() - 1900);
        header.monthSince0 = static_cast<std::uint8_t>(at.date().month() - 1);
        header.day = static_cast<std::uint8_t>(at.date().day());
        header.hour = static_cast<std::uint8_t>(at.time().hour());
        header.minute = static_cast<std::uint8_t>(at.time().minute());
        header.second = static_cast<std::uint8_t>(at.time().second());
        const auto stamp = static_cast<std::uint32_t>(units);
        // The stamp is split into two halves: 90000 units give 1 and 24464.
        header.timeStampHigh = static_cast<std::uint16_t>(stamp >> 16);
        header.timeStampLow = static_cast<std::uint16_t>(stamp & 0xFFFF);
        Append(recording, header, picture.data);
        // Testing audioEvery first keeps the remainder from dividing by 0. With 8, blocks follow
        // frames 7, 15 and so on.
        if (spec.audioEvery > 0 && (i + 1) % spec.audioEvery == 0) {
            // The copy keeps the video frame's date and stamp, so the sound belongs to the same
            // moment.
            dvr::MediaFrameHeader audio = header;
            audio.channel = 0;
            audio.kind = dvr::kAudioFrameKind;
            audio.dataUnits = static_cast<std::uint16_t>(dvr::kAudioSamplesPerFrame / dvr::kFrameDataUnit);
            std::vector<std::uint8_t> block(dvr::kAudioSamplesPerFrame);
            // The count in spoken is kept across blocks, so the speech goes on where the last
            // block ended and starts over at its end.
            for (std::uint8_t& sample : block)
                sample = speech.empty() ? 0xD5 : speech[spoken++ % speech.size()];  // 0xD5: A-law silence
            Append(recording, audio, block);
        }
    }
    if (!recording.Close())
        throw std::runtime_error("cannot close recording");
}

void WriteQuadRecording(const std::filesystem::path& path, int frames, int audioEvery) {
    WriteRecording(path, {.quad = true, .frames = frames, .audioEvery = audioEvery});
}

}  // namespace player_test
