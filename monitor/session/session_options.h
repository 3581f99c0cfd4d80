#pragma once
// Everything a DVR session waits for, retries or asks the system, gathered so that the
// program runs with the DVR's real timings and the tests run the same code in milliseconds.
#include "media/audio/audio_session.h"
#include "platform/http.h"

#include <chrono>
#include <filesystem>
#include <functional>

namespace monitor {

using namespace std::chrono_literals;

struct SessionTimings {
    // A live stream (or a playing file) that sends nothing this long is reported lost;
    // a paused playback may stay quiet for ever.
    std::chrono::milliseconds watchdog = 30000ms;
    // How long the caller waits for a command's or a search's worker.
    std::chrono::milliseconds requestWait = 7000ms;
    // A failed read is retried after this pause, at most `readRetries` times in a row.
    std::chrono::milliseconds readRetryWait = 1000ms;
    int readRetries = 10;
    // Logins in a row after the stream ran dry before the connection counts as lost.
    int loginAttempts = 3;
    // A stopping receive thread gets this long to end by itself before its network wait is
    // cancelled.
    std::chrono::milliseconds stopGrace = 100ms;
    // Connecting and the answer's head, for the stream logins and for commands and searches
    // (the idle time-out of the stream is the watchdog).
    platform::HttpTimeouts http{15000ms, 30000ms, 0ms};
    // While a search reply is read: the longest pause between two parts of it.
    std::chrono::milliseconds searchReadIdle = 7000ms;
};

struct SessionOptions {
    SessionTimings timings;
    // The sound of each connection: the sound card by default, a capture device in tests.
    // The session sets the time-outs and the write-failure report itself.
    media::AudioSessionOptions audio;
    // Whether the file system of `folder` has room for another recording write; by default
    // the programs' rule (more than 50 MiB the user can write).
    std::function<bool(const std::filesystem::path& folder)> hasFreeSpace;
    // The local time that recording and capture names carry.
    std::function<std::chrono::system_clock::time_point()> clock;
};

}  // namespace monitor
