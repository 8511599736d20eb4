// TextToNumber on any text: it never crashes, and every result is a finite double or one of the
// conversion's two run-time errors. A text of plain decimal form (optional sign, digits with at
// most one point, an optional exponent, nothing else, at most 19 significant digits) reads as
// strtod reads it. Besides the input itself, each run builds one such text from the input's
// bytes, since random bytes seldom have that form.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/errors.hpp"
#include "base/numconv.hpp"
#include "fuzz_support.hpp"

namespace gt::fuzz {
namespace {

// The conversion reads at most this many characters, so a longer text can differ from strtod
// by design.
constexpr std::size_t kWindow = 128;
constexpr int kSignificant = 19;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether the whole text is [+-]digits[.digits][(e|E)[+-]digits] with a digit somewhere in the
// mantissa, no longer than the window, with at most 19 digits from the first to the last
// non-zero one.
bool IsPlainDecimal(std::string_view t) {
    if (t.empty() || t.size() > kWindow) return false;
    std::size_t i = 0;
    if (t[i] == '+' || t[i] == '-') ++i;
    bool point = false;
    int digits = 0;
    int first_non_zero = -1;
    int last_non_zero = -1;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (IsDigit(c)) {
            if (c != '0') {
                if (first_non_zero < 0) first_non_zero = digits;
                last_non_zero = digits;
            }
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    if (first_non_zero >= 0 && last_non_zero - first_non_zero + 1 > kSignificant) return false;
    if (i == t.size()) return true;
    if (t[i] != 'e' && t[i] != 'E') return false;
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i) {
        if (!IsDigit(t[i])) return false;
    }
    return true;
}

// A plain decimal text made from fuzz bytes: sign, leading zeros, up to 19 significant digits
// split by the point, trailing zeros, and an exponent that reaches past both ends of the double
// range.
std::string PlainDecimalFrom(Bytes& in) {
    std::string t;
    const unsigned flags = in.Byte();
    if (flags & 1) t += (flags & 2) ? '-' : '+';
    t.append(in.Below(40), '0');
    const unsigned significant = 1 + in.Below(kSignificant);
    std::string digits;
    for (unsigned k = 0; k < significant; ++k) digits += static_cast<char>('0' + in.Below(10));
    digits.append(in.Below(30), '0');
    if (flags & 4) {
        const std::size_t at = in.Below(static_cast<unsigned>(digits.size() + 1));
        digits.insert(at, 1, '.');
    }
    t += digits;
    if (flags & 8) {
        t += (flags & 16) ? 'E' : 'e';
        if (flags & 32) t += (flags & 64) ? '-' : '+';
        const unsigned exponent_digits = 1 + in.Below((flags & 128) ? 12 : 4);
        for (unsigned k = 0; k < exponent_digits; ++k) t += static_cast<char>('0' + in.Below(10));
    }
    return t.substr(0, kWindow);
}

// Converts a text; checks the result is finite or one of the two errors. Returns whether it
// gave a value, and the value.
bool Convert(std::string_view text, double& value, ErrorCode& error) {
    try {
        value = TextToNumber(text);
    } catch (const RuntimeError& e) {
        error = e.code();
        Check(error == ErrorCode::Overflow || error == ErrorCode::TypeMismatch,
              "TextToNumber raised an error other than Overflow or Type mismatch",
              std::string(ErrorMessage(error)));
        return false;
    }
    Check(std::isfinite(value), "TextToNumber gave a value that is not finite");
    return true;
}

void CheckAgainstStrtod(const std::string& text) {
    double value = 0;
    ErrorCode error{};
    const bool ok = Convert(text, value, error);
    errno = 0;
    char* end = nullptr;
    const double expected = std::strtod(text.c_str(), &end);
    Check(end == text.c_str() + text.size(), "strtod did not read the whole plain text", text);
    if (std::isinf(expected)) {
        Check(!ok && error == ErrorCode::Overflow, "a value past the double range is no Overflow",
              text);
        return;
    }
    Check(ok, "a plain decimal text raised an error", text);
    // -0 and 0 are the same number to every comparison the program makes.
    Check(value == expected, "TextToNumber and strtod disagree", text);
}

}  // namespace
}  // namespace gt::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gt::fuzz;
    const std::string text(reinterpret_cast<const char*>(data), size);
    double value = 0;
    gt::ErrorCode error{};
    (void)Convert(text, value, error);
    if (IsPlainDecimal(text)) CheckAgainstStrtod(text);

    Bytes in(data, size);
    const std::string plain = PlainDecimalFrom(in);
    Check(IsPlainDecimal(plain), "the generator made a text of another form", plain);
    CheckAgainstStrtod(plain);
    return 0;
}
