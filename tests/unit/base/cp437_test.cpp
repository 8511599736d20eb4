#include "base/cp437.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace gt {
namespace {

std::string AllBytes() {
    std::string text;
    for (int b = 0; b < 256; ++b) text.push_back(static_cast<char>(b));
    return text;
}

// The C library's own code page 437 converter, as an independent reference for the upper half
// (it maps the lower half to ASCII controls, so it cannot check the pictures).
char32_t ReferenceGlyph(unsigned char byte) {
    const iconv_t cd = iconv_open("UTF-32LE", "IBM437");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "the C library has no IBM437 converter";
        return 0;
    }
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out);
    std::size_t inleft = 1, outleft = sizeof out;
    const std::size_t rc = iconv(cd, &inp, &inleft, &outp, &outleft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1) || outleft != 0) {
        ADD_FAILURE() << "no reference glyph for byte " << int{byte};
        return 0;
    }
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

bool IsControl(char32_t ch) {
    return ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
}

TEST(Cp437, UpperHalfMatchesTheReferenceConverter) {
    for (int b = 0x80; b < 0x100; ++b) {
        EXPECT_EQ(ReferenceGlyph(static_cast<unsigned char>(b)),
                  Cp437ToUnicode(static_cast<unsigned char>(b)))
            << "byte " << b;
    }
}

TEST(Cp437, LowerHalfShowsPicturesAndAscii) {
    const std::vector<std::pair<unsigned char, char32_t>> cases = {
        {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'},
        {0x07, U'\u2022'}, {0x0A, U'\u25D9'}, {0x0D, U'\u266A'}, {0x10, U'\u25BA'},
        {0x13, U'\u203C'}, {0x14, U'\u00B6'}, {0x1A, U'\u2192'}, {0x1B, U'\u2190'},
        {0x1F, U'\u25BC'}, {0x7F, U'\u2302'}, {0x20, U' '},      {0x41, U'A'},
        {0x7E, U'~'},
    };
    for (const auto& [byte, glyph] : cases) EXPECT_EQ(glyph, Cp437ToUnicode(byte)) << int{byte};
    for (int b = 0x20; b < 0x7F; ++b) EXPECT_EQ(static_cast<char32_t>(b), Cp437ToUnicode(b));
}

TEST(Cp437, NoByteShowsAsAControlCharacter) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        const char32_t glyph = Cp437ToUnicode(static_cast<unsigned char>(b));
        EXPECT_FALSE(IsControl(glyph)) << "byte " << b;
        EXPECT_FALSE(glyph >= 0xD800 && glyph <= 0xDFFF) << "byte " << b;
        if (b != 0) {
            EXPECT_TRUE(seen.insert(glyph).second) << "byte " << b << " repeats a glyph";
        }
    }
}

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
    for (int b = 1; b < 256; ++b) {
        const auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<unsigned char>(b)));
        ASSERT_TRUE(back.has_value()) << "byte " << b;
        EXPECT_EQ(b, int{*back});
    }
}

TEST(Cp437, TypedCharacters) {
    const std::vector<std::pair<char32_t, std::optional<unsigned char>>> cases = {
        {U'\0', 0},
        {U' ', 0x20},
        {U'A', 0x41},
        {U'~', 0x7E},
        {U'\u00A0', 0xFF},
        {U'\u263A', 0x01},
        {U'\u2302', 0x7F},
        {U'\u00E9', 0x82},
        {U'\u2588', 0xDB},
        {U'\t', std::nullopt},
        {U'\n', std::nullopt},
        {U'\r', std::nullopt},
        {U'\x1B', std::nullopt},
        {U'\x01', std::nullopt},
        {U'\x1F', std::nullopt},
        {U'\x7F', std::nullopt},
        {U'\u0080', std::nullopt},
        {U'\u20AC', std::nullopt},
        {U'\u03B2', std::nullopt},
        {U'\U0001F600', std::nullopt},
        {U'\U0010FFFF', std::nullopt},
        {static_cast<char32_t>(0x110000), std::nullopt},
    };
    for (const auto& [ch, byte] : cases) {
        EXPECT_EQ(byte, UnicodeToCp437(ch)) << "U+" << std::hex << static_cast<std::uint32_t>(ch);
    }
    // No code point other than a glyph (or U+0000) reaches a byte.
    int mapped = 0;
    for (char32_t ch = 0; ch < 0x30000; ++ch) mapped += UnicodeToCp437(ch).has_value();
    EXPECT_EQ(256, mapped);
}

TEST(Cp437, WholeTextsRoundTrip) {
    const std::string all = AllBytes();
    const std::string utf8 = Cp437ToUtf8(all);
    ASSERT_FALSE(utf8.empty());
    EXPECT_EQ('\0', utf8[0]);  // NUL is kept as U+0000 in exported texts
    for (std::size_t i = 1; i < utf8.size(); ++i) {
        EXPECT_NE('\0', utf8[i]);
        const auto b = static_cast<unsigned char>(utf8[i]);
        EXPECT_FALSE(b < 0x20 || b == 0x7F) << "control byte at " << i;
    }
    EXPECT_EQ(std::optional<std::string>(all), Utf8ToCp437(utf8));

    EXPECT_EQ("Caf\xC3\xA9 \xE2\x98\xBA", Cp437ToUtf8("Caf\x82 \x01"));
    EXPECT_EQ(std::optional<std::string>("\xB3\xDB\xFF"),
              Utf8ToCp437("\xE2\x94\x82\xE2\x96\x88\xC2\xA0"));
    EXPECT_EQ(std::optional<std::string>(""), Utf8ToCp437(""));
}

TEST(Cp437, Utf8ToCp437RefusesBadTexts) {
    const std::vector<std::string> cases = {
        "\x80",              // lone continuation byte
        "a\xC3",             // truncated two-byte sequence
        "\xE2\x94",          // truncated three-byte sequence
        "\xC0\x80",          // overlong NUL
        "\xE0\x80\xA0",      // overlong three-byte form
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xFF",              // never valid
        "\xC3\x28",          // bad continuation
        "a\tb",              // control character
        "line\n",            // control character
        "\xE2\x82\xAC",      // euro sign: not in the code page
        "\xF0\x9F\x98\x80",  // emoji: not in the code page
    };
    for (const auto& text : cases) {
        EXPECT_FALSE(Utf8ToCp437(text).has_value()) << testing::PrintToString(text);
    }
}

TEST(Cp437, AppendUtf8Encodes) {
    const std::vector<std::pair<char32_t, std::string>> cases = {
        {0x00, std::string(1, '\0')},
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x263A, "\xE2\x98\xBA"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& [ch, bytes] : cases) {
        std::string out = "x";
        AppendUtf8(out, ch);
        EXPECT_EQ("x" + bytes, out) << std::hex << static_cast<std::uint32_t>(ch);
    }
}

TEST(Cp437, AlternateCharsetStandsInForTheLinesAndSymbols) {
    struct Case {
        std::u32string_view glyphs;
        char letter;  // terminfo's acsc name; 0: no stand-in
    };
    const std::vector<Case> cases = {
        {U"─═", 'q'},     {U"│║", 'x'},   {U"┌╔╒╓", 'l'},
        {U"┐╗╕╖", 'k'},   {U"└╚╘╙", 'm'}, {U"┘╝╛╜", 'j'},
        {U"├╠╞╟", 't'},   {U"┤╣╡╢", 'u'}, {U"┬╦╤╥", 'w'},
        {U"┴╩╧╨", 'v'},   {U"┼╬╪╫", 'n'}, {U"░▒▓", 'a'},
        {U"█■▄▀▌▐", '0'}, {U"↑▲", '-'},   {U"↓▼", '.'},
        {U"←◄", ','},     {U"→►", '+'},   {U"·∙•", '~'},
        {U"°", 'f'},      {U"±", 'g'},    {U"≤", 'y'},
        {U"≥", 'z'},      {U"π", '{'},    {U"£", '}'},
        {U"♦", '`'},      {U"Aé☺⌂♥", 0},  {std::u32string_view(U"\0", 1), 0},
    };
    for (const Case& c : cases) {
        for (const char32_t g : c.glyphs) {
            EXPECT_EQ(AlternateCharsetLetter(g), c.letter) << "U+" << std::hex << unsigned(g);
        }
    }
    // Every line-drawing and shading byte of the code page has one, so no frame shows a '?'.
    for (unsigned b = 0xB0; b <= 0xDF; ++b) {
        EXPECT_NE(AlternateCharsetLetter(Cp437ToUnicode(static_cast<unsigned char>(b))), 0)
            << "byte 0x" << std::hex << b;
    }
}

}  // namespace
}  // namespace gt
