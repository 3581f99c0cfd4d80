/*
 * Computes the chime sample by sample and wraps it in a WAV header, writing every number in
 * little-endian order, as the format requires on any host.
 */
#include "sound.h"

#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <vector>

namespace painter {

namespace {

void Append32(QByteArray& out, std::uint32_t value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void Append16(QByteArray& out, std::uint16_t value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

}  // namespace

QByteArray MakeChime() {
    constexpr int kRate = 8000;
    constexpr double kNote = 0.22;  // seconds per note
    constexpr double kPause = 0.26; // silence before the sound repeats
    const double notes[] = {1046.5, 784.0};  // C6 then G5
    std::vector<std::int16_t> samples;
    for (double frequency : notes) {
        // 0.22 s at 8000 Hz gives 1760 samples per note; with 2080 of silence the sound has 5600
        // samples, or 11200 bytes.
        const int count = static_cast<int>(kNote * kRate);
        for (int i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The 5 ms rise starts each note from zero, which avoids a click.
            const double attack = std::min(1.0, t / 0.005);
            const double envelope = attack * std::exp(-t * 9.0);
            const double tone = std::sin(2 * M_PI * frequency * t) + 0.25 * std::sin(4 * M_PI * frequency * t);
            // The two sines together stay within 1.25, so dividing by it caps samples at 0.45 of
            // full scale and the cast cannot overflow.
            samples.push_back(static_cast<std::int16_t>(std::lround(tone * envelope * 0.45 * 32767 / 1.25)));
        }
    }
    samples.resize(samples.size() + static_cast<std::size_t>(kPause * kRate), 0);

    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * sizeof(std::int16_t));
    QByteArray out;
    out.append("RIFF", 4);
    // Counts everything after this field: 36 header bytes plus the data, here 11236.
    Append32(out, 36 + dataBytes);
    out.append("WAVEfmt ", 8);
    Append32(out, 16);
    Append16(out, 1);  // PCM
    Append16(out, 1);  // mono
    Append32(out, kRate);
    Append32(out, kRate * 2);
    Append16(out, 2);
    Append16(out, 16);
    out.append("data", 4);
    Append32(out, dataBytes);
    for (std::int16_t sample : samples)
        Append16(out, static_cast<std::uint16_t>(sample));
    return out;
}

}  // namespace painter
