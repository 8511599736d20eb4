// Decimal numbers as text: the one form every number typed by a user or read from a file takes,
// checked and converted in one place (the command line's option values among them).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gt {

// What a numeric option takes. Every one is written the same way, in decimal: digits with an
// optional sign and, unless whole, an optional decimal point and digits after it. No exponent,
// no 0x, no blanks, no nan or inf: a form the files and the screen both read alike, and a
// value that reads as something else to a person is refused rather than guessed at.
struct NumberOption {
    double lowest;
    double highest;
    bool whole;              // a count: no decimal point
    bool bounds_included;    // lowest and highest are values the option takes
    std::string_view range;  // the range in words, after "out of range; "
};

inline constexpr NumberOption kWeekOption{1, 99, true, true, "it is from 1 to 99"};
inline constexpr NumberOption kRidgeOption{0.000001, 1000000, false, true,
                                           "it is from 0.000001 to 1000000"};
inline constexpr NumberOption kCarryOption{0, 1, false, true, "it is from 0 to 1"};
inline constexpr NumberOption kCapOption{0, 1000, false, true,
                                         "it is from 0 (no cap) to 1000 points"};
inline constexpr NumberOption kThreadsOption{1, 1024, true, true, "it is from 1 to 1024"};
// The points typed on the screen's side of a favourite, bounded as a spread in the files is.
inline constexpr NumberOption kPointsOption{-100, 100, false, false,
                                            "a spread is below 100 points"};

// Decimal digits with an optional sign and, where fraction_allowed, an optional decimal point
// with digits after it: what a numeric option and a number in a season file are written as.
bool IsDecimalText(std::string_view text, bool fraction_allowed);

// The value of text, finite and in range; otherwise nothing, and problem says why in a message
// that quotes the text escaped.
std::optional<double> ParseOptionNumber(std::string_view text, const NumberOption& option,
                                        std::string& problem);

}  // namespace gt
