#pragma once
// The simulated DVR's configuration: its 8192-byte configuration image, and its side of
// the setup program's transfer frames ("X", hex fields, a checksum, "Y"), whether they
// come over the serial line or in a MODE=5&OP=16 request. Written from the frames alone,
// apart from the setup program's own code, so that the two check each other.
//
// Exchanges as the DVR answers them:
//   read start 0x01    -> refusal 0x03, or acceptance 0x02, every data packet 0x15, end 0x05
//   write start 0x11/0x14 -> refusal 0x13, or acceptance 0x12
//   data packet 0x15   -> nothing (kept for the end frame)
//   end frame 0x16     -> 0x17 when every packet of the layout came once and sound (the
//                         image takes them), else 0x18
//   language query 0x30 -> language list 0x31
// A start frame must carry the model code 0xCC and the image's system password (refusal
// reasons 2 and 1); an image without a password lets any password in. Damaged frames get
// no answer.
//
// A new-layout write begins with a handshake: its first acceptance 0x12 is answered with a
// bare end frame, whose 0x18 asks for the language query; only after the language list
// does the write start again and carry its data.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dvrsim {

inline constexpr std::size_t kSetupImageSize = 8192;
using SetupImage = std::array<std::uint8_t, kSetupImageSize>;

enum class SetupLayout { Old, New };

// Fault switches of the configuration side. A change applies to the frames that follow.
struct SetupFaults {
    std::optional<int> refuseReason;              // refuse start frames with this reason (0-99)
    std::uint32_t refuseCount = 0;                // ...only the first n of them; 0 = every one
    std::optional<std::uint8_t> badChecksumCode;  // replies of this code carry a wrong checksum
    std::optional<int> dropPacket;                // a read leaves this packet out
    std::optional<int> repeatPacket;              // a read sends this packet twice, and not the next
    std::optional<std::uint8_t> silentCode;       // frames of this code get no answer at all
    std::string languages = "EKJSGF";             // the on-screen languages the DVR lists
    bool crlf = false;                            // HTTP answer lines end in CR LF

    // Reply forms the protocol leaves to the DVR; a setup program must take each.
    bool refusalChecksum = false;              // refusals end with the frame's two checksum digits
    bool wrongHandshakeAcceptChecksum = false; // a write's acceptance before its language query
    bool wrongHandshakeFailChecksum = false;   // the 0x18 that asks for the language query

    friend bool operator==(const SetupFaults&, const SetupFaults&) = default;
};

struct SetupConfig {
    SetupLayout layout = SetupLayout::New;
    // The system password written into the starting image (six characters at most);
    // empty: the image has none and any password is taken.
    std::string password;
    SetupFaults faults;

    friend bool operator==(const SetupConfig&, const SetupConfig&) = default;
};

// The part sizes, block offsets and packet totals of a layout.
int SetupPacketTotal(SetupLayout layout);
std::size_t SetupPartSize(int part, SetupLayout layout);  // part 0-6
inline constexpr std::size_t kSetupSlotSize = 1024;
inline constexpr std::size_t kSetupPasswordOffset = 6 * kSetupSlotSize + 16;
inline constexpr std::size_t kSetupOsdLanguageOffset = 6 * kSetupSlotSize + 40;

// The starting image: every byte of every part set from its position (so that a moved or
// lost byte shows), the password field from `config`, the on-screen language "E" in the
// new layout.
SetupImage PatternedSetupImage(const SetupConfig& config);

// What a set of frames got in answer.
struct SetupAnswer {
    std::vector<std::string> lines;  // reply frames, "X" through "Y"
    bool silent = false;             // a frame of the silent code came: nothing is answered
};

class SetupDvr {
public:
    explicit SetupDvr(SetupConfig config = {});

    // Answers frames standing back to back (one serial frame, or the REQ of a request).
    // Characters outside a frame are passed over.
    SetupAnswer Answer(std::string_view frames);

    SetupImage Image() const;
    void SetImage(const SetupImage& image);
    SetupLayout Layout() const;
    // The DVR in the other layout generation (the image keeps its bytes).
    void SetLayout(SetupLayout layout);
    void SetFaults(const SetupFaults& faults);
    SetupFaults Faults() const;

    // The command codes of the frames received so far, in order (damaged ones included).
    std::vector<std::uint8_t> FramesReceived() const;
    // Writes that the image took.
    std::size_t WritesApplied() const;

private:
    struct Frame {
        std::uint8_t code = 0;
        std::vector<std::uint8_t> bytes;  // every field after the code, checksum excluded
        bool sound = false;               // hex throughout, checksum right
    };
    static Frame Decode(std::string_view text);

    void HandleFrame(const Frame& frame, SetupAnswer& answer);
    void AnswerReadStart(const Frame& frame, SetupAnswer& answer);
    void AnswerWriteStart(const Frame& frame, SetupAnswer& answer);
    void TakeDataPacket(const Frame& frame);
    void AnswerEndFrame(const Frame& frame, SetupAnswer& answer);
    // The refusal reason for a start frame, if it is refused.
    std::optional<int> Refusal(const Frame& frame);
    // A reply frame of `code` with these field bytes and its checksum (a wrong one when
    // `wrongChecksum`, or when the faults say so for the code).
    std::string Reply(std::uint8_t code, const std::vector<std::uint8_t>& fields, bool wrongChecksum = false) const;
    std::string RefusalReply(std::uint8_t code, int reason) const;

    mutable std::mutex mutex_;
    SetupLayout layout_;
    SetupImage image_{};
    SetupFaults faults_;
    std::uint32_t refusals_ = 0;
    std::vector<std::uint8_t> received_;
    std::size_t writesApplied_ = 0;

    // The language list went out since the last write ended: the handshake is over.
    bool languageListed_ = false;
    // A write in progress: the image it builds and the packets it got.
    bool writing_ = false;
    bool writeDamaged_ = false;
    SetupImage staging_{};
    std::vector<int> packetsSeen_;
};

}  // namespace dvrsim
