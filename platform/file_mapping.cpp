/*
 * Keeps at most one private, read-only view of a regular file; data_ and size_ are set together
 * once mmap succeeds and cleared together by Unmap, which Map runs first.
 */
#include "platform/file_mapping.h"

#include <sys/mman.h>
#include <sys/stat.h>

namespace platform {

ReadOnlyFileMapping::~ReadOnlyFileMapping() { Unmap(); }

bool ReadOnlyFileMapping::Map(int fd, std::uint64_t maxSize) {
    Unmap();
    if (fd < 0)
        return false;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return false;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // Compared in 64 bits, before the size is narrowed to size_t for mmap.
    if (size > maxSize)
        return false;
    void* view = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED)
        return false;
    data_ = static_cast<const std::uint8_t*>(view);
    size_ = static_cast<std::size_t>(size);
    return true;
}

void ReadOnlyFileMapping::Unmap() {
    if (data_ != nullptr)
        munmap(const_cast<std::uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace platform
