#pragma once
// Everything that shapes the simulated DVR: its pictures and sound, its clock and channel
// titles, who may log in, the schedule of its event bits, and the faults it can be told to
// show. The command line and the tests that run the simulator in-process fill the same
// structures.
#include "tools/dvr-sim/civil_time.h"
#include "tools/dvr-sim/setup_dvr.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dvrsim {

enum class Layout { Single, Quad };  // each camera its own frames, or one four-quarter picture
enum class VideoStandard { Ntsc, Pal };
enum class PictureSize { Full, Cif };  // 720 wide, or 352 wide
enum class SoundKind { Speech, Tone, Silence };

// A channel's event bit is on for simulated seconds [from, to) of a stream.
struct EventInterval {
    int channel = 0;  // 0-3
    double from = 0;
    double to = 0;

    friend bool operator==(const EventInterval&, const EventInterval&) = default;
};

struct EventSchedule {
    std::vector<EventInterval> motion;
    std::vector<EventInterval> sensor;
    std::vector<EventInterval> videoLoss;
    double cycleSeconds = 0;  // the schedule repeats with this period; 0 = it runs once

    // Bit n set: channel n's interval of `list` covers stream time t.
    std::uint8_t BitsAt(const std::vector<EventInterval>& list, double t) const;
};

// Faults of the stream logins (MODE 0 and 2). A running stream keeps the faults it started
// with; a change applies to the logins that follow.
struct Faults {
    std::optional<int> loginHttpStatus;             // answer with this HTTP status instead of 200
    std::optional<std::uint8_t> loginStatus;        // answer with this status packet and close
    std::optional<std::uint32_t> wrongModelLength;  // an information packet of this length, not 34
    std::optional<std::uint64_t> cutAfterBytes;     // close after this many bytes of the stream
    std::optional<std::uint64_t> silentAfterBytes;  // stop sending after this many, stay connected
    std::size_t garbageBytes = 0;                   // junk between every two packets
    std::uint32_t badEndMarkerEvery = 0;            // every n-th media packet ends with a wrong marker
    std::uint32_t hugeLengthEvery = 0;              // every n-th media packet declares a huge length
    std::size_t tinyWriteBytes = 0;                 // write the stream in pieces of at most this size
    std::chrono::microseconds tinyWriteGap{0};      // real pause between two such pieces
    std::uint64_t switchLayoutAfterFrames = 0;      // quad <-> single after this many video frames
    std::uint64_t switchFormatAfterFrames = 0;      // full <-> CIF size after this many video frames
    bool hangCommands = false;                      // MODE 5: read and act, never answer
    bool hangSearch = false;                        // MODE 4: read, never answer
    std::uint32_t loginCount = 0;                   // stream faults hit only the first n logins; 0 = all
    // A DVR that misbehaves without breaking the protocol outright.
    bool closeAtOnce = false;                       // a stream login answered 200 and closed at once
    bool audioCloseAtOnce = false;                  // the same for every sound login (MODE 1 and 3)
    std::uint64_t trickleAfterFrames = 0;           // after this many video frames, one byte at a time
    std::chrono::milliseconds trickleGap{1000};     // real pause between two such bytes
    std::chrono::milliseconds searchDribbleGap{0};  // MODE 4: the reply a byte at a time; 0 = whole
};

struct Account {
    std::string id;
    std::string password;
};

struct Config {
    std::uint16_t port = 0;                  // 0: the system picks a free one
    std::filesystem::path contentDirectory;  // empty: the one made by the build
    Layout layout = Layout::Single;
    VideoStandard standard = VideoStandard::Ntsc;
    PictureSize size = PictureSize::Full;
    // Real seconds per simulated second: 1 paces the streams in real time, 0.01 runs them a
    // hundred times faster, 0 sends as fast as the reader takes.
    double timeScale = 1.0;
    // The DVR's clock at the start of every stream; unset: the local time at that moment.
    std::optional<CivilTime> clock;
    std::array<std::string, 4> titles{"Entrance", "Office", "Garage", "Yard"};
    // Who may log in; empty: anyone. An unknown id gets status 1, a wrong password status 2.
    std::vector<Account> accounts;
    std::uint8_t firstConnectionId = 1;
    SoundKind sound = SoundKind::Speech;
    std::uint8_t audioChannel = 0;  // 0-3, or 255
    bool recording = false;         // the DVR's own recording at start (record mark, OP 11)
    EventSchedule events;
    double playbackSeconds = 20;             // simulated length of every stored recording
    std::optional<std::string> searchReply;  // served as it is to every search instead of a list
    std::filesystem::path commandLog;        // MODE 5 bodies, one a line; empty: none
    bool verbose = false;
    Faults faults;
    // The configuration side: its image, layout and faults; `serial` also answers it on a
    // pseudo-terminal (the program prints the device path).
    SetupConfig setup;
    bool serial = false;
};

struct CommandLine {
    Config config;
    bool help = false;
    std::string error;  // empty when the arguments were understood
};

// Parses the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace dvrsim
