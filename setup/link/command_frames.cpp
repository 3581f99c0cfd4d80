#include "setup/link/command_frames.h"

#include "setup/link/hex_text.h"
#include "setup/link/transfer_block.h"

namespace setup {

namespace {

constexpr std::size_t kPasswordLength = 6;

// The byte pair at `pos`; the caller has checked that the text is long enough and hex.
std::uint8_t PairAt(std::string_view text, std::size_t pos) {
    return static_cast<std::uint8_t>(*hex::ReadField(text, pos, 2));
}

// Every checksum the DVR sends is the sum of all byte pairs from the code up to the
// checksum field, which stands just before the closing "Y". Checksum digits that are not
// hex digits are a wrong checksum, not a different frame.
bool ChecksumMatches(std::string_view text) {
    const std::size_t checksumPos = text.size() - 3;
    const auto checksum = hex::ReadField(text, checksumPos, 2);
    unsigned sum = 0;
    for (std::size_t pos = 1; pos < checksumPos; pos += 2)
        sum += PairAt(text, pos);
    return checksum && (sum & 0xFF) == *checksum;
}

// A refusal without its checksum ("X1301Y"); with it, it is two characters longer.
constexpr std::size_t kBareRefusalLength = 6;

// The length a reply of this code must have, or 0 for a code this program does not read.
// Codes whose length depends on a count field read it from the text.
std::size_t ExpectedLength(std::uint8_t code, std::string_view text) {
    switch (code) {
    case kCmdReadAccepted:
    case kCmdWriteAccepted: return 14;
    case kCmdReadRefused:
    case kCmdWriteRefused: return text.size() == kBareRefusalLength + 2 ? text.size() : kBareRefusalLength;
    case kCmdWriteCompleted:
    case kCmdWriteFailed: return 6;
    case kCmdReadEnd: return 10;
    case kCmdDataPacket: {
        const auto length = hex::ReadField(text, 11, 2);
        return length ? 16 + 2 * *length : 1;
    }
    case kCmdLanguageList: {
        const auto count = hex::ReadField(text, 3, 2);
        return count ? 8 + 2 * *count : 1;
    }
    default: return 0;
    }
}

int DecimalReason(std::string_view digits) {
    if (digits[0] < '0' || digits[0] > '9' || digits[1] < '0' || digits[1] > '9')
        return -1;
    return (digits[0] - '0') * 10 + (digits[1] - '0');
}

}  // namespace

std::uint16_t ModelCode(std::string_view modelName) {
    if (modelName == "4CH DVR")
        return 0xCC;
    if (modelName == "1CH DVR")
        return 0xC9;
    return 0;
}

std::string BuildStartFrame(std::uint8_t command, std::string_view modelName, SettingsLayout layout,
                            std::string_view loginPassword) {
    hex::FieldWriter frame("X");
    frame.Byte(command).Word(ModelCode(modelName)).Word(static_cast<std::uint16_t>(PacketTotal(layout)));
    frame.Byte(kPasswordLength);
    for (std::size_t i = 0; i < kPasswordLength; ++i)
        frame.Byte(i < loginPassword.size() ? static_cast<std::uint8_t>(loginPassword[i]) : 0);
    return frame.FinishWithChecksum() + 'Y';
}

std::string BuildDataPacketFrame(int packetNumber, std::string_view chunk) {
    std::string frame = "X15";
    hex::AppendWord(frame, static_cast<std::uint16_t>(packetNumber));
    frame += chunk;
    frame += 'Y';
    return frame;
}

std::string BuildEndFrame(SettingsLayout layout) {
    hex::FieldWriter frame("X");
    frame.Byte(kCmdEndOfData).Word(static_cast<std::uint16_t>(PacketTotal(layout)));
    return frame.FinishWithChecksum() + 'Y';
}

std::vector<std::uint8_t> SerialFrameBytes(std::string_view frame) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(frame.size() + 2);
    bytes.push_back('\n');
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    bytes.push_back(0);
    return bytes;
}

Reply ParseReply(std::string_view text) {
    Reply reply;
    if (text.size() < 3 || text.front() != 'X')
        return reply;
    reply.code = hex::ReadField(text, 1, 2);
    if (!reply.code)
        return reply;
    const std::uint8_t code = *reply.code;
    const std::size_t expected = ExpectedLength(code, text);
    if (expected == 0) {
        reply.status = ReplyStatus::Unknown;
        return reply;
    }
    // Every field must be readable; the checksum digits are judged by ChecksumMatches.
    const bool bareRefusal = expected == kBareRefusalLength && (code == kCmdReadRefused || code == kCmdWriteRefused);
    const std::size_t fieldsEnd = bareRefusal ? text.size() - 1 : text.size() - 3;
    if (text.size() != expected || text.back() != 'Y' || !hex::AllDigits(text.substr(1, fieldsEnd - 1)))
        return reply;

    switch (code) {
    case kCmdReadAccepted:
    case kCmdWriteAccepted:
        reply.fields = AcceptedReply{PairAt(text, 3), PairAt(text, 5),
                                     static_cast<std::uint16_t>(*hex::ReadField(text, 7, 4))};
        break;
    case kCmdReadRefused:
    case kCmdWriteRefused:
        // DVRs send a refusal with or without the checksum; when it is there it counts.
        reply.fields = RefusedReply{DecimalReason(text.substr(3, 2))};
        if (bareRefusal) {
            reply.status = ReplyStatus::Intact;
            return reply;
        }
        break;
    case kCmdReadEnd:
        reply.fields = ReadEndReply{PairAt(text, 3), PairAt(text, 5)};
        break;
    case kCmdDataPacket: {
        DataPacketReply packet;
        packet.number = static_cast<std::uint16_t>(*hex::ReadField(text, 3, 4));
        packet.offset = static_cast<std::uint16_t>(*hex::ReadField(text, 7, 4));
        const std::size_t length = PairAt(text, 11);
        packet.data.reserve(length);
        for (std::size_t j = 0; j < length; ++j)
            packet.data.push_back(PairAt(text, 13 + 2 * j));
        reply.fields = std::move(packet);
        break;
    }
    case kCmdWriteCompleted:
    case kCmdWriteFailed: reply.fields = StatusReply{}; break;
    case kCmdLanguageList: {
        LanguageListReply list;
        const std::size_t count = PairAt(text, 3);
        for (std::size_t i = 0; i < count; ++i)
            list.letters.push_back(static_cast<char>(PairAt(text, 5 + 2 * i)));
        reply.fields = std::move(list);
        break;
    }
    }
    reply.status = ChecksumMatches(text) ? ReplyStatus::Intact : ReplyStatus::BadChecksum;
    return reply;
}

}  // namespace setup
