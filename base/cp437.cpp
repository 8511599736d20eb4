/*
 * Converts text between CP437 bytes and Unicode, reading fixed glyph tables one way and, the other
 * way, a sorted reverse table built from the same glyphs at compile time. Whole texts are
 * converted one character at a time: bytes pass through Cp437ToUnicode to AppendUtf8, and UTF-8
 * passes through DecodeUtf8 to UnicodeToCp437, where the first failure discards the whole result.
 * Printable ASCII bypasses the tables, and NUL is handled apart from its blank picture so that it
 * survives a round trip. The functions share only constant data, so they can be called in any
 * order.
 */
#include "base/cp437.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace gt {

namespace {

// The picture glyphs the display adapter draws for the control bytes 0x01-0x1F.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// Kept apart because 0x7F lies outside the ranges of both tables.
constexpr char32_t kDeleteGlyph = U'\u2302';

// Indexed by the byte minus 0x80: byte 0xC4 reads entry 0x44, which is U+2500.
constexpr std::array<char32_t, 128> kHighGlyphs = {
    // 0x80
    U'\u00C7',
    U'\u00FC',
    U'\u00E9',
    U'\u00E2',
    U'\u00E4',
    U'\u00E0',
    U'\u00E5',
    U'\u00E7',
    U'\u00EA',
    U'\u00EB',
    U'\u00E8',
    U'\u00EF',
    U'\u00EE',
    U'\u00EC',
    U'\u00C4',
    U'\u00C5',
    // 0x90
    U'\u00C9',
    U'\u00E6',
    U'\u00C6',
    U'\u00F4',
    U'\u00F6',
    U'\u00F2',
    U'\u00FB',
    U'\u00F9',
    U'\u00FF',
    U'\u00D6',
    U'\u00DC',
    U'\u00A2',
    U'\u00A3',
    U'\u00A5',
    U'\u20A7',
    U'\u0192',
    // 0xA0
    U'\u00E1',
    U'\u00ED',
    U'\u00F3',
    U'\u00FA',
    U'\u00F1',
    U'\u00D1',
    U'\u00AA',
    U'\u00BA',
    U'\u00BF',
    U'\u2310',
    U'\u00AC',
    U'\u00BD',
    U'\u00BC',
    U'\u00A1',
    U'\u00AB',
    U'\u00BB',
    // 0xB0
    U'\u2591',
    U'\u2592',
    U'\u2593',
    U'\u2502',
    U'\u2524',
    U'\u2561',
    U'\u2562',
    U'\u2556',
    U'\u2555',
    U'\u2563',
    U'\u2551',
    U'\u2557',
    U'\u255D',
    U'\u255C',
    U'\u255B',
    U'\u2510',
    // 0xC0
    U'\u2514',
    U'\u2534',
    U'\u252C',
    U'\u251C',
    U'\u2500',
    U'\u253C',
    U'\u255E',
    U'\u255F',
    U'\u255A',
    U'\u2554',
    U'\u2569',
    U'\u2566',
    U'\u2560',
    U'\u2550',
    U'\u256C',
    U'\u2567',
    // 0xD0
    U'\u2568',
    U'\u2564',
    U'\u2565',
    U'\u2559',
    U'\u2558',
    U'\u2552',
    U'\u2553',
    U'\u256B',
    U'\u256A',
    U'\u2518',
    U'\u250C',
    U'\u2588',
    U'\u2584',
    U'\u258C',
    U'\u2590',
    U'\u2580',
    // 0xE0
    U'\u03B1',
    U'\u00DF',
    U'\u0393',
    U'\u03C0',
    U'\u03A3',
    U'\u03C3',
    U'\u00B5',
    U'\u03C4',
    U'\u03A6',
    U'\u0398',
    U'\u03A9',
    U'\u03B4',
    U'\u221E',
    U'\u03C6',
    U'\u03B5',
    U'\u2229',
    // 0xF0
    U'\u2261',
    U'\u00B1',
    U'\u2265',
    U'\u2264',
    U'\u2320',
    U'\u2321',
    U'\u00F7',
    U'\u2248',
    U'\u00B0',
    U'\u2219',
    U'\u00B7',
    U'\u221A',
    U'\u207F',
    U'\u00B2',
    U'\u25A0',
    U'\u00A0',
};

using GlyphByte = std::pair<char32_t, unsigned char>;

// Every glyph outside printable ASCII with its byte, sorted by glyph for the reverse lookup.
constexpr std::array<GlyphByte, 31 + 1 + 128> kReverse = [] {
    std::array<GlyphByte, 31 + 1 + 128> table{};
    std::size_t n = 0;
    // Starts at 1 because entry 0 is the blank shown for NUL; its glyph is the ASCII space, which
    // must keep mapping to 0x20.
    for (unsigned b = 1; b < 32; ++b) table[n++] = {kLowGlyphs[b], static_cast<unsigned char>(b)};
    table[n++] = {kDeleteGlyph, 0x7F};
    for (unsigned b = 0; b < 128; ++b) {
        table[n++] = {kHighGlyphs[b], static_cast<unsigned char>(0x80 + b)};
    }
    // Pairs compare by glyph first, which is the order the binary search in UnicodeToCp437 depends
    // on.
    std::sort(table.begin(), table.end());
    return table;
}();

constexpr char32_t kReplacement = U'\uFFFD';

struct StandIn {
    std::u32string_view glyphs;
    char letter;
};
// Glyphs in one row share a letter, so U+2554 gives 'l' just as U+250C does. A glyph should stand
// in one row only, as the search stops at the first match.
constexpr StandIn kAlternateCharset[] = {
    {U"─═", 'q'},   {U"│║", 'x'},   {U"┌╔╒╓", 'l'},   {U"┐╗╕╖", 'k'}, {U"└╚╘╙", 'm'},
    {U"┘╝╛╜", 'j'}, {U"├╠╞╟", 't'}, {U"┤╣╡╢", 'u'},   {U"┬╦╤╥", 'w'}, {U"┴╩╧╨", 'v'},
    {U"┼╬╪╫", 'n'}, {U"░▒▓", 'a'},  {U"█■▄▀▌▐", '0'}, {U"↑▲", '-'},   {U"↓▼", '.'},
    {U"←◄", ','},   {U"→►", '+'},   {U"·∙•", '~'},    {U"°", 'f'},    {U"±", 'g'},
    {U"≤", 'y'},    {U"≥", 'z'},    {U"π", '{'},      {U"£", '}'},    {U"◆♦", '`'},
};

}  // namespace

char AlternateCharsetLetter(char32_t glyph) {
    for (const StandIn& s : kAlternateCharset) {
        if (s.glyphs.find(glyph) != std::u32string_view::npos) return s.letter;
    }
    return 0;
}

// The caller must pass a pos below text.size(), as the lead byte is read without a check. The lead
// byte fixes the sequence length and the smallest code point that length may encode.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    int extra = 0;
    char32_t ch = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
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
        // Reached by a stray continuation byte (0x80-0xBF), by 0xC0 and 0xC1, which could only
        // start overlong forms, and by 0xF5 and up, which would pass U+10FFFF.
        return std::nullopt;
    }
    // The sequence needs extra + 1 bytes: with 2 bytes left and extra 2, it is cut short and
    // rejected before the loop could read past the end.
    if (text.size() - pos <= static_cast<std::size_t>(extra)) return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        const auto cont = static_cast<unsigned char>(text[pos + i]);
        if ((cont & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: E2 94 80 goes from 0x2 to 0x94 to 0x2500.
        ch = (ch << 6) | (cont & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 has a valid shape but yields 0, below
    // its minimum of 0x800.
    if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
    // Moved only on success, so that a caller can still find the offending byte at pos after a
    // failure.
    pos += extra + 1;
    return ch;
}

char32_t Cp437ToUnicode(unsigned char byte) {
    if (byte < 0x20) return kLowGlyphs[byte];
    if (byte == 0x7F) return kDeleteGlyph;
    if (byte >= 0x80) return kHighGlyphs[byte - 0x80];
    return byte;
}

std::optional<unsigned char> UnicodeToCp437(char32_t ch) {
    // Must come before the control character test, which would turn NUL away.
    if (ch == 0) return 0;
    // Control characters are keys or line structure, never characters of a text.
    if (ch < 0x20 || ch == 0x7F) return std::nullopt;
    if (ch < 0x7F) return static_cast<unsigned char>(ch);
    // Byte 0 sorts before every byte stored in the table, so the search lands on the glyph's own
    // entry if there is one: U+00E9 finds 0x82.
    const auto it = std::lower_bound(kReverse.begin(), kReverse.end(), GlyphByte{ch, 0});
    if (it != kReverse.end() && it->first == ch) return it->second;
    return std::nullopt;
}

std::string Cp437ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Cp437ToUnicode would turn NUL into a space, which could not be told from a real one when
        // read back.
        AppendUtf8(out, byte == 0 ? U'\0' : Cp437ToUnicode(byte));
    }
    return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto ch = DecodeUtf8(text, pos);
        // One bad sequence fails the whole text, so no partly converted result is returned. A raw
        // line feed fails it too, at the next step.
        if (!ch) return std::nullopt;
        const auto byte = UnicodeToCp437(*ch);
        if (!byte) return std::nullopt;
        out.push_back(static_cast<char>(*byte));
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t ch) {
    // Replaced before the length is chosen, so the substitute takes the three-byte branch.
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = kReplacement;
    if (ch < 0x80) {
        out.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        // The high bits go into the lead byte and six bits into each byte after it: U+00E9 becomes
        // C3 A9.
        out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
}

}  // namespace gt
