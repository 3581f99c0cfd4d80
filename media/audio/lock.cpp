/*
 * Holds two process-wide recursive mutexes: one built on first use and reached through CLock, the
 * other a plain global.
 */
#include "media/audio/lock.h"

namespace media {

namespace {

std::recursive_mutex& ProcessLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace

std::recursive_mutex g_fileWriteMutex;

void CLock::Create() { ProcessLock(); }
void CLock::Enter() { ProcessLock().lock(); }
void CLock::Leave() { ProcessLock().unlock(); }
void CLock::Delete() {}

}  // namespace media
