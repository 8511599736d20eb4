// Code page 437: the single-byte character set of every text in the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gt {

// The glyph a byte shows as. NUL shows as a blank; control bytes show as their CP437 pictures,
// so no byte of a text can ever reach the terminal as a control code.
char32_t Cp437ToUnicode(unsigned char byte);

// The byte for a typed character, or nothing when CP437 lacks it. Printable ASCII maps to itself
// and the picture glyphs to their control bytes; U+0000 maps to 0; the control characters
// U+0001-U+001F and U+007F map to nothing, as they are keys, not characters of a text.
std::optional<unsigned char> UnicodeToCp437(char32_t ch);

// A whole CP437 text as UTF-8 (for export and golden files). Every byte goes through
// Cp437ToUnicode except NUL, which is written as U+0000 so that the text round-trips.
std::string Cp437ToUtf8(std::string_view text);

// A UTF-8 text as CP437, the inverse of Cp437ToUtf8 (U+0000 becomes NUL); nothing when the text
// is not valid UTF-8 or holds a character CP437 lacks, control characters included.
std::optional<std::string> Utf8ToCp437(std::string_view text);

// Decodes one UTF-8 sequence at pos, advancing pos past it; nothing (pos unchanged) for a
// malformed, overlong or surrogate sequence or one past U+10FFFF.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos);

// For a terminal without Unicode: the letter (as terminfo's acsc names them, 'q' for a horizontal
// line, 'l' for an upper-left corner, ...) of the alternate character set's glyph that stands in
// for a CP437 glyph, or 0 when it has none. Double lines stand in as single ones, shades as the
// checker board, the block elements as the solid block.
char AlternateCharsetLetter(char32_t glyph);

// Appends the UTF-8 encoding of one code point; a surrogate or a value past U+10FFFF is written
// as U+FFFD.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace gt
