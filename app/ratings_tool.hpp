// The command line of gridtip-ratings. Each command declares its own operands and options on a
// CLI11 subcommand, in a function of its own, and says how its ToolCommand is made from them
// once the line is parsed; the options that several commands take are declared through the
// helpers below, so that a name means the same in every command.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <string>

#include "season/options.hpp"
#include "season/runner.hpp"

namespace gt::cli {

struct CommandLine {
    CLI::App* command = nullptr;
    // The usage of the command after "gridtip-ratings ", one string per line of the help.
    std::vector<std::string> synopsis;
    // Called once the line is parsed, when this is the command given. Throws UsageError for a
    // combination of options that the parser cannot see is wrong.
    std::function<ToolCommand()> make;
};

// The commands, each adding its subcommand to the tool. In the order the help lists them.
CommandLine DeclareExport(CLI::App& tool);
CommandLine DeclareImport(CLI::App& tool);
CommandLine DeclareCheck(CLI::App& tool);
CommandLine DeclareFit(CLI::App& tool);
CommandLine DeclarePredict(CLI::App& tool);
CommandLine DeclareSlate(CLI::App& tool);
CommandLine DeclareBacktest(CLI::App& tool);

// ---- Options shared by the commands ----

// A numeric option, checked in our own words as every other: finite, in range, in decimal.
CLI::Option* AddNumber(CLI::App* command, const std::string& name, std::optional<double>& value,
                       const NumberOption& kind, const std::string& help, const std::string& type);

// A date option (YYYY-MM-DD, a real date), as days since 1970-01-01.
CLI::Option* AddDate(CLI::App* command, const std::string& name, std::optional<int>& day,
                     const std::string& help);

// A whole number from a NumberOption that takes only whole numbers.
std::optional<int> Whole(const std::optional<double>& value);

}  // namespace gt::cli
