/*
 * Cuts an MPEG-2 stream into self-contained pictures in one pass over its start codes.
 * FindStartCodes lists the codes, UnitBytes and Bits read the header fields behind them, and
 * CutVideoClip collects bytes until a code shows that the current picture is over. Field positions
 * are counted in bits from the start code prefix, so a unit's own fields begin at bit 32.
 */
#include "tools/dvr-sim/video_clip.h"

#include "dvr/media_frame.h"

#include <cstddef>
#include <iterator>

namespace dvrsim {
namespace {

constexpr std::uint8_t kPictureCode = 0x00;
constexpr std::uint8_t kSequenceHeaderCode = 0xB3;
constexpr std::uint8_t kExtensionCode = 0xB5;
constexpr std::uint8_t kSequenceEndCode = 0xB7;
constexpr std::uint8_t kGroupCode = 0xB8;

struct StartCode {
    std::size_t offset;  // of the 00 00 01 prefix
    std::uint8_t code;
};

// A prefix at the very end with no code byte after it is not listed, so each entry has its full
// four bytes.
std::vector<StartCode> FindStartCodes(std::span<const std::uint8_t> s) {
    std::vector<StartCode> codes;
    for (std::size_t i = 0; i + 3 < s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            codes.push_back({i, s[i + 3]});
            i += 3;
        }
    }
    return codes;
}

// Reads `count` bits from `bitPos` on; the caller has checked that they are there.
unsigned Bits(std::span<const std::uint8_t> s, std::size_t bitPos, int count) {
    // Most significant bit first: from the bytes 12 34 (hex), 8 bits from bit 4 on give 0x23.
    unsigned value = 0;
    for (int i = 0; i < count; ++i, ++bitPos) {
        value = (value << 1) | ((s[bitPos / 8] >> (7 - bitPos % 8)) & 1u);
    }
    return value;
}

// Indexed by the header's four-bit rate code: 3 gives 25, 4 about 29.97. Code 0 and those above 8
// give 0, which CutVideoClip refuses at the end.
double BaseFrameRate(unsigned code) {
    static constexpr double kRates[] = {0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
    return code < std::size(kRates) ? kRates[code] : 0;
}

// The bytes of each start code's unit: up to the next start code or the end of the stream.
std::span<const std::uint8_t> UnitBytes(std::span<const std::uint8_t> s, const std::vector<StartCode>& codes,
                                        std::size_t i) {
    const std::size_t end = i + 1 < codes.size() ? codes[i + 1].offset : s.size();
    return s.subspan(codes[i].offset, end - codes[i].offset);
}

}  // namespace

// A picture passes through two states: `pictureStart` is set by the first header belonging to it,
// `pictureCode` by its own start code. Only with both set can finishPicture run. In the order
// sequence header, group, picture, the data begins at the sequence header.
std::optional<VideoClip> CutVideoClip(std::span<const std::uint8_t> s, std::string& error) {
    const std::vector<StartCode> codes = FindStartCodes(s);
    if (codes.empty() || codes[0].code != kSequenceHeaderCode) {
        error = "the stream does not begin with a sequence header";
        return std::nullopt;
    }

    VideoClip clip;
    std::vector<std::uint8_t> sequenceHeader;  // the latest, with its extensions
    double baseRate = 0;
    bool collectingSequenceHeader = false;
    // The picture being collected: where its headers begin, its picture start code, and
    // whether a sequence header came with it.
    std::optional<std::size_t> pictureStart;
    std::optional<std::size_t> pictureCode;
    bool pictureHasSequenceHeader = false;

    // Closes the current picture at byte `end`, adds it to the clip and clears the state for the
    // next. Needs `pictureCode` to be set.
    auto finishPicture = [&](std::size_t end) -> bool {
        const auto header = UnitBytes(s, codes, *pictureCode);
        // The coding type ends at bit 45: 32 bits of start code, 10 of temporal reference, 3 of
        // type. That takes 6 bytes.
        if (header.size() < 6) {
            error = "a picture header is cut short";
            return false;
        }
        const unsigned codingType = Bits(header, 32 + 10, 3);
        if (codingType < 1 || codingType > 3) {
            error = "a picture is neither I, P nor B";
            return false;
        }
        ClipPicture picture;
        // Coding types 1, 2 and 3 (I, P, B) become kinds 0, 1 and 2.
        picture.kind = static_cast<std::uint8_t>(codingType - 1);
        if (clip.pictures.empty() && picture.kind != 0) {
            error = "the first picture is not an I picture";
            return false;
        }
        // A picture that came with its own sequence header has it in its bytes already; adding the
        // saved one would double it.
        if (picture.kind == 0 && !pictureHasSequenceHeader) {
            picture.data = sequenceHeader;
        }
        picture.data.insert(picture.data.end(), s.begin() + static_cast<std::ptrdiff_t>(*pictureStart),
                            s.begin() + static_cast<std::ptrdiff_t>(end));
        // Rounds up to whole units: 1000 bytes become 32 units of 32, 1024 bytes.
        const std::size_t padded =
            (picture.data.size() + dvr::kFrameDataUnit - 1) / dvr::kFrameDataUnit * dvr::kFrameDataUnit;
        // The frame header counts units in 16 bits, so 65535 is the most it can state.
        if (padded > std::size_t{dvr::kFrameDataUnit} * 65535) {
            error = "a picture is larger than a frame can carry";
            return false;
        }
        picture.data.resize(padded, 0);
        clip.pictures.push_back(std::move(picture));
        pictureStart.reset();
        pictureCode.reset();
        pictureHasSequenceHeader = false;
        return true;
    };

    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::uint8_t code = codes[i].code;
        const bool opensPicture = code == kSequenceHeaderCode || code == kGroupCode || code == kPictureCode;
        // Must come before the code is handled: the code that ends one picture may open the next,
        // and finishing clears `pictureStart`. Slices and extensions do not end a picture.
        if (pictureCode && (opensPicture || code == kSequenceEndCode) && !finishPicture(codes[i].offset)) {
            return std::nullopt;
        }
        if (code == kSequenceEndCode) {
            continue;  // the clip plays in a loop: the sequence goes on
        }
        // Only the first header sets the start; a group or picture code after it belongs to the
        // same picture.
        if (opensPicture && !pictureStart) {
            pictureStart = codes[i].offset;
        }
        if (code == kSequenceHeaderCode) {
            const auto unit = UnitBytes(s, codes, i);
            // Four bytes of start code and the eight fixed bytes of the header.
            if (unit.size() < 12) {
                error = "a sequence header is cut short";
                return std::nullopt;
            }
            // These are the low 12 bits of each dimension; a sequence extension may add two more
            // above them. A later sequence header overwrites size and rate, so the clip ends up
            // with the last one's values.
            clip.width = static_cast<int>(Bits(unit, 32, 12));
            clip.height = static_cast<int>(Bits(unit, 44, 12));
            baseRate = BaseFrameRate(Bits(unit, 60, 4));
            clip.picturesPerSecond = baseRate;
            sequenceHeader.assign(unit.begin(), unit.end());
            collectingSequenceHeader = true;
            pictureHasSequenceHeader = true;
        } else if (code == kExtensionCode && collectingSequenceHeader) {
            // Only extensions between a sequence header and the next group or picture code are
            // saved; those of a picture stay in its own bytes.
            const auto unit = UnitBytes(s, codes, i);
            sequenceHeader.insert(sequenceHeader.end(), unit.begin(), unit.end());
            // Ten bytes reach the end of the rate fields at bit 80.
            if (unit.size() >= 10 && Bits(unit, 32, 4) == 1) {  // the sequence extension
                clip.width |= static_cast<int>(Bits(unit, 32 + 15, 2) << 12);
                clip.height |= static_cast<int>(Bits(unit, 32 + 17, 2) << 12);
                const unsigned n = Bits(unit, 32 + 41, 2);
                const unsigned d = Bits(unit, 32 + 43, 5);
                // The extension scales the base rate by (n + 1) / (d + 1): 30 with n = 1 and d = 0
                // becomes 60.
                clip.picturesPerSecond = baseRate * (n + 1) / (d + 1);
            }
        } else if (code == kPictureCode || code == kGroupCode) {
            collectingSequenceHeader = false;
            if (code == kPictureCode) {
                pictureCode = i;
            }
        }
    }
    // The last picture has no code after it to close it, unless a sequence end code did. Headers
    // with no picture after them are dropped.
    if (pictureCode && !finishPicture(s.size())) {
        return std::nullopt;
    }
    if (clip.pictures.empty()) {
        error = "the stream holds no picture";
        return std::nullopt;
    }
    // Refused because the streams divide by this rate to time their frames.
    if (clip.picturesPerSecond <= 0) {
        error = "the stream has no valid frame rate";
        return std::nullopt;
    }
    return clip;
}

}  // namespace dvrsim
