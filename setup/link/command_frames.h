#pragma once
// The DVR's configuration frames: "X", upper-case hex fields, a checksum, "Y".
//
// Over the serial line Kovant sends a frame as LF, the frame and one zero byte; over HTTP
// frames stand back to back in one request. Replies are the text from an "X" through
// its "Y". Every reply is checked whole (its length for its code, every field a hex
// digit, its checksum) before a field is used; a reply that fails counts as damaged.
// Refusals come with or without a checksum.
#include "setup/link/settings_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace setup {

// Command codes.
enum : std::uint8_t {
    kCmdReadStart = 0x01,
    kCmdReadAccepted = 0x02,
    kCmdReadRefused = 0x03,
    kCmdReadEnd = 0x05,
    kCmdWriteStart = 0x11,
    kCmdWriteAccepted = 0x12,
    kCmdWriteRefused = 0x13,
    kCmdWriteRetry = 0x14,
    kCmdDataPacket = 0x15,
    kCmdEndOfData = 0x16,
    kCmdWriteCompleted = 0x17,
    kCmdWriteFailed = 0x18,
    kCmdLanguageQuery = 0x30,
    kCmdLanguageList = 0x31,
};

// The model code a start frame carries: 0xCC for "4CH DVR", 0xC9 for "1CH DVR", else 0.
std::uint16_t ModelCode(std::string_view modelName);

// Read start (0x01), write start (0x11) or write retry (0x14): model code, the packet
// total of `layout`, the password length 6 and the six characters of the login password
// (shorter passwords are padded with NULs, which are sent as "00").
std::string BuildStartFrame(std::uint8_t command, std::string_view modelName, SettingsLayout layout,
                            std::string_view loginPassword);

// A data packet: "X15", the packet number and a chunk made by TransferBlock::BuildDataChunk
// with that number. With an empty chunk (the block used up) the frame is only "X15",
// the number and "Y".
std::string BuildDataPacketFrame(int packetNumber, std::string_view chunk);

// End of data (0x16) with the packet total of `layout`: "X16007A90Y" (new), "X16007187Y" (old).
std::string BuildEndFrame(SettingsLayout layout);

// The language query, always the same.
inline constexpr std::string_view kLanguageQueryFrame = "X3030Y";

// A frame as the serial line carries it: LF, the frame, one zero byte.
std::vector<std::uint8_t> SerialFrameBytes(std::string_view frame);

// Reply fields, by kind.
struct AcceptedReply {      // 0x02 read accepted, 0x12 write accepted
    std::uint8_t generation = 0;  // the DVR's layout: 0 old, any other value new
    std::uint8_t spare = 0;       // not interpreted
    std::uint16_t packetCount = 0;
};
struct RefusedReply {       // 0x03 read refused, 0x13 write refused
    int reason = -1;        // two decimal digits; -1 when they are not decimal
};                          // ("X1301Y", or with its checksum "X130114Y")
struct ReadEndReply {       // 0x05
    std::uint8_t first = 0, second = 0;  // not interpreted
};
struct DataPacketReply {    // 0x15
    std::uint16_t number = 0;
    std::uint16_t offset = 0;
    std::vector<std::uint8_t> data;
};
struct StatusReply {};      // 0x17 write completed, 0x18 write failed
struct LanguageListReply {  // 0x31
    std::string letters;    // one character per language: E, K, J, S, G, F
};

enum class ReplyStatus {
    Intact,        // well formed, checksum right (or a refusal without one)
    BadChecksum,   // well formed, fields readable, checksum wrong (or not hex digits)
    Malformed,     // wrong length for its code, a field that is not hex digits, no X/Y
    Unknown,       // a readable code that no exchange uses; no fields
};

struct Reply {
    // The command code, when characters 2-3 are hex digits behind an "X".
    std::optional<std::uint8_t> code;
    ReplyStatus status = ReplyStatus::Malformed;
    // The fields of a well-formed reply of a known code (also when its checksum is wrong).
    std::variant<std::monostate, AcceptedReply, RefusedReply, ReadEndReply, DataPacketReply, StatusReply,
                 LanguageListReply>
        fields;

    bool intact() const { return status == ReplyStatus::Intact; }
};

// Parses one reply, "X" through "Y". Never reads past the text; any input is safe.
// Codes this program does not read come back with their code and status Unknown.
Reply ParseReply(std::string_view text);

}  // namespace setup
