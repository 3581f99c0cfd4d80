#include "player/core/xvr_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace player {

namespace {

constexpr std::size_t kHeaderSize = dvr::kMediaFrameHeaderSize;
// A kind-3 record's whole size, as the validity test steps it.
constexpr std::uint64_t kAudioRecordSize = kHeaderSize + kAudioBlockBytes;
// Records the validity test wants in a row.
constexpr int kValidRecords = 3;
constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::size_t kStillHeadSize = 2;
constexpr std::size_t kTimeRecordSize = media::kCaptureTimeRecordSize;

std::uint32_t BigEndian16(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 8) | bytes[1];
}

}  // namespace

std::int64_t FrameTimeStamp(const dvr::MediaFrameHeader& header) {
    return static_cast<std::int32_t>(header.TimeStamp());
}

CXvrIndex::CXvrIndex() { Reset(); }

CXvrIndex::~CXvrIndex() { Close(); }

bool CXvrIndex::Open(int fd) {
    mixedChannels_ = 0;
    quadFramesPresent_ = 0;
    Reset();
    return MapFile(fd);
}

bool CXvrIndex::OpenPath(const std::filesystem::path& path) {
    Close();
    // Not blocking: a pipe nobody writes to would hold the window for ever; the mapping
    // then takes regular files only.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        Reset();
        return false;
    }
    if (!Open(fd)) {
        ::close(fd);
        return false;
    }
    ownedFd_ = fd;
    return true;
}

bool CXvrIndex::MapFile(int fd) {
    ++generation_;
    // Offsets in the tables are 32-bit.
    if (!mapping_.Map(fd, std::numeric_limits<std::uint32_t>::max())) {
        fileSize_ = 0;
        return false;
    }
    fileSize_ = static_cast<std::uint32_t>(mapping_.Bytes().size());
    return true;
}

void CXvrIndex::Close() {
    ++generation_;
    mapping_.Unmap();
    fileSize_ = 0;
    if (ownedFd_ >= 0) {
        ::close(ownedFd_);
        ownedFd_ = -1;
    }
    Reset();
}

void CXvrIndex::Reset() {
    stillOffsets_ = {};
    stillLengths_ = {};
    stillTimes_ = {};
    stillHead_ = {};
    channelHasVideo_ = {};
    quadFramesPresent_ = 0;
    frames_.clear();
    audio_.clear();
    frameCount_ = -1;
    audioCount_ = -1;
}

bool CXvrIndex::IsValidFile() const {
    const std::span<const std::uint8_t> file = View();
    std::uint64_t offset = 0;
    int good = 0;
    while (offset < file.size()) {
        if (file.size() - offset < kHeaderSize)
            return false;
        const std::uint8_t* h = file.data() + offset;
        const std::uint8_t filler = h[2];
        if (filler != 0x00 && filler != 0xFF)
            return false;
        for (const std::size_t at : {8u, 11u, 14u, 18u}) {
            if (h[at] != filler)
                return false;
        }
        if (++good == kValidRecords)
            return true;
        offset += h[1] == dvr::kAudioFrameKind ? kAudioRecordSize : kHeaderSize + 32u * BigEndian16(h + 4);
    }
    return false;
}

int CXvrIndex::BuildIndex(int fileType) {
    if (!IsMapped())
        return kScanAbandoned;
    switch (fileType) {
    case kStillSetFile:
        ScanStillSet();
        return kMixedChannels;
    case kCapturePictureFile:
        ScanCapturePicture();
        return kMixedChannels;
    default:
        return ScanRecording();
    }
}

int CXvrIndex::ScanRecording() {
    // The pump may close this file or open another: after it, nothing of `file` is read
    // unless the same mapping is still in place.
    const std::uint64_t generation = generation_;
    const std::span<const std::uint8_t> file = View();
    channelPresent_ = {};
    frames_.clear();
    audio_.clear();
    std::array<std::optional<dvr::MediaFrameHeader>, kIndexChannels> latestKeyHeader;
    int firstChannel = 0;
    // Audio blocks met before any video frame take the time of the first frame.
    std::size_t audioBeforeVideo = 0;
    std::uint64_t offset = 0;

    while (offset < file.size()) {
        if (file.size() - offset < kHeaderSize)
            break;  // a cut-off header ends the scan
        const std::optional<dvr::MediaFrameHeader> parsed = dvr::ParseMediaFrameHeader(file.subspan(offset, kHeaderSize));
        dvr::MediaFrameHeader header = *parsed;
        const std::uint64_t payload = offset + kHeaderSize;
        const std::uint64_t length = header.DataLength();
        const std::uint8_t channel = header.channel;

        if (channel >= kIndexChannels && channel != dvr::kQuadChannel) {
            offset = payload + length;  // names no channel: skipped by its length
            continue;
        }
        if (!header.IsVideo()) {
            if (file.size() - payload < kAudioBlockBytes)
                break;
            const std::int64_t time = frames_.empty() ? 0 : frames_.back().time;
            audio_.push_back({static_cast<std::uint32_t>(payload), time});
            if (frames_.empty())
                ++audioBeforeVideo;
            offset = payload + kAudioBlockBytes;
            if (!Pump(generation))
                return kScanAbandoned;
            continue;
        }
        if (file.size() - payload < length)
            break;  // the frame's data runs past the end of the file

        if (frames_.empty())
            firstChannel = channel;  // only a frame names the recording's channel
        const bool quad = channel == dvr::kQuadChannel;
        const int slot = quad ? 0 : channel;
        if (quad) {
            channelPresent_.fill(1);
            channelHasVideo_.fill(1);
            mixedChannels_ = 1;
            quadFramesPresent_ = 1;
        } else {
            channelPresent_[Index(channel)] = 1;
            channelHasVideo_[Index(channel)] = 1;
            if (channel != firstChannel)
                mixedChannels_ = 1;
        }
        if (header.kind == 0) {
            latestKeyHeader[Index(slot)] = header;
        } else if (header.kind == 2 && latestKeyHeader[Index(slot)]) {
            // Only key frames carry the date and time; show the latest one's.
            const dvr::MediaFrameHeader& key = *latestKeyHeader[Index(slot)];
            header.yearSince1900 = key.yearSince1900;
            header.monthSince0 = key.monthSince0;
            header.day = key.day;
            header.hour = key.hour;
            header.minute = key.minute;
            header.second = key.second;
        }
        frames_.push_back({static_cast<std::uint32_t>(payload), static_cast<std::uint32_t>(length),
                           FrameTimeStamp(header), header});
        if (frames_.size() == 1) {
            for (std::size_t a = 0; a < audioBeforeVideo; ++a)
                audio_[a].time = frames_.front().time;
        }
        offset = payload + length;
        if (!Pump(generation))
            return kScanAbandoned;
    }

    // A file holds at most 2^32 bytes, and every record at least a header's worth.
    const int n = static_cast<int>(frames_.size());
    const int m = static_cast<int>(audio_.size());
    frameCount_ = n;
    audioCount_ = m;

    if (n >= 2 && frames_.back().time >= frames_.front().time) {
        SortFramesByTime(0, n - 1);
        SortAudioByTime(0, m - 1);
    } else if (n >= 2) {
        // The stamps start again lower part-way: keep the earlier run first, each sorted.
        int s = 0;
        while (s + 1 < n && frames_[Index(s + 1)].time >= frames_[Index(s)].time)
            ++s;
        SortFramesByTime(0, s);
        SortFramesByTime(s + 1, n - 1);
        int t = 0;
        while (t + 1 < m && audio_[Index(t + 1)].time >= audio_[Index(t)].time)
            ++t;
        if (t + 1 < m) {
            SortAudioByTime(0, t);
            SortAudioByTime(t + 1, m - 1);
        } else {
            SortAudioByTime(0, m - 1);
        }
    } else {
        SortAudioByTime(0, m - 1);
    }
    return mixedChannels_ ? kMixedChannels : firstChannel;
}

media::CaptureTimeRecord CXvrIndex::ReadTimeRecord(std::size_t offset) const {
    const std::span<const std::uint8_t> file = View();
    if (offset > file.size() || file.size() - offset < kTimeRecordSize)
        return {};
    return media::ParseCaptureTimeRecord(file.subspan(offset).first<kTimeRecordSize>());
}

void CXvrIndex::ScanStillSet() {
    const std::span<const std::uint8_t> file = View();
    int opened = 0;     // SOIs seen (pictures started)
    int completed = 0;  // pictures whose end was found
    std::size_t start = 0;
    std::size_t end = 0;
    bool open = false;
    bool ended = false;
    for (std::size_t j = 0; j + 1 < file.size() && completed < kMaxStills; ++j) {
        if (file[j] != kMarker)
            continue;
        if (file[j + 1] == kSoi && opened < kMaxStills) {
            stillOffsets_[Index(opened)] = static_cast<std::uint32_t>(j);
            // Time record and head lie before the picture; never read before the file.
            if (j >= kTimeRecordSize)
                stillTimes_[Index(opened)] = ReadTimeRecord(j - kTimeRecordSize);
            if (opened == 0 && j >= kTimeRecordSize + kStillHeadSize)
                stillHead_ = {file[j - kTimeRecordSize - kStillHeadSize], file[j - kTimeRecordSize - 1]};
            ++opened;
            start = j;
            open = true;
            ended = false;
        } else if (file[j + 1] == kEoi) {
            end = j + 1;
            ended = true;
            ++j;  // go on after the marker
        }
        if (open && ended && end > start) {
            stillLengths_[Index(completed)] = static_cast<std::uint32_t>(end - start + 1);
            // A picture's own offset may have been replaced by a later SOI inside it.
            stillOffsets_[Index(completed)] = static_cast<std::uint32_t>(start);
            ++completed;
            open = false;
            ended = false;
        }
    }
}

void CXvrIndex::ScanCapturePicture() {
    const std::span<const std::uint8_t> file = View();
    std::optional<std::size_t> start;
    for (std::size_t j = 0; j + 1 < file.size(); ++j) {
        if (file[j] != kMarker)
            continue;
        if (file[j + 1] == kSoi) {
            start = j;
            stillOffsets_[0] = static_cast<std::uint32_t>(j);
            continue;
        }
        if (file[j + 1] != kEoi)
            continue;
        // The capture trailer follows the EOI: reserved byte, mask, one time record per
        // channel of the mask. Whatever the end of the file cuts off stays empty.
        const std::size_t trailer = j + 2;
        if (file.size() - trailer >= kStillHeadSize) {
            stillHead_ = {file[trailer], file[trailer + 1]};
            std::size_t record = trailer + kStillHeadSize;
            int r = 0;
            for (int bit = 0; bit < kIndexChannels; ++bit) {
                if ((stillHead_[1] >> bit) & 1) {
                    stillTimes_[Index(r++)] = ReadTimeRecord(record);
                    record += kTimeRecordSize;
                }
            }
        }
        const std::size_t end = j + 1;
        if (start && *start < end) {
            stillLengths_[0] = static_cast<std::uint32_t>(end - *start + 1);
            if (*start != 0)
                stillHead_ = {};  // not a capture of ours: no channel, no time
        }
        return;
    }
}

int CXvrIndex::StillCount() const {
    int count = 0;
    for (const std::uint32_t length : stillLengths_)
        count += length != 0 ? 1 : 0;
    return count;
}

std::vector<std::uint8_t> CXvrIndex::CopyStillImage(int i) const {
    if (!ValidStill(i) || !IsMapped())
        return {};
    const std::span<const std::uint8_t> file = View();
    const std::uint64_t offset = stillOffsets_[Index(i)];
    const std::uint64_t length = stillLengths_[Index(i)];
    if (length == 0 || offset + length > file.size())
        return {};
    const auto begin = file.begin() + static_cast<std::ptrdiff_t>(offset);
    return {begin, begin + static_cast<std::ptrdiff_t>(length)};
}

const CXvrIndex::FrameEntry& CXvrIndex::FrameAt(int i) const {
    static const FrameEntry kNone;
    return i >= 0 && i < frameCount_ && Index(i) < frames_.size() ? frames_[Index(i)] : kNone;
}

const CXvrIndex::AudioEntry& CXvrIndex::AudioAt(int i) const {
    static const AudioEntry kNone;
    return i >= 0 && i < audioCount_ && Index(i) < audio_.size() ? audio_[Index(i)] : kNone;
}

std::span<const std::uint8_t> CXvrIndex::FramePayload(int i) const {
    if (i < 0 || i >= frameCount_)
        return {};
    const FrameEntry& frame = FrameAt(i);
    return View().subspan(frame.offset, frame.size);
}

std::span<const std::uint8_t> CXvrIndex::AudioBlock(int i) const {
    if (i < 0 || i >= audioCount_)
        return {};
    return View().subspan(AudioAt(i).offset, kAudioBlockBytes);
}

namespace {

// Three-way quicksort on an inclusive range by key(i): below the middle entry's key to the
// front, equal in the middle, greater at the back. Not stable.
template <typename Key, typename Swap>
void ThreeWaySort(int first, int last, const Key& key, const Swap& swap) {
    while (first < last) {
        const std::int64_t pivot = key(first + (last - first) / 2);
        int lt = first;
        int i = first;
        int gt = last;
        while (i <= gt) {
            const std::int64_t k = key(i);
            if (k < pivot)
                swap(lt++, i++);
            else if (k > pivot)
                swap(i, gt--);
            else
                ++i;
        }
        // Recurse on the smaller part so the depth stays logarithmic.
        if (lt - first < last - gt) {
            ThreeWaySort(first, lt - 1, key, swap);
            first = gt + 1;
        } else {
            ThreeWaySort(gt + 1, last, key, swap);
            last = lt - 1;
        }
    }
}

}  // namespace

void CXvrIndex::SortFramesByTime(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, std::min(frameCount_, static_cast<int>(frames_.size())) - 1);
    ThreeWaySort(
        first, last, [this](int i) { return frames_[Index(i)].time; },
        [this](int a, int b) { std::swap(frames_[Index(a)], frames_[Index(b)]); });
}

void CXvrIndex::SortAudioByTime(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, std::min(audioCount_, static_cast<int>(audio_.size())) - 1);
    ThreeWaySort(
        first, last, [this](int i) { return audio_[Index(i)].time; },
        [this](int a, int b) { std::swap(audio_[Index(a)], audio_[Index(b)]); });
}

}  // namespace player
