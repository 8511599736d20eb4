#include "base/numconv.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/errors.hpp"

namespace gt {

namespace {

// Only this many characters after the leading blanks take part in a number.
constexpr std::size_t kWindow = 128;
// Digits past this many significant ones count as zeros.
constexpr int kSignificantDigits = 19;
// Far beyond any double; keeps a long run of exponent digits from overflowing an int.
constexpr int kExponentCap = 100000;

bool IsLeadingBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Characters that never end a decimal number and never take part in it.
bool IsInnerBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Value of c as a digit in the given base, or -1.
int DigitValue(char c, int base) {
    int v = -1;
    const char u = Upper(c);
    if (IsDigit(u)) {
        v = u - '0';
    } else if (u >= 'A' && u <= 'F') {
        v = u - 'A' + 10;
    }
    return v < base ? v : -1;
}

// What the suffix checks need to know about the number in front of them.
struct Shape {
    double value = 0;
    bool has_point = false;
    bool has_exponent = false;
    int decimals = 0;
};

void CheckSuffix(std::string_view window, std::size_t pos, const Shape& shape) {
    while (pos < window.size() && IsInnerBlank(window[pos])) ++pos;
    if (pos >= window.size()) return;
    const bool plain = !shape.has_point && !shape.has_exponent;
    switch (window[pos]) {
        case '%':
            if (!plain || shape.value < -32768.0 || shape.value > 32767.0) {
                Raise(ErrorCode::TypeMismatch);
            }
            break;
        case '&':
            if (!plain || shape.value < -2147483648.0 || shape.value > 2147483647.0) {
                Raise(ErrorCode::TypeMismatch);
            }
            break;
        case '@':
            if (shape.has_exponent || shape.decimals > 4) Raise(ErrorCode::TypeMismatch);
            break;
        default:  // "!" and "#" always pass; anything else is no suffix.
            break;
    }
}

// "&H1F", "&O17", "&17": no blanks inside, 16-bit below 65536, else 32-bit two's complement.
double RadixForm(std::string_view window) {
    std::size_t pos = 1;
    int base = 8;
    if (pos < window.size() && Upper(window[pos]) == 'H') {
        base = 16;
        ++pos;
    } else if (pos < window.size() && Upper(window[pos]) == 'O') {
        ++pos;
    }
    std::uint64_t magnitude = 0;
    bool too_wide = false;
    for (; pos < window.size(); ++pos) {
        const int d = DigitValue(window[pos], base);
        if (d < 0) break;
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (magnitude > 0xFFFFFFFFu) {
            too_wide = true;
            magnitude = 0xFFFFFFFFu;  // keep consuming digits without wrapping
        }
    }
    if (too_wide) Raise(ErrorCode::Overflow);
    std::int64_t value = static_cast<std::int64_t>(magnitude);
    if (magnitude < 0x10000u) {
        if (value >= 0x8000) value -= 0x10000;
    } else if (value >= 0x80000000LL) {
        value -= 0x100000000LL;
    }
    Shape shape;
    shape.value = static_cast<double>(value);
    CheckSuffix(window, pos, shape);
    return shape.value;
}

// A position in the window of a decimal form, past the blanks that may stand between its
// characters.
struct DecimalCursor {
    std::string_view window;
    std::size_t pos = 0;
    void SkipBlanks() {
        while (pos < window.size() && IsInnerBlank(window[pos])) ++pos;
    }
    bool AtEnd() const { return pos >= window.size(); }
    char Here() const { return window[pos]; }
    // A sign, if one is here: true for a minus.
    bool TakeSign() {
        if (AtEnd() || (Here() != '+' && Here() != '-')) return false;
        const bool negative = Here() == '-';
        ++pos;
        return negative;
    }
};

// The digits and the point: the first kSignificantDigits significant digits as an integer, and
// the power of ten that scales it to the number written.
struct DecimalDigits {
    std::uint64_t mantissa = 0;
    int scale = 0;
};
DecimalDigits ReadDecimalDigits(DecimalCursor& at, Shape& shape) {
    DecimalDigits d;
    int significant = 0;
    for (;;) {
        at.SkipBlanks();
        if (at.AtEnd()) break;
        const char c = at.Here();
        if (IsDigit(c)) {
            if (significant > 0 || c != '0') {
                if (significant < kSignificantDigits) {
                    d.mantissa = d.mantissa * 10 + static_cast<unsigned>(c - '0');
                    if (shape.has_point) --d.scale;
                } else if (!shape.has_point) {
                    ++d.scale;  // a digit past the 19th still counts as a zero
                }
                ++significant;
            } else if (shape.has_point) {
                --d.scale;  // leading zero after the point
            }
            if (shape.has_point) ++shape.decimals;
        } else if (c == '.' && !shape.has_point) {
            shape.has_point = true;
        } else {
            break;
        }
        ++at.pos;
    }
    return d;
}

// The exponent after E or D, capped at kExponentCap either way; 0 when there is none.
int ReadDecimalExponent(DecimalCursor& at, Shape& shape) {
    if (at.AtEnd() || (Upper(at.Here()) != 'E' && Upper(at.Here()) != 'D')) return 0;
    shape.has_exponent = true;
    ++at.pos;
    at.SkipBlanks();
    const bool negative = at.TakeSign();
    int exponent = 0;
    for (;;) {
        at.SkipBlanks();
        if (at.AtEnd() || !IsDigit(at.Here())) break;
        exponent = std::min(exponent * 10 + (at.Here() - '0'), kExponentCap);
        ++at.pos;
    }
    return negative ? -exponent : exponent;
}

double DecimalForm(std::string_view window) {
    DecimalCursor at{window};
    at.SkipBlanks();
    const bool negative = at.TakeSign();
    Shape shape;
    const DecimalDigits digits = ReadDecimalDigits(at, shape);
    const int exponent = ReadDecimalExponent(at, shape);
    if (digits.mantissa != 0) {
        // The integer mantissa and a power of ten, handed to strtod: it rounds correctly, and a
        // text without a radix character reads the same in every locale.
        char canonical[64];
        std::snprintf(canonical, sizeof canonical, "%lluE%d",
                      static_cast<unsigned long long>(digits.mantissa), digits.scale + exponent);
        const double magnitude = std::strtod(canonical, nullptr);
        if (std::isinf(magnitude)) Raise(ErrorCode::Overflow);
        shape.value = negative ? -magnitude : magnitude;
    }
    CheckSuffix(window, at.pos, shape);
    return shape.value;
}

std::string_view NumberWindow(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && IsLeadingBlank(text[start])) ++start;
    return text.substr(start, kWindow);
}

}  // namespace

double TextToNumber(std::string_view text) {
    const std::string_view window = NumberWindow(text);
    if (!window.empty() && window[0] == '&') return RadixForm(window);
    return DecimalForm(window);
}

std::string IntToText(std::int16_t value) {
    std::string digits = std::to_string(value);
    if (value >= 0) digits.insert(digits.begin(), ' ');
    return digits;
}

std::int16_t RoundToInt(double value) {
    // The range test comes first so that NaN and huge values never reach the conversion.
    if (!(value > -32769.0 && value < 32768.0)) Raise(ErrorCode::Overflow);
    // The default rounding mode rounds ties to even.
    const double whole = std::nearbyint(value);
    if (whole < -32768.0 || whole > 32767.0) Raise(ErrorCode::Overflow);
    return static_cast<std::int16_t>(whole);
}

}  // namespace gt
