/*
 * Supplies pictures and sound to the streams, reading or computing each item on first use and
 * keeping it for later callers. ContentLibrary looks in its map, and on a miss loads and checks
 * the item, then stores it as a shared pointer to const data, so many streams can read one copy
 * without a lock. Failures are not stored, so a later call tries again. The free functions
 * translate between picture sizes, format indexes, header bits and file names, and compress
 * samples to A-law.
 */
#include "tools/dvr-sim/content.h"

#include "dvr/media_frame.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

namespace dvrsim {
namespace {

std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

std::vector<std::uint8_t> Tone() {
    std::vector<std::uint8_t> samples(dvr::kAudioSamplesPerFrame);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // At 8000 samples a second a 500 Hz period takes 16 samples, so 2048 samples hold exactly
        // 128 periods and the last sample leads back into the first.
        const double phase = 2 * std::numbers::pi * kToneHz * static_cast<double>(i) / 8000.0;
        samples[i] = LinearToALaw(static_cast<std::int16_t>(std::lround(8000 * std::sin(phase))));
    }
    return samples;
}

}  // namespace

PictureFormat FormatOf(VideoStandard standard, PictureSize size) {
    const bool pal = standard == VideoStandard::Pal;
    const bool cif = size == PictureSize::Cif;
    // The index is 2 for PAL plus 1 for CIF: PAL at CIF gives 3 with 352 x 288, NTSC at full size
    // gives 0 with 720 x 480. OtherSize and FormatFlags take the index apart by the same rule.
    return PictureFormat{(pal ? 2 : 0) + (cif ? 1 : 0), cif ? 352 : 720, pal ? (cif ? 288 : 576) : (cif ? 240 : 480)};
}

PictureFormat OtherSize(const PictureFormat& format) {
    const VideoStandard standard = format.index >= 2 ? VideoStandard::Pal : VideoStandard::Ntsc;
    return FormatOf(standard, format.index % 2 == 1 ? PictureSize::Full : PictureSize::Cif);
}

std::uint8_t FormatFlags(int index) {
    // The size in bits 1-2, the 576-line standard in bit 6: index = bits 1-2 + 2 x bit 6.
    const int size = index % 2;
    const int pal = index / 2;
    // Index 3 splits into size 1 and standard 1, giving 0x02 | 0x40 = 0x42.
    return static_cast<std::uint8_t>((size << 1) | (pal << 6));
}

std::string ClipFileName(int camera, const PictureFormat& format) {
    const std::string name = camera == kQuadClip ? "quad" : "cam" + std::to_string(camera);
    return name + "-" + std::to_string(format.width) + "x" + std::to_string(format.height) + ".m2v";
}

std::filesystem::path BuiltContentDirectory() {
#ifdef KTR_DVR_SIM_CONTENT_DIR
    return KTR_DVR_SIM_CONTENT_DIR;
#else
    return {};
#endif
}

std::uint8_t LinearToALaw(std::int16_t sample) {
    // 13-bit magnitude; the sign goes to bit 7 (set for positive) before the even bits flip.
    const int value = sample;
    const std::uint8_t sign = value >= 0 ? 0x80 : 0x00;
    // The extra -1 maps -1 to 0 and -32768 to 32767, so both signs give a magnitude of 0 to 4095.
    // The negation is done in int, where -32768 does not overflow.
    const int magnitude = (value >= 0 ? value : -value - 1) >> 3;
    int segment = 0;
    // Finds the segment whose upper bound, 32 doubled per step, lies above the magnitude. Sample
    // 8000 has magnitude 1000, which is at least 512 but below 1024, so the segment is 5.
    while (segment < 7 && magnitude >= (32 << segment)) {
        ++segment;
    }
    // Segments 0 and 1 share the same step size, hence the common shift by 1. For magnitude 1000
    // in segment 5 the mantissa is 31 & 15 = 15, and the final byte is 0xDF ^ 0x55 = 0x8A. Sample
    // 0 comes out as 0xD5, the value of kALawSilence.
    const int mantissa = segment < 2 ? (magnitude >> 1) & 0x0F : (magnitude >> segment) & 0x0F;
    return static_cast<std::uint8_t>((sign | (segment << 4) | mantissa) ^ 0x55);
}

ContentLibrary::ContentLibrary(std::filesystem::path directory) : directory_(std::move(directory)) {}

std::shared_ptr<const VideoClip> ContentLibrary::Clip(int camera, const PictureFormat& format, std::string& error) {
    // Held while the file is read and cut, so two streams asking for the same clip load it once;
    // requests for other clips or sounds wait meanwhile.
    std::lock_guard lock(mutex_);
    const auto key = std::make_pair(camera, format.index);
    if (const auto it = clips_.find(key); it != clips_.end()) {
        return it->second;
    }
    const auto path = directory_ / ClipFileName(camera, format);
    const auto bytes = ReadFile(path);
    if (!bytes) {
        error = "cannot read " + path.string();
        return nullptr;
    }
    std::string why;
    auto clip = CutVideoClip(*bytes, why);
    if (!clip) {
        error = path.string() + ": " + why;
        return nullptr;
    }
    if (clip->width != format.width || clip->height != format.height) {
        error = path.string() + ": pictures of " + std::to_string(clip->width) + " x " + std::to_string(clip->height) +
                ", not " + std::to_string(format.width) + " x " + std::to_string(format.height);
        return nullptr;
    }
    auto shared = std::make_shared<const VideoClip>(std::move(*clip));
    clips_[key] = shared;
    return shared;
}

std::shared_ptr<const std::vector<std::uint8_t>> ContentLibrary::Sound(SoundKind kind, std::string& error) {
    std::lock_guard lock(mutex_);
    if (const auto it = sounds_.find(kind); it != sounds_.end()) {
        return it->second;
    }
    std::vector<std::uint8_t> samples;
    switch (kind) {
        case SoundKind::Tone:
            samples = Tone();
            break;
        case SoundKind::Silence:
            samples.assign(dvr::kAudioSamplesPerFrame, kALawSilence);
            break;
        case SoundKind::Speech: {
            const auto path = directory_ / kSpeechFileName;
            auto bytes = ReadFile(path);
            if (!bytes || bytes->empty()) {
                error = "cannot read " + path.string();
                return nullptr;
            }
            samples = std::move(*bytes);
            // Whole frames, with a moment of silence before the words repeat.
            const std::size_t frame = dvr::kAudioSamplesPerFrame;
            // Adding a full frame before the division always leaves some silence: 5000 samples
            // become 6144, and an exact 4096 also become 6144.
            samples.resize((samples.size() + frame) / frame * frame, kALawSilence);
            break;
        }
    }
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(samples));
    sounds_[kind] = shared;
    return shared;
}

}  // namespace dvrsim
