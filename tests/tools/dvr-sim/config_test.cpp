/*
 * Checks parts of the simulator that need no connection: turning command-line words into a Config,
 * finding the channels with an event at a given time, compressing samples to A-law, and numbering
 * picture formats. A parsed line carries an error text beside its config, so the tests of good
 * lines check that the text is empty before they read the config. The A-law sweep expands its
 * samples again with a decoder written here, and the format test works the index out of the flag
 * bits, so both check the simulator against a second calculation. The tests share no state and can
 * run in any order.
 */
#include "tools/dvr-sim/config.h"
#include "tools/dvr-sim/content.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dvrsim;

namespace {

// The list holds the arguments alone, without the program's name in front.
CommandLine Parse(std::initializer_list<const char*> args) {
    return ParseCommandLine(std::vector<std::string>(args.begin(), args.end()));
}

TEST(CommandLineTest, EveryFaultSwitchHasAnOption) {
    // Values may follow as the next word or after an equals sign, as --login-status=2 does;
    // switches such as --hang-search take none. The two gaps of 250 differ only in their unit, so
    // reading one in the other's unit fails below.
    const CommandLine line = Parse({"--login-http-status", "503", "--login-status=2", "--wrong-model", "33",
                                    "--cut-after", "1000", "--silent-after", "500", "--garbage", "9",
                                    "--bad-end-marker", "3", "--huge-length", "4", "--tiny-writes", "7",
                                    "--tiny-write-gap-us", "250", "--switch-layout-after", "8",
                                    "--switch-format-after", "12", "--hang-commands", "--hang-search",
                                    "--fault-logins", "1", "--close-at-once", "--audio-close-at-once",
                                    "--trickle-after", "20", "--trickle-gap-ms", "250", "--dribble-search-ms", "40"});
    ASSERT_EQ(line.error, "");
    const Faults& f = line.config.faults;
    EXPECT_EQ(f.loginHttpStatus, 503);
    EXPECT_EQ(f.loginStatus, 2);
    EXPECT_EQ(f.wrongModelLength, 33u);
    EXPECT_EQ(f.cutAfterBytes, 1000u);
    EXPECT_EQ(f.silentAfterBytes, 500u);
    EXPECT_EQ(f.garbageBytes, 9u);
    EXPECT_EQ(f.badEndMarkerEvery, 3u);
    EXPECT_EQ(f.hugeLengthEvery, 4u);
    EXPECT_EQ(f.tinyWriteBytes, 7u);
    EXPECT_EQ(f.tinyWriteGap, std::chrono::microseconds(250));
    EXPECT_EQ(f.switchLayoutAfterFrames, 8u);
    EXPECT_EQ(f.switchFormatAfterFrames, 12u);
    EXPECT_TRUE(f.hangCommands);
    EXPECT_TRUE(f.hangSearch);
    EXPECT_EQ(f.loginCount, 1u);
    EXPECT_TRUE(f.closeAtOnce);
    EXPECT_TRUE(f.audioCloseAtOnce);
    EXPECT_EQ(f.trickleAfterFrames, 20u);
    EXPECT_EQ(f.trickleGap, std::chrono::milliseconds(250));
    EXPECT_EQ(f.searchDribbleGap, std::chrono::milliseconds(40));
}

TEST(CommandLineTest, ReadsTheDvrsShape) {
    // The clock's value is one argument with a space in it. The empty second title must keep its
    // place, or the later titles would move to the wrong channels. Giving --account again adds an
    // account instead of replacing the first.
    const CommandLine line = Parse({"--port", "8080", "--layout", "quad", "--standard", "pal", "--size", "cif",
                                    "--time-scale", "0.01", "--clock", "2006-11-20 09:30:00",
                                    "--titles", "Door,,Entrance,Yard", "--account", "admin:pw:with:colons",
                                    "--account", "user:", "--first-cid", "7", "--sound", "silence",
                                    "--audio-channel", "255", "--recording", "on", "--motion", "1@2-4.5",
                                    "--sensor", "2@0-1", "--video-loss", "3@10-20", "--event-cycle", "30",
                                    "--playback-seconds", "2.5", "--command-log", "/tmp/x.log", "--verbose"});
    ASSERT_EQ(line.error, "");
    const Config& c = line.config;
    EXPECT_EQ(c.port, 8080);
    EXPECT_EQ(c.layout, Layout::Quad);
    EXPECT_EQ(c.standard, VideoStandard::Pal);
    EXPECT_EQ(c.size, PictureSize::Cif);
    EXPECT_DOUBLE_EQ(c.timeScale, 0.01);
    EXPECT_EQ(c.clock, (CivilTime{2006, 11, 20, 9, 30, 0}));
    EXPECT_EQ(c.titles, (std::array<std::string, 4>{"Door", "", "Entrance", "Yard"}));
    ASSERT_EQ(c.accounts.size(), 2u);
    EXPECT_EQ(c.accounts[0].id, "admin");
    // Only the first colon separates the name from the password, so a password may contain colons;
    // with nothing after the colon it is empty.
    EXPECT_EQ(c.accounts[0].password, "pw:with:colons");
    EXPECT_EQ(c.accounts[1].password, "");
    EXPECT_EQ(c.firstConnectionId, 7);
    EXPECT_EQ(c.sound, SoundKind::Silence);
    EXPECT_EQ(c.audioChannel, 255);
    EXPECT_TRUE(c.recording);
    // 1@2-4.5 reads as channel 1, from second 2 to second 4.5.
    EXPECT_EQ(c.events.motion, (std::vector<EventInterval>{{1, 2, 4.5}}));
    EXPECT_EQ(c.events.sensor, (std::vector<EventInterval>{{2, 0, 1}}));
    EXPECT_EQ(c.events.videoLoss, (std::vector<EventInterval>{{3, 10, 20}}));
    EXPECT_DOUBLE_EQ(c.events.cycleSeconds, 30);
    EXPECT_DOUBLE_EQ(c.playbackSeconds, 2.5);
    EXPECT_EQ(c.commandLog, "/tmp/x.log");
    EXPECT_TRUE(c.verbose);
    EXPECT_TRUE(Parse({"--help"}).help);
}

TEST(CommandLineTest, RefusesWhatItCannotUse) {
    // Many cases sit just past a limit: 65536 does not fit a port, 256 does not fit a status byte,
    // channel 4 follows the last one, and NineChars is one longer than Entrance, accepted above.
    // "nan" needs care in the parser because every ordered comparison with it is false, so a plain
    // test for values below zero lets it through. A switch given a value, as in
    // --hang-commands=yes, is an error too.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--port", "65536"},
             {"--port"},
             {"--bogus"},
             {"--layout", "triple"},
             {"--time-scale", "-1"},
             {"--time-scale", "nan"},
             {"--clock", "yesterday"},
             {"--titles", "a,b,c"},
             {"--titles", "a,b,c,NineChars"},
             {"--account", "nocolon"},
             {"--account", ":pw"},
             {"--audio-channel", "4"},
             {"--motion", "4@0-1"},
             {"--motion", "1@5-2"},
             {"--motion", "1"},
             {"--login-status", "256"},
             {"--hang-commands=yes"},
             {"--search-reply", "/nonexistent/reply.txt"},
             {"--playback-seconds", "0"},
         }) {
        const CommandLine line = ParseCommandLine(args);
        EXPECT_NE(line.error, "") << args.front();
    }
}

TEST(EventScheduleTest, BitsFollowTheIntervalsAndTheCycle) {
    EventSchedule schedule;
    // Channel n sets bit n. Channel 1 is active from 2 to 4 and channel 3 from 0 to 1, so second
    // 0.5 gives 1 << 3.
    schedule.motion = {{1, 2, 4}, {3, 0, 1}};
    EXPECT_EQ(schedule.BitsAt(schedule.motion, 0.5), 0b1000);
    // The start belongs to the interval and the end does not: 2 is inside, 4 is outside.
    EXPECT_EQ(schedule.BitsAt(schedule.motion, 2), 0b0010);
    EXPECT_EQ(schedule.BitsAt(schedule.motion, 4), 0);
    EXPECT_EQ(schedule.BitsAt(schedule.motion, 12.5), 0);
    schedule.cycleSeconds = 10;
    // With a cycle of 10 the time wraps: 12.5 becomes 2.5, inside channel 1's interval, and 10.5
    // becomes 0.5, inside channel 3's. Without a cycle, 12.5 lay past both.
    EXPECT_EQ(schedule.BitsAt(schedule.motion, 12.5), 0b0010);
    EXPECT_EQ(schedule.BitsAt(schedule.motion, 10.5), 0b1000);
}

// G.711 expansion as the client's audio path does it, to check the compression against.
int ALawToLinear(std::uint8_t byte) {
    // A-law sends every other bit inverted, and this undoes it.
    const int a = byte ^ 0x55;
    int t = (a & 0x0F) * 16;
    const int segment = (a >> 4) & 7;
    if (segment == 0) {
        // Half a step, so that the result is the middle of its step: 0xD5 becomes 0x80 after the
        // inversion, which is segment 0, step 0, positive, and gives 8.
        t += 8;
    } else if (segment == 1) {
        t += 0x108;
    } else {
        // Each further segment doubles the step. For 0xAA the bits are 0xFF: step 15 gives 240,
        // and (240 + 264) << 6 is 32256, the largest value.
        t = (t + 0x108) << (segment - 1);
    }
    // In this code a set top bit means positive.
    return (a & 0x80) ? t : -t;
}

TEST(ALawTest, CompressesToTheNearestStepOfTheExpansion) {
    EXPECT_EQ(LinearToALaw(8), 0xD5);
    EXPECT_EQ(LinearToALaw(-8), 0x55);
    EXPECT_EQ(LinearToALaw(32256), 0xAA);
    EXPECT_EQ(LinearToALaw(-32256), 0x2A);
    // Samples beyond the last step take the last code. -32768 is the delicate one, as its
    // magnitude does not fit in 16 bits.
    EXPECT_EQ(LinearToALaw(32767), 0xAA);
    EXPECT_EQ(LinearToALaw(-32768), 0x2A);
    // Steps of 7 reach different offsets within the 16-wide steps. The counter is an int because
    // the last addition goes past the 16-bit range.
    for (int sample = -32768; sample <= 32767; sample += 7) {
        const int back = ALawToLinear(LinearToALaw(static_cast<std::int16_t>(sample)));
        // The step grows with the segment: 16 in the first two, doubling after.
        const int magnitude = std::abs(sample);
        // The tolerance is one whole step: at 512 the logarithm is 9, giving 1 << 5 = 32, and at
        // 1024 it gives 64. Small magnitudes are handled apart, since the shift would turn
        // negative for them and zero has no logarithm.
        const int step = magnitude < 512 ? 16 : 1 << (static_cast<int>(std::log2(magnitude)) - 4);
        ASSERT_LE(std::abs(back - sample), step) << sample;
    }
}

TEST(PictureFormatTest, FlagsGiveTheIndexTheHeaderReaderComputes) {
    for (int index = 0; index < 4; ++index) {
        const std::uint8_t flags = FormatFlags(index);
        // The index is spread over bits 1 and 2, plus bit 6 counting for 2. Only the sum is
        // checked, not which bits carry it.
        EXPECT_EQ(((flags >> 1) & 3) + 2 * ((flags >> 6) & 1), index);
    }
    EXPECT_EQ(FormatOf(VideoStandard::Ntsc, PictureSize::Full).index, 0);
    EXPECT_EQ(FormatOf(VideoStandard::Ntsc, PictureSize::Cif).height, 240);
    EXPECT_EQ(FormatOf(VideoStandard::Pal, PictureSize::Full).height, 576);
    EXPECT_EQ(FormatOf(VideoStandard::Pal, PictureSize::Cif).index, 3);
    // The other size stays within the same standard: PAL goes from 3 to 2, not to an NTSC index.
    EXPECT_EQ(OtherSize(FormatOf(VideoStandard::Pal, PictureSize::Cif)).index, 2);
}

}  // namespace
