// Any bytes opened as a recording, a still set and a captured picture: the index never
// reads outside the file, and every entry it makes lies inside it.
#include "player/core/xvr_index.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void CheckEntries(const player::CXvrIndex& index) {
    const std::uint64_t size = index.FileSize();
    // Every record takes at least its header's room.
    Check(std::uint64_t(std::max(index.FrameCount(), 0)) * 24 <= size);
    for (int i = 0; i < index.FrameCount(); ++i) {
        Check(std::uint64_t{index.FrameOffset(i)} + index.FrameSize(i) <= size);
        Check(index.FramePayload(i).size() == index.FrameSize(i));
        Check(index.FrameTime(i) == player::FrameTimeStamp(index.FrameHeader(i)));
    }
    for (int i = 0; i < index.AudioCount(); ++i)
        Check(std::uint64_t{index.AudioOffset(i)} + player::kAudioBlockBytes <= size);
    for (int i = 0; i < player::kMaxStills; ++i) {
        const std::vector<std::uint8_t> still = index.CopyStillImage(i);
        Check(still.size() == index.StillLength(i) || still.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static player::CXvrIndex index;
    const int fd = memfd_create("xvr", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    for (const int type : {player::kRecordingFile, player::kStillSetFile, player::kCapturePictureFile}) {
        if (!index.Open(fd)) {
            Check(size == 0);
            break;
        }
        if (type == player::kRecordingFile)
            index.IsValidFile();
        const int result = index.BuildIndex(type);
        Check(result == player::kMixedChannels || (result >= 0 && result <= 3));
        CheckEntries(index);
        index.Close();
    }
    close(fd);
    return 0;
}
