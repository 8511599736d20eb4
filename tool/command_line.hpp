// The command line of gridtip-ratings. Each command declares its own operands and options on a
// CLI11 subcommand, in a function of its own, and says how its ToolCommand is made from them
// once the line is parsed; the options that several commands take are declared through the
// helpers below, so that a name means the same in every command.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/number_text.hpp"
#include "engine/weeks.hpp"
#include "tool/runner.hpp"

namespace gt::cli {

struct CommandLine {
    CLI::App* command = nullptr;
    // The usage of the command after "gridtip-ratings ", one string per line of the help.
    std::vector<std::string> synopsis;
    // Called once the line is parsed, when this is the command given. Throws UsageError for a
    // combination of options that the parser cannot see is wrong.
    std::function<ToolCommand()> make;
    // Said after an operand too many, where an older form of the command took more.
    std::string extra_operand_hint = {};
};

// The commands, each adding its subcommand to the tool. In the order the help lists them.
CommandLine DeclareExport(CLI::App& tool);
CommandLine DeclareImport(CLI::App& tool);
CommandLine DeclareCheck(CLI::App& tool);
CommandLine DeclareFit(CLI::App& tool);
CommandLine DeclarePredict(CLI::App& tool);
CommandLine DeclareSlate(CLI::App& tool);
CommandLine DeclareBacktest(CLI::App& tool);
CommandLine DeclareTune(CLI::App& tool);
CommandLine DeclareGrade(CLI::App& tool);
CommandLine DeclareSeason(CLI::App& tool);

// ---- Help and usage errors, in our own words ----

// The tool's help (about it, then each command on one line) and each command's (its synopsis,
// operands and options, then its footer), within 80 columns.
std::shared_ptr<CLI::FormatterBase> HelpFormatter(const std::vector<CommandLine>& commands,
                                                  std::string tool_footer);

// The command the parser took the line for: the last subcommand it selected, if any.
const CLI::App* GivenCommand(const CLI::App& tool);

// What is wrong with a command line that the parser refused, in the words of our other
// messages; never the parser's own.
std::string ParseProblem(const CLI::App& tool, const std::vector<CommandLine>& commands,
                         const CLI::ParseError& error);

// A value given to a flag ("--csv=yes"), which the parser would quietly read as true or false.
std::optional<std::string> FlagWithValue(const CLI::App& command, int argc, const char* const* argv,
                                         int first);

// ---- Options shared by the commands ----

// A numeric option, checked in our own words as every other: finite, in range, in decimal.
CLI::Option* AddNumber(CLI::App* command, const std::string& name, std::optional<double>& value,
                       const NumberOption& kind, const std::string& help, const std::string& type);

// A date option (YYYY-MM-DD, a real date), as days since 1970-01-01.
CLI::Option* AddDate(CLI::App* command, const std::string& name, std::optional<int>& day,
                     const std::string& help);

// --ratings FILE: the ratings file to work on, and the path it names, or the user's own ratings
// file (the one gridtip opens) when it is not given.
CLI::Option* AddRatings(CLI::App* command, std::optional<std::string>& file);
ToolPath RatingsPath(const std::optional<std::string>& file);

// --spread S: the home team's line as a sportsbook writes it (ParseSpread), kept as typed.
CLI::Option* AddSpread(CLI::App* command, std::optional<std::string>& text);

// --week N: a regular-season week, or postN for the Nth week of 7 days of the postseason.
CLI::Option* AddWeek(CLI::App* command, std::optional<WeekChoice>& week);

// --ridge L, --carry R and --cap C: the model's settings, for fit and backtest.
struct ModelGiven {
    std::optional<double> ridge, carry, cap;
};
void AddModel(CLI::App* command, ModelGiven& model);

// Season files named on the command line, any number, "-" the standard input.
std::vector<ToolPath> SeasonPaths(const std::vector<std::string>& names);

// --calibration FILE and --price ODDS, for predict and slate; the path of the file given.
void AddPricing(CLI::App* command, std::optional<std::string>& calibration, int& price);
std::optional<ToolPath> CalibrationPath(const std::optional<std::string>& file);

// --train FIRST-LAST: the training seasons, "2016-2020", as the first and last.
CLI::Option* AddTraining(CLI::App* command, std::string& text);
std::optional<std::pair<int, int>> TrainingRange(std::string_view text);

// --train FIRST-LAST: the training seasons, "2016-2020", as the first and last.
CLI::Option* AddTraining(CLI::App* command, std::string& text);
std::optional<std::pair<int, int>> TrainingRange(std::string_view text);

// A whole number from a NumberOption that takes only whole numbers.
std::optional<int> Whole(const std::optional<double>& value);

}  // namespace gt::cli
