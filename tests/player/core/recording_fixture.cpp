/*
 * Builds recordings in memory byte by byte, so that a test knows which value stands at which
 * offset. One record builder lays out header and data; the audio and four-camera builders fill in
 * a spec and go through it. The results are joined and written out raw or through the recording
 * writer, and a test can damage the bytes in between.
 */
#include "tests/player/core/recording_fixture.h"

#include "dvr/recording_file.h"

#include <jpeglib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace player_test {

// The stamp is big-endian but split around reserved bytes: 0x01020304 puts 01 02 at bytes 16-17
// and 03 04 at bytes 20-21. Bytes not set here, such as 19, 22 and 23, stay zero whatever the
// filler is.
Bytes Record(const FrameSpec& spec, std::uint8_t fillByte) {
    Bytes bytes(24, 0);
    bytes[0] = static_cast<std::uint8_t>(spec.channel);
    bytes[1] = static_cast<std::uint8_t>(spec.kind);
    bytes[3] = spec.flags;
    bytes[4] = static_cast<std::uint8_t>(spec.dataUnits >> 8);
    bytes[5] = static_cast<std::uint8_t>(spec.dataUnits);
    bytes[6] = static_cast<std::uint8_t>(spec.year);
    bytes[7] = static_cast<std::uint8_t>(spec.month);
    bytes[9] = static_cast<std::uint8_t>(spec.day);
    bytes[10] = static_cast<std::uint8_t>(spec.hour);
    bytes[12] = static_cast<std::uint8_t>(spec.minute);
    bytes[13] = static_cast<std::uint8_t>(spec.second);
    for (const int at : {2, 8, 11, 14, 18})
        bytes[static_cast<std::size_t>(at)] = spec.filler;
    bytes[15] = spec.quadEvents;
    bytes[16] = static_cast<std::uint8_t>(spec.time >> 24);
    bytes[17] = static_cast<std::uint8_t>(spec.time >> 16);
    bytes[20] = static_cast<std::uint8_t>(spec.time >> 8);
    bytes[21] = static_cast<std::uint8_t>(spec.time);
    // Kinds 0 to 2 get the length they declare, so 3 units give 96 bytes. Other kinds get 2048
    // bytes whatever they declare, which lets a test build an audio record whose length field
    // disagrees with its data.
    const std::size_t data = spec.kind <= 2 ? 32u * static_cast<std::size_t>(spec.dataUnits) : 2048u;
    bytes.resize(24 + data, spec.payloadByte != 0 ? spec.payloadByte : fillByte);
    return bytes;
}

Bytes AudioRecord(int channel, std::uint8_t code, int kind, int declaredUnits) {
    FrameSpec spec;
    spec.channel = channel;
    spec.kind = kind;
    spec.dataUnits = declaredUnits;
    spec.payloadByte = code;
    return Record(spec);
}

Bytes AllChannelsRecording(int frames, int blocks) {
    Bytes file;
    // A frame of one unit takes 24 + 32 = 56 bytes, an audio record 24 + 2048 = 2072.
    file.reserve(static_cast<std::size_t>(frames) * 56u + static_cast<std::size_t>(blocks) * 2072u);
    for (int i = 0; i < frames; ++i) {
        FrameSpec spec;
        spec.channel = i % 4;
        // Frames 0-3, 120-123 and so on are key frames, one for each channel.
        spec.kind = i % 120 < 4 ? 0 : 1;
        spec.time = static_cast<std::uint32_t>(375 * i);
        spec.payloadByte = static_cast<std::uint8_t>(i % 250 + 1);
        Append(file, Record(spec));
        // Block b follows frame 23 x b + 22, so fewer blocks come out when there are under 23 x
        // blocks frames.
        if (i % 23 == 22 && i / 23 < blocks)
            Append(file, AudioRecord(0, 0x55));
    }
    return file;
}

void Append(Bytes& to, const Bytes& part) { to.insert(to.end(), part.begin(), part.end()); }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        Append(all, part);
    return all;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

void WriteRecording(const std::filesystem::path& path, const std::vector<Bytes>& records) {
    dvr::RecordingFile file;
    ASSERT_TRUE(file.Create(path)) << path;
    for (const Bytes& record : records)
        ASSERT_EQ(file.Append(record), dvr::RecordWriteResult::Written);
    ASSERT_TRUE(file.Close());
}

Bytes MakeJpeg(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // A null buffer and zero size make libjpeg allocate the output with malloc.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 75, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    Bytes row(static_cast<std::size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[static_cast<std::size_t>(3 * x)] = red;
        row[static_cast<std::size_t>(3 * x + 1)] = green;
        row[static_cast<std::size_t>(3 * x + 2)] = blue;
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out before the free, because destroying the compressor leaves this
    // buffer to the caller.
    Bytes jpeg(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return jpeg;
}

}  // namespace player_test
