#include "platform/single_instance.h"

#include "platform/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// Lock names are program names; anything else is kept out of the path.
std::string LockFileName(const std::string& name) {
    std::string safe;
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-';
        safe += plain ? c : '_';
    }
    return safe + ".lock";
}

}  // namespace

NamedLock::NamedLock(const std::string& name) {
    const auto dir = RuntimeDirectory();
    EnsurePrivateDirectory(dir);
    const auto file = dir / LockFileName(name);
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return;  // no lock can be had: behave as the only instance rather than refuse to start
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        alreadyExisted_ = true;
        ::close(fd_);
        fd_ = -1;
    }
}

NamedLock::~NamedLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace platform
