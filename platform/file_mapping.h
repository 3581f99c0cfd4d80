#pragma once
// A read-only memory map of a whole file, so readers copy frames straight from the view
// instead of reading the file piece by piece.
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

class ReadOnlyFileMapping {
public:
    ReadOnlyFileMapping() = default;
    ~ReadOnlyFileMapping();
    ReadOnlyFileMapping(const ReadOnlyFileMapping&) = delete;
    ReadOnlyFileMapping& operator=(const ReadOnlyFileMapping&) = delete;

    // Maps all of the file open on `fd` (kept open by the caller). False for an invalid
    // descriptor, an empty file, a file larger than `maxSize` or a failed map; the mapping
    // is then empty. An earlier mapping is released first.
    bool Map(int fd, std::uint64_t maxSize);
    void Unmap();

    bool IsMapped() const { return data_ != nullptr; }
    std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace platform
