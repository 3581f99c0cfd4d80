#pragma once
// The response streams of the simulated DVR: the live pictures (MODE 0), the playback of a
// stored recording (MODE 2) and the sound (MODE 1 and 3). Each runs on its connection's
// thread until the stream ends, the peer goes away or the connection is closed.
#include "tools/dvr-sim/civil_time.h"
#include "tools/dvr-sim/config.h"
#include "tools/dvr-sim/connection.h"
#include "tools/dvr-sim/content.h"
#include "tools/dvr-sim/recordings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace dvrsim {

inline constexpr const char* kStreamResponseHead =
    "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";

struct StreamSetup {
    const Config* config = nullptr;
    Faults faults;  // the faults this stream shows (none when it is spared)
    ContentLibrary* content = nullptr;
    const std::atomic<bool>* recording = nullptr;  // the DVR's own recording: the record mark
    std::uint8_t connectionId = 0;
    CivilTime clockStart;                         // the DVR's clock when the stream starts
    std::function<void(const std::string&)> log;  // problems worth a line on stderr
};

// Information record first (or the wrong model's packet), then the frames of the cameras
// or of the four-quarter picture, paced by the clips' picture rate.
void RunLiveStream(Connection& connection, const StreamSetup& setup);

// Information record, then the recording's frames under the control of OP 8, then status 10.
void RunPlayback(Connection& connection, const StreamSetup& setup, const StoredRecording& recording);

// Information record, then an audio frame every 256 ms. The audio of a playback follows
// it: silent while it pauses, ended with status 10 when it ends.
void RunAudio(Connection& connection, const StreamSetup& setup, std::weak_ptr<Connection> playback,
              bool followsPlayback);

// Loads what the configured streams need first, so that a missing clip is reported at start.
bool LoadConfiguredContent(ContentLibrary& content, const Config& config, std::string& error);

// The 34-byte information record with the channel titles.
std::vector<std::uint8_t> InfoRecord(const Config& config);

}  // namespace dvrsim
