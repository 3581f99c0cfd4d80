/*
 * Converts the settings record to and from its file image and moves that image to and from disk.
 * Saving serializes the record, writes a temporary file and renames it over the target. Loading
 * reads the bytes and parses them into a LoadedSettings; the record changes only when
 * ApplyLoadedSettings is called as a separate step. The loops over the parts share kFileOrder, so
 * saved and loaded parts line up.
 */
#include "setup/link/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace setup {

namespace {

constexpr PartId kFileOrder[] = {PartId::Camera,   PartId::Record,  PartId::Event, PartId::Playback,
                                 PartId::Display,  PartId::Network, PartId::System};

constexpr std::size_t FileSize(SettingsLayout layout) {
    // Two bytes for the version word. The old parts add 116 + 869 + 578 + 4 + 8 + 112 + 64 = 1751,
    // giving 1753.
    std::size_t size = 2;
    for (PartId part : kFileOrder)
        size += PartSize(part, layout);
    return size;
}
static_assert(FileSize(SettingsLayout::Old) == kSettingsFileSizeOld);
static_assert(FileSize(SettingsLayout::New) == kSettingsFileSizeNew);

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (a deferred write error shows here).
    bool Close() {
        const int fd = fd_;
        // Forgotten before the close, so the destructor does not close the same number again,
        // which could by then belong to another open file.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take fewer bytes than asked, so the next round goes on from where this one
        // stopped.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> SerializeSettingsFile(const SettingsRecord& record, VideoType videoType) {
    const bool isNew = record.layout == SettingsLayout::New;
    // Bit 0 carries the video type and bit 1 the layout: PAL in the new layout is 1 + 2 = 3,
    // stored as the bytes 3 and 0.
    const auto version = static_cast<std::uint16_t>(static_cast<int>(videoType) + (isNew ? 2 : 0));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(FileSize(record.layout));
    bytes.push_back(static_cast<std::uint8_t>(version & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(version >> 8));
    for (PartId part : kFileOrder) {
        const ConstPartBytes image = record.Part(part);
        bytes.insert(bytes.end(), image.begin(), image.end());
    }
    return bytes;
}

SettingsFileError ParseSettingsFile(std::span<const std::uint8_t> bytes, LoadedSettings& out) {
    if (bytes.size() < 2)
        return SettingsFileError::WrongSize;
    const unsigned version = bytes[0] | (unsigned{bytes[1]} << 8);
    // Tested before the full size, because the version decides which size to expect.
    if (version > 3)
        return SettingsFileError::UnknownVersion;
    LoadedSettings loaded;
    loaded.videoType = (version & 1) ? VideoType::Pal : VideoType::Ntsc;
    // Must be set before the copy loop, where Part(part) picks the event and network copies by it.
    loaded.parts.layout = version >= 2 ? SettingsLayout::New : SettingsLayout::Old;
    if (bytes.size() != FileSize(loaded.parts.layout))
        return SettingsFileError::WrongSize;
    std::size_t offset = 2;
    for (PartId part : kFileOrder) {
        PartBytes image = loaded.parts.Part(part);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), image.size(), image.begin());
        offset += image.size();
    }
    out = loaded;
    return SettingsFileError::None;
}

void ApplyLoadedSettings(const LoadedSettings& loaded, SettingsRecord& record) {
    const SettingsLayout layout = loaded.parts.layout;
    for (PartId part : kFileOrder) {
        const ConstPartBytes from = loaded.parts.Part(part, layout);
        // The layout is passed explicitly because record.layout may still name the other one until
        // the loop is done.
        std::copy(from.begin(), from.end(), record.Part(part, layout).begin());
    }
    record.layout = layout;
}

SettingsFileError ReadSettingsFile(const std::filesystem::path& file, LoadedSettings& out) {
    // Not blocking: opening a pipe or a device nobody writes to would wait for ever; only a
    // regular file is read, where the flag changes nothing.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return SettingsFileError::CannotOpen;
    struct stat info {};
    // Asks about the open descriptor, not the path, so the file checked is the one read below.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return SettingsFileError::CannotOpen;
    // One byte more than the largest layout tells an oversized file without reading it all.
    std::vector<std::uint8_t> bytes(kSettingsFileSizeNew + 1);
    std::size_t size = 0;
    // Stops at the end of the file or when the buffer is full. A file of 1886 bytes or more fills
    // it and is then refused by ParseSettingsFile.
    while (size < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + size, bytes.size() - size);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return SettingsFileError::ReadFailed;
        }
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    bytes.resize(size);
    return ParseSettingsFile(bytes, out);
}

SettingsFileError WriteSettingsFile(const std::filesystem::path& file, const SettingsRecord& record,
                                    VideoType videoType) {
    const std::vector<std::uint8_t> bytes = SerializeSettingsFile(record, videoType);
    std::filesystem::path folder = file.parent_path();
    // A bare file name has no parent path. The temporary file has to be in the target's folder,
    // since rename cannot cross file systems.
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    // mkstemp replaces the six X characters in place, so pattern afterwards holds the real name
    // that rename and unlink need.
    FileDescriptor fd(::mkstemp(pattern.data()));
    if (fd.get() < 0)
        return SettingsFileError::WriteFailed;
    // The contents are flushed before the rename, so the target's name does not pass to data that
    // has not been synced.
    const bool written = WriteAll(fd.get(), bytes.data(), bytes.size()) && ::fsync(fd.get()) == 0 &&
                         ::fchmod(fd.get(), S_IRUSR) == 0;
    // Close stands first so that it runs even after a failed write; any failure then skips the
    // rename. Replacing an earlier read-only save works because rename needs write permission on
    // the folder, not on the old file.
    if (!fd.Close() || !written || ::rename(pattern.c_str(), file.c_str()) != 0) {
        ::unlink(pattern.c_str());
        return SettingsFileError::WriteFailed;
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return SettingsFileError::None;
}

}  // namespace setup
