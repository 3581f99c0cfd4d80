#pragma once
// Hexadecimal text as the DVR's command frames write it: fixed-width, upper-case,
// zero-padded fields. Reading accepts either letter case.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace setup::hex {

void AppendByte(std::string& out, std::uint8_t value);
void AppendWord(std::string& out, std::uint16_t value);

// The value of one hex digit, or nothing for any other character.
inline std::optional<std::uint8_t> DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + 10);
    return std::nullopt;
}

// True when every character of the text is a hex digit.
bool AllDigits(std::string_view text);

// The number written by `digits` hex digits at `pos` (0-based); nothing when the text is
// too short or a character is not a hex digit. At most 8 digits.
inline std::optional<std::uint32_t> ReadField(std::string_view text, std::size_t pos, std::size_t digits) {
    if (digits == 0 || digits > 8 || pos > text.size() || text.size() - pos < digits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const auto digit = DigitValue(text[pos + i]);
        if (!digit)
            return std::nullopt;
        value = (value << 4) | *digit;
    }
    return value;
}

// Builds hex fields and the frame checksum over them: the sum, modulo 256, of every byte
// value the fields encode (a 4-digit field counts as its high byte plus its low byte).
class FieldWriter {
public:
    explicit FieldWriter(std::string start = {}) : text_(std::move(start)) {}
    FieldWriter& Byte(std::uint8_t value);
    FieldWriter& Word(std::uint16_t value);
    // Counts a field in the checksum that another piece of text carries.
    FieldWriter& CountByte(std::uint8_t value);
    FieldWriter& CountWord(std::uint16_t value);
    std::uint8_t Checksum() const { return static_cast<std::uint8_t>(sum_ & 0xFF); }
    // Appends the checksum as 2 digits and returns the text.
    std::string FinishWithChecksum();

private:
    std::string text_;
    unsigned sum_ = 0;
};

}  // namespace setup::hex
