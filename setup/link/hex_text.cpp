/*
 * Turns numbers into fixed-width hex digits while FieldWriter keeps a running byte sum beside
 * them, so one chain of calls yields both a frame's fields and its checksum.
 */
#include "setup/link/hex_text.h"

namespace setup::hex {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}

void AppendByte(std::string& out, std::uint8_t value) {
    out.push_back(kDigits[value >> 4]);
    out.push_back(kDigits[value & 0x0F]);
}

void AppendWord(std::string& out, std::uint16_t value) {
    AppendByte(out, static_cast<std::uint8_t>(value >> 8));
    AppendByte(out, static_cast<std::uint8_t>(value & 0xFF));
}

// Empty text passes, so a caller has to check the length itself.
bool AllDigits(std::string_view text) {
    for (char c : text) {
        if (!DigitValue(c))
            return false;
    }
    return true;
}

FieldWriter& FieldWriter::Byte(std::uint8_t value) {
    AppendByte(text_, value);
    return CountByte(value);
}

FieldWriter& FieldWriter::Word(std::uint16_t value) {
    AppendWord(text_, value);
    return CountWord(value);
}

FieldWriter& FieldWriter::CountByte(std::uint8_t value) {
    sum_ = (sum_ + value) & 0xFF;
    return *this;
}

FieldWriter& FieldWriter::CountWord(std::uint16_t value) {
    CountByte(static_cast<std::uint8_t>(value >> 8));
    return CountByte(static_cast<std::uint8_t>(value & 0xFF));
}

// The digits go in through AppendByte, not Byte, which keeps them out of the sum: 0x16, 0x00 and
// 0x7A add up to 0x90, giving "X16007A90". The text is moved out, so the writer is spent
// afterwards.
std::string FieldWriter::FinishWithChecksum() {
    AppendByte(text_, Checksum());
    return std::move(text_);
}

}  // namespace setup::hex
