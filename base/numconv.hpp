// The three conversions between screen texts and numbers. Texts are CP437 byte strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gt {

// Reads the number at the start of a text; 0 when there is none. Raises "Type mismatch" when a
// type suffix does not fit the number, "Overflow" when the value does not fit a double.
double TextToNumber(std::string_view text);

// " 30", " 0", "-7": a blank in the sign position of a non-negative value.
std::string IntToText(std::int16_t value);

// Nearest 16-bit integer, ties to even; "Overflow" outside -32768..32767.
std::int16_t RoundToInt(double value);

}  // namespace gt
