// The calibration predict and slate read: the file given, else the one shipped with the program.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "engine/calibration.hpp"
#include "ratings/tool_path.hpp"
#include "tool/runner.hpp"

namespace gt {

struct CalibrationLoad {
    std::optional<Calibration> calibration;  // none when there is no file to read
    bool failed = false;                     // the file was malformed: its faults are printed
};

// The file given, or the shipped one where the context finds it. A malformed file is a failure
// with its faults on the error stream; FileError when a file cannot be read.
CalibrationLoad LoadCalibration(ToolContext& context, const std::optional<ToolPath>& given);

// --price and --moneyline as typed: American odds, from 100 up either way ("-110", "+150"), and
// two of them HOME/AWAY ("-150/+130"). Nothing, and a reason, for anything else.
std::optional<int> ParseAmericanOdds(std::string_view text, std::string& problem);
std::optional<MoneyLines> ParseMoneyLines(std::string_view text, std::string& problem);

}  // namespace gt
