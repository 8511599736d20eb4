#include "base/numconv.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.hpp"

namespace gt {
namespace {

// Either a value or the run-time error an operation raised.
struct Outcome {
    double value = 0;
    std::optional<ErrorCode> error;
};

Outcome Value(double v) {
    return {v, std::nullopt};
}
Outcome Fails(ErrorCode code) {
    return {0, code};
}

template <typename F>
Outcome Capture(F&& f) {
    try {
        return Value(static_cast<double>(f()));
    } catch (const RuntimeError& e) {
        return Fails(e.code());
    }
}

std::string Describe(const Outcome& o) {
    if (o.error) return std::string("error \"") + std::string(ErrorMessage(*o.error)) + "\"";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", o.value);
    return buf;
}

void ExpectSame(const Outcome& want, const Outcome& got) {
    EXPECT_EQ(Describe(want), Describe(got));
    if (!want.error && !got.error) {
        EXPECT_EQ(want.value, got.value);
        EXPECT_EQ(std::signbit(want.value), std::signbit(got.value));
    }
}

struct TextCase {
    std::string text;
    Outcome want;
};

std::string Printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            out.push_back(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
        }
    }
    if (out.size() > 60) out = out.substr(0, 30) + "..." + out.substr(out.size() - 20);
    return "'" + out + "' (" + std::to_string(text.size()) + " chars)";
}

TEST(TextToNumber, Cases) {
    using enum ErrorCode;
    const std::string blanks127(127, ' ');
    const std::vector<TextCase> cases = {
        // The plain readings.
        {"", Value(0)},
        {"abc", Value(0)},
        {"-", Value(0)},
        {".", Value(0)},
        {"  12abc", Value(12)},
        {".5", Value(0.5)},
        {"2e", Value(2)},
        {"1.5d2", Value(150)},
        {"1 000", Value(1000)},
        {"- 3", Value(-3)},
        {"7 1/2", Value(71)},
        {"0.1", Value(0.1)},
        {"123.456", Value(123.456)},
        {"+5", Value(5)},
        {"-.5", Value(-0.5)},
        {"-0", Value(0)},  // zero carries no sign
        {"007", Value(7)},
        // Leading blanks, tabs and line feeds are skipped; CR is not leading but is ignored inside.
        {"\t\n 42", Value(42)},
        {"\r42", Value(42)},
        {"1\t2\r3\n4", Value(1234)},
        {"1 . 5", Value(1.5)},
        {"+ 5", Value(5)},
        // The first other character ends the number.
        {"1.2.3", Value(1.2)},
        {"1e2e3", Value(100)},
        {"--3", Value(0)},
        {"+-3", Value(0)},
        {"3-4", Value(3)},
        {"12,345", Value(12)},
        {"0x1F", Value(0)},
        {"5\xB0", Value(5)},
        {"\xFF"
         "5",
         Value(0)},
        {std::string("4\0"
                     "2",
                     3),
         Value(4)},
        // Words that strtod would read are not numbers here.
        {"inf", Value(0)},
        {"-inf", Value(0)},
        {"infinity", Value(0)},
        {"nan", Value(0)},
        // Exponents: either letter in either case, optional sign, blanks allowed, none means 0.
        {"1E2", Value(100)},
        {"1e+2", Value(100)},
        {"1E-2", Value(0.01)},
        {"1D-2", Value(0.01)},
        {"1 e - 2", Value(0.01)},
        {"2.5E", Value(2.5)},
        {"1e-", Value(1)},
        {"E5", Value(0)},
        {"1e0005", Value(1e5)},
        {"1e0000000000000000000000000002", Value(100)},
        {"0e999999", Value(0)},
        {"1e-400", Value(0)},
        {"4.9e-324", Value(4.9e-324)},
        {"1E400", Fails(Overflow)},
        {"-1E400", Fails(Overflow)},
        {"1e99999999999999999999", Fails(Overflow)},
        {"1.7976931348623157e308", Value(DBL_MAX)},
        // Only 19 significant digits count; later ones are zeros.
        {"9007199254740993", Value(9007199254740992.0)},  // a tie, to even
        {"9007199254740993.001", Value(9007199254740994.0)},
        {"9007199254740993.0000001", Value(9007199254740992.0)},
        {"0.000000000000000000000000001234", Value(1.234e-27)},
        {"12345678901234567890123", Value(1234567890123456789e4)},
        {"1.7976931348623158079999e308", Value(DBL_MAX)},
        {"1.797693134862315808e308", Fails(Overflow)},
        {std::string(200, '1'), Value(1111111111111111111e109)},
        // The 128-character window starts after the leading blanks.
        {std::string(200, ' ') + "5", Value(5)},
        {std::string(200, '\r') + "5", Value(0)},
        {"1" + std::string(126, ' ') + "2", Value(12)},
        {"1" + blanks127 + "2", Value(1)},
        {"7.5" + std::string(124, ' ') + "%", Fails(TypeMismatch)},
        {"7.5" + std::string(125, ' ') + "%", Value(7.5)},
        {"&H" + std::string(126, '0') + "1F", Value(0)},
        {"&H" + std::string(124, '0') + "1F", Value(31)},
        // &H, &O and bare & forms.
        {"&H10", Value(16)},
        {"&h1f", Value(31)},
        {"  &H10", Value(16)},
        {"&HFFFF", Value(-1)},
        {"&H8000", Value(-32768)},
        {"&H7FFF", Value(32767)},
        {"&H10000", Value(65536)},
        {"&H7FFFFFFF", Value(2147483647)},
        {"&H80000000", Value(-2147483648.0)},
        {"&HFFFFFFFF", Value(-1)},
        {"&H0000000000FF", Value(255)},
        {"&H100000000", Fails(Overflow)},
        {"&HFFFFFFFFFFFFFFFFFFFFFFFF", Fails(Overflow)},
        {"&O17", Value(15)},
        {"&o777", Value(511)},
        {"&17", Value(15)},
        {"&177777", Value(-1)},
        {"&37777777777", Value(-1)},
        {"&40000000000", Fails(Overflow)},
        {"&", Value(0)},
        {"&H", Value(0)},
        {"&O", Value(0)},
        {"&9", Value(0)},
        {"&78", Value(7)},
        {"&HG", Value(0)},
        {"&H1G", Value(1)},
        {"&H10.5", Value(16)},
        {"&H 10", Value(0)},
        {"& 7", Value(0)},
        {"-&H10", Value(0)},
        {"\r&H10", Value(0)},
        // Type suffixes, also after blanks.
        {"7%", Value(7)},
        {"7 %", Value(7)},
        {"-7%", Value(-7)},
        {"32767%", Value(32767)},
        {"-32768%", Value(-32768)},
        {"7.5%", Fails(TypeMismatch)},
        {"7.%", Fails(TypeMismatch)},
        {"7e0%", Fails(TypeMismatch)},
        {"40000%", Fails(TypeMismatch)},
        {"32768%", Fails(TypeMismatch)},
        {"-32769%", Fails(TypeMismatch)},
        {"%", Value(0)},
        {"2147483647&", Value(2147483647)},
        {"-2147483648&", Value(-2147483648.0)},
        {"2147483648&", Fails(TypeMismatch)},
        {"1.5&", Fails(TypeMismatch)},
        {"7 &H10", Value(7)},
        {"1.2345@", Value(1.2345)},
        {"12345678@", Value(12345678)},
        {"1.23456@", Fails(TypeMismatch)},
        {"1e2@", Fails(TypeMismatch)},
        {"1.5!", Value(1.5)},
        {"1e5#", Value(1e5)},
        {"7$", Value(7)},
        {"7x%", Value(7)},
        {"1E400%", Fails(Overflow)},
        {"&HFFFF%", Value(-1)},
        {"&H10000%", Fails(TypeMismatch)},
        {"&H10000&", Value(65536)},
        {"&H10 %", Value(16)},
        {"&H1@", Value(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Printable(c.text));
        ExpectSame(c.want, Capture([&] { return TextToNumber(c.text); }));
    }
}

TEST(IntToText, Cases) {
    const std::vector<std::pair<std::int16_t, std::string>> cases = {
        {30, " 30"},       {0, " 0"}, {-7, "-7"},   {-32768, "-32768"},
        {32767, " 32767"}, {1, " 1"}, {-10, "-10"}, {100, " 100"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(text, IntToText(value)) << value;
}

TEST(IntToText, EveryValueReadsBackThroughTextToNumber) {
    for (int v = -32768; v <= 32767; ++v) {
        const auto text = IntToText(static_cast<std::int16_t>(v));
        ASSERT_EQ(static_cast<double>(v), TextToNumber(text)) << text;
        ASSERT_EQ(static_cast<double>(v), TextToNumber(text + "%")) << text;
    }
}

TEST(RoundToInt, Cases) {
    using enum ErrorCode;
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, Outcome>> cases = {
        {2.5, Value(2)},
        {3.5, Value(4)},
        {-2.5, Value(-2)},
        {-32768.5, Value(-32768)},
        {32767.5, Fails(Overflow)},
        {0.5, Value(0)},
        {1.5, Value(2)},
        {-0.5, Value(0)},
        {-1.5, Value(-2)},
        {0.49999999999999994, Value(0)},
        {2.4999999999999996, Value(2)},
        {2.5000000000000004, Value(3)},
        {-2.5000000000000004, Value(-3)},
        {7, Value(7)},
        {-0.0, Value(0)},
        {32767.4, Value(32767)},
        {32767.499999999996, Value(32767)},
        {-32768.4, Value(-32768)},
        {-32768.500000000004, Fails(Overflow)},
        {-32769.5, Fails(Overflow)},
        {32768, Fails(Overflow)},
        {-32769, Fails(Overflow)},
        {1e300, Fails(Overflow)},
        {-1e300, Fails(Overflow)},
        {inf, Fails(Overflow)},
        {-inf, Fails(Overflow)},
        {std::nan(""), Fails(Overflow)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(Value(c.first)));
        ExpectSame(c.second, Capture([&] { return RoundToInt(c.first); }));
    }
}

}  // namespace
}  // namespace gt
