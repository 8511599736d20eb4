/*
 * Escapes text for messages by walking it one decoded character at a time; AppendEscaped writes
 * each piece and reports how many input bytes it used, which moves the callers forward.
 */
#include "base/message_text.hpp"

#include <cstdio>

#include "base/cp437.hpp"

namespace gt {
namespace {

// Appends one character (or one stray byte) of text at pos, escaped; returns the bytes used.
std::size_t AppendEscaped(std::string& out, std::string_view text, std::size_t pos) {
    std::size_t next = pos;
    const std::optional<char32_t> decoded = DecodeUtf8(text, next);
    const char32_t ch = decoded.value_or(0);
    const std::size_t length = next - pos;
    char buf[8];
    // Tested before the ranges below, since the placeholder 0 in ch would otherwise print a stray
    // byte as \x00. Using up one byte lets decoding resume at the next.
    if (!decoded) {
        std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(text[pos]));
        out += buf;
        return 1;
    }
    if (ch < 0x20 || ch == 0x7F) {
        std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(ch));
        out += buf;
    } else if (ch >= 0x80 && ch <= 0x9F) {
        std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(ch));
        out += buf;
    } else {
        out.append(text.substr(pos, length));
    }
    return length;
}

}  // namespace

std::string EscapeForMessage(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) pos += AppendEscaped(out, text, pos);
    return out;
}

std::string EscapeForMessage(std::string_view text, std::size_t max_chars) {
    std::string out;
    std::size_t pos = 0;
    // Counts input characters, not output width: an escaped control character counts as one though
    // it prints as four.
    for (std::size_t shown = 0; pos < text.size() && shown < max_chars; ++shown) {
        pos += AppendEscaped(out, text, pos);
    }
    // Text of exactly max_chars characters is used up by now and gets no dots.
    if (pos < text.size()) out += "...";
    return out;
}

std::string QuoteForMessage(std::string_view text, std::size_t max_chars) {
    return "\"" + EscapeForMessage(text, max_chars) + "\"";
}

std::string Counted(std::size_t count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace gt
