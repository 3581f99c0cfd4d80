// The event alarm's sound: which ".wav" files it takes, and how it loops on a sound output.
#include "media/audio/alarm_sound.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace media {
namespace {

// Builds a mono 8000 Hz wave file in memory. The length written in the data header and the number
// of bytes that really follow are separate arguments, so a case can claim 1000 bytes and deliver
// 100. The RIFF size field stays zero.
QByteArray Wave(std::uint16_t format, std::uint16_t bits, std::uint32_t dataLength, std::size_t dataBytes) {
    // The explicit length is needed because the literal contains zero bytes: 4 + 4 + 4 + 4 = 16.
    QByteArray bytes("RIFF\0\0\0\0WAVEfmt ", 16);
    auto le32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) bytes.append(static_cast<char>(v >> (8 * i))); };
    auto le16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) bytes.append(static_cast<char>(v >> (8 * i))); };
    le32(16);
    le16(format);
    le16(1);
    le32(8000);
    // Bytes per second: 8000 samples of 2 bytes, one channel.
    le32(16000);
    le16(2);
    le16(bits);
    bytes.append("data", 4);
    le32(dataLength);
    bytes.append(QByteArray(static_cast<qsizetype>(dataBytes), '\x01'));
    return bytes;
}

TEST(AlarmWave, OnlyWholePcmFilesAreTaken) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool ok;
    };
    // Each refused case departs from the accepted first one in a single respect, so a failure
    // points at one check of the parser.
    const Case cases[] = {
        {"16-bit PCM", Wave(1, 16, 100, 100), true},
        {"8-bit", Wave(1, 8, 100, 100), false},
        {"not PCM", Wave(3, 16, 100, 100), false},
        {"data longer than the file", Wave(1, 16, 1000, 100), false},
        {"no data", Wave(1, 16, 0, 0), false},
        {"not RIFF", QByteArray("RIFX") + Wave(1, 16, 4, 4).mid(4), false},
        {"truncated header", Wave(1, 16, 100, 100).left(20), false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        const auto sound = ParseWave(c.bytes);
        EXPECT_EQ(sound.has_value(), c.ok) << c.name;
        if (sound) {
            // The sample size is counted in bytes: 100 bytes of data give 100, not 50 samples.
            EXPECT_EQ(sound->samples.size(), 100u);
            EXPECT_EQ(sound->format.sampleRate, 8000);
        }
    }
}

TEST(AlarmSoundLoop, PlaysOverAndOverUntilStopped) {
    auto device = std::make_shared<platform::AudioCapture>();
    AlarmSound alarm([device] { return device->MakeDevice(); }, Wave(1, 16, 6000, 6000));
    ASSERT_TRUE(alarm.Loop());
    EXPECT_TRUE(alarm.IsPlaying());
    ASSERT_TRUE(device->WaitFor([](const platform::AudioCapture& d) { return d.WriteCount() == 2; }));
    // Two buffers are in flight at first, and each one completed brings one more write. Waiting
    // for the exact count, 3 up to 8, keeps the steps apart; 8 writes are four rounds of 6000
    // bytes.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(device->CompleteOne());
        ASSERT_TRUE(device->WaitFor([i](const platform::AudioCapture& d) { return d.WriteCount() == 3 + i; }));
    }
    // 6000 bytes in pieces of at most 4096: the sound starts again after its end.
    const auto written = device->Written();
    EXPECT_EQ(written.size(), 4096u + 1904u + 4096u + 1904u + 4096u + 1904u + 4096u + 1904u);
    alarm.Stop();
    EXPECT_FALSE(alarm.IsPlaying());
    EXPECT_TRUE(device->Closed());

    AlarmSound silent([] { return std::make_unique<platform::NullAudioOut>(); }, Wave(1, 16, 100, 100));
    EXPECT_FALSE(silent.Loop()) << "no sound card";
    // The device would open here, so only the unreadable wave data can make Loop fail.
    AlarmSound broken([device] { return device->MakeDevice(); }, QByteArray("junk"));
    EXPECT_FALSE(broken.Loop());
}

}  // namespace
}  // namespace media
