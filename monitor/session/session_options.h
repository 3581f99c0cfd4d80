#pragma once
// Everything a DVR session waits for, retries or asks the system, gathered so that the
// program runs with the DVR's real timings and the tests run the same code in milliseconds.
#include "media/audio/audio_session.h"
#include "media/session/dvr_connection.h"

namespace monitor {

using namespace std::chrono_literals;

using SessionTimings = media::ConnectionTimings;

// The client's timings: a live stream (or a playing file) that brings nothing whole for 30 s
// is lost; 10 failed reads in a row are retried, the 11th loses the connection; a lost
// connection ends the receive thread, and the main window connects again a minute later.
inline SessionTimings ClientTimings() {
    SessionTimings timings;
    timings.watchdog = 30000ms;
    timings.failedReadLimit = 11;
    timings.failedReadsInARow = true;
    return timings;
}

struct SessionOptions {
    SessionTimings timings = ClientTimings();
    // The sound of each connection: the sound card by default, a capture device in tests.
    // The session sets the time-outs and the write-failure report itself.
    media::AudioSessionOptions audio;
    media::FreeSpaceCheck hasFreeSpace;  // default: the programs' rule
    media::WallClock clock;              // the local time of recording and capture names
};

}  // namespace monitor
