/*
 * Plays the DVR's side of the setup transfer on an image held in memory. Text is cut into frames,
 * each is decoded and dispatched by its code, and reply lines collect in one answer. A read sends
 * the image out in numbered packets; a write gathers packets in a staging copy that replaces the
 * image only when the end frame finds the set complete. Write progress and the language flag
 * persist between calls, so a transfer may be spread over many of them. The public methods that
 * touch this state take the mutex, and the private helpers rely on it being held.
 */
#include "tools/dvr-sim/setup_dvr.h"

#include <algorithm>

namespace dvrsim {

namespace {

// The most image bytes one data packet carries; a part's last packet may carry fewer.
constexpr std::size_t kChunk = 16;

constexpr std::uint8_t kReadStart = 0x01;
constexpr std::uint8_t kReadAccepted = 0x02;
constexpr std::uint8_t kReadRefused = 0x03;
constexpr std::uint8_t kReadEnd = 0x05;
constexpr std::uint8_t kWriteStart = 0x11;
constexpr std::uint8_t kWriteAccepted = 0x12;
constexpr std::uint8_t kWriteRefused = 0x13;
constexpr std::uint8_t kWriteRetry = 0x14;
constexpr std::uint8_t kDataPacket = 0x15;
constexpr std::uint8_t kEndOfData = 0x16;
constexpr std::uint8_t kWriteCompleted = 0x17;
constexpr std::uint8_t kWriteFailed = 0x18;
constexpr std::uint8_t kLanguageQuery = 0x30;
constexpr std::uint8_t kLanguageList = 0x31;

constexpr std::uint16_t kModel4Ch = 0x00CC;
constexpr std::size_t kPasswordLength = 6;
// Start frame fields after the code: model (2), packet total (2), password length (1), password (6).
constexpr std::size_t kStartFields = 11;

// Takes either letter case, though replies are written in upper case; -1 marks a character that is
// no hex digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

void AppendHex(std::string& out, std::uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[value >> 4];
    out += kDigits[value & 0x0F];
}

// High byte first. The caller must have checked that at + 1 lies inside the bytes.
std::uint16_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

void PushWord(std::vector<std::uint8_t>& bytes, std::size_t value) {
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace

std::size_t SetupPartSize(int part, SetupLayout layout) {
    const bool isNew = layout == SetupLayout::New;
    // The zeros at 2 and 5 are placeholders: those two parts differ by layout and are answered
    // below.
    static constexpr std::size_t kSizes[7] = {116, 869, 0, 4, 8, 0, 64};
    if (part == 2) {
        return isNew ? 642 : 578;
    }
    if (part == 5) {
        return isNew ? 180 : 112;
    }
    return part >= 0 && part < 7 ? kSizes[part] : 0;
}

// Each part is rounded up to whole packets by itself, since a packet does not span two parts. The
// old layout comes to 8+55+37+1+1+7+4 = 113 packets, the new one to 8+55+41+1+1+12+4 = 122.
int SetupPacketTotal(SetupLayout layout) {
    int total = 0;
    for (int part = 0; part < 7; ++part) {
        total += static_cast<int>((SetupPartSize(part, layout) + kChunk - 1) / kChunk);
    }
    return total;
}

SetupImage PatternedSetupImage(const SetupConfig& config) {
    SetupImage image{};
    for (int part = 0; part < 7; ++part) {
        const std::size_t size = SetupPartSize(part, config.layout);
        for (std::size_t i = 0; i < size; ++i) {
            // The cast keeps the low 8 bits: part 1, byte 2 becomes 3 + 14 + 31 = 48. Bytes
            // between the end of a part and the next 1024-byte slot stay zero.
            image[static_cast<std::size_t>(part) * kSetupSlotSize + i] =
                static_cast<std::uint8_t>(3 + 7 * i + 31 * static_cast<std::size_t>(part));
        }
    }
    // Six characters and a NUL.
    std::fill_n(image.begin() + kSetupPasswordOffset, kPasswordLength + 1, std::uint8_t{0});
    // A longer password is cut to six characters; a shorter one keeps zeros behind it, and a start
    // frame has to match those too.
    for (std::size_t i = 0; i < std::min(config.password.size(), kPasswordLength); ++i) {
        image[kSetupPasswordOffset + i] = static_cast<std::uint8_t>(config.password[i]);
    }
    if (config.layout == SetupLayout::New) {
        image[kSetupOsdLanguageOffset] = 'E';
    }
    return image;
}

SetupDvr::SetupDvr(SetupConfig config)
    : layout_(config.layout), image_(PatternedSetupImage(config)), faults_(std::move(config.faults)) {}

SetupImage SetupDvr::Image() const {
    std::lock_guard lock(mutex_);
    return image_;
}

// A write under way keeps the staging copy it began with, so if it completes, it replaces the
// image set here.
void SetupDvr::SetImage(const SetupImage& image) {
    std::lock_guard lock(mutex_);
    image_ = image;
}

SetupLayout SetupDvr::Layout() const {
    std::lock_guard lock(mutex_);
    return layout_;
}

void SetupDvr::SetLayout(SetupLayout layout) {
    std::lock_guard lock(mutex_);
    layout_ = layout;
    // The packet counts were sized for the former layout, so an open write is dropped; its end
    // frame will get 0x18.
    writing_ = false;
}

void SetupDvr::SetFaults(const SetupFaults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
    // The count restarts so that refuseCount applies to the start frames after this change.
    refusals_ = 0;
}

SetupFaults SetupDvr::Faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

std::vector<std::uint8_t> SetupDvr::FramesReceived() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::size_t SetupDvr::WritesApplied() const {
    std::lock_guard lock(mutex_);
    return writesApplied_;
}

// Needs text that begins with X and ends with Y. The code is filled in before the rest is checked,
// so a damaged frame can still be recorded under its code. For example, X16007A90Y gives code 0x16
// and fields 00 7A, and is sound because 16 + 00 + 7A = 90 in hex.
SetupDvr::Frame SetupDvr::Decode(std::string_view text) {
    // "X", an even number of hex digits (code, fields, checksum), "Y".
    Frame frame;
    const std::string_view inner = text.substr(1, text.size() - 2);
    const int high = inner.size() >= 2 ? HexValue(inner[0]) : -1;
    const int low = inner.size() >= 2 ? HexValue(inner[1]) : -1;
    if (high < 0 || low < 0) {
        return frame;
    }
    frame.code = static_cast<std::uint8_t>(high * 16 + low);
    // At least a code and a checksum are needed, or the field range taken below would run
    // backwards.
    if (inner.size() < 4 || inner.size() % 2 != 0) {
        return frame;
    }
    std::vector<std::uint8_t> pairs;
    for (std::size_t i = 0; i < inner.size(); i += 2) {
        const int h = HexValue(inner[i]);
        const int l = HexValue(inner[i + 1]);
        if (h < 0 || l < 0) {
            return frame;
        }
        pairs.push_back(static_cast<std::uint8_t>(h * 16 + l));
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
        sum += pairs[i];
    }
    frame.bytes.assign(pairs.begin() + 1, pairs.end() - 1);
    frame.sound = (sum & 0xFF) == pairs.back();
    return frame;
}

// Handles frames in order, each seeing the state the one before it left. An X without a later Y
// ends the scan and is not kept for the next call.
SetupAnswer SetupDvr::Answer(std::string_view frames) {
    std::lock_guard lock(mutex_);
    SetupAnswer answer;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t start = frames.find('X', pos);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = frames.find('Y', start + 1);
        if (end == std::string_view::npos) {
            break;
        }
        const Frame frame = Decode(frames.substr(start, end - start + 1));
        pos = end + 1;
        received_.push_back(frame.code);
        // Silence covers the whole call: replies already collected are discarded and later frames
        // are not read. The silent frame is recorded but not acted on, while the effects of
        // earlier frames remain.
        if (faults_.silentCode && frame.code == *faults_.silentCode) {
            answer.silent = true;
            answer.lines.clear();
            break;
        }
        HandleFrame(frame, answer);
    }
    return answer;
}

void SetupDvr::HandleFrame(const Frame& frame, SetupAnswer& answer) {
    switch (frame.code) {
        case kReadStart:
            AnswerReadStart(frame, answer);
            break;
        case kWriteStart:
        case kWriteRetry:
            AnswerWriteStart(frame, answer);
            break;
        case kDataPacket:
            TakeDataPacket(frame);
            break;
        case kEndOfData:
            AnswerEndFrame(frame, answer);
            break;
        case kLanguageQuery:
            if (frame.sound && frame.bytes.empty()) {
                // The number of languages goes first, then one byte per letter: EKJSGF is sent as
                // 06 45 4B 4A 53 47 46.
                std::vector<std::uint8_t> fields{static_cast<std::uint8_t>(faults_.languages.size())};
                for (char letter : faults_.languages) {
                    fields.push_back(static_cast<std::uint8_t>(letter));
                }
                answer.lines.push_back(Reply(kLanguageList, fields));
                languageListed_ = true;
            }
            break;
        default:
            break;  // not a frame the DVR takes
    }
}

// Reads fixed field positions, so callers must first check that the frame has all 11 field bytes.
// A forced refusal goes before the real checks, and a wrong model is reported before a wrong
// password.
std::optional<int> SetupDvr::Refusal(const Frame& frame) {
    if (faults_.refuseReason && (faults_.refuseCount == 0 || refusals_ < faults_.refuseCount)) {
        ++refusals_;
        return *faults_.refuseReason;
    }
    if (Word(frame.bytes, 0) != kModel4Ch) {
        return 2;
    }
    const auto stored = image_.begin() + kSetupPasswordOffset;
    const bool hasPassword = std::any_of(stored, stored + kPasswordLength, [](std::uint8_t b) { return b != 0; });
    // The password sits behind model (2), packet total (2) and length (1), hence 5.
    if (hasPassword && !std::equal(stored, stored + kPasswordLength, frame.bytes.begin() + 5)) {
        return 1;
    }
    return std::nullopt;
}

void SetupDvr::AnswerReadStart(const Frame& frame, SetupAnswer& answer) {
    if (!frame.sound || frame.bytes.size() != kStartFields || frame.bytes[4] != kPasswordLength) {
        return;
    }
    languageListed_ = false;
    if (const auto reason = Refusal(frame)) {
        answer.lines.push_back(RefusalReply(kReadRefused, *reason));
        return;
    }
    const int total = SetupPacketTotal(layout_);
    // Layout flag, a zero byte, then the packet total; the new layout sends 01 00 00 7A.
    std::vector<std::uint8_t> accepted{static_cast<std::uint8_t>(layout_ == SetupLayout::New ? 1 : 0), 0};
    PushWord(accepted, static_cast<std::size_t>(total));
    answer.lines.push_back(Reply(kReadAccepted, accepted));

    // The packet numbers the DVR sends, faults applied.
    std::vector<std::pair<int, std::size_t>> chunks;  // number, block offset
    // Numbers run on across parts while offsets jump to the next slot: part 0 takes packets 0 to
    // 7, so packet 8 starts at offset 1024.
    for (int part = 0, number = 0; part < 7; ++part) {
        const std::size_t size = SetupPartSize(part, layout_);
        for (std::size_t at = 0; at < size; at += kChunk, ++number) {
            chunks.emplace_back(number, static_cast<std::size_t>(part) * kSetupSlotSize + at);
        }
    }
    // With repeatPacket 3 the order is 0, 1, 2, 3, 3, 5. Repeating the last packet has no next one
    // to leave out, so one extra is sent.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const int number = chunks[i].first;
        if (faults_.dropPacket == number) {
            continue;
        }
        order.push_back(i);
        if (faults_.repeatPacket == number) {
            order.push_back(i);
            ++i;  // the next one is not sent, so the count still matches
        }
    }
    for (const std::size_t i : order) {
        const auto [number, offset] = chunks[i];
        const std::size_t part = offset / kSetupSlotSize;
        const std::size_t partEnd = part * kSetupSlotSize + SetupPartSize(static_cast<int>(part), layout_);
        // Cuts the last packet at the part's end: part 0 has 116 bytes, so its packet 7 carries 4.
        const std::size_t length = std::min(kChunk, partEnd - offset);
        std::vector<std::uint8_t> fields;
        PushWord(fields, static_cast<std::size_t>(number));
        PushWord(fields, offset);
        fields.push_back(static_cast<std::uint8_t>(length));
        fields.insert(fields.end(), image_.begin() + static_cast<std::ptrdiff_t>(offset),
                      image_.begin() + static_cast<std::ptrdiff_t>(offset + length));
        answer.lines.push_back(Reply(kDataPacket, fields));
    }
    answer.lines.push_back(Reply(kReadEnd, {0, 0}));
}

void SetupDvr::AnswerWriteStart(const Frame& frame, SetupAnswer& answer) {
    if (!frame.sound || frame.bytes.size() != kStartFields || frame.bytes[4] != kPasswordLength) {
        return;
    }
    // Cleared before the refusal check, so a refused start also ends a write already open.
    writing_ = false;
    if (const auto reason = Refusal(frame)) {
        answer.lines.push_back(RefusalReply(kWriteRefused, *reason));
        return;
    }
    writing_ = true;
    writeDamaged_ = false;
    // Starting from the current image keeps the bytes that no packet covers.
    staging_ = image_;
    packetsSeen_.assign(static_cast<std::size_t>(SetupPacketTotal(layout_)), 0);
    std::vector<std::uint8_t> accepted{static_cast<std::uint8_t>(layout_ == SetupLayout::New ? 1 : 0), 0};
    PushWord(accepted, packetsSeen_.size());
    // Only an acceptance given before the language list can carry the wrong checksum; the one
    // after it is the write that brings the data.
    answer.lines.push_back(Reply(kWriteAccepted, accepted, faults_.wrongHandshakeAcceptChecksum && !languageListed_));
}

// Data packets get no reply, so a fault is only noted here and comes out as 0x18 at the end frame.
void SetupDvr::TakeDataPacket(const Frame& frame) {
    if (!writing_) {
        return;
    }
    // number (2), offset (2), length (1), data.
    if (!frame.sound || frame.bytes.size() < 5 || frame.bytes.size() != 5u + frame.bytes[4] || frame.bytes[4] == 0 ||
        frame.bytes[4] > kChunk) {
        writeDamaged_ = true;
        return;
    }
    const std::size_t number = Word(frame.bytes, 0);
    const std::size_t offset = Word(frame.bytes, 2);
    const std::size_t length = frame.bytes[4];
    // The end of the data is tested, not just its start: offset 8190 with length 4 would run past
    // 8192.
    if (number >= packetsSeen_.size() || offset + length > kSetupImageSize) {
        writeDamaged_ = true;
        return;
    }
    // Counted, not flagged, so that a packet sent twice fails the end check, which wants exactly
    // one of each.
    ++packetsSeen_[number];
    std::copy_n(frame.bytes.begin() + 5, length, staging_.begin() + static_cast<std::ptrdiff_t>(offset));
}

// A damaged end frame returns before any state changes, leaving the write open for another try.
void SetupDvr::AnswerEndFrame(const Frame& frame, SetupAnswer& answer) {
    if (!frame.sound || frame.bytes.size() != 2) {
        return;
    }
    const bool complete = writing_ && !writeDamaged_ &&
                          Word(frame.bytes, 0) == static_cast<std::uint16_t>(packetsSeen_.size()) &&
                          std::all_of(packetsSeen_.begin(), packetsSeen_.end(), [](int n) { return n == 1; });
    // A new-layout end frame with no data before it, in a write that has not had its
    // language list yet: the failure asks for the language query.
    const bool handshake = writing_ && layout_ == SetupLayout::New && !languageListed_ &&
                           std::all_of(packetsSeen_.begin(), packetsSeen_.end(), [](int n) { return n == 0; });
    writing_ = false;
    if (!handshake) {
        languageListed_ = false;
    }
    if (complete) {
        // The image changes in one step under the lock, so a reader sees it either before or after
        // the write.
        image_ = staging_;
        ++writesApplied_;
        answer.lines.push_back(Reply(kWriteCompleted, {}));
    } else {
        answer.lines.push_back(Reply(kWriteFailed, {}, handshake && faults_.wrongHandshakeFailChecksum));
    }
}

std::string SetupDvr::Reply(std::uint8_t code, const std::vector<std::uint8_t>& fields, bool wrongChecksum) const {
    std::string text = "X";
    AppendHex(text, code);
    unsigned sum = code;
    for (const std::uint8_t b : fields) {
        AppendHex(text, b);
        sum += b;
    }
    if (wrongChecksum || faults_.badChecksumCode == code) {
        // Raised once even if both conditions hold, so the checksum is off by one, and FF wraps to
        // 00.
        ++sum;
    }
    AppendHex(text, static_cast<std::uint8_t>(sum & 0xFF));
    text += 'Y';
    return text;
}

// A refusal's reason is two decimal digits; the checksum behind them is optional and
// counts them as the hex byte they spell.
std::string SetupDvr::RefusalReply(std::uint8_t code, int reason) const {
    // Packs each decimal digit into a hex digit, so reason 12 becomes 0x12 and prints as 12.
    const auto digits = static_cast<std::uint8_t>((reason / 10 % 10) * 16 + reason % 10);
    // A write refusal for reason 1 is X130114Y with the checksum and X1301Y without.
    if (faults_.refusalChecksum) {
        return Reply(code, {digits});
    }
    std::string text = "X";
    AppendHex(text, code);
    AppendHex(text, digits);
    text += 'Y';
    return text;
}

}  // namespace dvrsim
