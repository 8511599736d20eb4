// Code page 437: the single-byte character set of every text in the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gt {

// The glyph a byte shows as. NUL shows as a blank; control bytes show as their CP437 pictures,
// so no byte of a text can ever reach the terminal as a control code.
char32_t Cp437ToUnicode(unsigned char byte);

// The byte for a typed character, or nothing when CP437 lacks it.
std::optional<unsigned char> UnicodeToCp437(char32_t ch);

// A whole CP437 text as UTF-8 (for export and golden files).
std::string Cp437ToUtf8(std::string_view text);

// A UTF-8 text as CP437; nothing when the text is not valid UTF-8 or holds a character CP437
// lacks.
std::optional<std::string> Utf8ToCp437(std::string_view text);

// Appends the UTF-8 encoding of one code point.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace gt
