#include "base/number_text.hpp"

#include <charconv>
#include <cmath>

#include "base/message_text.hpp"

namespace gt {

bool IsDecimalText(std::string_view text, bool fraction_allowed) {
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    const std::size_t point = digits.find('.');
    const auto all_digits = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!all_digits(digits.substr(0, point))) return false;
    return point == std::string_view::npos ||
           (fraction_allowed && all_digits(digits.substr(point + 1)));
}

std::optional<double> ParseOptionNumber(std::string_view text, const NumberOption& option,
                                        std::string& problem) {
    if (!IsDecimalText(text, !option.whole)) {
        problem = QuoteForMessage(text) +
                  (option.whole ? " is not a whole number (decimal digits and an optional sign)"
                                : " is not a number (decimal digits, an optional sign and decimal "
                                  "point)");
        return std::nullopt;
    }
    // from_chars takes no plus sign, and is the same in every locale.
    const std::string_view unsigned_text = text[0] == '+' ? text.substr(1) : text;
    double value = 0;
    const auto [end, error] =
        std::from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), value);
    const bool inside = option.bounds_included ? value >= option.lowest && value <= option.highest
                                               : value > option.lowest && value < option.highest;
    if (error != std::errc() || end != unsigned_text.data() + unsigned_text.size() ||
        !std::isfinite(value) || !inside) {
        problem = QuoteForMessage(text) + " is out of range; " + std::string(option.range);
        return std::nullopt;
    }
    return value;
}

}  // namespace gt
