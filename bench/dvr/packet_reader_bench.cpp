// How fast the packet reader gets through a large synthetic DVR stream, as a ratio of
// processor time to a plain pass that reads every byte of the same stream. Like with like:
// reads come in the sizes a socket hands over, and the reader's handler reads every payload
// byte the same way the plain pass reads every stream byte. Rounds take turns; each line
// gives the median and range of the rounds.
//   bench_packet_reader [rounds, default 7]
#include "bench/rounds.h"
#include "dvr/packet_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

namespace {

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

// The one way both sides read bytes.
[[gnu::noinline]] std::uint64_t SumBytes(std::span<const std::uint8_t> bytes) {
    std::uint64_t sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    return sum;
}

template <typename Body>
double CpuSeconds(Body body) {
    const double start = bench::ProcessCpuSeconds();
    body();
    return bench::ProcessCpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::vector<std::uint8_t> stream = MakeStream(128u << 20);
    const double mib = static_cast<double>(stream.size()) / (1 << 20);
    const std::size_t readSizes[] = {1460, 4096, 65536};

    std::uint64_t checksum = 0;
    std::uint64_t packets = 0;
    dvr::StreamPacketReader reader([&](const dvr::StreamPacket& p) {
        ++packets;
        checksum += SumBytes(p.payload);
        return dvr::ReaderAction::Continue;
    });
    std::vector<double> plainSeconds;
    std::vector<std::vector<double>> readerSeconds(std::size(readSizes)), ratios(std::size(readSizes));
    for (int round = 0; round < rounds; ++round) {
        plainSeconds.push_back(CpuSeconds([&] {
            for (std::size_t at = 0; at < stream.size(); at += 65536)
                checksum += SumBytes(std::span(stream).subspan(at, std::min<std::size_t>(65536, stream.size() - at)));
        }));
        for (std::size_t i = 0; i < std::size(readSizes); ++i) {
            const std::size_t readSize = readSizes[i];
            readerSeconds[i].push_back(CpuSeconds([&] {
                reader.Reset();
                for (std::size_t at = 0; at < stream.size(); at += readSize)
                    reader.Feed(std::span(stream).subspan(at, std::min(readSize, stream.size() - at)));
            }));
            ratios[i].push_back(readerSeconds[i].back() / plainSeconds.back());
        }
    }

    std::printf("%s\n", bench::MachineLine().c_str());
    const bench::Spread plain = bench::SpreadOf(plainSeconds);
    std::printf("stream: %.0f MiB, %llu packets; %d interleaved rounds (median [range])\n", mib,
                static_cast<unsigned long long>(packets / static_cast<std::uint64_t>(rounds)), rounds);
    std::printf("plain pass reading every byte:     %6.0f MiB/s [%.0f-%.0f]\n", mib / plain.median, mib / plain.high,
                mib / plain.low);
    for (std::size_t i = 0; i < std::size(readSizes); ++i) {
        const bench::Spread seconds = bench::SpreadOf(readerSeconds[i]);
        std::printf("reader, reads of %6zu bytes:       %6.0f MiB/s [%.0f-%.0f], time / plain pass: %s\n",
                    readSizes[i], mib / seconds.median, mib / seconds.high, mib / seconds.low,
                    bench::Format(bench::SpreadOf(ratios[i])).c_str());
    }
    std::printf("(checksum %llu)\nload after: %s\n", static_cast<unsigned long long>(checksum % 1000),
                bench::LoadAverage().c_str());
    return 0;
}
