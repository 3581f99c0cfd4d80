// How fast the packet reader gets through a large synthetic DVR stream, as a ratio to
// memcpy of the same bytes measured in the same run. Reads come in the sizes a socket
// hands over; every payload reaches a handler that touches it.
#include "dvr/packet_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// About `bytes` of stream: video frames of 2-60 KiB in 32-byte units, an audio frame now and
// then, and a few bytes of garbage between some packets.
std::vector<std::uint8_t> MakeStream(std::size_t bytes) {
    std::mt19937 random(204);
    std::vector<std::uint8_t> stream;
    stream.reserve(bytes + 70000);
    std::vector<std::uint8_t> payload;
    while (stream.size() < bytes) {
        const bool audio = random() % 8 == 0;
        const std::uint16_t units = audio ? 0 : static_cast<std::uint16_t>(64 + random() % 1856);
        payload.assign(dvr::kMediaFrameHeaderSize + (audio ? dvr::kAudioSamplesPerFrame : units * 32u), 0);
        for (std::size_t i = dvr::kMediaFrameHeaderSize; i < payload.size(); ++i) {
            payload[i] = static_cast<std::uint8_t>(random());
        }
        dvr::MediaFrameHeader header;
        header.channel = static_cast<std::uint8_t>(random() % 4);
        header.kind = audio ? dvr::kAudioFrameKind : static_cast<std::uint8_t>(random() % 3);
        header.dataUnits = units;
        const auto headerBytes = dvr::SerializeMediaFrameHeader(header);
        std::copy(headerBytes.begin(), headerBytes.end(), payload.begin());
        dvr::AppendStreamPacket(stream, 7, 2, payload);
        if (random() % 16 == 0) {
            stream.insert(stream.end(), {0x00, 0xFB, 0xFB, 0x11});
        }
    }
    return stream;
}

template <typename Body>
double BestSeconds(int rounds, Body body) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        body();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main() {
    const std::vector<std::uint8_t> stream = MakeStream(128u << 20);
    std::vector<std::uint8_t> copy(stream.size());
    const double mib = static_cast<double>(stream.size()) / (1 << 20);
    constexpr int kRounds = 5;

    const double copySeconds = BestSeconds(kRounds, [&] {
        std::memcpy(copy.data(), stream.data(), stream.size());
        asm volatile("" : : "r"(copy.data()) : "memory");
    });
    std::printf("stream: %.0f MiB; memcpy: %.0f MiB/s\n", mib, mib / copySeconds);

    for (std::size_t readSize : {std::size_t{1460}, std::size_t{4096}, std::size_t{65536}}) {
        std::uint64_t packets = 0;
        std::uint64_t checksum = 0;
        dvr::StreamPacketReader reader([&](const dvr::StreamPacket& p) {
            ++packets;
            checksum += p.payload[0] + p.payload[p.payload.size() - 1];
            return dvr::ReaderAction::Continue;
        });
        const double seconds = BestSeconds(kRounds, [&] {
            reader.Reset();
            for (std::size_t at = 0; at < stream.size(); at += readSize) {
                reader.Feed(std::span(stream).subspan(at, std::min(readSize, stream.size() - at)));
            }
        });
        std::printf("reads of %6zu bytes: %7.0f MiB/s, %.2f x the time of memcpy (%llu packets, %llu)\n", readSize,
                    mib / seconds, seconds / copySeconds, static_cast<unsigned long long>(packets / kRounds),
                    static_cast<unsigned long long>(checksum % 1000));
    }
    return 0;
}
