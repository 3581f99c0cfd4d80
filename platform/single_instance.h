#pragma once
// A lock named after a program, telling a second start of the program from the first.
// Held with flock on a file in RuntimeDirectory(); the kernel releases it when the
// holder ends, so a program that crashed leaves no trace.
#include <string>

namespace platform {

class NamedLock {
public:
    explicit NamedLock(const std::string& name);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // True when another holder of the same name was running when this one was created.
    bool AlreadyExisted() const { return alreadyExisted_; }

private:
    int fd_ = -1;
    bool alreadyExisted_ = false;
};

}  // namespace platform
