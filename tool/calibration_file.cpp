#include "tool/calibration_file.hpp"

#include <ostream>

#include "base/message_text.hpp"
#include "engine/season_file.hpp"
#include "ratings/csv.hpp"
#include "ratings/tool_io.hpp"

namespace gt {

namespace {

// A calibration is a few hundred bytes; anything much longer is another file.
constexpr std::size_t kMaxCalibrationBytes = std::size_t{64} * 1024;

}  // namespace

CalibrationLoad LoadCalibration(ToolContext& context, const std::optional<ToolPath>& given) {
    CalibrationLoad load;
    std::optional<ToolPath> path = given;
    if (!path && context.shipped_calibration) path = context.shipped_calibration();
    if (!path) return load;
    const CalibrationRead read = CalibrationFromCsv(ReadToolInput(
        *path, context.in, kMaxCalibrationBytes,
        "a calibration file is at most " + std::to_string(kMaxCalibrationBytes) + " bytes"));
    if (!read.errors.empty()) {
        PrintCsvFaults(context.err, *path, read.errors, read.header);
        load.failed = true;
        return load;
    }
    load.calibration = read.calibration;
    return load;
}

std::optional<int> ParseAmericanOdds(std::string_view text, std::string& problem) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        problem = QuoteForMessage(text) + " is not American odds such as -110 or +150";
        return std::nullopt;
    }
    const int value = std::stoi(std::string(digits));
    if (value < 100 || value > kMaxAmericanOdds) {
        problem = QuoteForMessage(text) + " is not American odds: they are from 100 to " +
                  std::to_string(kMaxAmericanOdds) + " either way (-110, +150)";
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<MoneyLines> ParseMoneyLines(std::string_view text, std::string& problem) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        problem = QuoteForMessage(text) + " is not two money lines HOME/AWAY, such as -150/+130";
        return std::nullopt;
    }
    const auto home = ParseAmericanOdds(text.substr(0, slash), problem);
    if (!home) return std::nullopt;
    const auto away = ParseAmericanOdds(text.substr(slash + 1), problem);
    if (!away) return std::nullopt;
    return MoneyLines{*home, *away};
}

}  // namespace gt
