// Texts from outside (file names, CSV fields, command-line words) made safe to print in a
// message: a control character written raw to a terminal would act on it instead of showing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gt {

// The text with every control character spelled out, so that only printable characters reach
// the terminal: C0 controls and DEL as \xNN, C1 controls (U+0080..U+009F in UTF-8) as \uNNNN,
// and each byte that is not part of valid UTF-8 as \xNN (a raw 0x9B is CSI to a terminal that
// reads 8-bit controls). Valid printable UTF-8 and a backslash pass unchanged, so escaping an
// escaped text changes nothing.
std::string EscapeForMessage(std::string_view text);

// The text escaped as above and cut after max_chars characters, "..." marking the cut.
std::string EscapeForMessage(std::string_view text, std::size_t max_chars);

// The text escaped as above, cut after max_chars characters (with "...") and in double quotes:
// how a piece of user input is quoted inside a message.
std::string QuoteForMessage(std::string_view text, std::size_t max_chars = 40);

// "1 game", "2 games": a count and its noun, which takes an s unless the count is one.
std::string Counted(std::size_t count, std::string_view noun);

}  // namespace gt
