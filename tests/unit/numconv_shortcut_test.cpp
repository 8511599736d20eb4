// TextToNumber reads short plain numbers by a shortcut; these tests hold it to the general
// reading, bit for bit, over many texts of the shapes fields hold and many that they do not.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "toolkit/errors.hpp"
#include "toolkit/numconv.hpp"

namespace gt {
namespace {

struct Reading {
    std::uint64_t bits = 0;
    std::optional<ErrorCode> error;
    bool operator==(const Reading&) const = default;
};

template <typename F>
Reading Read(F&& f, const std::string& text) {
    try {
        return {std::bit_cast<std::uint64_t>(f(text)), std::nullopt};
    } catch (const RuntimeError& e) {
        return {0, e.code()};
    }
}

// The two readings agree on `text`; returns false (after reporting) when they do not.
bool Agree(const std::string& text) {
    const Reading fast = Read([](const std::string& t) { return TextToNumber(t); }, text);
    const Reading general = Read([](const std::string& t) { return TextToNumberGeneral(t); }, text);
    if (fast == general) return true;
    ADD_FAILURE() << "'" << text << "': shortcut " << std::bit_cast<double>(fast.bits)
                  << (fast.error ? " (error)" : "") << ", general "
                  << std::bit_cast<double>(general.bits) << (general.error ? " (error)" : "");
    return false;
}

TEST(TextToNumberShortcut, EveryIntegerFieldText) {
    for (int v = -32768; v <= 32767; ++v) {
        const std::string text = IntToText(static_cast<std::int16_t>(v));
        ASSERT_TRUE(Agree(text));
        ASSERT_TRUE(Agree(std::to_string(v)));
    }
}

TEST(TextToNumberShortcut, EveryDecimalUpToThreePlaces) {
    const char* signs[] = {"", "-", "+", " ", " -"};
    for (const char* sign : signs) {
        for (int whole = 0; whole < 1000; whole += 7) {
            for (int frac = 0; frac < 1000; ++frac) {
                const std::string w = std::to_string(whole);
                const std::string f = std::to_string(frac);
                ASSERT_TRUE(Agree(sign + w + "." + f));
                ASSERT_TRUE(Agree(sign + w + ".0" + f));
                ASSERT_TRUE(Agree(sign + std::string(".") + f));
            }
        }
    }
}

// Random digit strings around the shortcut's limits: 15 significant digits, 22 decimals, leading
// and trailing zeros.
TEST(TextToNumberShortcut, RandomPlainNumbersAroundTheLimits) {
    std::mt19937_64 rng(20240917);
    auto digits = [&](int n, bool zeros) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += zeros && rng() % 3 == 0 ? '0' : static_cast<char>('0' + rng() % 10);
        }
        return s;
    };
    for (int i = 0; i < 400000; ++i) {
        std::string text;
        switch (rng() % 4) {
            case 1:
                text += '-';
                break;
            case 2:
                text += '+';
                break;
            default:
                break;
        }
        const bool zeros = rng() % 2 == 0;
        text += digits(static_cast<int>(rng() % 18), zeros);
        if (rng() % 3 != 0) text += '.' + digits(static_cast<int>(rng() % 26), zeros);
        ASSERT_TRUE(Agree(text));
    }
}

// Texts of every kind: blanks inside, exponents, suffixes, radix forms, stray characters. Most
// leave the shortcut at once; all must read as before, errors included.
TEST(TextToNumberShortcut, RandomTextsOfEveryKind) {
    static constexpr char kAlphabet[] = "0123456789000.....++--  \t\r\neEdD%&!#@hHoOx7";
    std::mt19937_64 rng(7);
    for (int i = 0; i < 400000; ++i) {
        std::string text;
        const int length = static_cast<int>(rng() % 24);
        for (int k = 0; k < length; ++k) text += kAlphabet[rng() % (sizeof kAlphabet - 1)];
        ASSERT_TRUE(Agree(text));
    }
}

TEST(TextToNumberShortcut, EdgeTexts) {
    const char* texts[] = {"",
                           "-",
                           "+",
                           ".",
                           "-.",
                           "-0",
                           "-0.000",
                           "0",
                           "000000000000000000000000000000001",
                           "999999999999999",
                           "9999999999999999",
                           "123456789012345.6",
                           "0.0000000000000000000001",
                           "0.00000000000000000000001",
                           "1.0000000000000000000000",
                           "4503599627370497",
                           "9007199254740993",
                           "   42",
                           "\t\n7.25",
                           "7.25 ",
                           "1..2",
                           "3.5%",
                           "30%",
                           "1e5",
                           "&H1E"};
    for (const char* t : texts) EXPECT_TRUE(Agree(t)) << t;
}

}  // namespace
}  // namespace gt
