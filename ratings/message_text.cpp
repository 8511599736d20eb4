#include "ratings/message_text.hpp"

#include <cstdio>

namespace gt {
namespace {

// The length of the well-formed UTF-8 sequence at pos and its code point; 0 when the byte at
// pos does not begin one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t Utf8SequenceAt(std::string_view text, std::size_t pos, char32_t& ch) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t extra = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        ch = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        ch = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        ch = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        ch = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - pos <= extra) return 0;
    for (std::size_t i = 1; i <= extra; ++i) {
        const auto cont = static_cast<unsigned char>(text[pos + i]);
        if ((cont & 0xC0) != 0x80) return 0;
        ch = (ch << 6) | (cont & 0x3F);
    }
    if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return 0;
    return extra + 1;
}

// Appends one character (or one stray byte) of text at pos, escaped; returns the bytes used.
std::size_t AppendEscaped(std::string& out, std::string_view text, std::size_t pos) {
    char32_t ch = 0;
    const std::size_t length = Utf8SequenceAt(text, pos, ch);
    char buf[8];
    if (length == 0) {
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
    for (std::size_t shown = 0; pos < text.size() && shown < max_chars; ++shown) {
        pos += AppendEscaped(out, text, pos);
    }
    if (pos < text.size()) out += "...";
    return out;
}

std::string QuoteForMessage(std::string_view text, std::size_t max_chars) {
    return "\"" + EscapeForMessage(text, max_chars) + "\"";
}

}  // namespace gt
