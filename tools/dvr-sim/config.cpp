/*
 * Turns the program's arguments into a filled Config. A table maps each option name to whether it
 * takes a value and to a setter that parses the text, checks its range and stores it. Most setters
 * come from small factories that bind a member pointer and limits to the shared parsers, while odd
 * cases are written as lambdas in the table. ParseCommandLine walks the arguments in order, looks
 * each one up and stops at the first error, so a later option overrides an earlier one unless its
 * setter appends. The event schedule filled this way is read back by stream time through BitsAt.
 */
#include "tools/dvr-sim/config.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

namespace dvrsim {

std::uint8_t EventSchedule::BitsAt(const std::vector<EventInterval>& list, double t) const {
    // Folding t into one period repeats the schedule. With a period of 10 and channel 1 on for [2,
    // 5), t = 23.5 becomes 3.5 and the result is 2 (bit 1). An interval that starts at or after
    // the period's end is therefore never reached.
    if (cycleSeconds > 0) {
        t = std::fmod(t, cycleSeconds);
    }
    std::uint8_t bits = 0;
    for (const EventInterval& interval : list) {
        // The channel is checked here as well as in ParseInterval because a schedule can be filled
        // without the command line, and the shift needs a small, non-negative count. The end is
        // exclusive, so [0, 5) and [5, 10) meet without overlapping.
        if (interval.channel >= 0 && interval.channel < 4 && t >= interval.from && t < interval.to) {
            bits = static_cast<std::uint8_t>(bits | (1u << interval.channel));
        }
    }
    return bits;
}

namespace {

// T is deduced from the limits and the target together, so they must have the same type; callers
// with plain int literals and another target type name T explicitly.
template <typename T>
bool ParseInteger(const std::string& text, T low, T high, T& out) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // A number too large for T fails through ec, and trailing characters fail through ptr, so
    // "12x" is refused. from_chars skips no spaces and takes no plus sign, and an empty text is an
    // error too. The target is written only after all checks pass.
    if (ec != std::errc() || ptr != end || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

bool ParseNumber(const std::string& text, double low, double high, double& out) {
    // strtod would accept "nan", "inf" and hex: only plain decimals here.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
        return false;
    }
    std::istringstream in(text);
    double value = 0;
    // Reaching the end of the stream shows that the whole text was one number; "1.2.3" stops at
    // the second point and is refused.
    if (!(in >> value) || !in.eof() || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

// "CH@FROM-TO", channel 0-3, seconds.
bool ParseInterval(const std::string& text, EventInterval& out) {
    const auto at = text.find('@');
    const auto dash = text.find('-', at == std::string::npos ? 0 : at);
    if (at == std::string::npos || dash == std::string::npos) {
        return false;
    }
    EventInterval interval;
    // An interval that is empty or runs backwards is refused, so FROM must be less than TO.
    if (!ParseInteger(text.substr(0, at), 0, 3, interval.channel) ||
        !ParseNumber(text.substr(at + 1, dash - at - 1), 0, 1e9, interval.from) ||
        !ParseNumber(text.substr(dash + 1), 0, 1e9, interval.to) || interval.from >= interval.to) {
        return false;
    }
    out = interval;
    return true;
}

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ',')) {
        parts.push_back(part);
    }
    // getline yields nothing after a final comma, so the last empty piece is added by hand:
    // "A,B,C," gives four parts, the fourth empty. An empty text gives no parts at all.
    if (!text.empty() && text.back() == ',') {
        parts.emplace_back();
    }
    return parts;
}

using Setter = std::function<bool(Config&, const std::string&)>;

// takesValue decides whether ParseCommandLine may consume the following argument. The setter
// returns false to refuse a value, which ends the parsing; for an option without a value it is
// passed an empty string.
struct Option {
    bool takesValue;
    Setter set;
};

// The lambda captures the member pointer and the limits by value because it outlives this call: it
// is stored in the option table and run later against whichever Config is being filled.
template <typename T>
Setter Integer(T Config::*field, T low, T high) {
    return [=](Config& c, const std::string& v) { return ParseInteger(v, low, high, c.*field); };
}

// A member pointer into Faults cannot be applied to a Config, so this variant goes through
// c.faults.
template <typename T>
Setter FaultInteger(T Faults::*field, T low, T high) {
    return [=](Config& c, const std::string& v) { return ParseInteger(v, low, high, c.faults.*field); };
}

// An optional number in [low, high]; `field` finds it in the configuration.
template <typename T, typename Field>
Setter OptionalNumber(Field field, T low, T high) {
    return [=](Config& c, const std::string& v) {
        T value{};
        // Parsing into a local first leaves the optional as it was when the text is refused. Once
        // accepted, even 0 makes it set, so "--cut-after 0" differs from not giving the option.
        if (!ParseInteger(v, low, high, value)) {
            return false;
        }
        field(c) = value;
        return true;
    };
}

template <typename T>
Setter OptionalFault(std::optional<T> Faults::*field, T low, T high) {
    // The lambda has to name its reference return type. Without it, it would return a copy of the
    // optional and the assignment in OptionalNumber would be lost.
    return OptionalNumber<T>([field](Config& c) -> std::optional<T>& { return c.faults.*field; }, low, high);
}

// Appends instead of replacing, which is what makes the event options repeatable.
Setter Interval(std::vector<EventInterval> EventSchedule::*list) {
    return [=](Config& c, const std::string& v) {
        EventInterval interval;
        if (!ParseInterval(v, interval)) {
            return false;
        }
        (c.events.*list).push_back(interval);
        return true;
    };
}

// Maps fixed words to values. The match is exact and case-sensitive, and the map is copied into
// the setter so that it lives as long as the table.
template <typename E>
Setter Choice(E Config::*field, std::map<std::string, E> names) {
    return [=](Config& c, const std::string& v) {
        const auto it = names.find(v);
        if (it == names.end()) {
            return false;
        }
        c.*field = it->second;
        return true;
    };
}

Setter Path(std::filesystem::path Config::*field) {
    return [=](Config& c, const std::string& v) {
        // An empty path is the configuration's mark for "not given", so "--content=" is an error
        // and not a silent return to the default.
        if (v.empty()) {
            return false;
        }
        c.*field = v;
        return true;
    };
}

// A pause of 0 ms to 10 minutes.
Setter FaultMilliseconds(std::chrono::milliseconds Faults::*field) {
    return [=](Config& c, const std::string& v) {
        std::int64_t ms = 0;
        // The type is spelled out because the int literals and the 64-bit target would give
        // conflicting deductions for T.
        if (!ParseInteger<std::int64_t>(v, 0, 600'000, ms)) {
            return false;
        }
        c.faults.*field = std::chrono::milliseconds(ms);
        return true;
    };
}

// A flag can only be switched on. The text is ignored here because ParseCommandLine has already
// refused "--name=value" for options that take none.
Setter Flag(bool Faults::*field) {
    return [=](Config& c, const std::string&) {
        c.faults.*field = true;
        return true;
    };
}

// The same as OptionalFault, but reaching two levels down into c.setup.faults.
template <typename T>
Setter SetupOptional(std::optional<T> SetupFaults::*field, T low, T high) {
    return OptionalNumber<T>([field](Config& c) -> std::optional<T>& { return c.setup.faults.*field; }, low, high);
}

Setter SetupFlag(bool SetupFaults::*field) {
    return [=](Config& c, const std::string&) {
        c.setup.faults.*field = true;
        return true;
    };
}

// A command code as two hex digits ("15").
Setter SetupCode(std::optional<std::uint8_t> SetupFaults::*field) {
    return [=](Config& c, const std::string& v) {
        unsigned value = 0;
        const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), value, 16);
        // The length test demands a leading zero for small codes and bounds the value at 255, so
        // the cast below loses nothing. "15" gives 0x15, that is 21; a "0x" prefix is not
        // accepted.
        if (v.size() != 2 || ec != std::errc() || ptr != v.data() + v.size()) {
            return false;
        }
        c.setup.faults.*field = static_cast<std::uint8_t>(value);
        return true;
    };
}

// Choice needs a direct member of Config, and this layout sits inside c.setup, so it has a parser
// of its own.
bool ParseSetupLayout(const std::string& text, SetupLayout& out) {
    if (text == "old") {
        out = SetupLayout::Old;
    } else if (text == "new") {
        out = SetupLayout::New;
    } else {
        return false;
    }
    return true;
}

const std::map<std::string, Option>& Options() {
    // Built once, on the first call, and constant afterwards, so references into it stay valid.
    // The names must be unique: a map keeps only one entry for a name listed twice. An option
    // added here also needs its line in UsageText, which is written by hand.
    static const std::map<std::string, Option> options = {
        {"--port", {true, Integer<std::uint16_t>(&Config::port, 0, 65535)}},
        {"--content", {true, Path(&Config::contentDirectory)}},
        {"--layout", {true, Choice<Layout>(&Config::layout, {{"single", Layout::Single}, {"quad", Layout::Quad}})}},
        {"--standard",
         {true, Choice<VideoStandard>(&Config::standard,
                                      {{"ntsc", VideoStandard::Ntsc}, {"pal", VideoStandard::Pal}})}},
        {"--size",
         {true, Choice<PictureSize>(&Config::size, {{"full", PictureSize::Full}, {"cif", PictureSize::Cif}})}},
        {"--time-scale",
         {true, [](Config& c, const std::string& v) { return ParseNumber(v, 0, 1000, c.timeScale); }}},
        {"--clock",
         {true,
          [](Config& c, const std::string& v) {
              // A refused text leaves the clock unset, and the same optional then serves as the
              // result. The value contains a space, so it must arrive as a single argument.
              c.clock = ParseCivilTime(v);
              return c.clock.has_value();
          }}},
        {"--titles",
         {true,
          [](Config& c, const std::string& v) {
              const auto parts = SplitCommas(v);
              // Empty titles count as parts, so ",,," clears all four, while "A,B,C" is refused.
              if (parts.size() != 4) {
                  return false;
              }
              for (std::size_t i = 0; i < 4; ++i) {
                  // The limit is in bytes, not in displayed characters.
                  if (parts[i].size() > 8) {
                      return false;
                  }
                  c.titles[i] = parts[i];
              }
              return true;
          }}},
        {"--account",
         {true,
          [](Config& c, const std::string& v) {
              const auto colon = v.find(':');
              // The first colon separates the two, so the password may contain colons or be empty,
              // but the id may not be empty: "joe:a:b" is id "joe" with password "a:b".
              if (colon == std::string::npos || colon == 0) {
                  return false;
              }
              c.accounts.push_back({v.substr(0, colon), v.substr(colon + 1)});
              return true;
          }}},
        {"--first-cid", {true, Integer<std::uint8_t>(&Config::firstConnectionId, 0, 255)}},
        {"--sound",
         {true, Choice<SoundKind>(&Config::sound, {{"speech", SoundKind::Speech},
                                                   {"tone", SoundKind::Tone},
                                                   {"silence", SoundKind::Silence}})}},
        {"--audio-channel",
         {true,
          [](Config& c, const std::string& v) {
              int channel = 0;
              // Parsed as an int over the full byte range first, then narrowed to the allowed
              // values: 3 and 255 pass, 4 does not. Only then is the cast to a byte made.
              if (!ParseInteger(v, 0, 255, channel) || (channel > 3 && channel != 255)) {
                  return false;
              }
              c.audioChannel = static_cast<std::uint8_t>(channel);
              return true;
          }}},
        {"--recording", {true, Choice<bool>(&Config::recording, {{"on", true}, {"off", false}})}},
        {"--motion", {true, Interval(&EventSchedule::motion)}},
        {"--sensor", {true, Interval(&EventSchedule::sensor)}},
        {"--video-loss", {true, Interval(&EventSchedule::videoLoss)}},
        {"--event-cycle",
         {true, [](Config& c, const std::string& v) { return ParseNumber(v, 0, 1e9, c.events.cycleSeconds); }}},
        {"--playback-seconds",
         {true,
          [](Config& c, const std::string& v) {
              // ParseNumber's lower limit is inclusive, so zero has to be refused separately.
              return ParseNumber(v, 0, 1e6, c.playbackSeconds) && c.playbackSeconds > 0;
          }}},
        {"--search-reply",
         {true,
          [](Config& c, const std::string& v) {
              std::ifstream in(v, std::ios::binary);
              if (!in) {
                  return false;
              }
              // The file is read whole while the arguments are parsed, so later changes to it have
              // no effect. Binary mode keeps its line ends as they are, and an empty file still
              // counts as a reply, since the optional becomes set.
              c.searchReply = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
              return !in.bad();
          }}},
        {"--command-log", {true, Path(&Config::commandLog)}},
        {"--verbose",
         {false,
          [](Config& c, const std::string&) {
              // Flag reaches only members of Faults; this one belongs to Config itself.
              c.verbose = true;
              return true;
          }}},
        // Faults.
        {"--login-http-status", {true, OptionalFault<int>(&Faults::loginHttpStatus, 100, 999)}},
        {"--login-status", {true, OptionalFault<std::uint8_t>(&Faults::loginStatus, 0, 255)}},
        {"--wrong-model", {true, OptionalFault<std::uint32_t>(&Faults::wrongModelLength, 0, 65535)}},
        {"--cut-after", {true, OptionalFault<std::uint64_t>(&Faults::cutAfterBytes, 0, UINT64_MAX)}},
        {"--silent-after", {true, OptionalFault<std::uint64_t>(&Faults::silentAfterBytes, 0, UINT64_MAX)}},
        {"--garbage", {true, FaultInteger<std::size_t>(&Faults::garbageBytes, 0, 1 << 20)}},
        {"--bad-end-marker", {true, FaultInteger<std::uint32_t>(&Faults::badEndMarkerEvery, 0, UINT32_MAX)}},
        {"--huge-length", {true, FaultInteger<std::uint32_t>(&Faults::hugeLengthEvery, 0, UINT32_MAX)}},
        {"--tiny-writes", {true, FaultInteger<std::size_t>(&Faults::tinyWriteBytes, 0, 1 << 20)}},
        {"--tiny-write-gap-us",
         {true,
          [](Config& c, const std::string& v) {
              std::int64_t us = 0;
              // The upper limit is 10 seconds, given in microseconds.
              if (!ParseInteger<std::int64_t>(v, 0, 10'000'000, us)) {
                  return false;
              }
              c.faults.tinyWriteGap = std::chrono::microseconds(us);
              return true;
          }}},
        {"--switch-layout-after",
         {true, FaultInteger<std::uint64_t>(&Faults::switchLayoutAfterFrames, 0, UINT64_MAX)}},
        {"--switch-format-after",
         {true, FaultInteger<std::uint64_t>(&Faults::switchFormatAfterFrames, 0, UINT64_MAX)}},
        {"--hang-commands", {false, Flag(&Faults::hangCommands)}},
        {"--hang-search", {false, Flag(&Faults::hangSearch)}},
        {"--fault-logins", {true, FaultInteger<std::uint32_t>(&Faults::loginCount, 0, UINT32_MAX)}},
        {"--close-at-once", {false, Flag(&Faults::closeAtOnce)}},
        {"--audio-close-at-once", {false, Flag(&Faults::audioCloseAtOnce)}},
        {"--trickle-after", {true, FaultInteger<std::uint64_t>(&Faults::trickleAfterFrames, 0, UINT64_MAX)}},
        {"--trickle-gap-ms", {true, FaultMilliseconds(&Faults::trickleGap)}},
        {"--dribble-search-ms", {true, FaultMilliseconds(&Faults::searchDribbleGap)}},
        // The configuration side.
        {"--serial",
         {false,
          [](Config& c, const std::string&) {
              c.serial = true;
              return true;
          }}},
        {"--setup-layout",
         {true, [](Config& c, const std::string& v) { return ParseSetupLayout(v, c.setup.layout); }}},
        {"--setup-password",
         {true,
          [](Config& c, const std::string& v) {
              c.setup.password = v;
              // The value is already stored when its length is judged. That is enough because a
              // refusal ends the parsing with an error.
              return v.size() <= 6;
          }}},
        {"--setup-languages",
         {true,
          [](Config& c, const std::string& v) {
              c.setup.faults.languages = v;
              return v.size() <= 255;
          }}},
        {"--setup-refuse", {true, SetupOptional<int>(&SetupFaults::refuseReason, 0, 99)}},
        {"--setup-refuse-count",
         {true, [](Config& c, const std::string& v) {
              // The count sits in c.setup.faults, out of reach of Integer and FaultInteger, so the
              // parser is called directly.
              return ParseInteger<std::uint32_t>(v, 0, UINT32_MAX, c.setup.faults.refuseCount);
          }}},
        {"--setup-bad-checksum", {true, SetupCode(&SetupFaults::badChecksumCode)}},
        {"--setup-silent", {true, SetupCode(&SetupFaults::silentCode)}},
        {"--setup-drop-packet", {true, SetupOptional<int>(&SetupFaults::dropPacket, 0, 65535)}},
        {"--setup-repeat-packet", {true, SetupOptional<int>(&SetupFaults::repeatPacket, 0, 65535)}},
        {"--setup-crlf", {false, SetupFlag(&SetupFaults::crlf)}},
        {"--setup-refusal-checksum", {false, SetupFlag(&SetupFaults::refusalChecksum)}},
        {"--setup-wrong-handshake-accept-checksum", {false, SetupFlag(&SetupFaults::wrongHandshakeAcceptChecksum)}},
        {"--setup-wrong-handshake-fail-checksum", {false, SetupFlag(&SetupFaults::wrongHandshakeFailChecksum)}},
    };
    return options;
}

}  // namespace

// Accepts "--name value" and "--name=value". On an error the returned config holds whatever was
// set before it, so a caller must look at `error` before using it.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Only the first '=' splits, so "--account=joe:a=b" keeps "joe:a=b" as its value. The
        // value must be copied out before the name is cut short.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        // Help does not end the loop: the remaining arguments are still checked, so `help` and
        // `error` can both be set.
        if (name == "--help" || name == "-h") {
            result.help = true;
            continue;
        }
        const auto it = Options().find(name);
        // Arguments that are not options end up here too, since none are expected.
        if (it == Options().end()) {
            result.error = "unknown option " + name;
            return result;
        }
        const Option& option = it->second;
        // "--port=" has a value, though an empty one, so it does not take the next argument; the
        // setter decides whether empty is acceptable.
        if (option.takesValue && !value) {
            if (i + 1 >= args.size()) {
                result.error = name + " needs a value";
                return result;
            }
            // The next argument is taken whatever it looks like, and advancing i keeps the loop
            // from reading it again. In "--port --serial" the text "--serial" becomes the port's
            // value and is refused as a bad one.
            value = args[++i];
        } else if (!option.takesValue && value) {
            result.error = name + " takes no value";
            return result;
        }
        // value_or supplies the empty string that setters of valueless options receive and ignore.
        if (!option.set(result.config, value.value_or(""))) {
            result.error = "bad value for " + name + ": " + value.value_or("");
            return result;
        }
    }
    return result;
}

// The raw string is returned exactly as laid out, line breaks and indentation included. The limits
// and defaults it quotes are repeated by hand from the option table and the initial values in
// Config, so a change there has to be made here as well.
std::string UsageText() {
    return R"(usage: ktr-dvr-sim [options]
A simulated KTR-204 DVR on 127.0.0.1, for tests and the demo. Prints
"listening 127.0.0.1:PORT" as its first line and serves until SIGINT or SIGTERM.

  --port N                  port to serve on; 0 (default) picks a free one
  --content DIR             folder of the pictures and sound made by the build
  --layout single|quad      one stream per camera (default), or the four-quarter picture
  --standard ntsc|pal       picture heights 480/240 (default) or 576/288
  --size full|cif           720 (default) or 352 pixels wide
  --time-scale X            real seconds per simulated second: 1 (default) real time,
                            0.01 a hundred times faster, 0 as fast as the reader reads
  --clock "YYYY-MM-DD hh:mm:ss"  the DVR clock at the start of each stream (default: now)
  --titles A,B,C,D          channel titles, at most 8 characters each
  --account ID:PW           who may log in (repeatable); without it anyone may
  --first-cid N             connection id of the first stream (default 1)
  --sound speech|tone|silence   the audio streams' content (default speech)
  --audio-channel N         channel byte of the audio frames: 0-3 or 255 (default 0)
  --recording on|off        the DVR's own recording at start (default off); OP 11 toggles it
  --motion CH@FROM-TO       motion bit of channel 0-3 on for stream seconds [FROM, TO)
  --sensor CH@FROM-TO       the same for the sensor bit (all three repeatable)
  --video-loss CH@FROM-TO   the same for the video-loss bit
  --event-cycle S           repeat the event schedule every S seconds (default: once)
  --playback-seconds S      length of every stored recording played back (default 20)
  --search-reply FILE       answer every search with this file's text
  --command-log FILE        append every MODE 5 body received, one a line
  --verbose                 report connections and requests on stderr

Faults of the stream logins (MODE 0 and 2):
  --login-http-status CODE  answer with this HTTP status instead of 200
  --login-status N          answer with status packet N (1-8 are the DVR's refusals)
  --wrong-model LENGTH      send an information packet of LENGTH bytes instead of 34
  --cut-after BYTES         close the connection after BYTES bytes of the stream
  --silent-after BYTES      stop sending after BYTES bytes but stay connected
  --garbage BYTES           junk between every two packets
  --bad-end-marker N        a wrong end marker on every N-th media packet
  --huge-length N           a huge declared length on every N-th media packet
  --tiny-writes BYTES       write the stream in pieces of at most BYTES bytes
  --tiny-write-gap-us US    pause between two such pieces (default 0)
  --switch-layout-after N   switch between quad and single after N video frames
  --switch-format-after N   switch between full and CIF size after N video frames
  --fault-logins N          the faults above hit only the first N stream logins
  --close-at-once           answer a stream login with 200 and close at once
  --trickle-after N         after N video frames, send the rest one byte at a time
  --trickle-gap-ms MS       pause between two such bytes (default 1000)
  --audio-close-at-once     answer every sound login (MODE 1 and 3) with 200 and close
  --hang-commands           read and carry out MODE 5 commands, never answer them
  --hang-search             read MODE 4 searches, never answer them
  --dribble-search-ms MS    send a search's reply one byte every MS milliseconds

The configuration side (MODE 5 OP 16, and the serial line):
  --serial                  also answer on a pseudo-terminal; prints "serial DEVICE"
  --setup-layout old|new    the DVR's configuration layout (default new)
  --setup-password PW       the system password in the starting image (default none:
                            any password is taken)
  --setup-languages LETTERS the on-screen languages listed (default EKJSGF)
  --setup-refuse REASON     refuse start frames with this reason (0-99)
  --setup-refuse-count N    ...only the first N of them (default every one)
  --setup-bad-checksum CODE replies of this hex command code get a wrong checksum
  --setup-silent CODE       frames of this hex command code are never answered
  --setup-drop-packet N     a read leaves data packet N out
  --setup-repeat-packet N   a read sends packet N twice and leaves the next one out
  --setup-crlf              HTTP answer lines end in CR LF

Reply forms the protocol allows, which a setup program must take:
  --setup-refusal-checksum  refusals end with the frame's two checksum digits
  --setup-wrong-handshake-accept-checksum
                            a write's acceptance before its language query carries
                            a wrong checksum
  --setup-wrong-handshake-fail-checksum
                            the failure (0x18) that asks a new-layout write for its
                            language query carries a wrong checksum
)";
}

}  // namespace dvrsim
