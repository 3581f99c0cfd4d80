#pragma once
// Random access to one file the player shows: a recording (".xvr"), a still set (".xsr") or
// a captured picture (".jpg" with its capture trailer). The file is mapped read-only and
// scanned once into tables that say where every video frame, audio block and still picture
// lies and when it was taken; playback copies frames straight out of the mapping.
//
// The ".xsr" still set: byte 0 reserved, byte 1 channel mask (bit n: channel n, 0-3, has a
// picture), then per set bit, in ascending channel order, a 9-byte capture time record
// followed by one baseline JPEG stream from SOI (FF D8) through EOI (FF D9). Pictures are
// found by their markers only, so they carry no embedded thumbnails.
//
// No entry of any table ever points outside the file. The frame and audio tables grow with
// the file (a ten-minute recording of four channels holds some 72,000 frames); a file
// holds at most kMaxStills pictures.
#include "media/still/capture_file.h"
#include "dvr/media_frame.h"
#include "platform/file_mapping.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace player {

inline constexpr int kMaxStills = 4;
inline constexpr int kIndexChannels = 4;
// Audio blocks are always this many A-law bytes after their header, whatever it says.
inline constexpr std::uint32_t kAudioBlockBytes = 2048;
// Time stamps count 1/45,000 s.
inline constexpr std::int64_t kTimeUnitsPerSecond = 45000;

// What BuildIndex scans the mapped file as.
enum XvrFileType : int {
    kRecordingFile = 1,
    kStillSetFile = 2,
    kCapturePictureFile = 3,
};

// The result of BuildIndex for still files and for recordings of several channels; the
// result 0 of an abandoned scan is also that of a recording of channel 0 alone.
inline constexpr int kMixedChannels = 255;
inline constexpr int kScanAbandoned = 0;

// A frame's 45 kHz time stamp: header bytes 16-17 (high) and 20-21 (low), the 32-bit value
// taken as signed.
std::int64_t FrameTimeStamp(const dvr::MediaFrameHeader& header);

class CXvrIndex {
public:
    // Called after every indexed frame or audio block, so a window can serve its messages
    // during a long scan; returning false abandons the scan. The pump may close the file, or
    // open another one: the scan then ends at once, without reading the old mapping or
    // touching the tables again (they belong to whatever the pump left open).
    using ScanPump = std::function<bool()>;

    CXvrIndex();
    virtual ~CXvrIndex();
    CXvrIndex(const CXvrIndex&) = delete;
    CXvrIndex& operator=(const CXvrIndex&) = delete;

    // Forgets any file, then maps the one open on `fd`, which the caller keeps open until
    // after Close. False for an invalid descriptor, an empty file, a file too large for
    // 32-bit offsets, or a failed mapping.
    bool Open(int fd);
    // Opens `path` read-only itself and keeps the descriptor until Close.
    bool OpenPath(const std::filesystem::path& path);
    bool MapFile(int fd);
    // Releases the mapping (and a descriptor of OpenPath) and empties the tables.
    void Close();
    // Whether the mapped file looks like a recording: three records in a row, from offset 0,
    // whose headers lie inside the file and whose reserved bytes are uniform.
    bool IsValidFile() const;
    // Scans the mapped file as `fileType`. Recording: kMixedChannels when the frames name
    // more than one channel (or any quad picture), else the first frame's channel; still
    // files: kMixedChannels; kScanAbandoned when the pump stopped the scan (counts stay -1)
    // or closed the file.
    int BuildIndex(int fileType);
    // Changes with every Open, MapFile and Close: a caller that sees it change across
    // BuildIndex knows its file was closed or replaced meanwhile.
    std::uint64_t Generation() const { return generation_; }
    // A copy of still picture i (SOI through EOI); empty for a picture not indexed.
    std::vector<std::uint8_t> CopyStillImage(int i) const;
    void Reset();
    // Sorts entries first..last (inclusive) by time; out-of-range bounds are clipped.
    void SortFramesByTime(int first, int last);
    void SortAudioByTime(int first, int last);

    void SetScanPump(ScanPump pump) { pump_ = std::move(pump); }

    bool IsMapped() const { return mapping_.IsMapped(); }
    std::uint32_t FileSize() const { return fileSize_; }
    std::span<const std::uint8_t> View() const { return mapping_.Bytes(); }

    // -1 until a recording has been indexed.
    int FrameCount() const { return frameCount_; }
    int AudioCount() const { return audioCount_; }

    // Entries 0..FrameCount()-1; outside that range an empty entry (all zero).
    const dvr::MediaFrameHeader& FrameHeader(int i) const { return FrameAt(i).header; }
    std::uint32_t FrameOffset(int i) const { return FrameAt(i).offset; }
    std::uint32_t FrameSize(int i) const { return FrameAt(i).size; }
    std::int64_t FrameTime(int i) const { return FrameAt(i).time; }
    // The frame data inside the mapping.
    std::span<const std::uint8_t> FramePayload(int i) const;

    // Entries 0..AudioCount()-1; outside that range an empty entry.
    std::uint32_t AudioOffset(int i) const { return AudioAt(i).offset; }
    std::int64_t AudioTime(int i) const { return AudioAt(i).time; }
    // The block's kAudioBlockBytes A-law bytes inside the mapping.
    std::span<const std::uint8_t> AudioBlock(int i) const;

    bool ChannelPresent(int ch) const { return ValidChannel(ch) && channelPresent_[Index(ch)] != 0; }
    bool ChannelHasVideo(int ch) const { return ValidChannel(ch) && channelHasVideo_[Index(ch)] != 0; }
    bool QuadFramesPresent() const { return quadFramesPresent_ != 0; }
    bool MixedChannels() const { return mixedChannels_ != 0; }

    // Still pictures: byte 1 of the still head is the channel mask.
    std::array<std::uint8_t, 2> StillHead() const { return stillHead_; }
    std::uint8_t ChannelMask() const { return stillHead_[1]; }
    // Pictures whose end was found (their length is not 0).
    int StillCount() const;
    std::uint32_t StillOffset(int i) const { return ValidStill(i) ? stillOffsets_[Index(i)] : 0; }
    std::uint32_t StillLength(int i) const { return ValidStill(i) ? stillLengths_[Index(i)] : 0; }
    media::CaptureTimeRecord StillTime(int i) const { return ValidStill(i) ? stillTimes_[Index(i)] : media::CaptureTimeRecord{}; }

private:
    // One table row: a sort moves it whole, so its parts always describe the same record.
    struct FrameEntry {
        std::uint32_t offset = 0;  // of the frame's data (the byte after its header)
        std::uint32_t size = 0;    // of its data
        std::int64_t time = 0;
        dvr::MediaFrameHeader header;  // kind 2: with its key frame's date and time
    };
    struct AudioEntry {
        std::uint32_t offset = 0;  // of the block's A-law bytes
        std::int64_t time = 0;     // that of the latest frame before it
    };

    static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
    const FrameEntry& FrameAt(int i) const;
    const AudioEntry& AudioAt(int i) const;
    static bool ValidChannel(int ch) { return ch >= 0 && ch < kIndexChannels; }
    static bool ValidStill(int i) { return i >= 0 && i < kMaxStills; }
    // Serves the pump; false when the scan of the file mapped at `generation` must end.
    bool Pump(std::uint64_t generation) const { return (!pump_ || pump_()) && generation_ == generation; }
    int ScanRecording();
    void ScanStillSet();
    void ScanCapturePicture();
    media::CaptureTimeRecord ReadTimeRecord(std::size_t offset) const;

    std::array<std::uint8_t, 2> stillHead_{};
    std::array<int, kIndexChannels> channelPresent_{};
    int quadFramesPresent_ = 0;
    std::array<int, kIndexChannels> channelHasVideo_{};
    int mixedChannels_ = 0;
    platform::ReadOnlyFileMapping mapping_;
    int ownedFd_ = -1;
    std::uint32_t fileSize_ = 0;
    // Emptied for every file but keep their room, so that the next file of a like size
    // is indexed without growing them again.
    std::vector<FrameEntry> frames_;
    std::vector<AudioEntry> audio_;
    std::array<std::uint32_t, kMaxStills> stillOffsets_{};
    std::array<std::uint32_t, kMaxStills> stillLengths_{};
    std::array<media::CaptureTimeRecord, kMaxStills> stillTimes_{};
    int frameCount_ = -1;
    int audioCount_ = -1;
    std::uint64_t generation_ = 0;
    ScanPump pump_;
};

}  // namespace player
