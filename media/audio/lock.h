#pragma once
// The process-wide locks of the audio path and of the recording files.
#include <mutex>

namespace media {

// One process-wide lock for the audio chunk queue, the playback ring's index and its
// underrun flag. Recursive, because the playback holds it while it takes a chunk from
// the queue, which takes it again.
//
// Create and Delete are kept for the queue's constructor and destructor, but the lock
// itself lives as long as the process: destroying a lock that another thread may be
// waiting on, or replacing it while a second queue still uses it, would leave that
// thread on a dead object. Enter and Leave therefore always lock and unlock.
class CLock {
public:
    CLock() = delete;

    static void Create();
    static void Enter();
    static void Leave();
    static void Delete();

    // For std::lock_guard / std::unique_lock.
    struct Guard {
        Guard() { Enter(); }
        ~Guard() { Leave(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    };
};

// Serialises every creation of, write to and closing of a recording file, so that the
// audio and video records of one file never interleave and no file is closed while
// another thread writes to it. Hold it around the single file operation, nothing else.
// Recursive like the mutex the recording code was written against.
extern std::recursive_mutex g_fileWriteMutex;

}  // namespace media
