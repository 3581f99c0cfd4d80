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
std::optional<std::uint8_t> DigitValue(char c);

// True when every character of the text is a hex digit.
bool AllDigits(std::string_view text);

// The number written by `digits` hex digits at `pos` (0-based); nothing when the text is
// too short or a character is not a hex digit. At most 8 digits.
std::optional<std::uint32_t> ReadField(std::string_view text, std::size_t pos, std::size_t digits);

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
